// The save page's jobs, run through the page as a user runs them: Save pressed,
// boxes answered by the hook, the outputs read back from the destination folder.
#include <gtest/gtest.h>

#include <optional>

#include "app/pages/JobTexts.h"
#include "SavePageTestSupport.h"
#include "WriterConversion.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using save_test::kListStamp;
using save_test::kSingleStamp;
using testing_support::DocxContent;
using testing_support::FileExists;
using testing_support::ListTree;
using testing_support::ReadFileBytes;

namespace {
// Short local names for the job texts, so each expectation below reads as the message or status it
// compares against.
constexpr const wchar_t* kSingleDone = kSaveSingleFileCompleted;
constexpr const wchar_t* kListDone = kSaveFileListCompleted;
constexpr const wchar_t* kAborted = kStatusAborted;
constexpr const wchar_t* kCompletedStatus = kSaveStatusCompleted;

// Adds after-job checks to the shared save-page fixture; m_app, m_page and m_boxes come from that
// base, with m_boxes filled in order by the message-box hook.
class SaveJobsTest : public save_test::SavePageTest {
protected:
    // After a job: the page is idle again, with Save in Stop's place.
    void ExpectIdleAfterJob() {
        // m_nRunning at zero means the job has counted itself out; the control checks that follow
        // then confirm the page shows its resting layout again.
        EXPECT_EQ(m_app.m_nRunning.load(), 0);
        EXPECT_TRUE(IsShown(m_page->m_btnSave));
        EXPECT_FALSE(IsShown(m_page->m_btnStop));
        EXPECT_FALSE(IsShown(m_page->m_prgSave));
        EXPECT_FALSE(IsShown(m_page->m_txtCurrentFile));
        EXPECT_TRUE(IsShown(m_page->m_txtStatus));
        EXPECT_TRUE(m_page->m_editDestination.IsWindowEnabled());
        EXPECT_TRUE(m_page->m_chkSaveImages.IsWindowEnabled());
    }
    // Keeps only each box's text, in the order the boxes were shown, so a test can compare the
    // whole sequence of messages without owner or type.
    std::vector<CString> BoxTexts() const {
        std::vector<CString> texts;
        for (const Box& box : m_boxes) texts.push_back(box.text);
        return texts;
    }
};

// mode goes into m_nRecoveryMode: 1 yields output.html and 2 yields a copy of the document under
// its own name, as the expected trees below show.
struct SingleCase {
    const char* name;
    int mode;
    bool saveImages;
    std::vector<std::string> expected;  // the destination's tree after the save
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

class SingleFileSave : public SaveJobsTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleFileSave, WritesTheModesOutputIntoAStampedFolder) {
    const SingleCase& c = GetParam();
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = c.mode;
    DocxContent content;
    // Two pictures, so cases that keep images expect image1.png and image2.png under Images/.
    content.pictures = {8, 12};
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx", content);
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    // Cases that keep images leave the checkbox as the page opened it; only the others change it.
    if (!c.saveImages) m_page->m_chkSaveImages.SetCheck(BST_UNCHECKED);

    SaveInto(destination);  // no trailing separator: the job adds it

    EXPECT_EQ(ListTree(destination), c.expected);
    const CString output = destination + L"/REPORT.DOCX" + kSingleStamp + L"/";
    if (c.mode == 1) {
        const std::string html = ReadFileBytes(output + L"output.html");
        // rfind from position 0 works as a starts-with test on the written HTML.
        EXPECT_EQ(html.rfind("<Html><head><meta charset=\"utf-8\"></head><body>", 0), 0u);
        // "South" is not text this test sets itself, so finding it shows that the damaged file's
        // other content came through as well.
        EXPECT_NE(html.find("Sales grew in March."), std::string::npos);
        EXPECT_NE(html.find("South"), std::string::npos);
    }
    EXPECT_EQ(StatusText(), CString(kCompletedStatus));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, CString(kSingleDone));
    // The notice must be owned by the page's window and be a plain OK box with the information
    // icon.
    EXPECT_EQ(m_boxes[0].owner, m_page->GetSafeHwnd());
    EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONINFORMATION);
    ExpectIdleAfterJob();
    // The work folder is emptied and removed once the single file is done, even on the success
    // path.
    EXPECT_FALSE(FileExists(WorkFolder())) << "the work folder is cleaned after the file";
}

