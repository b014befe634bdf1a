// The work folder: where it lies, how it is emptied and removed, and how the name
// of a damaged file is kept apart from the folder's own fixed names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "WorkFolderTestSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using testing_support::FileExists;
using testing_support::ListTree;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// ASSERT_EQ inside a void helper returns only from the helper on failure, so the calling test goes
// on running after a link could not be made.
void MakeLink(const CString& target, const CString& link) {
    ASSERT_EQ(::symlink(ToUtf8(target).c_str(), ToUtf8(link).c_str()), 0);
}

// Files, nested folders, an empty folder and links leading out of the tree.
void FillTree(const CString& root, const CString& outside) {
    ASSERT_TRUE(WriteFileBytes(root + L"a.txt", "a"));
    ASSERT_TRUE(CreateDirectoryW(root + L"word"));
    ASSERT_TRUE(CreateDirectoryW(root + L"word/media"));
    ASSERT_TRUE(CreateDirectoryW(root + L"empty"));
    ASSERT_TRUE(WriteFileBytes(root + L"word/document.xml", "<w:document/>"));
    ASSERT_TRUE(WriteFileBytes(root + L"word/media/image1.png", "png"));
    // outside ends with a separator, and Left drops it so the link names the folder itself. One
    // link leads to the outside folder and a deeper one to kept.txt, so any removal that follows
    // links would reach kept.txt.
    MakeLink(outside.Left(outside.GetLength() - 1), root + L"link to folder");
    MakeLink(outside + L"kept.txt", root + L"word/link to file");
}

// Each test starts with kept.txt in m_outside. ExpectOutsideUntouched then checks that this file
// is still the only entry there and still holds its bytes.
class WorkFolderTest : public PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        ASSERT_TRUE(WriteFileBytes(m_outside.Path() + L"kept.txt", "outside"));
    }
    void ExpectOutsideUntouched() {
        EXPECT_EQ(ListTree(m_outside.Path()), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(ReadFileBytes(m_outside.Path() + L"kept.txt"), "outside");
    }
};

// The folder is absent until the first GetTempWorkFolder call makes it. A second call, with a file
// already inside, returns the same path and leaves that file alone.
TEST_F(WorkFolderTest, WorkFolderIsMadeInThePrivateTempFolderAndKeptWhenPresent) {
    EXPECT_FALSE(FileExists(WorkFolder()));
    EXPECT_EQ(m_app.GetTempWorkFolder(), WorkFolder());
    EXPECT_TRUE(PathIsDirectoryW(WorkFolder()));

    // Left over from an earlier run: the same folder, its contents untouched.
    ASSERT_TRUE(WriteFileBytes(WorkFolder() + L"left over.txt", "x"));
    EXPECT_EQ(m_app.GetTempWorkFolder(), WorkFolder());
    EXPECT_EQ(ReadFileBytes(WorkFolder() + L"left over.txt"), "x");
}

TEST_F(WorkFolderTest, SomethingOtherThanAFolderInItsPlaceIsReplacedNeverFollowed) {
    // Links and files are planted at the name without its trailing separator, since a name ending
    // in a slash resolves only to a folder.
    const CString workFolder = WorkFolder().Left(WorkFolder().GetLength() - 1);
    struct Case {
        const char* name;
        void (*plant)(const CString& workFolder, const CString& outside);
    };
    const Case kCases[] = {
        {"link to a folder elsewhere",
         [](const CString& w, const CString& outside) { MakeLink(outside.Left(outside.GetLength() - 1), w); }},
        {"link to nowhere", [](const CString& w, const CString& outside) { MakeLink(outside + L"missing", w); }},
        {"plain file", [](const CString& w, const CString&) { ASSERT_TRUE(WriteFileBytes(w, "file")); }},
    };
    // Each case relies on CleanTempWorkFolder removing the folder, as the last check confirms, so
    // that the next case can plant its object at the same name.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.plant(workFolder, m_outside.Path());
        // Whatever was planted must give way to a real folder at the expected path. Removing that
        // folder afterwards must leave the outside folder as it was.
        EXPECT_EQ(m_app.GetTempWorkFolder(), WorkFolder());
        EXPECT_TRUE(PathIsDirectoryW(WorkFolder()));
        m_app.CleanTempWorkFolder();
        ExpectOutsideUntouched();
        EXPECT_FALSE(FileExists(workFolder));
    }
}

