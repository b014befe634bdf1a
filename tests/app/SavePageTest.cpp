// The save page itself: its set-up, the destination check, Browse, the busy test,
// Home, and the progress messages of the engine.
#include <gtest/gtest.h>

#include <optional>

#include <QTimer>

#include "PageTestSupport.h"
#include "SavePageTestSupport.h"
#include "app/pages/CQuorvixAboutDlg.h"
#include "platform/ui/Shell.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/FolderBrowser.h"

using testing_support::FileExists;
using testing_support::ListTree;

namespace {
// This is the notice Save must show for a bad destination. It is compared whole, so any change to
// the page's wording fails the test.
constexpr wchar_t kInvalidDestination[] = L"Please select valid destination folder path to save files.";
constexpr const wchar_t* kPleaseWait = kPleaseWaitText;

// A local subclass of the shared fixture that adds only a reader for the destination edit.
class SavePageTest : public save_test::SavePageTest {
protected:
    // The edit is read fresh on each call, so the result includes anything Browse or the test has
    // put there since the page opened.
    CString Destination() {
        CString text;
        m_page->m_editDestination.GetWindowText(text);
        return text;
    }
};

// A leftover work folder and a raised job flag both exist before the page is made, so the checks
// below show that opening the page resets them.
TEST_F(SavePageTest, OpensIdleWithTheBoxTickedAndTheWorkFolderCleaned) {
    CreateDirectoryW(WorkFolder());
    testing_support::WriteFileBytes(WorkFolder() + L"left-over", "x");
    m_app.m_nRunning.store(1);
    OpenPage();

    EXPECT_EQ(m_app.m_nRunning.load(), 0) << "the page constructor clears the job flag";
    EXPECT_EQ(m_page->m_chkSaveImages.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(IsShown(m_page->m_btnSave));
    EXPECT_FALSE(IsShown(m_page->m_btnStop));
    EXPECT_FALSE(IsShown(m_page->m_prgSave));
    EXPECT_FALSE(IsShown(m_page->m_txtCurrentFile));
    EXPECT_FALSE(IsShown(m_page->m_txtStatus));
    EXPECT_EQ(m_page->m_prgSave.GetPos(), 0);
    EXPECT_EQ(Destination(), CString());
    CString title;
    m_page->GetWindowText(title);
    EXPECT_EQ(title, CString(L"Parlowen(Full) v2.0"));
    EXPECT_FALSE(FileExists(WorkFolder()));
}

TEST_F(SavePageTest, SaveRefusesADestinationThatDoesNotExist) {
    // File mode 1, recovery mode 1 and a real damaged file make a job that could start, so only
    // the destination check can stop it.
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 1;
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx");
    OpenPage();
    // There are three bad destinations: empty, a missing folder, and the same folder with a
    // trailing slash. This shows the slash does not change the outcome.
    for (const CString& destination : {CString(), m_temp.Path() + L"missing", m_temp.Path() + L"missing/"}) {
        SCOPED_TRACE(ToUtf8(destination));
        // The boxes are cleared each round, so the count of one is per press.
        m_boxes.clear();
        PressSave(destination);
        EXPECT_FALSE(m_page->IsJobAlive());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, CString(kInvalidDestination));
        EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(m_boxes[0].owner, m_page->GetSafeHwnd());
    }
    // Nothing is written anywhere: the temp folder still holds only the damaged source.
    EXPECT_EQ(ListTree(m_temp.Path()), (std::vector<std::string>{"Report.docx"}));
}

struct BrowseCase {
    const char* name;
    std::optional<std::wstring> chosen;  // relative to the test folder; nothing for Cancel
    bool allocatorUnavailable;
    const wchar_t* expected;  // the edit's text after Browse, relative to the test folder ("" stays empty)
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

// Paths as Linux users have them: longer than the 260 characters of old, and a
// name that is not UTF-8 (kept through the escapes of FromUtf8).
const CString kLongFolder = CString(L'l', 150) + L"/" + CString(L'm', 150);
// Made from a byte that is not valid UTF-8, so the name only survives if FromUtf8 keeps it as an
// escape.
const CString kLatin1Folder = FromUtf8("caf\xE9");

class SavePageBrowse : public SavePageTest, public ::testing::WithParamInterface<BrowseCase> {};

// Every case starts with "typed before" in the edit; only a choice that is an existing folder may
// replace it.
TEST_P(SavePageBrowse, PutsOnlyAChosenFolderIntoTheDestination) {
    const BrowseCase& c = GetParam();
    MakeFolder(L"Chosen");
    // The parent of the long folder is made first, because CreateDirectoryW makes one level and
    // needs the parent to exist.
    MakeFolder(kLongFolder.Left(kLongFolder.Find(L'/')));
    MakeFolder(kLongFolder);
    MakeFolder(kLatin1Folder);
    testing_support::WriteFileBytes(m_temp.Path() + L"file.txt", "x");
    OpenPage();
    m_page->m_editDestination.SetWindowText(L"typed before");
    bool asked = false;
    // When set, the shell allocator is reported unavailable and Browse is expected to end before
    // it reaches the hook.
    folder_browser_test::SetAllocatorUnavailable(c.allocatorUnavailable);
    // The hook stands in for the dialog. It checks the request the page builds, then returns the
    // case's choice as a full path, or nothing for Cancel.
    folder_browser_test::SetHook([&](const BROWSEINFOW& info) -> std::optional<CString> {
        asked = true;
        EXPECT_EQ(info.hwndOwner, m_page->GetSafeHwnd());
        EXPECT_EQ(CString(info.lpszTitle), CString(L"Select path to save repaired file(s)"));
        EXPECT_EQ(info.ulFlags, 0x51u);
        EXPECT_EQ(info.pidlRoot, nullptr);
        if (!c.chosen) return std::nullopt;
        return m_temp.Path() + CString(*c.chosen);
    });

    // Control 1001 is the button that opens the folder browser.
    m_page->GetDlgItem(1001)->SendMessage(BM_CLICK);
    // Reset at once, so a failing expectation below cannot leave the allocator off for later
    // tests.
    folder_browser_test::SetAllocatorUnavailable(false);

    EXPECT_EQ(asked, !c.allocatorUnavailable);
    // An empty expected value means the edit keeps "typed before". Otherwise the expected text is
    // the test folder plus the name, e.g. "Chosen" gives m_temp.Path() + "Chosen".
    const CString expected = CString(c.expected).IsEmpty() ? CString(L"typed before") : m_temp.Path() + c.expected;
    EXPECT_EQ(Destination(), expected);
    // A rejected or cancelled choice is dropped without any box.
    EXPECT_TRUE(m_boxes.empty());
}

// The long folder is 150 + 1 + 150 = 301 characters, above the old 260 limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePageBrowse,
    ::testing::Values(BrowseCase{"Folder", std::wstring(L"Chosen"), false, L"Chosen"},
                      BrowseCase{"Cancelled", std::nullopt, false, L""},
                      BrowseCase{"NotAFolder", std::wstring(L"file.txt"), false, L""},
                      BrowseCase{"Missing", std::wstring(L"gone"), false, L""},
                      BrowseCase{"NoShellAllocator", std::wstring(L"Chosen"), true, L""},
                      BrowseCase{"FolderOf300Characters", kLongFolder, false, kLongFolder.c_str()},
                      BrowseCase{"FolderNameNotUtf8", kLatin1Folder, false, kLatin1Folder.c_str()}),
    testing_support::CaseName());

// With the job flag at 1, each of the five buttons below must answer with the wait notice alone
// and do nothing else.
TEST_F(SavePageTest, BusyPageAnswersOnlyWithTheWaitNotice) {
    OpenPage();
    bool browsed = false;
    folder_browser_test::SetHook([&](const BROWSEINFOW&) -> std::optional<CString> {
        browsed = true;
        return std::nullopt;
    });
    m_app.m_nRunning.store(1);
    CreateDirectoryW(WorkFolder());
    // The ids include 1001, the Browse button from the test above, and 2, the standard IDCANCEL.
    for (int id : {1001, 1010, 1031, 2, 1007}) {
        SCOPED_TRACE(id);
        m_boxes.clear();
        m_page->GetDlgItem(id)->SendMessage(BM_CLICK);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, CString(kPleaseWait));
    }
    EXPECT_FALSE(browsed);
    EXPECT_TRUE(m_page->IsWindowVisible());
    // The busy answer must not clean up the work folder the running job uses.
    EXPECT_TRUE(FileExists(WorkFolder())) << "a running job's work folder stays";
    m_app.m_nRunning.store(0);
}

