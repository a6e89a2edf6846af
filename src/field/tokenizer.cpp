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
    // decimal exponent of the leading non-zero digit
    const long long magnitude = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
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

bool endsToken(const char* p, const char* end) {
    return p == end || isSeparator(*p) || *p == '\r' || *p == ' ' || *p == '\0';
}

// Reads [-]digits[.digits] with at most 19 digits, no exponent, into a double when the result is
// exact without big-number arithmetic: a mantissa m <= 2^53 and at most 22 decimals make m and
// 10^k exact doubles, and the one rounded division m / 10^k is then the correctly rounded value,
// the value strtod gives. False (nothing read) for anything else; from_chars takes over.
bool readPlainDecimal(const char* p, const char* end, double* value, const char** stop) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (digits == 0 || digits > 19 || mantissa > (uint64_t(1) << 53) || decimals > 22) return false;
    if (p != end && (*p == 'e' || *p == 'E')) return false;
    const double v = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    *value = negative ? -v : v;
    *stop = p;
    return true;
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
}

void ParseFirstToken(std::string_view line, NumberValue& record) {
    // A token read whole as a plain number, opening with a digit or a point after an optional
    // minus, has the shape IsNumber accepts and the value ConvertNumber gives; both readers stop
    // at any character that would end the token, so the token is exactly what they read.
    // Everything else ("inf", "+1", "1e5.5", "12abc", quoted text) takes the general path.
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && *p == ' ') ++p;
    const char* const digits = (p != end && *p == '-') ? p + 1 : p;
    if (digits != end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
        double v;
        const char* stop;
        if (readPlainDecimal(p, end, &v, &stop) && endsToken(stop, end)) {
            record.valid = 1;
            record.value = v;
            return;
        }
        const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec == std::errc() && endsToken(ptr, end)) {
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
