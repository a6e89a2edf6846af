// The font layer without GL: face resolution, LOGFONT heights, the code page, glyph bitmaps,
// text extents, outlines, and faces used from several threads.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform/font_face.h"

using kv::platform::FontFace;
using kv::platform::GlyphBitmap;
using kv::platform::GlyphOutline;
using kv::platform::GlyphRendering;
using kv::platform::makeLogFont;

namespace {

// Starts from makeLogFont's defaults and overrides the weight and the italic flag, which the
// record stores as 1 or 0. The result is null when open fails, and tests read lastError for the
// reason.
std::unique_ptr<FontFace> openFace(int32_t height, const char* faceName, int32_t weight = 400, bool italic = false) {
    KvLogFont font = makeLogFont(height, faceName);
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    return FontFace::open(font);
}

// Counts pixels with any coverage, using the bitmap's own coverage accessor so mono and gray
// layouts are read the same way.
int inkedPixels(const GlyphBitmap& g) {
    int n = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) n += g.coverage(x, y) > 0;
    return n;
}

// Shoelace formula: sums cross products of consecutive points, wrapping from the last to the
// first. The result is positive for counter-clockwise contours in y-up coordinates, and 0 for an
// empty contour because the loop does not run.
double signedArea(const std::vector<kv::platform::OutlinePoint>& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const auto& p = c[i];
        const auto& q = c[(i + 1) % c.size()];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

}  // namespace

// ---- code page and records ----------------------------------------------------------------

TEST(FontCodePage, Cp1252BytesMapToTheirCharacters) {
    struct Case {
        const char* name;
        uint8_t byte;
        uint32_t unicode;
    } cases[] = {
        {"ascii letter", 'A', 'A'},     {"euro", 0x80, 0x20AC},          {"undefined 81", 0x81, 0},
        {"undefined 8D", 0x8D, 0},      {"undefined 8F", 0x8F, 0},        {"undefined 90", 0x90, 0},
        {"undefined 9D", 0x9D, 0},      {"low-9 quote", 0x82, 0x201A},    {"trade mark", 0x99, 0x2122},
        {"Y diaeresis", 0x9F, 0x0178},  {"no-break space", 0xA0, 0x00A0}, {"e acute", 0xE9, 0x00E9},
        {"y diaeresis", 0xFF, 0x00FF},  {"NUL", 0x00, 0},
    };
    // Undefined bytes and NUL both give 0, so the return value alone cannot tell the two apart.
    for (const Case& c : cases) EXPECT_EQ(kv::platform::cp1252ToUnicode(c.byte), c.unicode) << c.name;
}

TEST(FontCodePage, Utf8ConversionStopsAtLengthAndDropsUndefinedBytes) {
    // The undefined byte is dropped from the output rather than failing the conversion. The length
    // argument caps how many input bytes are read: 3 turns Arial into Ari.
    EXPECT_EQ(kv::platform::cp1252ToUtf8("Caf\xE9 \x80\x81!", 100), "Caf\xC3\xA9 \xE2\x82\xAC!");
    EXPECT_EQ(kv::platform::cp1252ToUtf8("Arial", 3), "Ari");
    EXPECT_EQ(kv::platform::cp1252ToUtf8(nullptr, 10), "");
}

TEST(FontRecord, MakeLogFontFillsTheDefaultsAndCutsLongNames) {
    const KvLogFont f = makeLogFont(-13, "Arial");
    EXPECT_EQ(f.lfHeight, -13);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfCharSet, 1);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_STREQ(f.lfFaceName, "Arial");

    // A 40-character name keeps only its first 31 characters; a null name gives an empty one.
    const std::string longName(40, 'Q');
    const KvLogFont g = makeLogFont(10, longName.c_str());
    EXPECT_EQ(std::string(g.lfFaceName), std::string(31, 'Q'));
    EXPECT_STREQ(makeLogFont(10, nullptr).lfFaceName, "");
}

// ---- resolution -----------------------------------------------------------------------------

