/*
 * Pins down the conversions between byte strings, wide strings and UTF-16. Widening maps byte for
 * byte, narrowing marks what cannot be narrowed with '?', and the UTF-8 and UTF-16 round trips
 * keep undecodable bytes as escapes.
 */
#include <gtest/gtest.h>

#include "platform/core/TextConversion.h"

// Each byte becomes the code point of the same value, so 0xC3 0xA9 stay two characters. Widening
// stops at the zero byte, dropping 'B'.
TEST(TextConversion, WideningMapsEachByteToTheSameCodePointUpToTheFirstZero) {
    const char bytes[] = {'A', '\xE9', '\xC3', '\xA9', '\0', 'B'};
    CString wide = WidenBytes(bytes, sizeof bytes);
    EXPECT_EQ(wide, CString(L"A\u00E9\u00C3\u00A9"));
    EXPECT_EQ(WidenBytes(nullptr, 0), CString()) << "an empty value has no buffer behind it";
}

// Every byte from 1 to 255 survives widening and then narrowing. A character above 0xFF, such as
// the euro sign, narrows to '?'.
TEST(TextConversion, NarrowingRoundTripsWidenedBytesAndMarksOthers) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(NarrowToAnsi(WidenBytes(all)), all);
    EXPECT_EQ(NarrowToAnsi(std::wstring(L"a\u20ACb")), "a?b");
}

// Invalid, cut and surrogate-encoding sequences all come back byte for byte, while valid UTF-8
// decodes to its character.
TEST(TextConversion, Utf8RoundTripsEveryByteSequence) {
    const std::string cases[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC", "bad \xFF\xC3 tail", "\xED\xA0\x80"};
    for (const auto& bytes : cases) EXPECT_EQ(ToUtf8(FromUtf8(bytes)), bytes) << bytes;
    EXPECT_EQ(FromUtf8("caf\xC3\xA9"), CString(L"caf\u00E9"));
}

// The toolkit's strings are UTF-16: what a control is given comes back unchanged,
// undecodable bytes of a file name included.
TEST(TextConversion, Utf16RoundTripsFileNamesAndKeepsEscapesAsSingleUnits) {
    struct Case {
        const char* name;
        std::string bytes;  // a file name as the file system holds it
        std::size_t units;  // its length in UTF-16 units
    };
    // An undecodable byte takes one unit and a four-byte sequence takes a surrogate pair, so the
    // emoji name is 2 + 5 = 7 units.
    const Case kCases[] = {
        {"ascii", "Report.docx", 11},
        {"latin-1 byte", "caf\xE9.docx", 9},
        {"cut sequence at the end", "a\xC3", 2},
        {"emoji takes a pair", "\xF0\x9F\x98\x80.docx", 7},
        {"cyrillic", "\xD0\x96\xD1\x83.docx", 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string units = ToUtf16(FromUtf8(c.bytes));
        EXPECT_EQ(units.size(), c.units);
        EXPECT_EQ(ToUtf8(FromUtf16(units.data(), units.size())), c.bytes);
    }
    EXPECT_EQ(ToUtf16(FromUtf8("caf\xE9"))[3], u'\xDCE9') << "the escape is one lone unit";
}
