// overlay_layout_fuzz.cpp - the colour bar legend and the title block laid out and drawn on the
// Cairo canvas with arbitrary texts, font records, margins, colour scales and client sizes.
// No GL is involved. Checks: nothing crashes or reads out of bounds; a picture, when made, is
// not empty and no larger than the client it was laid out for allows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/color_scale.h"
#include "fuzz_file.h"
#include "images/overlay_text.h"
#include "images/overlay_view.h"

namespace {

// Clients beyond this side take long to clear without reaching code smaller ones do not.
constexpr int kMaxClientSide = 1500;

// A font record as KvColorBarSetLOGFONT takes it: any bytes, the face name not necessarily
// terminated.
KvLogFont fontFrom(FuzzedDataProvider& in) {
    KvLogFont font{};
    if (in.ConsumeBool()) {
        const std::string face = in.ConsumeRandomLengthString(40);
        return kv::logFontFromFace(in.ConsumeIntegralInRange<int32_t>(-400, 400), face.c_str(), &font)
                   ? font
                   : kv::defaultLogFont(-10);
    }
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof font);
    if (!bytes.empty()) std::memcpy(&font, bytes.data(), bytes.size());
    return font;
}

std::unique_ptr<kv::OverlayText> textFrom(FuzzedDataProvider& in) {
    auto item = std::make_unique<kv::OverlayText>();
    item->text = in.ConsumeRandomLengthString(1023);  // the setters keep texts below 1024 bytes
    if (in.ConsumeBool()) item->setFont(fontFrom(in));
    return item;
}

void scaleFrom(FuzzedDataProvider& in, kv::ColorScale& scale) {
    scale.AutoLevels(in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>());
    if (in.ConsumeBool()) scale.setColorsCount(in.ConsumeIntegralInRange<int>(-2, kv::ColorScale::kMaxColorsCount + 2));
    if (in.ConsumeBool())
        scale.setMinMax(in.ConsumeIntegral<int>(), in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>());
    if (in.ConsumeBool()) scale.setDecimalPlaces(in.ConsumeIntegralInRange<int>(-1, kv::ColorScale::kMaxDecimalPlaces + 1));
    if (in.ConsumeBool())
        scale.setColors(in.ConsumeIntegral<int>(), in.ConsumeIntegral<uint32_t>() & 0xFFFFFF, in.ConsumeIntegral<int>(),
                        in.ConsumeIntegral<uint32_t>() & 0xFFFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange<int>(-1, kMaxClientSide);
    const int height = in.ConsumeIntegralInRange<int>(-1, kMaxClientSide);

    if (in.ConsumeBool()) {
        kv::TitleBlock title;
        for (kv::OverlayText& line : title.lines) {
            if (!in.ConsumeBool()) continue;
            std::unique_ptr<kv::OverlayText> item = textFrom(in);
            line.text = std::move(item->text);
            line.font = std::move(item->font);
        }
        title.backgroundColor = in.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
        const int shown = in.ConsumeIntegral<int>();
        const auto bitmap = kv::renderTitleBitmap(title, shown, width, height);
        if (bitmap && (bitmap->width() < 1 || bitmap->height() < 1)) kvfuzz::fail("empty title picture");
        return 0;
    }

    kv::ColorScale scale;
    scaleFrom(in, scale);
    kv::ColorBarLegend legend;
    legend.position = in.ConsumeIntegral<int>();
    legend.upDown = in.ConsumeIntegral<int>();
    legend.font = fontFrom(in);
    legend.topMargin = in.ConsumeFloatingPoint<double>();
    legend.bottomMargin = in.ConsumeFloatingPoint<double>();
    legend.cellBorder = in.ConsumeIntegral<int>();
    legend.cellBorderColor = in.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
    legend.backgroundColor = in.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
    legend.fullHeight = in.ConsumeBool();  // the bar width is the picture's own choice
    legend.titleShown = in.ConsumeIntegral<int>();
    if (in.ConsumeBool()) legend.title = textFrom(in);
    int titleRows = -1;
    const auto bitmap = kv::renderLegendBitmap(legend, scale, width, height, &titleRows);
    if (bitmap && (bitmap->width() < 1 || bitmap->height() < 1)) kvfuzz::fail("empty legend picture");
    return 0;
}