TEST(FontFace, ArialResolvesToLiberationSansWhereInstalled) {
    auto arial = openFace(-20, "Arial");
    ASSERT_TRUE(arial) << kv::lastError();
    EXPECT_FALSE(arial->family().empty());
    EXPECT_FALSE(arial->file().empty());
    auto liberation = openFace(-20, "Liberation Sans");
    ASSERT_TRUE(liberation);
    // The mapping to Liberation Sans is required only when that family is itself found; otherwise
    // any non-empty family and file pass.
    if (liberation->family() == "Liberation Sans") {
        EXPECT_EQ(arial->family(), "Liberation Sans");
    }
}

TEST(FontFace, AnyFaceNameYieldsAUsableFace) {
    struct Case {
        const char* name;
        std::string faceName;
    } cases[] = {
        {"nonsense", "NoSuchFaceXyzzy"},
        {"empty", ""},
        {"non-ASCII cp1252", "Fa\xE7" "ade \x80\x81"},
    };
    // Each name, even nonsense or empty, must fall back to a face that draws an inked 'A'. The
    // cp1252 name is split into two literals because hex escapes are greedy: \xE7ade would be read
    // as one escape.
    for (const Case& c : cases) {
        auto face = openFace(-16, c.faceName.c_str());
        ASSERT_TRUE(face) << c.name << ": " << kv::lastError();
        EXPECT_FALSE(face->family().empty()) << c.name;
        GlyphBitmap g;
        EXPECT_TRUE(face->renderGlyph('A', GlyphRendering::Mono, &g)) << c.name;
        EXPECT_GT(inkedPixels(g), 0) << c.name;
    }
}

TEST(FontFace, FaceNameWithoutTerminatorIsReadWithinTheRecord) {
    KvLogFont font = makeLogFont(-16, "");
    std::memset(font.lfFaceName, 'Z', sizeof font.lfFaceName);  // no NUL anywhere
    // open must stop at the end of the face-name field rather than read past the record.
    EXPECT_TRUE(FontFace::open(font)) << kv::lastError();
}

TEST(FontFace, WeightAndItalicPickTheStyle) {
    struct Case {
        const char* name;
        int32_t weight;
        bool italic;
        bool bold;
    } cases[] = {
        {"regular", 400, false, false},
        {"semibold stays regular", 600, false, false},
        {"bold", 700, false, true},
        {"heavy", 900, false, true},
        {"italic", 400, true, false},
        {"bold italic", 700, true, true},
    };
    for (const Case& c : cases) {
        auto face = openFace(-16, "Liberation Sans", c.weight, c.italic);
        ASSERT_TRUE(face) << c.name;
        // GTEST_SKIP ends the whole test, not just this case, when the installed family differs.
        // Weight 600 counts as regular, and 700 and above as bold.
        if (face->family() != "Liberation Sans") GTEST_SKIP() << "Liberation Sans is not installed";
        const std::string& style = face->style();
        EXPECT_EQ(style.find("Bold") != std::string::npos, c.bold) << c.name << ": " << style;
        EXPECT_EQ(style.find("Italic") != std::string::npos, c.italic) << c.name << ": " << style;
    }
}

// ---- heights --------------------------------------------------------------------------------

