#include <gtest/gtest.h>

#include "platform/core/TextConversion.h"

TEST(TextConversion, WideningMapsEachByteToTheSameCodePointUpToTheFirstZero) {
    const char bytes[] = {'A', '\xE9', '\xC3', '\xA9', '\0', 'B'};
    CString wide = WidenBytes(bytes, sizeof bytes);
    EXPECT_EQ(wide, CString(L"A\u00E9\u00C3\u00A9"));
    EXPECT_EQ(WidenBytes(nullptr, 0), CString()) << "an empty value has no buffer behind it";
}

TEST(TextConversion, NarrowingRoundTripsWidenedBytesAndMarksOthers) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(NarrowToAnsi(WidenBytes(all)), all);
    EXPECT_EQ(NarrowToAnsi(std::wstring(L"a\u20ACb")), "a?b");
}

TEST(TextConversion, Utf8RoundTripsEveryByteSequence) {
    const std::string cases[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC", "bad \xFF\xC3 tail", "\xED\xA0\x80"};
    for (const auto& bytes : cases) EXPECT_EQ(ToUtf8(FromUtf8(bytes)), bytes) << bytes;
    EXPECT_EQ(FromUtf8("caf\xC3\xA9"), CString(L"caf\u00E9"));
}
