// tokenizer.h - cuts text lines into tokens and decides which tokens are numbers.
// Shared by the grid and points file readers. Tokens are views into the caller's text, so a
// reader tokenizes its buffer in place. A NUL character ends a text, as it ends a C string.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

// Cuts the next token off text and returns the rest, which begins just after the token's
// delimiter (empty when the token ran to the end of the text).
//  - Leading spaces are skipped (the space character only, not tabs).
//  - A token opening with '"' runs to the next '"', tab, newline or end of text and is kept
//    as it is (inner and outer spaces stay); spaces and one ',', ';' or tab after it go too.
//  - Any other token ends at ',', ';', tab, newline, carriage return or end of text, or at a
//    space: a run of spaces followed by ',', ';', tab or newline ends at that character
//    instead, so "1 , 2" gives "1" and "2". The token is trimmed of spaces.
// "1,,2" gives "1", an empty token and "2"; "1\r\n" gives "1" and then one empty token.
std::string_view NextToken(std::string_view text, std::string_view* token);

// The token without leading and trailing space characters.
std::string_view Trim(std::string_view token);

// True when text, after leading spaces, is made of signs, digits, at most one point before
// and one after an exponent letter (e, E, d or D), signs only before the first digit of the
// mantissa or the exponent. Only the shape is checked: "-", "." and "e" pass but hold no digits.
bool IsNumber(std::string_view text);

// Reads the longest prefix of text (after leading white space) that forms a decimal number,
// with the results of strtod in the "C" locale: "1e5.5" gives 100000, "2.5d3" gives 2.5, an
// overflow gives +-inf and an underflow 0. False when no digits could be read ("-", ".").
// Never reads hexadecimal, "inf" or "nan": callers check IsNumber first.
bool ConvertNumber(std::string_view text, double* value);

// The grid reader's number: valid 1 and the value, or valid 0 (value then 0).
struct NumberValue {
    int32_t valid = 0;
    double value = 0.0;
    void clear() {
        valid = 0;
        value = 0.0;
    }
};

// Fills record from token. A token that is no number as it stands is tried again without its
// commas, so "1,5" reads as 15 and "12,5" as 125 (only quoted tokens can hold commas).
void ParseNumber(std::string_view token, NumberValue& record);

// ParseNumber of the first token NextToken cuts from line. A line opening with a plain decimal
// number is converted in one pass, without cutting the token first.
void ParseFirstToken(std::string_view line, NumberValue& record);

// The points reader's number: true and the value when token IsNumber and converts; no comma
// removal. value is written only on success.
bool ReadNumber(std::string_view token, double& value);

}  // namespace kv