const std::string kStandardFolder = "REPORT.DOCX(MAR-05-2021)(10-15-30-AM)/";
INSTANTIATE_TEST_SUITE_P(
    Modes, SingleFileSave,
    ::testing::Values(
        SingleCase{"StandardWithImages", 1, true,
                   {kStandardFolder, kStandardFolder + "Images/", kStandardFolder + "Images/image1.png",
                    kStandardFolder + "Images/image2.png", kStandardFolder + "output.html"}},
        SingleCase{"StandardWithoutImages", 1, false, {kStandardFolder, kStandardFolder + "output.html"}},
        SingleCase{"AdvancedWithImages", 2, true,
                   {kStandardFolder, kStandardFolder + "Images/", kStandardFolder + "Images/image1.png",
                    kStandardFolder + "Images/image2.png", kStandardFolder + "Report.docx"}},
        SingleCase{"AdvancedWithoutImages", 2, false, {kStandardFolder, kStandardFolder + "Report.docx"}}),
    testing_support::CaseName());

TEST_F(SaveJobsTest, AdvancedPackageOpensInWriterWithTheRecoveredText) {
    // Skips rather than fails on machines without Writer, since the check needs Writer itself to
    // open the package.
    if (!testing_support::WriterIsAvailable()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 2;
    DocxContent content;
    content.paragraphs = {"Minutes of the meeting", "Budget approved."};
    m_app.m_strSourceFile = WriteDamaged(L"Minutes.docx", content);
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    SaveInto(destination + L"/");

    const CString package = destination + L"/MINUTES.DOCX" + kSingleStamp + L"/Minutes.docx";
    // One optional result per input path; it is empty when Writer could not open that file.
    const auto texts = testing_support::ConvertToTextWithWriter({package});
    ASSERT_TRUE(texts[0].has_value()) << "Writer could not open the package";
    // Beside the two paragraphs set here, the four table values come from content that the damaged
    // file carries by default.
    for (const char* expected : {"Minutes of the meeting", "Budget approved.", "North", "42", "South", "17"})
        EXPECT_NE(texts[0]->find(expected), std::string::npos) << expected << " missing from:\n" << *texts[0];
}

// After the job has cleared m_nRunning it still shows its last box; until its
// thread has returned, Back, Home and Close must not clean the work folder or
// destroy the page under it.
TEST_F(SaveJobsTest, PageStaysBusyUntilTheJobThreadHasEnded) {
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 1;
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx");
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    std::vector<CString> answersDuringLastBox;
    // Replaces the default hook so that the final notice can trigger clicks while it is still
    // open; every box is still recorded in m_boxes.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        m_boxes.push_back({request.owner, request.text, request.type});
        if (request.text == kSingleDone) {
            EXPECT_EQ(m_app.m_nRunning.load(), 0);
            // Clicks three controls by id while the final notice is open, after m_nRunning is
            // already zero; each click must answer with a box rather than act.
            for (int id : {1010, 1031, 2}) m_page->GetDlgItem(id)->SendMessage(BM_CLICK);
        } else {
            answersDuringLastBox.push_back(request.text);
        }
        return MessageBoxAnswer{IDOK, false};
    });

    SaveInto(destination);

    // One please-wait box for each of the three clicks, and the page is still shown afterwards.
    EXPECT_EQ(answersDuringLastBox, std::vector<CString>(3, kPleaseWaitText));
    EXPECT_TRUE(m_page->IsWindowVisible());
}

// ---- a single file whose document is lost ----

struct LostDocumentCase {
    // mode is the recovery mode, withPictures decides whether the package holds pictures, and
    // saveImages is the page's checkbox.
    const char* name;
    int mode;
    bool withPictures;
    bool saveImages;
};

