// font_freetype.cpp - FontFace on fontconfig (which face) and FreeType (its glyphs).
//
// fontconfig turns the font record into candidate faces sorted by closeness; the first one
// FreeType opens as a scalable face with a Unicode character map wins, so a record naming a
// family that is not installed still gets a face. One fontconfig configuration is loaded per
// process on first use and used only under its lock; every face owns its FT_Library, so
// faces on different threads share no FreeType state, and a face's own lock serialises
// calls on it (FreeType keeps the loaded glyph in the face).
//
// Limitations: no kerning, no bitmap-only faces; embedded bitmaps are never used, so mono
// and gray glyphs come from the same outlines. Depends on fontconfig and FreeType 2.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/error.h"
#include "platform/font_face.h"

namespace kv::platform {

namespace {

constexpr int kDefaultEmPixels = 16;
constexpr float kDefaultOutlineTolerance = 1.0f / 256.0f;
// Sorted candidates looked at before giving up; the first normally opens.
constexpr int kMaxCandidates = 64;

// The process's fontconfig configuration, loaded on first use. It is our own rather than
// fontconfig's current one, so a host that uses fontconfig itself is not disturbed.
struct FontConfigCache {
    std::mutex lock;
    FcConfig* config = nullptr;
    ~FontConfigCache() {
        if (config) FcConfigDestroy(config);
    }
};

FontConfigCache& fontConfigCache() {
    static FontConfigCache cache;
    return cache;
}

// One face fontconfig offers, with the synthesis it asks for.
struct Candidate {
    std::string file;
    int index = 0;
    std::string family;
    std::string style;
    bool embolden = false;
    bool transformed = false;
    FcMatrix matrix{1, 0, 0, 1};
};

std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The faces fontconfig offers for the record, closest first; false when it has none.
bool findCandidates(const std::string& family, bool bold, bool italic, std::vector<Candidate>* out) {
    FontConfigCache& cache = fontConfigCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.config) {
        cache.config = FcInitLoadConfigAndFonts();
        if (!cache.config) {
            setLastError("Fonts: cannot load the fontconfig configuration");
            return false;
        }
    }
    FcConfig* config = cache.config;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        setLastError("Fonts: cannot create a fontconfig pattern");
        return false;
    }
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    if (fonts) {
        for (int i = 0; i < fonts->nfont && static_cast<int>(out->size()) < kMaxCandidates; ++i) {
            FcBool outline = FcFalse;
            if (FcPatternGetBool(fonts->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
            // Preparing applies the configuration's font rules, among them synthetic bold
            // and oblique for families without such faces.
            FcPattern* prepared = FcFontRenderPrepare(config, pattern, fonts->fonts[i]);
            if (!prepared) continue;
            Candidate c;
            c.file = patternString(prepared, FC_FILE);
            FcPatternGetInteger(prepared, FC_INDEX, 0, &c.index);
            c.family = patternString(prepared, FC_FAMILY);
            c.style = patternString(prepared, FC_STYLE);
            FcBool embolden = FcFalse;
            if (FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) c.embolden = embolden;
            FcMatrix* matrix = nullptr;
            if (FcPatternGetMatrix(prepared, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) {
                c.matrix = *matrix;
                c.transformed = !(matrix->xx == 1 && matrix->xy == 0 && matrix->yx == 0 && matrix->yy == 1);
            }
            FcPatternDestroy(prepared);
            if (!c.file.empty()) out->push_back(std::move(c));
        }
        FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
    if (out->empty()) {
        setLastError("Fonts: no scalable face for \"%s\"", family.c_str());
        return false;
    }
    return true;
}

FT_Fixed toFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

}  // namespace

struct FontFace::Impl {
    mutable std::mutex lock;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string family, style, file;
    FontMetrics metrics;
    bool embolden = false;
    bool transformed = false;
    FcMatrix matrix{1, 0, 0, 1};
    // Pen advances per rendering, -1 until asked for.
    std::array<std::array<int, 256>, 2> advances;

    Impl() {
        for (auto& table : advances) table.fill(-1);
    }
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    FT_UInt glyphIndex(uint8_t code) const {
        const uint32_t c = cp1252ToUnicode(code);
        return c == 0 ? 0 : FT_Get_Char_Index(face, c);
    }

    bool openCandidate(const Candidate& c) {
        FT_Face f = nullptr;
        if (FT_New_Face(library, c.file.c_str(), c.index, &f) != 0) return false;
        if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0 || FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) {
            FT_Done_Face(f);
            return false;
        }
        face = f;
        family = c.family.empty() && f->family_name ? f->family_name : c.family;
        style = c.style.empty() && f->style_name ? f->style_name : c.style;
        file = c.file;
        embolden = c.embolden;
        transformed = c.transformed;
        matrix = c.matrix;
        return true;
    }

    // Ascent and descent of the cell in font units: the Windows metrics of the OS/2 table,
    // which LOGFONT cell heights refer to, else the face's own.
    void cellUnits(double* ascent, double* descent) const {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            *ascent = os2->usWinAscent;
            *descent = os2->usWinDescent;
        } else if (face->ascender - face->descender > 0) {
            *ascent = face->ascender;
            *descent = -face->descender;
        } else {
            *ascent = face->units_per_EM * 0.8;
            *descent = face->units_per_EM * 0.2;
        }
    }

    bool setSize(int32_t lfHeight) {
        double ascent = 0, descent = 0;
        cellUnits(&ascent, &descent);
        const int upem = face->units_per_EM;
        int em = kDefaultEmPixels;
        if (lfHeight < 0) {
            em = -lfHeight;
        } else if (lfHeight > 0) {
            em = static_cast<int>(std::lround(lfHeight * upem / (ascent + descent)));
        }
        em = std::clamp(em, 1, kMaxFontPixels);
        if (FT_Error e = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)); e != 0) {
            setLastError("Fonts: cannot size \"%s\" at %d pixels: FreeType error %d", family.c_str(), em, e);
            return false;
        }
        if (transformed) {
            FT_Matrix m{toFixed(matrix.xx), toFixed(matrix.xy), toFixed(matrix.yx), toFixed(matrix.yy)};
            FT_Set_Transform(face, &m, nullptr);
        }
        metrics.emPixels = em;
        if (lfHeight > 0) {
            // The glyphs are hinted at a whole em, but the cell keeps the height asked for,
            // so layout by cell heights comes out as the record says.
            metrics.ascent = static_cast<int>(std::lround(lfHeight * ascent / (ascent + descent)));
            metrics.descent = lfHeight - metrics.ascent;
        } else {
            metrics.ascent = static_cast<int>(std::lround(ascent * em / upem));
            metrics.descent = static_cast<int>(std::lround(descent * em / upem));
        }
        metrics.height = metrics.ascent + metrics.descent;
        return true;
    }

    // Loads (and emboldens) the glyph into the face's slot; the caller holds the lock.
    bool load(FT_UInt index, GlyphRendering rendering) {
        const FT_Int32 flags = FT_LOAD_NO_BITMAP |
                               (rendering == GlyphRendering::Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Error e = FT_Load_Glyph(face, index, flags); e != 0) {
            setLastError("Fonts: cannot load glyph %u of \"%s\": FreeType error %d", index, family.c_str(), e);
            return false;
        }
        if (embolden) FT_GlyphSlot_Embolden(face->glyph);
        return true;
    }

    int slotAdvance() const { return static_cast<int>(std::lround(face->glyph->advance.x / 64.0)); }

    int advanceLocked(uint8_t code, GlyphRendering rendering) {
        int& cached = advances[rendering == GlyphRendering::Mono ? 0 : 1][code];
        if (cached < 0) {
            const FT_UInt index = glyphIndex(code);
            cached = (index != 0 && load(index, rendering)) ? std::max(0, slotAdvance()) : 0;
        }
        return cached;
    }
};

