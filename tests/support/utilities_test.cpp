/*
 * Tests small helpers. ThreadSafeDate is an optional time that can be set, read and cleared.
 * Counter wraps its value within a range. The text functions trim, pad and count by UTF-8
 * characters rather than bytes. Colour values are checked for their names and for equality. Most
 * cases are tables fed to EXPECT_EQ, with the input streamed out on failure.
 */
#include "support/Colour.h"
#include "support/Counter.h"
#include "support/TextUtils.h"
#include "support/ThreadSafeDate.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using namespace std::chrono;

TEST(ThreadSafeDateTest, SetGetClear)
{
    ThreadSafeDate date;
    // A new ThreadSafeDate holds no value.
    EXPECT_EQ(date.Get(), std::nullopt);
    // The sub-second part must survive Set and Get unchanged.
    const TimePoint when = system_clock::from_time_t(1797160508) + microseconds(123456);
    date.Set(when);
    EXPECT_EQ(date.Get(), when);
    date.Clear();
    EXPECT_EQ(date.Get(), std::nullopt);
}

TEST(ThreadSafeDateTest, ConcurrentWritersAndReadersSeeWholeValues)
{
    ThreadSafeDate date;
    const TimePoint a = system_clock::from_time_t(1000);
    const TimePoint b = system_clock::from_time_t(2000000000);
    // The writer alternates between a and b and clears on every seventh step. The reader must see
    // only nothing, a or b, never a mixed value.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            date.Set(i % 2 ? a : b);
            if (i % 7 == 0)
                date.Clear();
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const auto v = date.Get();
        ASSERT_TRUE(!v || *v == a || *v == b);
    }
    writer.join();
}

TEST(CounterTest, StepsAndWraps)
{
    // The results show the value stepping by one and going back to the second argument once it
    // would pass the third. Here 0 gives 1, 2, 0, 1 and so on.
    Counter cat(0, 0, 2);
    std::vector<std::int64_t> seen;
    for (int i = 0; i < 7; ++i) {
        cat.Increment();
        seen.push_back(cat.value);
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 0, 1, 2, 0, 1}));

    // A start of 9 is above the ceiling of 5, so the next value wraps to 3, not 10.
    Counter above(9, 3, 5); // set above its ceiling
    above.Increment();
    EXPECT_EQ(above.value, 3);

    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // With both value and ceiling at the int64 maximum, the counter wraps to -1 without ever
    // computing the maximum plus one.
    Counter top(kMax, -1, kMax); // would overflow if it added first
    top.Increment();
    EXPECT_EQ(top.value, -1);
}

TEST(TextUtilsTest, TrimLeading)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // TrimLeadingWhitespace leaves text that is all white space unchanged. It stops at an
    // undecodable byte. A space followed by a combining accent counts as one non-white character.
    const std::vector<Case> cases = {
        {"  \t12", "12"},
        {"   ", "   "}, // only members: unchanged
        {"", ""},
        {"\r\n\n 7 8 ", "7 8 "},
        {"x  ", "x  "},
        {"\u00A0\u2003ab", "ab"}, // no-break and em space
        {"\xFF 1", "\xFF 1"},     // an undecodable byte is no member
        {" \u0301x", " \u0301x"}, // space + combining accent is one character, not all white
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimLeadingWhitespace(c.text), c.expected) << '"' << c.text << '"';

    // TrimLeading takes its set as UTF-32 code points. A character is removed only if all of its
    // code points are in the set, so "e" with an accent stays unless U+0301 is in the set too.
    EXPECT_EQ(TrimLeading("000120", U"0"), "120");
    EXPECT_EQ(TrimLeading("ééa", U"é"), "a");
    EXPECT_EQ(TrimLeading("e\u0301a", U"e"), "e\u0301a"); // accent not in the set
    EXPECT_EQ(TrimLeading("e\u0301a", U"e\u0301"), "a");
}