void PrintTo(const LostDocumentCase& c, std::ostream* os) { *os << c.name; }

class SingleFileLostDocument : public SaveJobsTest, public ::testing::WithParamInterface<LostDocumentCase> {};

// The pictures that the preview shows as recovered are kept when the user asked
// for them, alone and under a message that says the document was not repaired;
// otherwise the save is aborted and leaves nothing.
TEST_P(SingleFileLostDocument, KeepsOnlyThePicturesAskedForOrAborts) {
    const LostDocumentCase& c = GetParam();
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = c.mode;
    DocxContent content;
    // The package lacks its main document, so only the pictures are left to recover.
    content.withoutDocument = true;
    content.pictures = c.withPictures ? std::vector<int>{8, 12} : std::vector<int>{};
    m_app.m_strSourceFile = WriteDamaged(L"Broken.docx", content);
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    if (!c.saveImages) m_page->m_chkSaveImages.SetCheck(BST_UNCHECKED);

    SaveInto(destination);

    ExpectIdleAfterJob();
    EXPECT_FALSE(FileExists(WorkFolder()));
    // The images-only outcome needs both conditions; the other cases in the table expect an abort
    // instead.
    if (c.withPictures && c.saveImages) {
        const std::string folder = "BROKEN.DOCX(MAR-05-2021)(10-15-30-AM)/";
        // Only the Images folder is made: there is no output.html and no package copy.
        EXPECT_EQ(ListTree(destination), (std::vector<std::string>{folder, folder + "Images/", folder + "Images/image1.png",
                                                                   folder + "Images/image2.png"}));
        EXPECT_EQ(StatusText(), CString(kStatusImagesOnly));
        const CString images = destination + L"/BROKEN.DOCX" + kSingleStamp + L"/Images";
        // The notice, a newline, then the Images folder's path with no trailing separator.
        EXPECT_EQ(BoxTexts(), std::vector<CString>{CString(kSaveImagesOnlyNotice) + L"\n" + images});
    } else {
        EXPECT_EQ(StatusText(), CString(kAborted));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kAborted});
        // The abort also puts the progress bar back to zero.
        EXPECT_EQ(m_page->m_prgSave.GetPos(), 0);
        // The abort removes the stamped folder it may have made, so the destination stays empty.
        EXPECT_TRUE(ListTree(destination).empty()) << "a file that ends aborted leaves no output folder at all";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleFileLostDocument,
    ::testing::Values(LostDocumentCase{"StandardPicturesKept", 1, true, true},
                      LostDocumentCase{"AdvancedPicturesKept", 2, true, true},
                      LostDocumentCase{"StandardPicturesNotAskedFor", 1, true, false},
                      LostDocumentCase{"AdvancedNoPictures", 2, false, true}),
    testing_support::CaseName());

// Whatever an earlier run left in the work folder (here a file where the template
// is extracted) is cleared before the file is unzipped.
TEST_F(SaveJobsTest, LeftoversInTheWorkFolderDoNotStopTheSave) {
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 2;
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx");
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    // Plants a file inside the work folder before Save; the save is still expected to end with the
    // normal notice.
    CreateDirectoryW(WorkFolder());
    testing_support::WriteFileBytes(WorkFolder() + L"Sample docx", "in the way");

    SaveInto(destination);

    EXPECT_EQ(BoxTexts(), std::vector<CString>{kSingleDone});
    EXPECT_TRUE(FileExists(destination + L"/REPORT.DOCX" + kSingleStamp + L"/Report.docx"));
}

TEST_F(SaveJobsTest, OutputFolderThatCannotBeMadeIsAnAbortNotASuccess) {
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 1;
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx");
    // An existing file passes Save's existence test, but no folder can be made in it.
    const CString destination = m_temp.Path() + L"plain.txt";
    testing_support::WriteFileBytes(destination, "a file, not a folder");
    OpenPage();
    SaveInto(destination);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kAborted});
    // The file's bytes are unchanged, so the failed save did not write over it.
    EXPECT_EQ(ReadFileBytes(destination), "a file, not a folder");
}

