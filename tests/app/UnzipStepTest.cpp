// The unzip step: a damaged package and the template salvaged side by side into the
// work folder, with the page's progress bar running once per package.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PackageBuilder.h"
#include "WorkFolderTestSupport.h"
#include "app/UnzipStep.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"

using testing_support::BuiltPackage;
using testing_support::ListTree;
using testing_support::PackageBuilder;
using testing_support::ReadFileBytes;
using testing_support::RecordingWindow;
using testing_support::WriteFileBytes;

namespace {

// The full listing of the extracted template, with folders marked by a trailing "/". It is
// compared whole, so any part added to or dropped from the template fails it.
const std::vector<std::string> kTemplateTree = {
    "[Content_Types].xml", "_rels/", "_rels/.rels", "docProps/", "docProps/app.xml", "docProps/core.xml", "word/",
    "word/_rels/", "word/_rels/document.xml.rels", "word/document.xml", "word/fontTable.xml", "word/settings.xml",
    "word/styles.xml", "word/theme/", "word/theme/theme1.xml", "word/webSettings.xml",
};

// The damaged package's document part, compared byte for byte after extraction to prove it was
// inflated intact.
const char kDamagedDocument[] = "<w:document><w:body><w:p><w:r><w:t>Salvaged</w:t></w:r></w:p></w:body></w:document>";

// A package with no central directory, garbage between its entries, and parts that
// the template also has, as well as parts it has not.
std::string DamagedPackage() {
    // Build(false) leaves out the central directory, so the step must find the entries from the
    // local data alone.
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", "<Types/>");
    // 300 filler bytes between two entries, which the reader has to skip to reach the next entry.
    builder.AddRaw(std::string(300, '\x5A'));
    builder.AddDeflated("word/document.xml", kDamagedDocument);
    // Stored rather than deflated, so both compression methods go through the step.
    builder.AddStored("word/media/image1.png", "not really a picture");
    builder.AddDeflated("customXml/item1.xml", "<item/>");
    return builder.Build(false).bytes;
}

class UnzipStepTest : public PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        // The flag is set before every test, because the step stops its salvage when it reads 0.
        m_app.m_nRunning.store(1);  // a job runs: the salvage stops when this is 0
    }

    // Runs the preparation of one damaged file as the jobs do it, then the unzip step.
    void Prepare(const CString& damagedPath, int expectedResult = 1) {
        // The template is written first, so the step has both packages at hand.
        ASSERT_TRUE(m_app.WriteTemplateDocx(m_templatePath));
        m_documentFolder = m_app.MakeDocumentFolder(damagedPath);
        m_templateFolder = m_app.MakeTemplateFolder();
        // The recording window stands in for the page; the progress messages sent to it are
        // checked afterwards by ExpectProgressRuns.
        EXPECT_EQ(ExtractDocxAndTemplate(damagedPath, m_templatePath, m_documentFolder, m_templateFolder,
                                         m_page.Handle()),
                  expectedResult);
    }

    // The progress ranges, and the last position sent after each.
    void ExpectProgressRuns(int runs) {
        // Pairs the end of each range with the last position sent after it; a position with no
        // range before it fails the test.
        std::vector<std::pair<LPARAM, WPARAM>> rangesAndLastPositions;
        for (const RecordingWindow::Message& m : m_page.messages) {
            if (m.message == WM_PROGRESS_RANGE) {
                EXPECT_EQ(m.wParam, 0u);
                rangesAndLastPositions.push_back({m.lParam, 0});
            } else if (m.message == WM_PROGRESS_POS) {
                ASSERT_FALSE(rangesAndLastPositions.empty()) << "a position before any range";
                EXPECT_LE(m.wParam, 1000u);
                rangesAndLastPositions.back().second = m.wParam;
            }
        }
        ASSERT_EQ(rangesAndLastPositions.size(), static_cast<std::size_t>(runs));
        // Every run must use the range 0 to 1000 and finish at 1000.
        for (const auto& [end, lastPosition] : rangesAndLastPositions) {
            EXPECT_EQ(end, 1000);
            EXPECT_EQ(lastPosition, 1000u);
        }
    }

    RecordingWindow m_page;
    CString m_templatePath, m_documentFolder, m_templateFolder;
};

