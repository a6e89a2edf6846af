// tokenizer_fuzz.cpp - token cutting and the number reads against the C library's strtod.
// Checks, for every token NextToken cuts from the input: the rest shrinks and the token lies
// inside the text; a token IsNumber accepts converts exactly as strtod reads it in the "C"
// locale (same value to the bit, or no digits for both); ParseNumber and ReadNumber agree with
// that, and the one-pass ParseFirstToken of each rest gives what ParseNumber of its first
// token gives.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "field/tokenizer.h"
#include "fuzz_file.h"

namespace {

// strtod over the token as a C string: true and the value when it read any digits.
bool referenceRead(std::string_view token, double* value) {
    const std::string copy(token.substr(0, token.find('\0')));
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return false;
    *value = v;
    return true;
}

bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkNumber(std::string_view token) {
    double ours = 0.0, reference = 0.0;
    const bool shaped = kv::IsNumber(token);
    const bool converted = shaped && kv::ConvertNumber(token, &ours);
    const bool expected = shaped && referenceRead(token, &reference);
    if (converted != expected) kvfuzz::fail("ConvertNumber and strtod disagree on reading a number");
    if (converted && !sameDouble(ours, reference)) kvfuzz::fail("ConvertNumber and strtod disagree on the value");

    double read = -7.0;
    const bool readOk = kv::ReadNumber(token, read);
    if (readOk != converted || (readOk && !sameDouble(read, ours))) kvfuzz::fail("ReadNumber");

    kv::NumberValue record;
    kv::ParseNumber(token, record);
    if (converted && (!record.valid || !sameDouble(record.value, ours))) kvfuzz::fail("ParseNumber");
    if (!record.valid && record.value != 0.0) kvfuzz::fail("ParseNumber left a value without a number");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string_view rest = text, token;
    size_t steps = 0;
    while (!rest.empty()) {
        kv::NumberValue onePass, general;
        kv::ParseFirstToken(rest, onePass);
        const std::string_view before = rest;
        rest = kv::NextToken(rest, &token);
        kv::ParseNumber(token, general);
        if (onePass.valid != general.valid || (general.valid && !sameDouble(onePass.value, general.value)))
            kvfuzz::fail("ParseFirstToken differs from ParseNumber of the first token");
        if (rest.size() >= before.size()) kvfuzz::fail("NextToken did not advance");
        if (rest.data() < before.data() || rest.data() + rest.size() > before.data() + before.size())
            kvfuzz::fail("the rest lies outside the text");
        if (!token.empty() && (token.data() < text.data() || token.data() + token.size() > text.data() + text.size()))
            kvfuzz::fail("the token lies outside the text");
        if (++steps > text.size() + 1) kvfuzz::fail("too many tokens");
        checkNumber(token);
    }
    return 0;
}
