// The engine's wide string: construction, string table, bounded formatting, search from the end.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/WideString.h"
#include "platform/core/Resources.h"

namespace {

// A null text pointer gives an empty string instead of failing.
TEST(WideString, ConstructionFromTextNullAndResourceIds) {
    EXPECT_EQ(CWideString(L"text"), L"text");
    EXPECT_EQ(CWideString(static_cast<const wchar_t*>(nullptr)), L"");
    static const unsigned char kEntry[] = "Repairing process aborted.";
    // The entry is stored as narrow bytes without its terminator, and the constructor must give it
    // back as wide text.
    RegisterResource(61001, RT_STRING, kEntry, sizeof(kEntry) - 1);
    // A pointer whose value is a small integer is read as a string table id, here the one
    // registered above.
    EXPECT_EQ(CWideString(reinterpret_cast<const wchar_t*>(std::uintptr_t{61001})), L"Repairing process aborted.");
    EXPECT_EQ(CWideString(reinterpret_cast<const wchar_t*>(std::uintptr_t{61002})), L"");  // no such entry
}

TEST(WideString, LoadLeavesTheStringWithoutAnEntry) {
    CWideString s(L"kept");
    // Load reports false and leaves the earlier contents in place.
    EXPECT_FALSE(s.Load(61999));
    EXPECT_EQ(s, L"kept");
}

TEST(WideString, FormatRetriesLargerBuffersAndCutsTheLongest) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // Lengths up to 43007 come back whole, while 50000 comes back as its first 43008 characters.
    for (Case c : {Case{10, 10}, Case{2047, 2047}, Case{5000, 5000}, Case{43007, 43007}, Case{50000, 43008}}) {
        SCOPED_TRACE(c.length);
        std::wstring text(c.length, L'a');
        // A first character unlike the rest makes any result that does not begin at the text's
        // start fail the comparison.
        text[0] = L'b';
        CWideString s;
        s.Format(L"%ls", text.c_str());
        EXPECT_EQ(s, text.substr(0, c.kept));
    }
    CWideString s;
    s.Format(L"%d/%ls", 7, L"x");
    EXPECT_EQ(s, L"7/x");
}

TEST(WideString, ReverseFindGivesTheLastOccurrence) {
    CWideString s(L"a/b/c");
    EXPECT_EQ(s.ReverseFind(L"/"), 3);
    EXPECT_EQ(s.ReverseFind(L"a/"), 0);
    EXPECT_EQ(s.ReverseFind(L"x"), -1);
    // An empty or null pattern gives the string's length, 5 here, and not -1.
    EXPECT_EQ(s.ReverseFind(L""), 5);
    EXPECT_EQ(s.ReverseFind(nullptr), 5);
}

}  // namespace
