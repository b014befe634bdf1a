// Output folder names of the save jobs: the time stamps, the upper-casing, and the
// " (n)" suffix that keeps two saves within one second apart.
#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

#include "TestSupport.h"
#include "app/OutputFolderName.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using testing_support::TempFolder;

namespace {
// A moment of local time, whatever the machine's time zone.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // mktime expects years counted from 1900 and months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies, so the result is local time for that
    // date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct StampCase {
    const char* name;
    std::time_t when;
    const wchar_t* single;
    const wchar_t* list;
};

TEST(SaveTimeStamp, FormatsOfBothJobsInEnglishWithTwelveHourClock) {
    // Midnight reads as 12 AM and noon as 12 PM; the single-file stamp wraps the date in
    // parentheses, while the list stamp does not.
    const StampCase kCases[] = {
        {"morning", LocalTime(2021, 3, 5, 10, 15, 30), L"(Mar-05-2021)(10-15-30-AM)", L"Mar-05-2021(10-15-30-AM)"},
        {"evening", LocalTime(2021, 12, 31, 23, 59, 59), L"(Dec-31-2021)(11-59-59-PM)", L"Dec-31-2021(11-59-59-PM)"},
        {"midnight", LocalTime(2024, 1, 1, 0, 0, 0), L"(Jan-01-2024)(12-00-00-AM)", L"Jan-01-2024(12-00-00-AM)"},
        {"noon", LocalTime(2024, 2, 29, 12, 0, 7), L"(Feb-29-2024)(12-00-07-PM)", L"Feb-29-2024(12-00-07-PM)"},
    };
    for (const StampCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatTimeStamp(c.when, kSingleFileStampFormat), CString(c.single));
        EXPECT_EQ(FormatTimeStamp(c.when, kFileListStampFormat), CString(c.list));
    }
}

TEST(SaveTimeStamp, TooLongForTheBufferGivesAnEmptyStamp) {
    std::wstring format;
    // An 80-character format whose output, four digits per %Y, is expected to exceed the stamp
    // buffer and give an empty result rather than a cut-off stamp.
    for (int i = 0; i < 40; ++i) format += L"%Y";  // 160 characters
    EXPECT_EQ(FormatTimeStamp(LocalTime(2021, 3, 5, 10, 15, 30), format.c_str()), CString());
}

TEST(SaveTimeStamp, FixedClockIsReadByTheJobsAndCanBeReleased) {
    const std::time_t fixed = LocalTime(2021, 3, 5, 10, 15, 30);
    SetSaveClockForTesting([fixed] { return fixed; });
    EXPECT_EQ(CurrentSaveTime(), fixed);
    // An empty function releases the fixed clock; the real clock then has to be within 5 seconds
    // of time().
    SetSaveClockForTesting({});
    EXPECT_NEAR(static_cast<double>(CurrentSaveTime()), static_cast<double>(std::time(nullptr)), 5.0);
}

struct NameCase {
    const char* name;
    const wchar_t* destination;
    const wchar_t* fileName;
    const wchar_t* stamp;
    const wchar_t* expected;
};

TEST(OutputFolderPath, UpperCasesFileNameAndStampButKeepsTheDestination) {
    // One "/" is added only when the destination lacks it; only a to z change case, so é and ß
    // stay and the stamp "x" becomes "X".
    const NameCase kCases[] = {
        {"destination without separator", L"/home/ann/Out", L"Report.docx", L"(Mar-05-2021)(10-15-30-AM)",
         L"/home/ann/Out/REPORT.DOCX(MAR-05-2021)(10-15-30-AM)"},
        {"destination with separator", L"/home/ann/Out/", L"Report.docx", L"Mar-05-2021(10-15-30-AM)",
         L"/home/ann/Out/REPORT.DOCXMAR-05-2021(10-15-30-AM)"},
        {"only a to z change", L"/data/Work", L"r\u00e9sum\u00e9 \u00df.docx", L"x",
         L"/data/Work/R\u00e9SUM\u00e9 \u00df.DOCXX"},
        {"no file name", L"/out", L"", L"(Mar-05-2021)(10-15-30-AM)", L"/out/(MAR-05-2021)(10-15-30-AM)"},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputFolderPath(c.destination, c.fileName, c.stamp), CString(c.expected));
    }
}

TEST(CreateOutputFolder, MakesTheFolderAndReturnsItWithASeparator) {
    TempFolder temp;
    const CString made = CreateOutputFolder(temp.Path() + L"Out", L"a.docx", L"(x)");
    // Empty because the Out folder does not exist yet; it is created on the next line.
    ASSERT_EQ(made, CString(L""));  // the destination does not exist
    ASSERT_TRUE(CreateDirectoryW(temp.Join(L"Out")));
    const CString folder = CreateOutputFolder(temp.Join(L"Out"), L"a.docx", L"(x)");
    EXPECT_EQ(folder, temp.Join(L"Out/A.DOCX(X)/"));
    EXPECT_TRUE(PathIsDirectoryW(folder));
}