// TMPDIR points at a folder that does not exist, and TearDown restores it. Every call that needs
// the work folder then yields an empty string, and cleaning creates nothing in Temp.
TEST_F(WorkFolderTest, NoPrivateTempFolderGivesNoWorkFolder) {
    ::setenv("TMPDIR", ToUtf8(Temp() + L"missing").c_str(), 1);
    EXPECT_EQ(m_app.GetTempWorkFolder(), CString());
    EXPECT_EQ(m_app.MakeTemplateFolder(), CString());
    EXPECT_EQ(m_app.MakeDocumentFolder(L"/x/report.docx"), CString());
    m_app.CleanTempWorkFolder();
    EXPECT_TRUE(ListTree(Temp()).empty());
}

TEST_F(WorkFolderTest, DeleteFolderContentsEmptiesEveryDepthKeepsTheFolderAndFollowsNoLink) {
    // Both spellings of the folder are tried. The folder is removed at the end of each pass so
    // that the asserted CreateDirectoryW succeeds again on the next one.
    for (bool trailingSeparator : {true, false}) {
        SCOPED_TRACE(trailingSeparator ? "with trailing separator" : "without trailing separator");
        const CString folder = Temp() + L"folder/";
        ASSERT_TRUE(CreateDirectoryW(folder));
        FillTree(folder, m_outside.Path());

        m_app.DeleteFolderContents(trailingSeparator ? folder : folder.Left(folder.GetLength() - 1));

        EXPECT_TRUE(PathIsDirectoryW(folder));
        // An empty listing shows that every depth went, including the empty folder and both links
        // themselves, while the folder itself stays.
        EXPECT_TRUE(ListTree(folder).empty());
        ExpectOutsideUntouched();
        RemoveDirectoryW(folder);
    }
}

// The path given is itself a link to m_outside, and the trailing separator makes a lookup resolve
// through it. Neither spelling may empty the target.
TEST_F(WorkFolderTest, DeleteFolderContentsOfALinkLeavesItsTargetAlone) {
    const CString link = Temp() + L"link";
    MakeLink(m_outside.Path().Left(m_outside.Path().GetLength() - 1), link);
    m_app.DeleteFolderContents(link);
    m_app.DeleteFolderContents(link + L"/");
    ExpectOutsideUntouched();
}

// A run's leftovers are simulated with nested files, links leading out and a temp.mht. After
// cleaning, the folder itself is gone and Temp is empty.
TEST_F(WorkFolderTest, CleanTempWorkFolderRemovesTheFolderLeftOverFromAnEarlierRun) {
    ASSERT_EQ(m_app.GetTempWorkFolder(), WorkFolder());
    FillTree(WorkFolder(), m_outside.Path());
    ASSERT_TRUE(WriteFileBytes(WorkFolder() + L"temp.mht", "old page"));

    m_app.CleanTempWorkFolder();
    EXPECT_FALSE(FileExists(WorkFolder()));
    EXPECT_TRUE(ListTree(Temp()).empty());
    ExpectOutsideUntouched();

    // Cleaning when nothing is there leaves nothing behind either.
    m_app.CleanTempWorkFolder();
    EXPECT_TRUE(ListTree(Temp()).empty());
}