// ---- the list job ----

TEST_F(SaveJobsTest, ListOfThreeWhoseSecondCannotBeOpenedSavesTheOthersAndNamesIt) {
    m_app.m_nRecoveryMode = 1;
    DocxContent broken;
    broken.withoutDocument = true;
    // With no pictures, this file has nothing to save and is named in the final message.
    broken.pictures = {};  // with pictures, those would be saved
    DocxContent one, three;
    one.paragraphs = {"First file"};
    three.paragraphs = {"Third file"};
    const CString two = WriteDamaged(L"two.docx", broken);
    // The broken file sits in the middle, so the test also shows that the list goes on after a
    // failure.
    SetFileList({WriteDamaged(L"one.docx", one), two, WriteDamaged(L"three.docx", three)});
    const CString destination = MakeFolder(L"Out");
    OpenPage();

    SaveInto(destination);

    EXPECT_NE(ReadFileBytes(destination + L"/ONE.DOCX" + kListStamp + L"/output.html").find("First file"), std::string::npos);
    EXPECT_NE(ReadFileBytes(destination + L"/THREE.DOCX" + kListStamp + L"/output.html").find("Third file"), std::string::npos);
    // No folder is left behind for the file that failed.
    EXPECT_FALSE(FileExists(destination + L"/TWO.DOCX" + kListStamp));
    CString expected;
    // 2 of 3 saved: the format takes the saved count first, then the total.
    expected.Format(kSavePartialListFormat, 2, 3);
    // Partial line, the nothing-saved heading, then the failed file's full path, each on its own
    // line.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{expected + L"\n" + kSaveNothingSavedHeading + L"\n" + two});
    EXPECT_EQ(StatusText(), CString(kSaveStatusCompletedWithErrors));
    ExpectIdleAfterJob();
}

// Names as Linux users have them reach the engine with their own bytes, and each
// output folder fits the name limit and is named after its own document.
TEST_F(SaveJobsTest, ListOfLinuxNamesSavesEachUnderItsOwnName) {
    m_app.m_nRecoveryMode = 2;
    const std::string latin1 = "caf\xE9.docx";
    const std::string cyrillic = ToUtf8(CString(L'\u0416', 122)) + "a.docx";  // 250 bytes
    std::vector<CString> sources;
    // Report.docx and report.docx upper-case to the same folder name, so the second gets " (2)".
    for (const std::string& name : {latin1, cyrillic, std::string("Report.docx"), std::string("report.docx")}) {
        DocxContent content;
        content.paragraphs = {"Text of " + name};
        sources.push_back(WriteDamaged(FromUtf8(name), content));
    }
    SetFileList(sources);
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    m_page->m_chkSaveImages.SetCheck(BST_UNCHECKED);

    SaveInto(destination);

    const std::string stamp = ToUtf8(kListStamp);
    // 115 two-byte characters, 230 bytes: the last seven Ж and the "A.DOCX" ending are dropped so
    // that name and stamp fit together.
    const std::string cyrillicFolder = ToUtf8(CString(L'\u0416', 115)) + stamp + "/";  // cut to 255 bytes
    // ListTree sorts by bytes, so " (2)/" comes before "/" because a space sorts before a slash.
    EXPECT_EQ(ListTree(destination),
              (std::vector<std::string>{"CAF\xE9.DOCX" + stamp + "/", "CAF\xE9.DOCX" + stamp + "/" + latin1,
                                        "REPORT.DOCX" + stamp + " (2)/", "REPORT.DOCX" + stamp + " (2)/report.docx",
                                        "REPORT.DOCX" + stamp + "/", "REPORT.DOCX" + stamp + "/Report.docx",
                                        cyrillicFolder, cyrillicFolder + cyrillic}));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kSaveFileListCompleted});
    ExpectIdleAfterJob();
}

