// The first page: its set-up, the radio handlers, the path test of Next, the key
// filter and Close.
#include "PageTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "res/ui/UiResourceIds.h"

#include <QLineEdit>
#include <optional>

#include "SpecialFiles.h"
#include "platform/core/TextConversion.h"

namespace {

// Each test gets a fresh first page built from its dialog template, on top of PageTest's scripted
// message boxes and menus. A failed Create is a fatal failure in SetUp, so gtest skips the test
// body.
class FirstPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_TRUE(m_page.Create(IDD_PARLOWEN_DIALOG));
    }
    // Sets the edit box's text directly, as typing would. It bypasses the Browse button.
    void TypePath(const CString& path) { m_page.m_editFilePath.SetWindowText(path); }
    CParlowenDlg m_page;
};

// The one notice text the page shows for every refused path. The parameterised Next test compares
// each refusal against it.
constexpr const wchar_t* kInvalidPath = L"Please select valid file path to continue the recovery process.";

TEST_F(FirstPageTest, SetUpShowsTheSingleFileChoiceWithTitleImagesAndTooltips) {
    EXPECT_TRUE(PageVisible(m_page)) << "template 102 is visible from creation";
    EXPECT_EQ(FromQString(m_page.GetWidget()->windowTitle()), CString(L"Parlowen(Full) v2.0"));
    EXPECT_EQ(m_page.GetWidget()->size(), QSize(780, 487));
    EXPECT_TRUE(Checked(m_page, IDC_RADIO_SINGLE_FILE));
    EXPECT_FALSE(Checked(m_page, IDC_RADIO_MULTIPLE_FILES));
    EXPECT_TRUE(Enabled(m_page, IDC_EDIT_FILE_PATH));
    EXPECT_TRUE(Enabled(m_page, IDC_BTN_BROWSE));
    EXPECT_FALSE(m_page.GetWidget()->windowIcon().isNull()) << "icon 128 given with WM_SETICON";

    // Pairs each image button with the normal and hot image ids and the tooltip it should carry.
    // Browse expects 0 for both images, and 0 is also what toUInt gives for a property that was
    // never set.
    struct Look {
        CBCGPButton* button;
        unsigned normal, hot;
        const wchar_t* tooltip;
    };
    const Look looks[] = {
        {&m_page.m_btnHelp, IDP_HELP, IDP_HELP_HOT, L"Help for Parlowen"},
        {&m_page.m_btnNext, IDP_NEXT, IDP_NEXT_HOT, L"Click next button to continue the application"},
        {&m_page.m_btnClose, IDP_CLOSE, IDP_CLOSE_HOT, L"Close the application"},
        {&m_page.m_btnBrowse, 0, 0, L"Browse Docx file for recovery."},
    };
    for (const Look& look : looks) {
        // Tags any failure inside the loop with the button's control id, so the failing button can
        // be told apart.
        SCOPED_TRACE(testing::Message() << look.button->GetDlgCtrlID());
        EXPECT_EQ(look.button->GetTooltip(), CString(look.tooltip));
        EXPECT_EQ(look.button->GetWidget()->property("imageNormal").toUInt(), look.normal);
        EXPECT_EQ(look.button->GetWidget()->property("imageHot").toUInt(), look.hot);
    }
    EXPECT_EQ(m_page.m_btnMinimize.GetTooltipText(), CString(L"Minimize the application"));
    EXPECT_EQ(m_page.m_btnCaptionClose.GetTooltipText(), CString(L"Close the application"));
    EXPECT_EQ(m_page.m_btnMinimize.GetDlgCtrlID(), 1007);
    EXPECT_EQ(m_page.m_btnCaptionClose.GetDlgCtrlID(), 1010);
    // Set-up alone must not create the work folder; the recovery-mode page is the one that handles
    // it.
    EXPECT_FALSE(WorkFolderExists()) << "the first page does not touch the work folder";
}

// Switching to several files disables the path edit and Browse; switching back enables them again.
TEST_F(FirstPageTest, RadioHandlersKeepExactlyOneChoiceAndTheTypedPath) {
    TypePath(L"/some/where/report.docx");
    Click(m_page, IDC_RADIO_MULTIPLE_FILES);
    EXPECT_FALSE(Checked(m_page, IDC_RADIO_SINGLE_FILE));
    EXPECT_TRUE(Checked(m_page, IDC_RADIO_MULTIPLE_FILES));
    EXPECT_FALSE(Enabled(m_page, IDC_EDIT_FILE_PATH));
    EXPECT_FALSE(Enabled(m_page, IDC_BTN_BROWSE));

    Click(m_page, IDC_RADIO_MULTIPLE_FILES);  // a second click keeps the choice
    EXPECT_TRUE(Checked(m_page, IDC_RADIO_MULTIPLE_FILES));

    Click(m_page, IDC_RADIO_SINGLE_FILE);
    EXPECT_TRUE(Checked(m_page, IDC_RADIO_SINGLE_FILE));
    EXPECT_FALSE(Checked(m_page, IDC_RADIO_MULTIPLE_FILES));
    EXPECT_TRUE(Enabled(m_page, IDC_EDIT_FILE_PATH));
    EXPECT_TRUE(Enabled(m_page, IDC_BTN_BROWSE));
    // Reading the edit back shows that disabling it and enabling it again kept the text typed
    // before.
    CString path;
    m_page.m_editFilePath.GetWindowText(path);
    EXPECT_EQ(path, CString(L"/some/where/report.docx"));
}

