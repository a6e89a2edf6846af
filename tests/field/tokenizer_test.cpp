// Token cutting, the number shape check and the number reads against strtod.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "field/tokenizer.h"

namespace {

using namespace std::string_literals;

// Every token NextToken cuts from text, until the rest is empty.
std::vector<std::string> tokensOf(std::string_view text) {
    // The guard turns a NextToken that fails to advance into a test failure instead of a hang.
    // Empty tokens are kept so that cases can show where they arise.
    std::vector<std::string> tokens;
    std::string_view token;
    for (size_t guard = 0; !text.empty(); ++guard) {
        if (guard > 10000) {
            ADD_FAILURE() << "NextToken does not advance";
            break;
        }
        const std::string_view before = text;
        text = kv::NextToken(text, &token);
        EXPECT_LT(text.size(), before.size());
        tokens.emplace_back(token);
    }
    return tokens;
}

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
};

TEST(NextToken, CutsLinesAsTheReadersExpect) {
    // Spaces before a token are skipped, but spaces at the end give one empty token ("1   " gives
    // 1 and ""). Spaces followed by a comma, semicolon or tab form one separator, while a carriage
    // return is not absorbed that way ("1 \r\n" gives 1 and two empty tokens). A leading ";" gives
    // an empty first token, a trailing one gives nothing. A newline right after a token ends the
    // text. A NUL ends it at once, even right after a space.
    const TokenCase cases[] = {
        {"spaces", "1 2 3", {"1", "2", "3"}},
        {"space before comma", "1 , 2", {"1", "2"}},
        {"empty field", "1,,2", {"1", "", "2"}},
        {"newline ends the rest", "1 2\n", {"1", "2"}},
        {"carriage return leaves the newline", "1\r\n", {"1", ""}},
        {"leading spaces and tab", "  7.5\t8", {"7.5", "8"}},
        {"quoted keeps inner space", "\"a b\", 3", {"a b", "3"}},
        {"quoted keeps outer spaces", "\" 5 \" ;x", {" 5 ", "x"}},
        {"unterminated quote", "\"abc", {"abc"}},
        {"quote ends at tab", "\"a\tb", {"a", "b"}},
        {"words among numbers", "x: 0, 1; 2", {"x:", "0", "1", "2"}},
        {"trailing spaces give an empty token", "1   ", {"1", ""}},
        {"spaces before tab", "1 \t2", {"1", "2"}},
        {"spaces before carriage return", "1 \r\n", {"1", "", ""}},
        {"semicolons", ";1;", {"", "1"}},
        {"NUL ends the text", "1 2\0 3"s, {"1", "2"}},
        {"NUL after a space", "1 \0 3"s, {"1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << c.name;
}

// token starts as "unchanged" to show that NextToken overwrites it even on empty text.
TEST(NextToken, EmptyTextGivesAnEmptyTokenAndRest) {
    std::string_view token = "unchanged";
    EXPECT_TRUE(kv::NextToken("", &token).empty());
    EXPECT_TRUE(token.empty());
}

// Only ' ' is trimmed; tabs stay.
TEST(Trim, RemovesSpacesOnly) {
    EXPECT_EQ(kv::Trim("  a b  "), "a b");
    EXPECT_EQ(kv::Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(kv::Trim("   "), "");
}

struct ShapeCase {
    const char* text;
    bool number;
};

TEST(IsNumber, ChecksTheShapeOnly) {
    // IsNumber checks characters and order only. Leading spaces pass, but trailing spaces, tabs,
    // newlines, commas and letters other than e, E, d and D fail. A second point or exponent
    // letter fails, as does a sign after a digit (1-2, 1e5-3), while signs before the digits pass
    // even twice (--5). Shapes with no digit, such as "-", "." and "e", pass and are left for
    // ParseNumber to refuse.
    const ShapeCase cases[] = {
        {"1", true},       {"-1.5", true},   {"+.5e-3", true}, {"  7", true},   {"7 ", false},
        {"1 2", false},    {"", false},      {"   ", false},   {"-", true},     {".", true},
        {"e", true},       {"+-", true},     {"--5", true},    {"1e5.5", true}, {"1.2.3", false},
        {"1e5e5", false},  {"2.5d3", true},  {"1D-2", true},   {"1-2", false},  {"1e5-3", false},
        {"1,5", false},    {"abc", false},   {"0x10", false},  {"inf", false},  {"nan", false},
        {"\t1", false},    {"1\n", false},   {"5.", true},     {"1e-5", true},   {"1e+-5", true},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::IsNumber(c.text), c.number) << '"' << c.text << '"';
}

struct ParseCase {
    const char* token;
    bool valid;
    double value;
};

TEST(ParseNumber, ReadsTheLongestPrefixAndDropsCommas) {
    const double inf = HUGE_VAL;
    const ParseCase cases[] = {
        {"1.5", true, 1.5},       {"1,5", true, 15},         {"12,5", true, 125},
        {"1,2,3", true, 123},     {"-", false, 0},           {".", false, 0},
        {"e", false, 0},          {"+-", false, 0},          {"+-5", false, 0},
        {"1e5.5", true, 100000},  {"2.5d3", true, 2.5},      {"+5", true, 5},
        {"-.5", true, -0.5},      {"1e", true, 1},           {"1e+", true, 1},
        {".e5", false, 0},        {"1e400", true, inf},      {"-1e400", true, -inf},
        {"1e-400", true, 0},      {"n/a", false, 0},         {",,,", false, 0},
        {"abc", false, 0},        {"  42", true, 42},        {"-,5", true, -5},
    };
    // Both fields are set to 7 before each case, so the checks show that ParseNumber writes both,
    // 0 included for an invalid token. Commas are dropped (12,5 gives 125, -,5 gives -5), and the
    // longest numeric prefix is read: 1e5.5 gives 100000 and 1e+ gives 1. d is not read as an
    // exponent here, so 2.5d3 gives 2.5. Overflow gives plus or minus HUGE_VAL and underflow gives
    // 0, both valid.
    kv::NumberValue record;
    for (const auto& c : cases) {
        record.valid = 7;
        record.value = 7;
        kv::ParseNumber(c.token, record);
        EXPECT_EQ(record.valid, c.valid ? 1 : 0) << c.token;
        EXPECT_EQ(record.value, c.value) << c.token;
    }
}

// ReadNumber fails on 1,5, where ParseNumber gives 15, and v keeps 7 after every failure.
TEST(ReadNumber, HasNoCommaRemovalAndWritesOnlyOnSuccess) {
    double v = 7;
    EXPECT_TRUE(kv::ReadNumber("1.5", v));
    EXPECT_EQ(v, 1.5);
    v = 7;
    EXPECT_FALSE(kv::ReadNumber("1,5", v));
    EXPECT_FALSE(kv::ReadNumber("-", v));
    EXPECT_FALSE(kv::ReadNumber("abc", v));
    EXPECT_EQ(v, 7);
}

// The conversion must give strtod's results (in the "C" locale) on every token IsNumber lets
// through: random strings over the characters a number can hold.
TEST(ConvertNumber, MatchesStrtodOnNumberShapedTokens) {
    // strtod's decimal point follows LC_NUMERIC, so the comparison only holds in the "C" locale.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The extra zeros make 0 more frequent, and pick stops before the terminator. The fixed tokens
    // sit at the ends of the double range and around the smallest subnormals, and include 2^53 +
    // 1, which has no exact double.
    const char alphabet[] = "0123456789000.-+eEdD";
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> length(1, 24), pick(0, sizeof alphabet - 2);
    std::vector<std::string> tokens = {"0.1", "1e308", "1.7976931348623159e308", "2.4e-324",
                                       "2.5e-324", "4.9e-324", "1e-310", "-0", "0e999999999",
                                       "123456789012345678901234567890", "0.000000000000000000001e-300",
                                       "9007199254740993", "1e+", "5e-"};
    for (int i = 0; i < 20000; ++i) {
        std::string s(static_cast<size_t>(length(random)), ' ');
        for (char& ch : s) ch = alphabet[pick(random)];
        tokens.push_back(s);
    }
    int checked = 0;
    for (const auto& s : tokens) {
        if (!kv::IsNumber(s)) continue;
        char* end = nullptr;
        const double expected = std::strtod(s.c_str(), &end);
        // strtod reports failure by leaving end at the start, so a valid result means it consumed
        // at least one character.
        const bool expectedValid = end != s.c_str();
        double value = 0;
        const bool valid = kv::ConvertNumber(s, &value);
        ASSERT_EQ(valid, expectedValid) << s;
        if (!valid) continue;
        ++checked;
        // memcmp compares bit patterns, so -0 against 0 counts as a mismatch, which EXPECT_EQ on
        // doubles would miss.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << s << ": " << value << " vs " << expected;
    }
    EXPECT_GT(checked, 1000);  // the alphabet must give enough real numbers to compare
}

// The one-pass read of a line's first token must agree with cutting the token and parsing it.
TEST(ParseFirstToken, AgreesWithNextTokenAndParseNumber) {
    // ParseFirstToken reads the number straight from the line. It must give the same validity as
    // NextToken followed by ParseNumber, and the same bits when valid. The alphabet adds letters,
    // quotes and separators, pick reaches the terminator so NUL bytes occur, and a length of 0
    // gives empty lines.
    const char alphabet[] = "0123456789-+.eEdinfax,; \t\r\n\"";
    std::mt19937 random(99);
    std::uniform_int_distribution<int> length(0, 14), pick(0, sizeof alphabet - 1);  // NUL too
    std::vector<std::string> lines = {"12abc\n", "inf\n", "-nan\n", "1e5.5\n", "1e\n",
                                      "0x1p3\n", "  -.5 ,7\n", "1e999\n", "\"4\"\n", "5\0x"s};
    for (int i = 0; i < 50000; ++i) {
        std::string s(static_cast<size_t>(length(random)), ' ');
        for (char& ch : s) ch = alphabet[pick(random)];
        lines.push_back(s);
    }
    for (const auto& line : lines) {
        std::string_view token;
        kv::NextToken(line, &token);
        kv::NumberValue expected, got;
        kv::ParseNumber(token, expected);
        kv::ParseFirstToken(line, got);
        ASSERT_EQ(got.valid, expected.valid) << '"' << line << '"';
        if (got.valid) {
            ASSERT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0) << line;
        }
    }
}

// Plain decimals are the bulk of a grid file and have a direct conversion: it must give strtod's
// value bit for bit, over short and long mantissas and many decimals.
TEST(ParseFirstToken, PlainDecimalsMatchStrtod) {
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<int> length(1, 21), digit(0, 9);
    std::vector<std::string> numbers = {"9007199254740993", "9007199254740992.5", "0.1", "-0",
                                        "0.30000000000000004", "1.7976931348623157",
                                        "0.0000000000000000000001", "123456789.123456789"};
    for (int i = 0; i < 100000; ++i) {
        // Strings of 1 to 21 digits with a point at a random place, and a minus one time in three.
        // Digits 4071 with point 2 give 40.71, and with point 4 and the coin they give 4071. with
        // a trailing point. Up to 21 digits exceeds 17 significant digits, so long mantissas must
        // round as strtod does.
        std::string digits(static_cast<size_t>(length(random)), '0');
        for (char& ch : digits) ch = static_cast<char>('0' + digit(random));
        const size_t point = std::uniform_int_distribution<size_t>(0, digits.size())(random);
        const bool withPoint = point < digits.size() || random() % 2;
        const bool negative = random() % 3 == 0;
        // Built by appending: g++ 12 at -O3 misreads inserts into the middle as overlapping.
        std::string s = negative ? "-" : "";
        s.append(digits, 0, point);
        if (withPoint) s += '.';
        s.append(digits, point);
        numbers.push_back(s);
    }
    for (const auto& s : numbers) {
        if (s == "." || s == "-.") continue;
        kv::NumberValue got;
        // Each number is given as a line ending in a newline, as value lines appear in a grid
        // file.
        kv::ParseFirstToken(s + "\n", got);
        const double expected = std::strtod(s.c_str(), nullptr);
        ASSERT_EQ(got.valid, 1) << s;
        ASSERT_EQ(std::memcmp(&got.value, &expected, sizeof(double)), 0)
            << s << ": " << got.value << " vs " << expected;
    }
}

}  // namespace