TEST_F(SaveJobsTest, SameNameInTheSameSecondGetsNumberedFoldersAndLosesNothing) {
    m_app.m_nRecoveryMode = 2;
    DocxContent first, second;
    first.paragraphs = {"From the first folder"};
    second.paragraphs = {"From the second folder"};
    MakeFolder(L"a");
    MakeFolder(L"b");
    // Both names upper-case to SAME.DOCX; each copied file keeps its own case inside its folder.
    SetFileList({WriteDamaged(L"a/Same.docx", first), WriteDamaged(L"b/same.DOCX", second)});
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    m_page->m_chkSaveImages.SetCheck(BST_UNCHECKED);

    SaveInto(destination);
    // A second save within the same second gets the next numbers.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kListDone}) << "the success path's message is unchanged";
    m_boxes.clear();
    SaveInto(destination);

    const std::string folder = "SAME.DOCX" + ToUtf8(kListStamp);
    EXPECT_EQ(ListTree(destination),
              (std::vector<std::string>{folder + " (2)/", folder + " (2)/same.DOCX", folder + " (3)/",
                                        folder + " (3)/Same.docx", folder + " (4)/", folder + " (4)/same.DOCX",
                                        folder + "/", folder + "/Same.docx"}));
}

// Presses Stop (the question answered Yes by the hook) when the second file's
// package begins to unzip: the unzip's first progress report names the moment.
class StopOnSecondFilePage : public CQuorvixSaveFilesDlg {
public:
    // Watches the page's own messages on the UI thread; a progress-range message while the
    // current-file text names f2.docx means the second file's unzip has begun.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PROGRESS_RANGE && !pressed) {
            CString current;
            m_txtCurrentFile.GetWindowText(current);
            if (current.Find(L"f2.docx") >= 0) {
                // Set before the press so Stop is pressed only once, even if more range messages
                // arrive; the test reads it afterwards to prove the press happened.
                pressed = true;
                OnBnClickedStop();
            }
        }
        return CQuorvixSaveFilesDlg::WindowProc(message, wParam, lParam);
    }
    bool pressed = false;
};

TEST_F(SaveJobsTest, StopDuringTheSecondOfFiveKeepsTheFirstAndSaysAborted) {
    m_app.m_nRecoveryMode = 1;
    std::vector<CString> files;
    for (const wchar_t* name : {L"f1.docx", L"f2.docx", L"f3.docx", L"f4.docx", L"f5.docx"}) files.push_back(WriteDamaged(name));
    SetFileList(files);
    const CString destination = MakeFolder(L"Out");
    // The fixture takes ownership through the unique_ptr; the raw pointer is kept only to read
    // pressed after the save.
    auto* page = new StopOnSecondFilePage();
    OpenPage(std::unique_ptr<CQuorvixSaveFilesDlg>(page));

    SaveInto(destination);

    const bool pressed = page->pressed;
    ASSERT_TRUE(pressed);
    // First the stop question, answered Yes by the hook, then the abort notice; no success box
    // comes in between.
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{kStopQuestionText, kAborted}));
    EXPECT_EQ(StatusText(), CString(kAborted));
    const auto tree = ListTree(destination);
    // True when any entry starts with the upper-cased file name, folders and files alike.
    auto begun = [&](const char* name) {
        for (const std::string& entry : tree)
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(begun("F1.DOCX")) << "a file finished before Stop stays";
    EXPECT_FALSE(begun("F2.DOCX")) << "the file Stop cut short leaves nothing";
    EXPECT_FALSE(begun("F3.DOCX"));
    EXPECT_FALSE(begun("F4.DOCX"));
    EXPECT_FALSE(begun("F5.DOCX"));
    ExpectIdleAfterJob();
}

using testing_support::DocumentKind;

// Which outcome a case expects: the document's own output, or only its pictures.
enum class Kept { Document, PicturesOnly };

struct NothingRecoveredCase {
    const char* name;
    int mode;
    bool list;  // the file first in a list, before a sound file
    DocumentKind kind;
    Kept kept;  // the document kept pictures, which the save keeps alone when nothing else is
};

void PrintTo(const NothingRecoveredCase& c, std::ostream* os) { *os << c.name; }