// The kind of file-system object a case creates at its path before Next is clicked.
enum class Made { kNothing, kFile, kFolder, kFifo, kSocket };

// One row of the Next path table: a gtest name, the path below the private temp folder, what to
// create there, and whether Next should go on.
struct PathCase {
    const char* name;
    const wchar_t* relative;  // below the test's folder; null for the empty path
    Made made;
    bool accepted;
};

// Only a regular file can be a package: a folder, FIFO or socket is refused
// before anything tries to open it (a FIFO would block its reader).
const PathCase kPathCases[] = {
    {"UpperCaseExtension", L"REPORT.DOCX", Made::kFile, true},
    {"DocxInsideTheName", L"report.docx.bak", Made::kFile, false},
    {"TextFileUnderADocxFolder", L"my.docx.d/notes.txt", Made::kFile, false},
    {"FolderWithDocxInItsPath", L"old.docx.d", Made::kFolder, false},
    {"Fifo", L"pipe.docx", Made::kFifo, false},
    {"Socket", L"socket.docx", Made::kSocket, false},
    {"DocFile", L"report.doc", Made::kFile, false},
    {"MissingFile", L"missing.docx", Made::kNothing, false},
    {"EmptyPath", nullptr, Made::kNothing, false},
};

// Runs the Next test once for each row of kPathCases, with a fresh first page each time.
class FirstPageNextTest : public FirstPageTest, public testing::WithParamInterface<PathCase> {};

TEST_P(FirstPageNextTest, AcceptsOnlyRegularFilesWhoseNameEndsInDocx) {
    const PathCase& c = GetParam();
    // The test path is the temp folder's path plus the relative part, for example "REPORT.DOCX"
    // appended to m_outside.Path(). A null relative part gives an empty CString.
    CString path = c.relative ? m_outside.Path() + c.relative : CString();
    // Held in an optional so that a socket is bound only for the kSocket row. It lives until the
    // test body returns.
    std::optional<testing_support::BoundSocket> socket;
    switch (c.made) {
        case Made::kNothing: break;
        case Made::kFile:
            // Runs only when the relative part holds a slash after its first character. For
            // "my.docx.d/notes.txt", ReverseFind cuts the full path at the last slash, so the
            // folder "my.docx.d" is made before the file inside it.
            if (CString(c.relative).Find(L'/') > 0) {
                ASSERT_TRUE(CreateDirectoryW(path.Left(path.ReverseFind(L'/'))));
            }
            ASSERT_TRUE(testing_support::WriteFileBytes(path, "PK"));
            break;
        case Made::kFolder: ASSERT_TRUE(CreateDirectoryW(path)); break;
        case Made::kFifo: ASSERT_TRUE(testing_support::MakeFifo(ToUtf8(path))); break;
        case Made::kSocket:
            socket.emplace(ToUtf8(path));
            ASSERT_TRUE(socket->IsBound());
            break;
    }
    // Seeds the app with marker values, so the refused branch can show that Next left both of them
    // untouched.
    m_app.m_nFileMode = 0;
    m_app.m_strSourceFile = L"unchanged";
    TypePath(path);

    Click(m_page, IDC_BTN_NEXT);

    // Accepted: no notice, single-file mode stored, the path kept with its original case, and the
    // recovery-mode page shown in place of this one.
    if (c.accepted) {
        EXPECT_TRUE(m_boxes.boxes.empty());
        EXPECT_EQ(m_app.m_nFileMode, 1);
        EXPECT_EQ(m_app.m_strSourceFile, path) << "kept as typed, not upper-cased";
        ASSERT_NE(m_page.m_pRecoveryModeDlg, nullptr);
        EXPECT_TRUE(PageVisible(*m_page.m_pRecoveryModeDlg));
        EXPECT_FALSE(PageVisible(m_page));
    } else {
        // Refused: exactly one information notice owned by the page, app state unchanged, no
        // recovery page, and the first page still showing.
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, CString(kInvalidPath));
        EXPECT_EQ(m_boxes.boxes[0].caption, CString(L"Parlowen(Full) v2.0"));
        EXPECT_EQ(m_boxes.boxes[0].type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(m_boxes.boxes[0].owner, m_page.m_hWnd);
        EXPECT_EQ(m_app.m_nFileMode, 0);
        EXPECT_EQ(m_app.m_strSourceFile, CString(L"unchanged"));
        EXPECT_EQ(m_page.m_pRecoveryModeDlg, nullptr);
        EXPECT_TRUE(PageVisible(m_page));
    }
}

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Paths, FirstPageNextTest, testing::ValuesIn(kPathCases),
                         testing_support::CaseName());

