// color_scale.h - band colours, level values and label format of a field.
// Every FieldGrid owns one scale; the view keeps a second one for its colour bar. Band k spans
// levels[k] .. levels[k + 1] and is drawn in colors[k].
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/color.h"
#include "common/label_format.h"

namespace kv {

// A label format such as "%.2lf", built from the decimal places and the range.
struct LabelFormat {
    char text[16];
};

class ColorScale {
public:
    static constexpr int kCapacity = 1256;           // colours and levels
    static constexpr int kMaxColorsCount = 1255;     // the last band's upper level must fit
    static constexpr int kMaxCopiedColorsCount = 1254;
    static constexpr int kMaxDecimalPlaces = ::kv::kMaxDecimalPlaces;  // what a double holds
    static constexpr int kDefaultColorsCount = 239;
    static constexpr Color kDefaultMinColor = 0x00FFFF;  // red 255, green 255, blue 0
    static constexpr Color kDefaultMaxColor = 0x007DFF;  // red 255, green 125, blue 0

    ColorScale() = default;

    // ---- the scale's operations ----

    // Gradient from c1 at index from to c2 at index to, each byte interpolated and truncated
    // toward zero, so both ends are exact. Indices outside the table are skipped; from > to
    // writes nothing. Marks the colours as set in every case.
    void Gradient(int from, int to, Color c1, Color c2);
    // Takes a new data range; a range that leaves a fixed range widens it and drops the fixing.
    void SetRange(double a, double b);
    // Levels evenly spaced over rangeMin .. rangeMax.
    void SpreadLevels();
    // Colour of the band holding v; values outside the levels take the end colours.
    Color ColorOf(double v) const;
    // Round-number levels for data from valueMin to valueMax (nine to fifteen steps), with the
    // colours refilled as a gradient. A constant range gets levels around its value (5 % of
    // it either side, or 1 about zero); a non-finite value changes nothing. Values so near the
    // largest double that round levels would overflow get the levels spread evenly over them,
    // so the levels are always finite.
    void AutoLevels(double valueMin, double valueMax);
    // Takes over the other scale's bands (at most kMaxCopiedColorsCount), range, colours, fixing,
    // decimal places; the legend's cached pictures are dropped. (The legend's own settings
    // live beside the view's colour bar: a grid's scale never has any.)
    void CopyFrom(const ColorScale& other);
    // A new grid under a scale that keeps its bands: the band count, the colours and a fixed
    // range stay; without a fixed range the levels are spread evenly over the new data (a
    // constant or non-finite range widened as AutoLevels widens it).
    void FollowDataRange(double valueMin, double valueMax);

    // Label format: "%.<n>lg" when the range lies inside (-0.00001, 0.00001), else "%.<n>lf",
    // with n the decimal places.
    LabelFormat labelFormat() const;
    // value in the label format, as snprintf writes it; the length it wanted.
    int formatLabel(double value, char* buffer, size_t size) const;

    // ---- what the colour bar calls change ----

    // n in 1 .. kMaxColorsCount: the count is taken, the legend's pictures dropped, the table
    // refilled from minColor to maxColor and the levels spread. Any other n is refused (false,
    // count unchanged); for n >= 1257 the levels are spread all the same, as callers have
    // always seen them spread after that call.
    bool setColorsCount(int n);
    // Store the colour and refill bands 0 .. colorsCount - 1 from minColor to maxColor.
    void setMinColor(Color c);
    void setMaxColor(Color c);
    // A gradient over a part of the table; other entries stay.
    void setColors(int from, Color c1, int to, Color c2) { Gradient(from, to, c1, c2); }
    // False for an index outside 0 .. kCapacity - 1.
    bool getColor(int index, Color* c) const;
    // fixed != 0 fixes the range to min .. max, 0 returns to the data range; levels spread.
    // False (nothing changed) when a fixed range is not finite.
    bool setMinMax(int fixed, double min, double max);
    // False (unchanged) outside 0 .. kMaxDecimalPlaces: the places go into a printf format.
    bool setDecimalPlaces(int n);

    // ---- state ----
    int decimalPlaces() const { return decimalPlaces_; }
    int colorsCount() const { return colorsCount_; }
    const Color* colors() const { return colors_; }
    const double* levels() const { return levels_; }
    int fixedRange() const { return fixedRange_; }
    double fixedMin() const { return fixedMin_; }
    double fixedMax() const { return fixedMax_; }
    double dataMin() const { return dataMin_; }
    double dataMax() const { return dataMax_; }
    Color minColor() const { return minColor_; }
    Color maxColor() const { return maxColor_; }
    double rangeMin() const { return rangeMin_; }
    double rangeMax() const { return rangeMax_; }
    double bandStep() const { return bandStep_; }
    // 1 until a gradient was written into the table; the legend then draws equal cells.
    int colorsUnset() const { return colorsUnset_; }
    // Grows whenever the legend's cached pictures of this scale are out of date; the legend
    // compares it with the value its pictures were made at.
    unsigned picturesGeneration() const { return picturesGeneration_; }


private:
    // A count change as the automatic levels make it: no spreading.
    void applyColorsCount(int n);
    void spreadOverData(double valueMin, double valueMax);

    int32_t decimalPlaces_ = 2;
    int32_t colorsCount_ = kDefaultColorsCount;
    Color colors_[kCapacity] = {};
    int32_t fixedRange_ = 0;
    double fixedMin_ = 0.0, fixedMax_ = 0.0;
    double dataMin_ = 0.0, dataMax_ = 0.0;
    double levels_[kCapacity] = {};
    Color minColor_ = kDefaultMinColor;
    Color maxColor_ = kDefaultMaxColor;
    double rangeMin_ = 0.0, rangeMax_ = 0.0;
    double bandStep_ = 0.0;
    int32_t colorsUnset_ = 1;
    unsigned picturesGeneration_ = 0;
};

}  // namespace kv
