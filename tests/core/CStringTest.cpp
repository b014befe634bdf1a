/*
 * Checks the string class against the framework's conventions: not-found searches give -1, slices
 * clamp to the string's length, case changes touch only ASCII letters, and Format takes wide
 * arguments through %ls.
 */
#include <gtest/gtest.h>

#include "platform/core/CString.h"

TEST(CString, SearchAndSlicesFollowTheFrameworkConventions) {
    CString s(L"word/media/image1.png");
    EXPECT_EQ(s.Find(L'/'), 4);
    EXPECT_EQ(s.ReverseFind(L'/'), 10);
    EXPECT_EQ(s.Find(L"xyz"), -1);
    // A start index past the end finds nothing and gives -1. Mid from past the end gives an empty
    // string, and Right with a count over the length gives the whole string.
    EXPECT_EQ(s.Find(L'/', 99), -1);
    EXPECT_EQ(s.Mid(11), CString(L"image1.png"));
    EXPECT_EQ(s.Mid(30), CString());
    EXPECT_EQ(s.Left(4), CString(L"word"));
    EXPECT_EQ(s.Right(3), CString(L"png"));
    EXPECT_EQ(s.Right(99), s);
}

// MakeUpper leaves the accented letter as it is. CompareNoCase treats a prefix as different, so
// "a" and "ab" never compare equal.
TEST(CString, CaseChangesTouchOnlyAsciiLetters) {
    CString s(L"caf\u00E9 docx");
    s.MakeUpper();
    EXPECT_EQ(s, CString(L"CAF\u00E9 DOCX"));
    EXPECT_EQ(CString(L"Report.DOCX").CompareNoCase(L"report.docx"), 0);
    EXPECT_NE(CString(L"a").CompareNoCase(L"ab"), 0);
}

TEST(CString, FormatTakesWideStringsWithLs) {
    CString s;
    s.Format(L"%ls (%d/%d)", L"Scanning", 1, 6);
    EXPECT_EQ(s, CString(L"Scanning (1/6)"));
    CString longer;
    longer.Format(L"%ls", std::wstring(5000, L'x').c_str());
    EXPECT_EQ(longer.GetLength(), 5000);
}
