// font_cairo.h - Cairo font faces for the library's font records, for the 2D canvas.
//
// What it promises: the face is the one fontconfig matches for the record's face name
// (FontFace resolves names the same way), bold from weight 600 up, italic when asked; faces
// are made once per font file and synthesis and shared by every thread for the life of the
// process. What it does not: sizes (the caller scales the face), underline, strike-out.
// Depends on Cairo's FreeType backend and fontconfig.
#pragma once

#include "kvlib/kvlib.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace kv::platform {

// Weight from which a record asks for a bold face.
constexpr int kCanvasBoldWeight = 600;

// A new reference (release it with cairo_font_face_destroy), or null with a reason in
// lastError() when no scalable face can be had.
cairo_font_face_t* cairoFontFace(const KvLogFont& font);

}  // namespace kv::platform