bool matchFontFile(const std::string& family, bool bold, bool italic, FontFileMatch* out) {
    std::vector<Candidate> candidates;
    if (!out || !findCandidates(family, bold, italic, &candidates)) return false;
    const Candidate& c = candidates.front();
    out->file = c.file;
    out->index = c.index;
    out->embolden = c.embolden;
    out->transformed = c.transformed;
    out->matrix[0] = c.matrix.xx;
    out->matrix[1] = c.matrix.xy;
    out->matrix[2] = c.matrix.yx;
    out->matrix[3] = c.matrix.yy;
    return true;
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::open(const KvLogFont& font) {
    const int64_t height = font.lfHeight;
    if (std::llabs(height) > kMaxFontPixels) {
        setLastError("Fonts: height %lld is beyond %d pixels", static_cast<long long>(height), kMaxFontPixels);
        return nullptr;
    }
    const std::string family = cp1252ToUtf8(font.lfFaceName, sizeof font.lfFaceName);
    std::vector<Candidate> candidates;
    if (!findCandidates(family, font.lfWeight >= 700, font.lfItalic != 0, &candidates)) return nullptr;

    auto impl = std::make_unique<Impl>();
    if (FT_Error e = FT_Init_FreeType(&impl->library); e != 0) {
        impl->library = nullptr;
        setLastError("Fonts: cannot start FreeType: error %d", e);
        return nullptr;
    }
    bool opened = false;
    for (const Candidate& c : candidates) {
        if (impl->openCandidate(c)) {
            opened = true;
            break;
        }
    }
    if (!opened) {
        setLastError("Fonts: cannot open any face offered for \"%s\"", family.c_str());
        return nullptr;
    }
    if (!impl->setSize(font.lfHeight)) return nullptr;
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

const std::string& FontFace::family() const { return impl_->family; }
const std::string& FontFace::style() const { return impl_->style; }
const std::string& FontFace::file() const { return impl_->file; }
const FontMetrics& FontFace::metrics() const { return impl_->metrics; }

bool FontFace::hasGlyph(uint8_t code) const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->glyphIndex(code) != 0;
}

bool FontFace::renderGlyph(uint8_t code, GlyphRendering rendering, GlyphBitmap* out) const {
    if (!out) return false;
    *out = GlyphBitmap{};
    out->rendering = rendering;
    std::lock_guard<std::mutex> guard(impl_->lock);
    const FT_UInt index = impl_->glyphIndex(code);
    if (index == 0 || !impl_->load(index, rendering)) return false;

    FT_GlyphSlot slot = impl_->face->glyph;
    out->advance = std::max(0, impl_->slotAdvance());
    // An empty outline would still render as one blank pixel.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours <= 0) return true;
    const bool mono = rendering == GlyphRendering::Mono;
    if (FT_Error e = FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL); e != 0) {
        setLastError("Fonts: cannot render glyph %u of \"%s\": FreeType error %d", index, impl_->family.c_str(), e);
        out->advance = 0;
        return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    const unsigned char expectedMode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.pixel_mode != expectedMode) {
        setLastError("Fonts: glyph %u of \"%s\" rendered in pixel mode %d", index, impl_->family.c_str(),
                     bitmap.pixel_mode);
        out->advance = 0;
        return false;
    }
    out->bearingX = slot->bitmap_left;
    out->bearingY = slot->bitmap_top;
    if (bitmap.rows == 0 || bitmap.width == 0 || !bitmap.buffer) return true;

    out->width = static_cast<int>(bitmap.width);
    out->rows = static_cast<int>(bitmap.rows);
    out->pitch = mono ? (out->width + 7) / 8 : out->width;
    out->pixels.resize(static_cast<size_t>(out->pitch) * static_cast<size_t>(out->rows));
    // FreeType's pitch is the step to the next row down; a negative one means the buffer
    // holds the bottom row first.
    const size_t stride = static_cast<size_t>(std::abs(bitmap.pitch));
    for (int y = 0; y < out->rows; ++y) {
        const size_t sourceRow = bitmap.pitch >= 0 ? static_cast<size_t>(y) : static_cast<size_t>(out->rows - 1 - y);
        std::memcpy(out->pixels.data() + static_cast<size_t>(y) * out->pitch, bitmap.buffer + sourceRow * stride,
                    static_cast<size_t>(out->pitch));
    }
    return true;
}