// Negative heights give the em size, positive ones the cell (ascent + descent); the cell of a
// face is larger than its em, so the same magnitude gives a smaller em when positive.
TEST(FontFace, HeightFollowsLogfontSemantics) {
    auto em20 = openFace(-20, "Arial");
    auto cell20 = openFace(20, "Arial");
    auto byDefault = openFace(0, "Arial");
    ASSERT_TRUE(em20 && cell20 && byDefault);

    // -20 gives an em of exactly 20 with a taller cell, while +20 gives a cell of exactly 20 and a
    // smaller em. 0 falls back to an em of 16.
    EXPECT_EQ(em20->metrics().emPixels, 20);
    EXPECT_GT(em20->metrics().height, 20);
    EXPECT_EQ(cell20->metrics().height, 20);
    EXPECT_LT(cell20->metrics().emPixels, 20);
    EXPECT_EQ(byDefault->metrics().emPixels, 16);

    for (const auto* face : {em20.get(), cell20.get(), byDefault.get()}) {
        // For every face, the cell height is ascent plus descent, and ascent is the larger part.
        EXPECT_EQ(face->metrics().height, face->metrics().ascent + face->metrics().descent);
        EXPECT_GT(face->metrics().ascent, face->metrics().descent);
    }
    GlyphBitmap big, small;
    ASSERT_TRUE(em20->renderGlyph('H', GlyphRendering::Mono, &big));
    ASSERT_TRUE(cell20->renderGlyph('H', GlyphRendering::Mono, &small));
    // The em-20 face has the larger em, so its 'H' spans more rows.
    EXPECT_GT(big.rows, small.rows);
}

TEST(FontFace, HeightsAtAndBeyondTheLimit) {
    struct Case {
        const char* name;
        int32_t height;
        bool opens;
    } cases[] = {
        {"one pixel", -1, true},
        {"largest em", -kv::platform::kMaxFontPixels, true},
        {"largest cell", kv::platform::kMaxFontPixels, true},
        {"em beyond", -kv::platform::kMaxFontPixels - 1, false},
        {"cell beyond", kv::platform::kMaxFontPixels + 1, false},
        {"INT_MIN", INT_MIN, false},
        {"INT_MAX", INT_MAX, false},
    };
    // Exactly kMaxFontPixels in either sign opens, and one pixel beyond fails with an error.
    // INT_MIN is included because it cannot be negated within int.
    for (const Case& c : cases) {
        kv::clearLastError();
        auto face = openFace(c.height, "Arial");
        EXPECT_EQ(face != nullptr, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_STRNE(kv::lastError(), "") << c.name;
        }
        if (face) {
            // Any face that opens, even at one pixel, has an em of at least 1.
            EXPECT_GE(face->metrics().emPixels, 1) << c.name;
        }
    }
}

// ---- glyphs ---------------------------------------------------------------------------------------

TEST(FontFace, GlyphBitmapsOfBothRenderings) {
    auto face = openFace(-24, "Arial");
    ASSERT_TRUE(face);
    for (GlyphRendering r : {GlyphRendering::Mono, GlyphRendering::Gray}) {
        const char* name = r == GlyphRendering::Mono ? "mono" : "gray";
        GlyphBitmap g;
        ASSERT_TRUE(face->renderGlyph('A', r, &g)) << name;
        EXPECT_GT(g.advance, 0) << name;
        EXPECT_GT(g.width, 0) << name;
        EXPECT_GT(g.rows, 0) << name;
        // Mono packs eight pixels per byte, rounded up, so a width of 13 gives a pitch of 2. Gray
        // stores one byte per pixel, so pitch equals width; in both, the buffer is pitch times
        // rows.
        EXPECT_EQ(g.pitch, r == GlyphRendering::Mono ? (g.width + 7) / 8 : g.width) << name;
        EXPECT_EQ(g.pixels.size(), static_cast<size_t>(g.pitch) * g.rows) << name;
        EXPECT_EQ(g.advance, face->advance('A', r)) << name;
        // A capital sits on the baseline and stays within the cell.
        EXPECT_NEAR(g.bearingY, g.rows, 1) << name;
        EXPECT_LE(g.bearingY, face->metrics().ascent) << name;
        // More than an eighth of the bounding box must be inked.
        EXPECT_GT(inkedPixels(g), g.width * g.rows / 8) << name;

        // Gray rendering must produce some coverage strictly between 0 and 255, and mono none,
        // which tells the two modes apart.
        bool intermediate = false;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) intermediate |= g.coverage(x, y) > 0 && g.coverage(x, y) < 255;
        EXPECT_EQ(intermediate, r == GlyphRendering::Gray) << name;
    }
}