TEST(TextUtilsTest, TrimBothEnds)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // TrimWhitespace empties text that is all white space. It also treats Unicode spaces and line
    // breaks as white space. Zero-width space, combining marks and invalid or cut-off byte
    // sequences stop the trim.
    const std::vector<Case> cases = {
        {" 500 ", "500"},
        {"500\n", "500"},
        {"\r\n\t 48.27 \r\n", "48.27"},
        {"   ", ""}, // only members: empty, unlike the leading trim
        {"", ""},
        {"a b", "a b"},                     // inner blanks stay
        {"\u00A0\u2003x\u2028\u0085", "x"}, // no-break, em space, line and next-line breaks
        {"\u3000\u205F7\u202F", "7"},
        {"\xFF 1 \xFE", "\xFF 1 \xFE"},     // undecodable bytes are no members
        {" 1\xC3", "1\xC3"},                // a cut-off sequence at the end stays
        {"x \u0301", "x \u0301"},           // a combining mark is no white space
        {"\u200B1\u200B", "\u200B1\u200B"}, // zero-width space is not white space
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimWhitespace(c.text), c.expected) << '"' << c.text << '"';

    // Trim takes a predicate on code points instead of a set.
    EXPECT_EQ(Trim("--7-", [](char32_t c) { return c == U'-'; }), "7");
}

TEST(TextUtilsTest, CentrePad)
{
    struct Case {
        std::string text;
        std::size_t width;
        std::string expected;
    };
    // An odd amount of padding puts the extra on the left: "ab" in 5 gets two spaces left and one
    // right. Text already at or over the width comes back unchanged. "°C" is two characters but
    // three bytes.
    const std::vector<Case> cases = {
        {"ab", 6, "  ab  "}, {"ab", 5, "  ab "},      {"ab", 2, "ab"},   {"ab", 1, "ab"}, {"ab", 0, "ab"},
        {"", 3, "   "},      {"abcdef", 4, "abcdef"}, {"°C", 4, " °C "}, // counted in characters, not bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentrePad(c.text, " ", c.width), c.expected) << c.text << " in " << c.width;
    // Padding is counted in copies of the fill string. "x" in width 4 needs three copies: two on
    // the left and one on the right, giving "-=-=x-=".
    EXPECT_EQ(CentrePad("x", "-=", 4), "-=-=x-=");
}

TEST(TextUtilsTest, DigitsOnlyAndCharacterCount)
{
    // Only ASCII 0 to 9 are kept; the Arabic-Indic three is dropped.
    EXPECT_EQ(DigitsOnly("12.5 V"), "125");
    EXPECT_EQ(DigitsOnly("no digits"), "");
    EXPECT_EQ(DigitsOnly("٣4"), "4"); // only 0 to 9
    EXPECT_EQ(CharacterCount(""), 0u);
    // "\r\n" and "e" plus an accent each count as one character. A truncated sequence is counted
    // byte by byte.
    EXPECT_EQ(CharacterCount("a\r\nb"), 3u);
    EXPECT_EQ(CharacterCount("e\u0301"), 1u);
    EXPECT_EQ(CharacterCount("\xE2\x82"), 2u); // truncated sequence: byte by byte
}

TEST(ColourTest, NamesAndEquality)
{
    // Orange and the custom values used here all give "Custom Color" rather than one of the eight
    // fixed names.
    const std::vector<std::pair<Colour, std::string_view>> cases = {
        {Colour::clear(), "Clear"},
        {Colour::red(), "Red"},
        {Colour::green(), "Green"},
        {Colour::blue(), "Blue"},
        {Colour::black(), "Black"},
        {Colour::white(), "White"},
        {Colour::gray(), "Gray"},
        {Colour::yellow(), "Yellow"},
        {Colour::orange(), "Custom Color"},
        {Colour::custom(255, 0, 0), "Custom Color"},
        {Colour::custom(0, 0, 0, 0), "Custom Color"},
    };
    for (const auto& [colour, name] : cases)
        EXPECT_EQ(ColourName(colour), name);

    // A default-constructed Colour equals clear(), whose alpha is 0.
    EXPECT_EQ(Colour(), Colour::clear());
    EXPECT_EQ(Colour::custom(1, 2, 3, 4), Colour::custom(1, 2, 3, 4));
    EXPECT_NE(Colour::custom(1, 2, 3, 4), Colour::custom(1, 2, 3, 5));
    EXPECT_NE(Colour::custom(0, 0, 0, 255), Colour::black());
    // rgba() returns the channels in the order they were passed to custom, with alpha last.
    EXPECT_EQ(Colour::custom(1, 2, 3, 4).rgba(), (Colour::Rgba{1, 2, 3, 4}));
    EXPECT_EQ(Colour::clear().rgba().alpha, 0);
    EXPECT_EQ(Colour::white().rgba(), (Colour::Rgba{255, 255, 255, 255}));
}
