// font_cairo.cpp - Cairo font faces from fontconfig's match (font_cairo.h).
//
// Cairo's FreeType backend loads the file named in a pattern itself; we hand it the file,
// index and synthesis our own fontconfig match chose, so the canvas and the GL text agree on
// the face. Faces are cached per (file, index, synthesis); Cairo keeps its own per-size
// caches. Depends on Cairo (cairo-ft) and fontconfig.
#include "platform/font_cairo.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "common/error.h"
#include "platform/font_face.h"

namespace kv::platform {

namespace {

using FaceKey = std::tuple<std::string, int, bool, bool, double, double, double, double>;

struct CairoFaceCache {
    std::mutex lock;
    std::map<FaceKey, cairo_font_face_t*> faces;
    ~CairoFaceCache() {
        for (auto& [key, face] : faces) cairo_font_face_destroy(face);
    }
};

CairoFaceCache& faceCache() {
    static CairoFaceCache cache;
    return cache;
}

cairo_font_face_t* createFace(const FontFileMatch& m) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(m.file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, m.index);
    FcPatternAddBool(pattern, FC_EMBOLDEN, m.embolden ? FcTrue : FcFalse);
    if (m.transformed) {
        FcMatrix matrix{m.matrix[0], m.matrix[1], m.matrix[2], m.matrix[3]};
        FcPatternAddMatrix(pattern, FC_MATRIX, &matrix);
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        face = nullptr;
    }
    return face;
}

}  // namespace

cairo_font_face_t* cairoFontFace(const KvLogFont& font) {
    FontFileMatch match;
    const std::string family = cp1252ToUtf8(font.lfFaceName, sizeof font.lfFaceName);
    if (!matchFontFile(family, font.lfWeight >= kCanvasBoldWeight, font.lfItalic != 0, &match)) return nullptr;
    const FaceKey key{match.file, match.index, match.embolden, match.transformed,
                      match.matrix[0], match.matrix[1], match.matrix[2], match.matrix[3]};
    CairoFaceCache& cache = faceCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.faces.find(key);
    if (it == cache.faces.end()) {
        cairo_font_face_t* face = createFace(match);
        if (!face) {
            setLastError("Fonts: Cairo cannot load \"%s\"", match.file.c_str());
            return nullptr;
        }
        it = cache.faces.emplace(key, face).first;
    }
    return cairo_font_face_reference(it->second);
}

}  // namespace kv::platform