TEST(FontFace, GlyphsWithoutInkAndWithoutGlyph) {
    auto face = openFace(-20, "Arial");
    ASSERT_TRUE(face);

    GlyphBitmap space;
    ASSERT_TRUE(face->renderGlyph(' ', GlyphRendering::Mono, &space));
    EXPECT_GT(space.advance, 0);
    // A space has an advance but an empty bitmap.
    EXPECT_EQ(space.width * space.rows, 0);
    EXPECT_TRUE(space.pixels.empty());

    // 0x81 is undefined in the code page: no glyph, no advance, and no error.
    kv::clearLastError();
    GlyphBitmap undefined;
    // advance starts at 99 so the checks can see the failed render reset it to 0.
    undefined.advance = 99;
    EXPECT_FALSE(face->hasGlyph(0x81));
    EXPECT_FALSE(face->renderGlyph(0x81, GlyphRendering::Mono, &undefined));
    EXPECT_EQ(undefined.advance, 0);
    EXPECT_TRUE(undefined.pixels.empty());
    EXPECT_EQ(face->advance(0x81), 0);
    // A missing glyph is an expected outcome, so no error text is set.
    EXPECT_STREQ(kv::lastError(), "");

    // A null output pointer is refused with false.
    EXPECT_FALSE(face->renderGlyph('A', GlyphRendering::Mono, nullptr));
}

TEST(FontFace, HighBytesUseTheCodePage) {
    auto face = openFace(-20, "Arial");
    ASSERT_TRUE(face);
    // 0x80 is the euro sign in the code page (U+20AC), not the C1 control U+0080.
    if (face->hasGlyph(0x80)) {
        GlyphBitmap euro, c;
        ASSERT_TRUE(face->renderGlyph(0x80, GlyphRendering::Mono, &euro));
        EXPECT_GT(inkedPixels(euro), 0);
        ASSERT_TRUE(face->renderGlyph('C', GlyphRendering::Mono, &c));
        EXPECT_NE(euro.pixels, c.pixels);
    }
    GlyphBitmap eAcute, e;
    ASSERT_TRUE(face->renderGlyph(0xE9, GlyphRendering::Mono, &eAcute));
    ASSERT_TRUE(face->renderGlyph('e', GlyphRendering::Mono, &e));
    EXPECT_GT(eAcute.bearingY, e.bearingY);  // the accent stands above the x-height
}

TEST(FontFace, TextExtentSumsTheAdvances) {
    auto face = openFace(-18, "Arial");
    ASSERT_TRUE(face);
    // The extent height is the face's cell height for any text, including null and empty, while
    // the width grows with the text.
    const auto digits = face->textExtent("1234567890");
    EXPECT_GT(digits.width, 0);
    EXPECT_EQ(digits.height, face->metrics().height);
    EXPECT_GT(face->textExtent("12345678901234567890").width, digits.width);
    EXPECT_LT(face->textExtent("12345").width, digits.width);

    int sum = 0;
    // Bytes are cast to uint8_t so those at 0x80 and above are not sign-extended into negative
    // codes where char is signed. The undefined 0x81 adds an advance of 0.
    for (const char* p = "Wall\xE9\x81"; *p; ++p) sum += face->advance(static_cast<uint8_t>(*p));
    EXPECT_EQ(face->textExtent("Wall\xE9\x81").width, sum);

    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        const auto e = face->textExtent(text);
        EXPECT_EQ(e.width, 0);
        EXPECT_EQ(e.height, face->metrics().height);
    }
}

// ---- outlines --------------------------------------------------------------------------------------

