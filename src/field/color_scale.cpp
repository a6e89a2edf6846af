// color_scale.cpp - gradients, ranges, even and round-number levels, value-to-colour lookup.
#include "field/color_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/kvmath.h"

namespace kv {

namespace {

// A constant field, or one whose spread is lost in the resolution of its values, gets a
// small range around its value: its surface is then drawn flat in the band holding it.
void widenConstantRange(double& lo, double& hi) {
    if (std::fabs(hi - lo) >= 1e-20 && std::fabs(hi - lo) >= 1e-13 * std::max(std::fabs(lo), std::fabs(hi))) return;
    const double middle = lo + (hi - lo) / 2;
    const double half = std::fabs(middle) >= 1e-18 ? 0.05 * std::fabs(middle) : 1.0;
    lo = middle - half;
    hi = middle + half;
}

}  // namespace

namespace {

// floor(a / b) for b > 0, exact in integers.
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void ColorScale::Gradient(int from, int to, Color c1, Color c2) {
    const long long n = std::llabs(static_cast<long long>(to) - from);
    const long long first = std::max(from, 0);
    const long long last = std::min(to, kCapacity - 1);
    for (long long index = first; index <= last; ++index) {
        const long long k = index - from;
        Color c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const long long b1 = (c1 >> shift) & 0xFF;
            const long long b2 = (c2 >> shift) & 0xFF;
            // b1 + k (b2 - b1) / n truncated toward zero; the value lies between the two bytes,
            // so it is never negative and truncation is a floor. In integers the last entry
            // gets b2 exactly, which the product with a rounded 1 / n would not promise.
            const long long b = n > 0 ? b1 + floorDiv(k * (b2 - b1), n) : b1;
            c |= static_cast<Color>(b) << shift;
        }
        colors_[index] = c;
    }
    colorsUnset_ = 0;
}

void ColorScale::SetRange(double a, double b) {
    rangeMin_ = a;
    rangeMax_ = b;
    if (a >= b) return;
    if (fixedRange_) {
        if (a >= fixedMin_) {
            rangeMin_ = fixedMin_;
        } else {
            fixedMin_ = a;
            fixedRange_ = 0;
        }
        if (fixedMax_ >= b) {
            rangeMax_ = fixedMax_;
        } else {
            fixedMax_ = b;
            fixedRange_ = 0;
        }
    }
    if (!fixedRange_) {
        fixedMin_ = dataMin_ = a;
        fixedMax_ = dataMax_ = b;
    }
    bandStep_ = safeDiv(rangeMax_ - rangeMin_, colorsCount_);
}

void ColorScale::SpreadLevels() {
    const int n = std::min(colorsCount_, kCapacity - 1);
    const double s = n > 0 ? (rangeMax_ - rangeMin_) / colorsCount_ : 0.0;
    levels_[0] = rangeMin_;
    for (int i = 0; i < n; ++i) levels_[i + 1] = levels_[i] + s;
    if (n > 0 && (!std::isfinite(s) || !std::isfinite(levels_[n]))) {
        // A range wider than the largest double: each level is a weighted mean of the two ends,
        // which stays finite.
        for (int i = 0; i < n; ++i) {
            const double t = double(i + 1) / colorsCount_;
            levels_[i + 1] = rangeMin_ * (1.0 - t) + rangeMax_ * t;
        }
    }
}

Color ColorScale::ColorOf(double v) const {
    for (int i = 1; i < colorsCount_; ++i)
        if (levels_[i] > v) return colors_[i - 1];
    return colors_[colorsCount_ > 0 ? colorsCount_ - 1 : 0];
}

void ColorScale::AutoLevels(double valueMin, double valueMax) {
    double lo = valueMin, hi = valueMax;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    if (!std::isfinite(hi - lo)) return spreadOverData(lo, hi);
    widenConstantRange(lo, hi);
    const double diff = hi - lo;

    // A round start just below the data and a round step giving nine to fifteen steps.
    const double start = NiceNumber(lo - 0.1 * diff, lo + 0.025 * diff);
    const double span = hi - start;
    const double step = NiceNumber(span / 15, span / 9);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(span)) return spreadOverData(valueMin, valueMax);
    if (!(step > 1e-30) || !std::isfinite(span / step)) return;
    const double candidates = std::trunc(span / step) + 1;
    if (candidates < 1) return;
    // Leading and closing levels may join the candidates; all must fit the table.
    const int count = candidates > kCapacity - 2 ? kCapacity - 2 : static_cast<int>(candidates);