class SaveOfNothingRecovered : public SaveJobsTest, public ::testing::WithParamInterface<NothingRecoveredCase> {};

// Every document kind is expected to leave Images/image1.png; the kind only decides whether the
// document's own output is written too.
TEST_P(SaveOfNothingRecovered, FailsUnlessTheDocumentHasNoContentItself) {
    const NothingRecoveredCase& c = GetParam();
    m_app.m_nRecoveryMode = c.mode;
    const CString source = WriteDamaged(L"Lost.docx", testing_support::ContentOf(c.kind));
    if (c.list) {
        m_app.m_nFileMode = 2;
        // A sound second file follows, so a list case also checks that the job carries on past the
        // first file.
        SetFileList({source, WriteDamaged(L"Kept.docx")});
    } else {
        m_app.m_nFileMode = 1;
        m_app.m_strSourceFile = source;
    }
    const CString destination = MakeFolder(L"Out");
    OpenPage();

    SaveInto(destination);

    const CString output = destination + L"/LOST.DOCX" + (c.list ? kListStamp : kSingleStamp) + L"/";
    const bool saved = c.kept == Kept::Document;
    EXPECT_TRUE(FileExists(output + L"Images/image1.png"));
    // Standard mode writes kHtmlOutputName and advanced mode writes the package under the source's
    // own name; either must exist exactly when the document was kept.
    EXPECT_EQ(FileExists(output + (c.mode == 1 ? CString(kHtmlOutputName) : CString(L"Lost.docx"))), saved);
    if (c.list) {
        EXPECT_TRUE(FileExists(destination + L"/KEPT.DOCX" + kListStamp + L"/")) << "the list goes on";
        CString partial;
        partial.Format(kSavePartialListFormat, 1, 2);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{saved ? CString(kListDone) : partial + L"\n" + kSaveImagesOnlyHeading + L"\n" + source});
        EXPECT_EQ(StatusText(), CString(saved ? kCompletedStatus : kSaveStatusCompletedWithErrors));
    } else {
        const CString imagesOnly = CString(kSaveImagesOnlyNotice) + L"\n" + output + L"Images";
        EXPECT_EQ(BoxTexts(), std::vector<CString>{saved ? CString(kSingleDone) : imagesOnly});
        EXPECT_EQ(StatusText(), CString(saved ? kCompletedStatus : kStatusImagesOnly));
    }
    ExpectIdleAfterJob();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SaveOfNothingRecovered,
    ::testing::Values(NothingRecoveredCase{"StandardSingleRandomBytes", 1, false, DocumentKind::Random, Kept::PicturesOnly},
                      NothingRecoveredCase{"AdvancedSingleRandomBytes", 2, false, DocumentKind::Random, Kept::PicturesOnly},
                      NothingRecoveredCase{"StandardListRandomBytes", 1, true, DocumentKind::Random, Kept::PicturesOnly},
                      NothingRecoveredCase{"AdvancedListRandomBytes", 2, true, DocumentKind::Random, Kept::PicturesOnly},
                      NothingRecoveredCase{"StandardSingleEmptyDocument", 1, false, DocumentKind::Empty, Kept::Document},
                      NothingRecoveredCase{"AdvancedSingleEmptyDocument", 2, false, DocumentKind::Empty, Kept::Document},
                      NothingRecoveredCase{"StandardListEmptyDocument", 1, true, DocumentKind::Empty, Kept::Document},
                      NothingRecoveredCase{"AdvancedListEmptyDocument", 2, true, DocumentKind::Empty, Kept::Document},
                      NothingRecoveredCase{"StandardSingleWordless", 1, false, DocumentKind::Wordless, Kept::Document},
                      NothingRecoveredCase{"AdvancedSingleWordless", 2, false, DocumentKind::Wordless, Kept::Document},
                      NothingRecoveredCase{"StandardSingleLoneParagraphStart", 1, false, DocumentKind::LoneParagraphStart,
                                           Kept::PicturesOnly},
                      NothingRecoveredCase{"AdvancedListLoneParagraphStart", 2, true, DocumentKind::LoneParagraphStart,
                                           Kept::PicturesOnly},
                      NothingRecoveredCase{"StandardSingleOtherPrefix", 1, false, DocumentKind::OtherPrefix, Kept::PicturesOnly},
                      NothingRecoveredCase{"AdvancedListOtherPrefix", 2, true, DocumentKind::OtherPrefix, Kept::PicturesOnly},
                      NothingRecoveredCase{"StandardListDefaultNamespace", 1, true, DocumentKind::DefaultNamespace,
                                           Kept::PicturesOnly},
                      NothingRecoveredCase{"AdvancedSingleDefaultNamespace", 2, false, DocumentKind::DefaultNamespace,
                                           Kept::PicturesOnly},
                      NothingRecoveredCase{"StandardSingleTableTagWithAttributes", 1, false,
                                           DocumentKind::TableTagWithAttributes, Kept::Document},
                      NothingRecoveredCase{"AdvancedListTableTagWithAttributes", 2, true,
                                           DocumentKind::TableTagWithAttributes, Kept::Document}),
    testing_support::CaseName());