// In several-files mode Next does no path check. It stores mode 2 and clears the source file, even
// though the edit holds text.
TEST_F(FirstPageTest, NextWithSeveralFilesGoesOnWhateverTheEditHolds) {
    TypePath(L"not a path at all");
    m_app.m_strSourceFile = L"earlier";
    Click(m_page, IDC_RADIO_MULTIPLE_FILES);
    Click(m_page, IDC_BTN_NEXT);
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(m_app.m_nFileMode, 2);
    EXPECT_TRUE(m_app.m_strSourceFile.IsEmpty());
    ASSERT_NE(m_page.m_pRecoveryModeDlg, nullptr);
    EXPECT_TRUE(PageVisible(*m_page.m_pRecoveryModeDlg));
}

// A valid file is typed first, so a Next that a key triggered would open the recovery page and the
// test would catch it.
TEST_F(FirstPageTest, EnterAndEscDoNothing) {
    CString path = m_outside.Path() + L"a.docx";
    ASSERT_TRUE(testing_support::WriteFileBytes(path, "PK"));
    TypePath(path);
    QWidget* edit = Control(m_page, IDC_EDIT_FILE_PATH);
    edit->setFocus();
    // Sends each key both to the focused edit and to the page widget, so neither route can slip
    // through.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        PressKey(edit, key);
        PressKey(m_page.GetWidget(), key);
    }
    // Lets any posted close or command messages run before the checks.
    Pump();
    EXPECT_TRUE(m_boxes.boxes.empty()) << "no close question, no notice";
    EXPECT_EQ(m_page.m_pRecoveryModeDlg, nullptr) << "Enter presses no button";
    EXPECT_TRUE(PageVisible(m_page));
}

// This test is the control case for the key filter tests.
TEST_F(FirstPageTest, WithoutTheKeyFilterEscWouldAskToClose) {
    // The dialog's own keys are what the filter guards against: a plain dialog on
    // the same template turns Esc into IDCANCEL.
    struct PlainPage : CBCGPDialog {
        PlainPage() : CBCGPDialog(IDD_PARLOWEN_DIALOG) {}
        int cancels = 0;
        // Counts cancels instead of closing, so the test can see that Esc reached OnCancel exactly
        // once.
        void OnCancel() override { ++cancels; }
    } plain;
    ASSERT_TRUE(plain.Create(IDD_PARLOWEN_DIALOG));
    PressKey(plain.GetWidget(), Qt::Key_Escape);
    EXPECT_EQ(plain.cancels, 1);
}

// With no scripted answers, the message box script answers IDNO to a yes/no box. Both Cancel and
// the caption close button must ask the same question and then leave everything as it was.
TEST_F(FirstPageTest, CloseAnsweredNoChangesNothing) {
    MakeWorkFolderContent();
    Click(m_page, IDCANCEL);
    Click(m_page, IDC_BTN_FIRST_CAPTION_CLOSE);
    ASSERT_EQ(m_boxes.boxes.size(), 2u);
    for (const auto& box : m_boxes.boxes) {
        EXPECT_EQ(box.text, CString(L"Do you want to close the application?"));
        EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
    }
    // Pumps so that a close posted by either handler would already have taken effect before the
    // checks.
    Pump();
    EXPECT_TRUE(PageVisible(m_page));
    EXPECT_TRUE(WorkFolderExists());
}

TEST_F(FirstPageTest, MinimizeButtonMinimizesThePage) {
    Click(m_page, IDC_BTN_FIRST_MINIMIZE);
    EXPECT_TRUE(m_page.IsIconic());
    // While minimised, the page hands out its own icon for dragging.
    EXPECT_EQ(m_page.OnQueryDragIcon(), m_page.m_hIcon);
}

// The first page runs modally for the whole program: a confirmed Close ends its
// loop, and leaves the work folder where it is.
TEST_F(PageTest, FirstPageCloseAnsweredYesEndsTheModalLoopAndKeepsTheWorkFolder) {
    // The page is created by DoModal itself here, not by the fixture's Create.
    MakeWorkFolderContent();
    CParlowenDlg page;
    // The single Yes goes to the one close question this test expects.
    m_boxes.answers = {IDYES};
    bool clicked = false;
    // A zero timer fires only once DoModal's event loop is running, so Cancel is clicked from
    // inside the modal loop.
    QTimer::singleShot(0, [&] {
        Click(page, IDCANCEL);
        clicked = true;
    });
    // If the click never ends the loop, the watchdog quits all modal loops after 10 s, and the
    // test fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QuitAllModalLoops(); });
    watchdog.start(10000);
    INT_PTR result = page.DoModal();
    // A watchdog that is still active proves the loop ended before its 10 s ran out.
    EXPECT_TRUE(watchdog.isActive()) << "the loop ended by the quit, not by the watchdog";
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, -1) << "a quit, not EndDialog, ended the loop";
    EXPECT_EQ(page.GetWidget(), nullptr) << "the modal run destroys its window";
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_TRUE(WorkFolderExists());
}

}  // namespace
