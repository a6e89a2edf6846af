// field_view_picture.cpp - the base picture of the field view: loading it, laying it onto the
// grid's x/y extent, and the texture the "PlaneTexture" layer draws it with.
#include <GL/gl.h>

#include <new>

#include "common/error.h"
#include "scene/field_view.h"

namespace kv {

bool OpenGL3DOdivaView::loadPicture(const char* path) {
    basePicture_.reset();
    // Whatever comes of the load, the next scene rebuild makes the texture list follow it.
    pictureTexturePending_ = true;
    basePictureTextureWanted = 1;
    auto picture = std::unique_ptr<GBitmap>(new (std::nothrow) GBitmap);
    if (!picture) {
        setLastError("Picture: cannot load %s: out of memory", path);
    } else if (picture->load(path) && picture->width() >= 1) {
        basePicture_ = std::move(picture);
        mapPictureOntoBox();
        return true;
    }
    basePictureShown = 0;
    return false;
}

void OpenGL3DOdivaView::mapPictureOntoBox() {
    const int w = basePicture_->width(), h = basePicture_->height();
    basePicture_->setMapping(0, 0, w - 1, h - 1, boxXMin, boxYMax, boxXMax, boxYMin);
}

void OpenGL3DOdivaView::makePictureTexture() {
    if (pictureTexturePending_) {
        pictureTexturePending_ = false;
        textures.clear();
        if (basePicture_) {
            const std::vector<uint8_t> rgba = basePicture_->rgba();
            auto texture = std::unique_ptr<GTexture>(new (std::nothrow) GTexture);
            if (texture && !rgba.empty()) {
                // The default GL_CLAMP filters the picture's edge texels with the (black)
                // border colour: the picture would get a dark seam along its edges.
                texture->wrapS = texture->wrapT = GL_CLAMP_TO_EDGE;
                // GL_MODULATE (the texture's default) over the white quad shows the picture in
                // its own colours.
                if (texture->makeFromRgba(rgba.data(), basePicture_->width(), basePicture_->height(),
                                          maxTextureSize))
                    textures.add(std::move(texture));
            }
        }
    }
    GTexture* texture = textures.at(0);
    if (!texture || !basePicture_) return;
    const GBitmap& p = *basePicture_;
    texture->setMapping(p.mapX0(), p.mapY0(), p.mapX1(), p.mapY1(), mapX(p.worldX0()), mapY(p.worldY0()),
                        mapX(p.worldX1()), mapY(p.worldY1()));
}

}  // namespace kv