    double list[kCapacity];
    int n = 0;
    const double first = start;
    const bool fixed = fixedRange_ != 0;
    bool hasLeading = false, hasClosing = false;
    if (fixed || first > lo) {
        list[n++] = fixed ? fixedMin_ : lo;
        hasLeading = true;
    }
    // Candidates are accumulated by addition, so the last one may fall just short of hi; hi
    // then closes the list and the last band is very narrow (AutoLevels.ZeroToHundred).
    double p = start, last = start;
    for (int i = 0; i < count; ++i, p += step) {
        last = p;
        if (!fixed || (fixedMin_ < p && p < fixedMax_)) list[n++] = p;
    }
    if (fixed || last < hi) {
        list[n++] = fixed ? fixedMax_ : hi;
        hasClosing = true;
    }
    if (n < 2) return;
    // Values near the largest double widen, step or round past it.
    if (!std::all_of(list, list + n, [](double v) { return std::isfinite(v); }))
        return spreadOverData(valueMin, valueMax);

    applyColorsCount(n - 1);
    std::copy(list, list + n, levels_);
    if (!fixed) SetRange(hasLeading ? list[0] : first, hasClosing ? list[n - 1] : last);
}

// The fallback of AutoLevels when round levels cannot be had in doubles: the colours refilled
// and the levels spread evenly over the data range (or the fixed range that holds it).
void ColorScale::spreadOverData(double valueMin, double valueMax) {
    applyColorsCount(std::clamp(colorsCount_, 1, kMaxColorsCount));
    SetRange(valueMin, valueMax);
    SpreadLevels();
}

void ColorScale::FollowDataRange(double valueMin, double valueMax) {
    if (fixedRange_ || !std::isfinite(valueMax - valueMin)) return;
    double lo = valueMin, hi = valueMax;
    widenConstantRange(lo, hi);
    SetRange(lo, hi);
    SpreadLevels();
    ++picturesGeneration_;
}

void ColorScale::CopyFrom(const ColorScale& other) {
    if (&other != this) {
        colorsCount_ = std::min(other.colorsCount_, kMaxCopiedColorsCount);
        std::copy(other.colors_, other.colors_ + colorsCount_, colors_);
        std::copy(other.levels_, other.levels_ + colorsCount_ + 1, levels_);
        rangeMin_ = other.rangeMin_;
        rangeMax_ = other.rangeMax_;
        bandStep_ = other.bandStep_;
        minColor_ = other.minColor_;
        maxColor_ = other.maxColor_;
        colorsUnset_ = other.colorsUnset_;
        decimalPlaces_ = other.decimalPlaces_;
        fixedRange_ = other.fixedRange_;
        fixedMin_ = other.fixedMin_;
        fixedMax_ = other.fixedMax_;
        dataMin_ = other.dataMin_;
        dataMax_ = other.dataMax_;
    } else {
        colorsCount_ = std::min(colorsCount_, kMaxCopiedColorsCount);
    }
    ++picturesGeneration_;
}

LabelFormat ColorScale::labelFormat() const {
    LabelFormat format;
    const bool tiny = rangeMin_ > -0.00001 && rangeMax_ < 0.00001;
    std::snprintf(format.text, sizeof format.text, tiny ? "%%.%dlg" : "%%.%dlf", decimalPlaces_);
    return format;
}

int ColorScale::formatLabel(double value, char* buffer, size_t size) const {
    const bool tiny = rangeMin_ > -0.00001 && rangeMax_ < 0.00001;
    return kv::formatLabel(buffer, size, value, decimalPlaces_, tiny);
}

void ColorScale::applyColorsCount(int n) {
    colorsCount_ = n;
    ++picturesGeneration_;
    Gradient(0, colorsCount_ - 1, minColor_, maxColor_);
}

bool ColorScale::setColorsCount(int n) {
    if (n >= 1 && n <= kMaxColorsCount) {
        applyColorsCount(n);
        SpreadLevels();
        return true;
    }
    if (n >= kCapacity + 1) SpreadLevels();
    return false;
}

void ColorScale::setMinColor(Color c) {
    minColor_ = c;
    Gradient(0, colorsCount_ - 1, minColor_, maxColor_);
}

void ColorScale::setMaxColor(Color c) {
    maxColor_ = c;
    Gradient(0, colorsCount_ - 1, minColor_, maxColor_);
}

bool ColorScale::getColor(int index, Color* c) const {
    if (index < 0 || index >= kCapacity) return false;
    *c = colors_[index];
    return true;
}

bool ColorScale::setMinMax(int fixed, double min, double max) {
    if (fixed && !(std::isfinite(min) && std::isfinite(max))) return false;
    fixedRange_ = fixed;
    if (fixed) {
        fixedMin_ = min;
        fixedMax_ = max;
        SetRange(min, max);
    } else {
        SetRange(dataMin_, dataMax_);
    }
    SpreadLevels();
    return true;
}

bool ColorScale::setDecimalPlaces(int n) {
    if (n < 0 || n > kMaxDecimalPlaces) return false;
    decimalPlaces_ = n;
    return true;
}

}  // namespace kv