// A job that ends while "Do you want to stop the running process?" is open: the
// question closes, as if No was pressed, before the job's end notice shows, and
// the user's Yes after that changes nothing.
TEST_F(SaveJobsTest, TheStopQuestionClosesBeforeTheEndNoticeOfAJobThatEndsFirst) {
    // Both modes run on one page, opened in the first pass only, so the second pass also shows
    // that a page serves a second job after the first.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.clear();
        m_app.m_nFileMode = 1;
        m_app.m_nRecoveryMode = mode;
        DocxContent content;
        // 3000 paragraphs make the job run long enough for Stop to be pressed while it is still
        // running.
        for (int i = 0; i < 3000; ++i) content.paragraphs.push_back("Paragraph " + std::to_string(i) + " of the report.");
        m_app.m_strSourceFile = WriteDamaged(mode == 1 ? L"One.docx" : L"Two.docx", content);
        const CString destination = MakeFolder(mode == 1 ? L"OutStandard" : L"OutAdvanced");
        if (!m_page) OpenPage();
        std::optional<MessageBoxRequest> question;
        bool questionOpenUnderNotice = true, dismissed = false;
        // On the stop question the hook waits, up to 60000 ms, for the job to close the question,
        // then answers Yes late; on any other box it records whether the question was still open.
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            m_boxes.push_back({request.owner, request.text, request.type});
            if (request.text == kStopQuestionText) {
                question = request;
                dismissed = PumpEventsUntil([&request] { return request.IsDismissed(); }, 60000);
                return MessageBoxAnswer{IDYES, false};
            }
            // Starts true, so it stays true if the notice never comes; it is false only when the
            // question was dismissed before the notice showed.
            questionOpenUnderNotice = !question || !question->IsDismissed();
            return MessageBoxAnswer{IDOK, false};
        });

        PressSave(destination);
        // Waits until the job counts as running, so the Stop click lands on a live job.
        ASSERT_TRUE(PumpEventsUntil([this] { return m_app.m_nRunning.load() == 1; }, 60000));
        m_page->m_btnStop.SendMessage(BM_CLICK);
        EXPECT_TRUE(WaitForJobEnd());

        ASSERT_TRUE(question.has_value()) << "the job ended before Stop was pressed";
        EXPECT_TRUE(dismissed);
        EXPECT_FALSE(questionOpenUnderNotice);
        EXPECT_EQ(BoxTexts(), (std::vector<CString>{kStopQuestionText, kSingleDone}));
        // The late Yes changes nothing: the file is saved and the status reads completed.
        EXPECT_EQ(StatusText(), CString(kCompletedStatus));
        const CString output = destination + (mode == 1 ? L"/ONE.DOCX" : L"/TWO.DOCX") + kSingleStamp + L"/";
        EXPECT_TRUE(FileExists(output + (mode == 1 ? CString(kHtmlOutputName) : CString(L"Two.docx"))));
        ExpectIdleAfterJob();
    }
}
}  // namespace
