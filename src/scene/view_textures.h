// view_textures.h - ViewTextures: the view's texture list, every GL texture its scene layers
// draw with, reached by index from the drawables (texture 0 is the base picture).
//
// What it promises: the list owns its textures; clear() deletes them and must run with the
// view's GL context current, and so must bindTexture(). A list that never held a texture
// makes no GL call, so a view whose window never opened can be destroyed without a context.
// What it does not: the overlays' textures (the legend and the title keep their own).
#pragma once

#include <memory>

#include "common/gtarray.h"
#include "images/texture.h"
#include "scene/gdrawable.h"

namespace kv {

class ViewTextures final : public TextureList {
public:
    ViewTextures() = default;
    ~ViewTextures() = default;
    ViewTextures(const ViewTextures&) = delete;
    ViewTextures& operator=(const ViewTextures&) = delete;

    // Binds texture index (creating its GL object on first use); false when there is none.
    bool bindTexture(int index) override {
        GTexture* t = list_.at(index);
        return t && t->bind();
    }
    // Null outside 0..count()-1.
    GTexture* at(int index) const { return list_.at(index); }
    int count() const { return list_.count(); }
    // Takes the texture; false (and the texture deleted, context current) when the list
    // cannot grow.
    bool add(std::unique_ptr<GTexture> texture) { return texture && list_.add(texture.release()); }
    // Deletes every texture, last first.
    void clear() { list_.clear(); }

private:
    GTArray<GTexture> list_{8};
};

}  // namespace kv
