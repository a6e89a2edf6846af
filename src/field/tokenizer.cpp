// tokenizer.cpp - token cutting, the number shape check and the two number reads.
#include "field/tokenizer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace kv {

namespace {

// The text up to its first NUL: what a C string of the same bytes would hold.
std::string_view untilNul(std::string_view text) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

// The text from p on; empty when it starts with a NUL, so that callers looping until the rest
// is empty stop where a C string would.
std::string_view rest(const char* p, const char* end) {
    if (p != end && *p == '\0') return std::string_view(p, 0);
    return std::string_view(p, static_cast<size_t>(end - p));
}

bool isSeparator(char c) { return c == ',' || c == ';' || c == '\t' || c == '\n'; }

// An out-of-range result of from_chars is an overflow when the number's decimal magnitude is
// positive and an underflow when it is negative; it is never near 1. text holds the digits that
// from_chars consumed (sign, mantissa, optional exponent).
double outOfRangeValue(std::string_view text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    long long magnitude = 0;  // decimal exponent of the leading non-zero digit
    bool seenNonZero = false, inFraction = false;
    long long integerDigits = 0, fractionZeros = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!inFraction) {
                if (seenNonZero || c != '0') ++integerDigits;
            } else if (!seenNonZero && c == '0') {
                ++fractionZeros;
            }
            if (c != '0') seenNonZero = true;
        } else {
            break;  // the exponent letter
        }
    }
    magnitude = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 1000000000LL) exponent = exponent * 10 + (text[i] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    const double result = magnitude + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

}  // namespace

// NUL is checked inside the scans rather than searched for first: a coordinate line holds
// thousands of tokens and each search would cover the whole rest of it.
std::string_view NextToken(std::string_view text, std::string_view* token) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;

    if (p != end && *p == '"') {
        const char* const start = ++p;
        while (p != end && *p != '"' && *p != '\t' && *p != '\n' && *p != '\0') ++p;
        *token = std::string_view(start, static_cast<size_t>(p - start));
        if (p == end || *p == '\0') return rest(end, end);
        ++p;
        while (p != end && *p == ' ') ++p;
        if (p != end && (*p == ',' || *p == ';' || *p == '\t')) ++p;
        return rest(p, end);
    }

    const char* const start = p;
    const char* delimiter = p;
    for (; delimiter != end; ++delimiter) {
        const char c = *delimiter;
        if (isSeparator(c) || c == '\r' || c == '\0') break;
        if (c == ' ') {
            const char* after = delimiter;
            while (after != end && *after == ' ') ++after;
            if (after != end && isSeparator(*after)) delimiter = after;
            break;
        }
    }
    *token = Trim(std::string_view(start, static_cast<size_t>(delimiter - start)));
    if (delimiter == end || *delimiter == '\0') return rest(end, end);
    return rest(delimiter + 1, end);
}

std::string_view Trim(std::string_view token) {
    size_t first = 0, last = token.size();
    while (first < last && token[first] == ' ') ++first;
    while (last > first && token[last - 1] == ' ') --last;
    return token.substr(first, last - first);
}

bool IsNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size() || text[i] == '\0') return false;
    bool signAllowed = true, pointAllowed = true, exponentAllowed = true;
    for (; i < text.size(); ++i) {
        switch (text[i]) {
            case '-':
            case '+':
                if (!signAllowed) return false;
                break;
            case '.':
                if (!pointAllowed) return false;
                pointAllowed = false;
                break;
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                signAllowed = false;
                break;
            case 'e':
            case 'E':
            case 'd':
            case 'D':
                if (!exponentAllowed) return false;
                signAllowed = pointAllowed = true;
                exponentAllowed = false;
                break;
            case '\0':
                return true;  // the end of the text as a C string
            default:
                return false;
        }
    }
    return true;
}

bool ConvertNumber(std::string_view text, double* value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    // from_chars takes no '+'; strtod takes one, but not a second sign after it.
    if (p != end && *p == '+') {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) return false;
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec == std::errc()) {
        *value = v;
        return true;
    }
    if (ec == std::errc::result_out_of_range) {
        *value = outOfRangeValue(rest(p, ptr));
        return true;
    }
    return false;
}

void ParseNumber(std::string_view token, NumberValue& record) {
    record.clear();
    if (IsNumber(token)) {
        record.valid = ConvertNumber(token, &record.value) ? 1 : 0;
        return;
    }
    token = untilNul(token);
    if (token.find(',') == std::string_view::npos) return;  // the copy would read the same

    // Copy without commas: on the stack for ordinary tokens, on the heap for long ones.
    char small[256];
    std::string large;
    char* copy = small;
    if (token.size() > sizeof small) {
        try {
            large.resize(token.size());
        } catch (...) {
            return;
        }
        copy = large.data();
    }
    size_t n = 0;
    for (char c : token)
        if (c != ',') copy[n++] = c;
    const std::string_view stripped(copy, n);
    if (IsNumber(stripped)) record.valid = ConvertNumber(stripped, &record.value) ? 1 : 0;
    if (!record.valid) record.value = 0.0;
}

void ParseFirstToken(std::string_view line, NumberValue& record) {
    // A token that from_chars reads whole, opening with a digit or a point after an optional
    // minus, has the shape IsNumber accepts and the value ConvertNumber gives; from_chars stops
    // at any character that would end the token, so the token is exactly what it read.
    // Everything else ("inf", "+1", "1e5.5", "12abc", quoted text) takes the general path.
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && *p == ' ') ++p;
    const char* const digits = (p != end && *p == '-') ? p + 1 : p;
    if (digits != end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
        double v;
        const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec == std::errc() &&
            (ptr == end || isSeparator(*ptr) || *ptr == '\r' || *ptr == ' ' || *ptr == '\0')) {
            record.valid = 1;
            record.value = v;
            return;
        }
    }
    std::string_view token;
    NextToken(line, &token);
    ParseNumber(token, record);
}

bool ReadNumber(std::string_view token, double& value) {
    double v = 0.0;
    if (!IsNumber(token) || !ConvertNumber(token, &v)) return false;
    value = v;
    return true;
}

}  // namespace kv