TEST(FontFace, OutlinesInEmUnitsWithFilledContoursCounterClockwise) {
    auto face = openFace(-12, "Arial");
    ASSERT_TRUE(face);

    GlyphOutline i;
    ASSERT_TRUE(face->glyphOutline('I', 0.0f, &i));
    ASSERT_EQ(i.contours.size(), 1u);
    // A filled contour has positive signed area, meaning counter-clockwise in y-up em units. The
    // advance and height between 0.1 and 1 show coordinates scaled to the em, not to pixels.
    EXPECT_GT(signedArea(i.contours[0]), 0.0);
    EXPECT_GT(i.advance, 0.1f);
    EXPECT_LT(i.advance, 1.0f);
    EXPECT_NEAR(i.minY, 0.0f, 0.01f);
    EXPECT_GT(i.maxY, 0.5f);
    EXPECT_LT(i.maxY, 1.0f);

    // 'O': an outer ring filled and a hole, whatever the font format's own direction.
    GlyphOutline coarse, fine;
    // The second argument controls how finely curves are flattened: 0.0005 must give more points
    // on the outer contour of 'O' than 0.02.
    ASSERT_TRUE(face->glyphOutline('O', 0.02f, &coarse));
    ASSERT_TRUE(face->glyphOutline('O', 0.0005f, &fine));
    ASSERT_EQ(fine.contours.size(), 2u);
    const double a0 = signedArea(fine.contours[0]), a1 = signedArea(fine.contours[1]);
    // Ring and hole have opposite signs, and the contour with the larger area is the positive one,
    // whatever order the contours come in.
    EXPECT_LT(a0 * a1, 0.0);
    EXPECT_GT(std::fabs(a0) > std::fabs(a1) ? a0 : a1, 0.0);
    EXPECT_GT(fine.contours[0].size(), coarse.contours[0].size());

    GlyphOutline space;
    // A space succeeds with no contours but a positive advance, while a code with no glyph fails
    // and leaves contours empty.
    EXPECT_TRUE(face->glyphOutline(' ', 0.0f, &space));
    EXPECT_TRUE(space.contours.empty());
    EXPECT_GT(space.advance, 0.0f);

    GlyphOutline none;
    EXPECT_FALSE(face->glyphOutline(0x81, 0.0f, &none));
    EXPECT_TRUE(none.contours.empty());
}

// ---- threads ------------------------------------------------------------------------------------

// Faces opened on several threads at once, and one face shared by them, give the same
// glyphs as on one thread (the race detector build checks the locking).
TEST(FontFace, FacesAreUsableFromSeveralThreads) {
    auto reference = openFace(-15, "Arial");
    ASSERT_TRUE(reference);
    // The reference width and glyph are taken on one thread before any worker starts.
    const int expectedWidth = reference->textExtent("Threads \xE9\x80").width;
    GlyphBitmap expectedGlyph;
    ASSERT_TRUE(reference->renderGlyph('g', GlyphRendering::Gray, &expectedGlyph));
    // Untouched until the threads start, so they race to fill its caches.
    auto shared = openFace(-15, "Arial");
    ASSERT_TRUE(shared);

    constexpr int kThreads = 4;
    // Each thread writes only its own slot, so the vectors need no lock. -1 marks a thread whose
    // own face failed to open.
    std::vector<int> ownWidths(kThreads, -1), sharedWidths(kThreads, -1);
    std::vector<int> glyphMatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes while the threads run.
        // Everything else, including the shared face, is captured by reference and outlives the
        // threads because of the joins below.
        threads.emplace_back([&, t] {
            auto own = openFace(-15, "Arial");
            if (own) ownWidths[t] = own->textExtent("Threads \xE9\x80").width;
            sharedWidths[t] = shared->textExtent("Threads \xE9\x80").width;
            for (int round = 0; round < 20; ++round) {
                GlyphBitmap g;
                // Each of the 20 rounds counts only a successful render whose pixels match the
                // reference bitmap byte for byte.
                if (shared->renderGlyph('g', GlyphRendering::Gray, &g) && g.pixels == expectedGlyph.pixels)
                    ++glyphMatches[t];
            }
        });
    }
    // Joining before reading the slots orders every thread's writes before the checks.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(ownWidths[t], expectedWidth) << "thread " << t;
        EXPECT_EQ(sharedWidths[t], expectedWidth) << "thread " << t;
        EXPECT_EQ(glyphMatches[t], 20) << "thread " << t;
    }
}