int FontFace::advance(uint8_t code, GlyphRendering rendering) const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->advanceLocked(code, rendering);
}

TextExtent FontFace::textExtent(const char* text, GlyphRendering rendering) const {
    TextExtent extent;
    extent.height = impl_->metrics.height;
    if (!text) return extent;
    std::lock_guard<std::mutex> guard(impl_->lock);
    int64_t width = 0;
    for (const char* p = text; *p != '\0' && width < INT_MAX; ++p)
        width += impl_->advanceLocked(static_cast<uint8_t>(*p), rendering);
    extent.width = static_cast<int>(std::min<int64_t>(width, INT_MAX));
    return extent;
}

namespace {

// Collects FreeType's outline as polygons in font units, flattening the curves.
struct OutlineCollector {
    std::vector<std::vector<OutlinePoint>>* contours;
    double tolerance;  // font units
    FT_Vector last{0, 0};

    void add(double x, double y) {
        if (contours->empty()) contours->emplace_back();
        auto& contour = contours->back();
        const OutlinePoint p{static_cast<float>(x), static_cast<float>(y)};
        if (!contour.empty() && contour.back().x == p.x && contour.back().y == p.y) return;
        contour.push_back(p);
    }

    // Segments that keep a curve whose second differences are `bend` (in font units, as
    // |p0 - 2 p1 + p2| for a conic) within the tolerance of its chords, for weight
    // 1/4 (conic) or 3/4 (cubic): the chord error of a step h is at most weight * bend * h^2.
    int segments(double bend, double weight) const {
        const double n = std::ceil(std::sqrt(weight * bend / tolerance));
        return static_cast<int>(std::clamp(n, 1.0, 100.0));
    }