// With no job running, pressing Stop raises no question, even with the button shown.
TEST_F(SavePageTest, StopAsksOnlyWhileAJobRuns) {
    OpenPage();
    m_page->m_btnStop.ShowWindow(SW_SHOW);
    m_page->m_btnStop.SendMessage(BM_CLICK);
    EXPECT_TRUE(m_boxes.empty());

    m_app.m_nRunning.store(1);
    // The hook answers questions with m_questionAnswer, so No must leave the flag at 1 and Yes
    // must clear it.
    m_questionAnswer = IDNO;
    m_page->m_btnStop.SendMessage(BM_CLICK);
    EXPECT_EQ(m_app.m_nRunning.load(), 1);
    m_questionAnswer = IDYES;
    m_page->m_btnStop.SendMessage(BM_CLICK);
    EXPECT_EQ(m_app.m_nRunning.load(), 0);
    // There are two boxes, one for each press made while running; the second is the one whose
    // answer stopped the job.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, CString(kStopQuestionText));
    EXPECT_EQ(m_boxes[1].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(SavePageTest, HomeShowsTheFirstPageThreeOwnersUp) {
    // The page chain as the wizard builds it: first, recovery-mode, preview, save.
    CBCGPDialog first(102, nullptr), recoveryMode(132, &first), preview(131, &recoveryMode);
    // Each page is created with the one before it as owner, so Home must walk three owners up from
    // the save page to reach first.
    first.Create(102, nullptr);
    recoveryMode.Create(132, &first);
    preview.Create(131, &recoveryMode);
    // First starts hidden, so seeing it visible afterwards proves that Home showed it.
    first.ShowWindow(SW_HIDE);
    OpenPage(&preview);
    CreateDirectoryW(WorkFolder());

    m_page->m_btnHome.SendMessage(BM_CLICK);

    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_FALSE(recoveryMode.IsWindowVisible());
    EXPECT_FALSE(preview.IsWindowVisible());
    EXPECT_FALSE(m_page->IsWindowVisible());
    // Going Home also removes the work folder.
    EXPECT_FALSE(FileExists(WorkFolder()));
    m_page.reset();  // before the pages that own its window
}

// The real page, not a stand-in: its own map must route the Help menu's picks
// and the caption bar's minimise button.
TEST_F(SavePageTest, HelpMenuAndMinimiseWork) {
    // Scripts the popup menus: each press of control 1004 shows one menu and takes the next pick
    // from picks.
    PopupMenuScript menus;
    SetShellExecuteHook([](const CString&, const CString&) -> std::intptr_t { return 42; });
    OpenPage();
    // Pick 32771 is expected to reach the help file, which is absent here and so gives the notice.
    menus.picks = {32771};
    m_page->GetDlgItem(1004)->SendMessage(BM_CLICK);
    ASSERT_EQ(menus.shown.size(), 1u);
    // The help file is missing beside the test program: the application says so.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, CString(L"Parlowen help file not found, please re-install the software."));

    bool sawAboutBox = false;
    // The About box is modal and blocks the click below. This zero-delay timer runs inside its
    // message loop, checks the innermost modal dialog's type, then closes it.
    QTimer::singleShot(0, [&] {
        CDialog* box = CDialog::GetInnermostModalDialog();
        sawAboutBox = dynamic_cast<CQuorvixAboutDlg*>(box) != nullptr;
        if (box) box->EndDialog(IDOK);
    });
    menus.picks = {32773};
    m_page->GetDlgItem(1004)->SendMessage(BM_CLICK);
    EXPECT_TRUE(sawAboutBox);

    // Control 1005 is expected to minimise the page.
    m_page->GetDlgItem(1005)->SendMessage(BM_CLICK);
    EXPECT_TRUE(m_page->IsIconic());
    SetShellExecuteHook(nullptr);
}

TEST_F(SavePageTest, ProgressMessagesMoveTheBar) {
    OpenPage();
    const HWND page = m_page->GetSafeHwnd();
    // The bar starts at 5, so the reset to 0 caused by the range message can be seen.
    m_page->m_prgSave.SetPos(5);
    // The range end travels in lParam; 200000 is above the 16-bit limit of 65535.
    EXPECT_EQ(SendMessageW(page, WM_PROGRESS_RANGE, 0, 200000), 1);
    EXPECT_EQ(m_page->m_prgSave.GetPos(), 0);
    EXPECT_EQ(SendMessageW(page, WM_PROGRESS_POS, 150000, 0), 1);
    EXPECT_EQ(m_page->m_prgSave.GetPos(), 150000) << "a range end above 65535 is applied whole";
    // A position of 0 is ignored rather than applied, so the bar stays at 150000.
    EXPECT_EQ(SendMessageW(page, WM_PROGRESS_POS, 0, 0), 1);
    EXPECT_EQ(m_page->m_prgSave.GetPos(), 150000) << "position 0 leaves the bar";
}
}  // namespace