// A path with no separator has no file name, so a bare name yields an empty string rather than
// itself. A path ending in the separator also yields an empty string.
TEST(FileNameOfTest, TakesTheTextAfterTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Case kCases[] = {
        {L"/home/ann/reports/report.docx", L"report.docx"},
        {L"/home/ann/reports/", L""},
        {L"report.docx", L""},
        {L"/report", L"report"},
        {L"/", L""},
        {L"", L""},
        // Only the program's separator separates; a backslash is part of a Linux name.
        {L"/home/ann/odd\\name.docx", L"odd\\name.docx"},
        {L"C:\\reports\\report.docx", L""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(FileNameOf(c.path), CString(c.expected));
    }
}

// Names equal to the work folder's fixed names, compared without regard to case, get an underscore
// appended. So do "", "." and "..", which would otherwise name the work folder itself or its
// parent. A name that already differs, such as Sample.docx_ or Sample.docx.docx, comes back
// unchanged.
TEST(DocumentFolderNameTest, NamesOfTheWorkFolderItselfAreKeptApart) {
    struct Case {
        const wchar_t* fileName;
        const wchar_t* expected;
    };
    const Case kCases[] = {
        {L"report.docx", L"report.docx"},
        {L"Sample.docx", L"Sample.docx_"},
        {L"SAMPLE.DOCX", L"SAMPLE.DOCX_"},
        {L"temp.mht", L"temp.mht_"},
        {L"Rec_Docx", L"Rec_Docx_"},
        {L"Sample docx", L"Sample docx_"},
        {L"Sample.docx_", L"Sample.docx_"},
        {L"Sample.docx.docx", L"Sample.docx.docx"},
        {L"", L"_"},
        {L".", L"._"},
        {L"..", L".._"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.fileName));
        EXPECT_EQ(CParlowenApp::DocumentFolderName(c.fileName), CString(c.expected));
    }
}

// For each fixed name, the work folder first holds every fixed entry: the files written by the
// first two calls, the template folder and Rec_Docx. A damaged file with that name must then go
// into its name plus an underscore and leave those entries in place.
TEST_F(WorkFolderTest, ADamagedFileNamedLikeAFixedNameGetsItsOwnFolder) {
    const wchar_t* const kFixedNames[] = {L"Sample.docx", L"temp.mht", L"Rec_Docx", L"Sample docx"};
    for (const wchar_t* name : kFixedNames) {
        SCOPED_TRACE(ToUtf8(name));
        CString waitPage, templatePackage;
        ASSERT_TRUE(m_app.WriteWaitPage(waitPage));
        ASSERT_TRUE(m_app.WriteTemplateDocx(templatePackage));
        const CString templateFolder = m_app.MakeTemplateFolder();
        // Rec_Docx is made by hand so that this name is taken too. The CleanTempWorkFolder call at
        // the end of each pass lets this assertion succeed again.
        ASSERT_TRUE(CreateDirectoryW(WorkFolder() + L"Rec_Docx"));
        const CString documentFolder = m_app.MakeDocumentFolder(m_outside.Path() + name);

        EXPECT_EQ(templateFolder, WorkFolder() + L"Sample docx/");
        EXPECT_EQ(documentFolder, WorkFolder() + name + L"_/");
        EXPECT_TRUE(PathIsDirectoryW(documentFolder));
        std::vector<std::string> expected = {"Rec_Docx/", "Sample docx/", "Sample.docx", "temp.mht",
                                             ToUtf8(name) + "_/"};
        // The listing is compared as a sorted list, with a trailing slash on folders.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListTree(WorkFolder()), expected);
        EXPECT_FALSE(PathIsDirectoryW(templatePackage));
        EXPECT_FALSE(PathIsDirectoryW(waitPage));
        m_app.CleanTempWorkFolder();
    }
}

// With no clash, the document folder takes the file's own name, spaces and extension included.
TEST_F(WorkFolderTest, AnOrdinaryDamagedFileIsExtractedIntoAFolderOfItsOwnName) {
    EXPECT_EQ(m_app.MakeDocumentFolder(L"/home/ann/Quarterly report.docx"),
              WorkFolder() + L"Quarterly report.docx/");
    EXPECT_TRUE(PathIsDirectoryW(WorkFolder() + L"Quarterly report.docx"));
}

}  // namespace