TEST_F(UnzipStepTest, DamagedPackageAndTemplateAreExtractedSideBySide) {
    const CString damaged = m_outside.Path() + L"report.docx";
    ASSERT_TRUE(WriteFileBytes(damaged, DamagedPackage()));

    Prepare(damaged);

    // The document folder is named after the damaged file, ends with a slash, and sits directly
    // under the work folder.
    EXPECT_EQ(m_documentFolder, WorkFolder() + L"report.docx/");
    EXPECT_EQ(ListTree(m_documentFolder),
              (std::vector<std::string>{"[Content_Types].xml", "customXml/", "customXml/item1.xml", "word/",
                                        "word/document.xml", "word/media/", "word/media/image1.png"}));
    EXPECT_EQ(ReadFileBytes(m_documentFolder + L"word/document.xml"), kDamagedDocument);
    // The template folder holds exactly the template's parts, whatever the damaged one held.
    EXPECT_EQ(ListTree(m_templateFolder), kTemplateTree);
    // Only the size of the template's document part is checked, not its content.
    EXPECT_EQ(ReadFileBytes(m_templateFolder + L"word/document.xml").size(), 3276u);
    // There are two runs, one for the damaged package and one for the template.
    ExpectProgressRuns(2);
}

TEST_F(UnzipStepTest, UnreadableDamagedFileFailsAndTheTemplateIsStillExtracted) {
    // A missing damaged file gives 0. The document folder is still made, stays empty, and the
    // template is still extracted.
    Prepare(m_outside.Path() + L"missing.docx", 0);

    EXPECT_TRUE(PathIsDirectoryW(m_documentFolder));
    EXPECT_TRUE(ListTree(m_documentFolder).empty());
    EXPECT_EQ(ListTree(m_templateFolder), kTemplateTree);
}

TEST_F(UnzipStepTest, DamagedFileNamedLikeTheTemplateDoesNotMeetIt) {
    // Both names collide with the template, with and without the dot, so the document folder gets
    // "_" added, e.g. WorkFolder() + "Sample.docx_/".
    for (const wchar_t* name : {L"Sample.docx", L"Sample docx"}) {
        SCOPED_TRACE(ToUtf8(name));
        const CString damaged = m_outside.Path() + name;
        ASSERT_TRUE(WriteFileBytes(damaged, DamagedPackage()));

        Prepare(damaged);

        EXPECT_EQ(m_documentFolder, WorkFolder() + name + L"_/");
        EXPECT_EQ(ReadFileBytes(m_documentFolder + L"word/document.xml"), kDamagedDocument);
        EXPECT_EQ(ListTree(m_templateFolder), kTemplateTree);
        EXPECT_EQ(ReadFileBytes(WorkFolder() + L"word/document.xml"), "");  // nothing spilled into W
        // Cleaned between rounds, so the second name starts with an empty work folder.
        m_app.CleanTempWorkFolder();
    }
}

TEST_F(UnzipStepTest, WithoutAWorkFolderNothingIsExtractedIntoTheCurrentFolder) {
    const CString damaged = m_outside.Path() + L"report.docx";
    ASSERT_TRUE(WriteFileBytes(damaged, DamagedPackage()));
    testing_support::TempFolder current;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The current folder is moved to an empty folder, so anything extracted to a relative path
    // would show up there.
    ASSERT_EQ(::chdir(current.NativePath().c_str()), 0);

    // Empty destination folders, with the damaged file also given as the template path.
    EXPECT_EQ(ExtractDocxAndTemplate(damaged, damaged, CString(), CString(), m_page.Handle()), 0)
        << "nothing extracted is a failure";

    // The old current folder is restored before checking, so later tests are not run from the temp
    // folder.
    EXPECT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(ListTree(current.Path()).empty());
}

TEST_F(UnzipStepTest, AMissingTemplateFailsTheStep) {
    const CString damaged = m_outside.Path() + L"report.docx";
    ASSERT_TRUE(WriteFileBytes(damaged, DamagedPackage()));
    m_documentFolder = m_app.MakeDocumentFolder(damaged);
    m_templateFolder = m_app.MakeTemplateFolder();
    // An empty template path makes the step return 0, yet the damaged package is still extracted.
    EXPECT_EQ(ExtractDocxAndTemplate(damaged, CString(), m_documentFolder, m_templateFolder, m_page.Handle()), 0);
    EXPECT_EQ(ReadFileBytes(m_documentFolder + L"word/document.xml"), kDamagedDocument) << "both extractions run";
}

}  // namespace