TEST(CreateOutputFolder, SameNameWithinOneSecondGetsANumberedFolder) {
    TempFolder temp;
    // All three names upper-case to A.DOCXS, so the second and third calls take " (2)" and " (3)".
    EXPECT_EQ(CreateOutputFolder(temp.Path(), L"a.docx", L"S"), temp.Join(L"A.DOCXS/"));
    EXPECT_EQ(CreateOutputFolder(temp.Path(), L"A.docx", L"S"), temp.Join(L"A.DOCXS (2)/"));
    EXPECT_EQ(CreateOutputFolder(temp.Path(), L"a.DOCX", L"S"), temp.Join(L"A.DOCXS (3)/"));
    EXPECT_EQ(testing_support::ListTree(temp.Path()),
              (std::vector<std::string>{"A.DOCXS (2)/", "A.DOCXS (3)/", "A.DOCXS/"}));
}

TEST(CreateOutputFolder, FileOrLinkAtTheNameIsNeverWrittenThrough) {
    TempFolder temp;
    TempFolder elsewhere;
    // A plain file takes the bare name and a symlink takes " (2)"; both are skipped and " (3)" is
    // made, and the link's target stays empty.
    ASSERT_TRUE(testing_support::WriteFileBytes(temp.Join(L"A.DOCXS"), "not a folder"));
    ASSERT_EQ(::symlink(elsewhere.NativePath().c_str(), ToUtf8(temp.Join(L"A.DOCXS (2)")).c_str()), 0);
    EXPECT_EQ(CreateOutputFolder(temp.Path(), L"a.docx", L"S"), temp.Join(L"A.DOCXS (3)/"));
    EXPECT_TRUE(testing_support::ListTree(elsewhere.Path()).empty());
}

TEST(CreateOutputFolder, DestinationThatIsAFileGivesNoFolder) {
    TempFolder temp;
    ASSERT_TRUE(testing_support::WriteFileBytes(temp.Join(L"plain.txt"), "x"));
    EXPECT_EQ(CreateOutputFolder(temp.Join(L"plain.txt"), L"a.docx", L"S"), CString());
    // A 300-character stamp is longer than the 255-byte limit by itself, so no folder can be made.
    EXPECT_EQ(CreateOutputFolder(temp.Path(), L"a.docx", CString(L'S', 300)), CString());  // a stamp too long
}

// A folder name holds at most the file system's limit in bytes: the file name is
// cut between characters, never inside one, and the stamp and suffix stay whole.
TEST(OutputFolderPath, FileNameIsCutBetweenCharactersToFitTheLimit) {
    struct Case {
        const char* name;
        CString fileName;
        CString tail;
        std::size_t keptCharacters;
    };
    const CString latin1Bytes = FromUtf8(std::string(300, '\xE9'));
    const Case kCases[] = {
        {"short name stays", L"Report.docx", L"(x)", 11},
        {"ASCII", CString(L'n', 300), L"S", 254},
        {"Cyrillic, two bytes each", CString(L'\u0416', 200), L"S", 127},
        {"emoji, four bytes each", CString(L'\U0001F600', 100), L"S (2)", 62},
        {"bytes that are not UTF-8, one each", latin1Bytes, L"S", 254},
        {"a tail beyond the limit leaves nothing", L"a.docx", CString(L'S', 256), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CString fitted = FitFileName(c.fileName, c.tail, 255);
        // The fitted name is always a prefix of the original, never a changed or partial
        // character.
        EXPECT_EQ(fitted, c.fileName.Left(static_cast<int>(c.keptCharacters)));
        if (!fitted.IsEmpty()) {
            EXPECT_LE(ToUtf8(fitted + c.tail).size(), 255u);
        }
    }
}

TEST(CreateOutputFolder, LongNamesAreShortenedAndKeepTheirStamp) {
    TempFolder temp;
    const CString name = CString(L'\u0416', 122) + L"a.docx";  // 250 bytes
    // The stamp is 26 bytes, leaving 229 for the name: 114 Ж (228 bytes); with " (2)", 4 bytes
    // more, 225 remain and 112 Ж fit.
    const CString first = CreateOutputFolder(temp.Path(), name, L"(DEC-14-2026)(10-05-00-AM)");
    const CString second = CreateOutputFolder(temp.Path(), name, L"(DEC-14-2026)(10-05-00-AM)");
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(testing_support::ListTree(temp.Path()),
              (std::vector<std::string>{ToUtf8(CString(L'\u0416', 112)) + "(DEC-14-2026)(10-05-00-AM) (2)/",
                                        ToUtf8(CString(L'\u0416', 114)) + "(DEC-14-2026)(10-05-00-AM)/"}))
        << "the suffix takes its room from the name as well";
}

TEST(CreateOutputFolder, DotNamesStayInsideTheDestination) {
    TempFolder temp;
    // An empty destination gives no folder at all instead of resolving against the working folder.
    EXPECT_EQ(CreateOutputFolder(L"", L"a.docx", L"S"), CString());      // never the working folder
    EXPECT_EQ(CreateOutputFolder(temp.Join(L"d"), L"", L""), CString());  // missing destination
    ASSERT_TRUE(CreateDirectoryW(temp.Join(L"d")));
    // A bare ".." would name the parent, so the first folder made for this name already carries "
    // (2)".
    EXPECT_EQ(CreateOutputFolder(temp.Join(L"d"), L"..", L""), temp.Join(L"d/.. (2)/"));
    // An empty name and stamp would name the destination itself, so " (2)" is used here as well.
    EXPECT_EQ(CreateOutputFolder(temp.Join(L"d"), L"", L""), temp.Join(L"d/ (2)/"));
}
}  // namespace