    static int moveTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineCollector*>(user);
        self->contours->emplace_back();
        self->add(to->x, to->y);
        self->last = *to;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineCollector*>(user);
        self->add(to->x, to->y);
        self->last = *to;
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineCollector*>(user);
        const double x0 = self->last.x, y0 = self->last.y;
        const double x1 = control->x, y1 = control->y, x2 = to->x, y2 = to->y;
        const int n = self->segments(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2), 0.25);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            self->add(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
        }
        self->last = *to;
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineCollector*>(user);
        const double x0 = self->last.x, y0 = self->last.y;
        const double x1 = c1->x, y1 = c1->y, x2 = c2->x, y2 = c2->y, x3 = to->x, y3 = to->y;
        const double bend = std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                     std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
        const int n = self->segments(bend, 0.75);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            self->add(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
        }
        self->last = *to;
        return 0;
    }
};

}  // namespace

bool FontFace::glyphOutline(uint8_t code, float tolerance, GlyphOutline* out) const {
    if (!out) return false;
    *out = GlyphOutline{};
    std::lock_guard<std::mutex> guard(impl_->lock);
    const FT_UInt index = impl_->glyphIndex(code);
    if (index == 0) return false;
    FT_Face face = impl_->face;
    // Unscaled and unhinted: the outline as the font stores it, in font units.
    if (FT_Error e = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM); e != 0) {
        setLastError("Fonts: cannot load the outline of glyph %u of \"%s\": FreeType error %d", index,
                     impl_->family.c_str(), e);
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        setLastError("Fonts: glyph %u of \"%s\" has no outline", index, impl_->family.c_str());
        return false;
    }
    const double upem = face->units_per_EM;
    double advance = static_cast<double>(slot->advance.x);
    FT_Outline& outline = slot->outline;
    if (impl_->embolden) {
        // The strength FreeType's own slot emboldening uses: 1/24 em.
        const FT_Pos strength = static_cast<FT_Pos>(upem / 24);
        FT_Outline_Embolden(&outline, strength);
        advance += strength;
    }
    if (impl_->transformed) {
        const FcMatrix& m = impl_->matrix;
        FT_Matrix matrix{toFixed(m.xx), toFixed(m.xy), toFixed(m.yx), toFixed(m.yy)};
        FT_Outline_Transform(&outline, &matrix);
    }
    out->advance = static_cast<float>(advance / upem);

    OutlineCollector collector{&out->contours, static_cast<double>(tolerance > 0 ? tolerance : kDefaultOutlineTolerance) * upem};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineCollector::moveTo;
    funcs.line_to = &OutlineCollector::lineTo;
    funcs.conic_to = &OutlineCollector::conicTo;
    funcs.cubic_to = &OutlineCollector::cubicTo;
    if (FT_Error e = FT_Outline_Decompose(&outline, &funcs, &collector); e != 0) {
        setLastError("Fonts: cannot decompose the outline of glyph %u of \"%s\": FreeType error %d", index,
                     impl_->family.c_str(), e);
        out->contours.clear();
        return false;
    }
    const bool clockwiseFill = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE;

    // Closing points repeat the start; contours of fewer than three points enclose nothing.
    auto& contours = out->contours;
    for (auto& c : contours) {
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
    }
    contours.erase(std::remove_if(contours.begin(), contours.end(), [](const auto& c) { return c.size() < 3; }),
                   contours.end());
    bool first = true;
    for (auto& c : contours) {
        if (clockwiseFill) std::reverse(c.begin(), c.end());
        for (OutlinePoint& p : c) {
            p.x = static_cast<float>(p.x / upem);
            p.y = static_cast<float>(p.y / upem);
            if (first) {
                out->minX = out->maxX = p.x;
                out->minY = out->maxY = p.y;
                first = false;
            }
            out->minX = std::min(out->minX, p.x);
            out->maxX = std::max(out->maxX, p.x);
            out->minY = std::min(out->minY, p.y);
            out->maxY = std::max(out->maxY, p.y);
        }
    }
    return true;
}

}  // namespace kv::platform
