// The recovery-mode page: its set-up, the mode choice, Next into the page that the
// file mode asks for, Back and Close, and a fresh page after Back and Next.
#include "PageTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "res/ui/UiResourceIds.h"

namespace {

// Every test starts on the recovery-mode page, with the first page hidden behind it. Page()
// dereferences the pointer that the first page holds, so it is valid only while that pointer is
// set.
class RecoveryModePageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // Passes leftOvers as true so that the work folder holds a file before Next. The set-up
        // test can then see the new page delete it.
        OpenRecoveryModePage(m_first, true);
    }
    CQuorvixRecoveryModeDlg& Page() { return *m_first.m_pRecoveryModeDlg; }
    CParlowenDlg m_first;
};

// The page's parent is the first page, and its caption button ids differ from the first page's.
TEST_F(RecoveryModePageTest, SetUpCleansTheWorkFolderAndStartsAtStandardMode) {
    EXPECT_FALSE(WorkFolderExists()) << "the page's set-up deletes the work folder";
    EXPECT_TRUE(PageVisible(Page()));
    EXPECT_FALSE(PageVisible(m_first));
    EXPECT_EQ(Page().GetParent(), &m_first);
    EXPECT_EQ(FromQString(Page().GetWidget()->windowTitle()), CString(L"Parlowen(Full) v2.0"));
    EXPECT_TRUE(Checked(Page(), IDC_RADIO_STANDARD_MODE));
    EXPECT_FALSE(Checked(Page(), IDC_RADIO_ADVANCED_MODE));
    EXPECT_EQ(Page().m_btnStandardInfo.GetTooltipText(), CString(kStandardInfoText));
    EXPECT_EQ(Page().m_btnAdvancedInfo.GetTooltipText(), CString(kAdvancedInfoText));
    EXPECT_EQ(Page().m_btnBack.GetTooltip(), CString(L"Click back button to get on the previous page"));
    EXPECT_EQ(Page().m_btnHelp.GetDlgCtrlID(), 1004);
    EXPECT_EQ(Page().m_btnMinimize.GetDlgCtrlID(), 1005);
    EXPECT_EQ(Page().m_btnCaptionClose.GetDlgCtrlID(), 1007);
}

// The information buttons only carry tooltips. Clicking them must neither show a box nor change
// which radio is checked.
TEST_F(RecoveryModePageTest, RadioAndInformationButtons) {
    Click(Page(), IDC_RADIO_ADVANCED_MODE);
    EXPECT_FALSE(Checked(Page(), IDC_RADIO_STANDARD_MODE));
    EXPECT_TRUE(Checked(Page(), IDC_RADIO_ADVANCED_MODE));
    Click(Page(), IDC_BTN_STANDARD_INFO);
    Click(Page(), IDC_BTN_ADVANCED_INFO);
    EXPECT_TRUE(m_boxes.boxes.empty()) << "the information buttons show no message";
    EXPECT_TRUE(Checked(Page(), IDC_RADIO_ADVANCED_MODE)) << "and change no setting";
    EXPECT_EQ(Page().m_btnStandardInfo.GetTooltipText(), CString(kStandardInfoText));
    Click(Page(), IDC_RADIO_STANDARD_MODE);
    EXPECT_TRUE(Checked(Page(), IDC_RADIO_STANDARD_MODE));
    EXPECT_FALSE(Checked(Page(), IDC_RADIO_ADVANCED_MODE));
}

TEST_F(RecoveryModePageTest, NextStoresTheModeAndOpensThePageOfTheFileMode) {
    StandInSuccessors standIns;
    struct Case {
        int fileMode;
        int radio;
        int mode;
    };
    // Each row is the file mode, the radio to click, and the recovery mode expected to be stored:
    // 1 for standard, 2 for advanced.
    for (Case c : {Case{1, IDC_RADIO_STANDARD_MODE, 1}, Case{1, IDC_RADIO_ADVANCED_MODE, 2},
                   Case{2, IDC_RADIO_STANDARD_MODE, 1}, Case{2, IDC_RADIO_ADVANCED_MODE, 2}}) {
        SCOPED_TRACE(testing::Message() << "file mode " << c.fileMode << ", radio " << c.radio);
        m_app.m_nFileMode = c.fileMode;
        m_app.m_nRecoveryMode = 0;
        // Shows the page again, because the previous round's Next hid it.
        Page().ShowWindow(SW_SHOW);
        Click(Page(), c.radio);
        // From the second round on, a page of the same kind already exists. For example, round two
        // (file mode 1, advanced) finds round one's preview page and expects it to be deleted
        // once.
        CWizardPage* earlier = c.fileMode == 1 ? Page().m_pFilePreviewDlg : Page().m_pAddMultipleFilesDlg;
        int destroyedBefore = StandInLaterPage::destroyed;
        Click(Page(), IDC_BTN_NEXT);
        EXPECT_EQ(m_app.m_nRecoveryMode, c.mode);
        CWizardPage* made = c.fileMode == 1 ? Page().m_pFilePreviewDlg : Page().m_pAddMultipleFilesDlg;
        ASSERT_NE(made, nullptr);
        // File mode 1 leads to template 131, and file mode 2 leads to template 130.
        EXPECT_EQ(made->GetTemplateId(), c.fileMode == 1 ? 131u : 130u);
        EXPECT_TRUE(PageVisible(*made));
        EXPECT_EQ(made->GetParent(), &Page());
        EXPECT_FALSE(PageVisible(Page()));
        if (earlier) {
            EXPECT_EQ(StandInLaterPage::destroyed, destroyedBefore + 1) << "the earlier page object is deleted";
        }
        // Hides the new page, so the next round starts with only the recovery page showing.
        made->ShowWindow(SW_HIDE);
    }
}

// The earlier page goes only once its replacement stands.
TEST_F(RecoveryModePageTest, NextKeepsTheEarlierPageWhenNoNewOneCanBeMade) {
    StandInSuccessors standIns;
    m_app.m_nFileMode = 1;
    Click(Page(), IDC_BTN_NEXT);
    CWizardPage* earlier = Page().m_pFilePreviewDlg;
    ASSERT_NE(earlier, nullptr);
    Click(*earlier, IDC_BTN_BACK);
    const int destroyed = StandInLaterPage::destroyed;
    // From here on the preview factory returns null, so the second Next cannot build a replacement
    // page.
    OverrideSuccessorPage(IDD_FILE_PREVIEW, [](CWnd*) -> CWizardPage* { return nullptr; });
    Click(Page(), IDC_BTN_NEXT);
    EXPECT_EQ(Page().m_pFilePreviewDlg, earlier);
    EXPECT_EQ(StandInLaterPage::destroyed, destroyed);
    EXPECT_TRUE(PageVisible(Page()));
}

// The null factory is put back right after Next, so later tests get the normal one. The stored
// mode is 2 even though no page was made, so the mode is saved before the successor is built.
TEST_F(RecoveryModePageTest, NextStaysHereWhenNoSuccessorCanBeMade) {
    OverrideSuccessorPage(IDD_FILE_PREVIEW, [](CWnd*) -> CWizardPage* { return nullptr; });
    m_app.m_nFileMode = 1;
    Click(Page(), IDC_RADIO_ADVANCED_MODE);
    Click(Page(), IDC_BTN_NEXT);
    OverrideSuccessorPage(IDD_FILE_PREVIEW, nullptr);
    EXPECT_EQ(m_app.m_nRecoveryMode, 2);
    EXPECT_EQ(Page().m_pFilePreviewDlg, nullptr);
    EXPECT_TRUE(PageVisible(Page()));
}

// Back runs the page's set-up cleanup on the way out, so leftovers made here are gone afterwards.
TEST_F(RecoveryModePageTest, BackShowsTheFirstPageAndDestroysOnlyTheWindow) {
    MakeWorkFolderContent();
    CQuorvixRecoveryModeDlg* page = &Page();
    HWND handle = page->m_hWnd;
    Click(Page(), IDC_BTN_BACK);
    // Pumps so that a deferred window destruction has finished before the checks.
    Pump();
    EXPECT_FALSE(WorkFolderExists());
    EXPECT_TRUE(PageVisible(m_first));
    EXPECT_EQ(page->GetWidget(), nullptr) << "the window is gone";
    EXPECT_EQ(m_first.m_pRecoveryModeDlg, page) << "the object stays";
    // A handle whose window has gone answers WM_SETTEXT with 0.
    EXPECT_EQ(SendMessageW(handle, WM_SETTEXT, 0, 0), 0) << "the old handle reaches nothing";
    EXPECT_TRUE(m_boxes.boxes.empty()) << "no busy test on this page";
}

// Advanced is picked before Back, so a page that kept its state would still show advanced.
TEST_F(RecoveryModePageTest, AfterBackAndNextAFreshPageStartsAtStandardMode) {
    Click(Page(), IDC_RADIO_ADVANCED_MODE);
    Click(Page(), IDC_BTN_BACK);
    Pump();
    // The running flag is set by hand, so the fresh page's construction can be seen resetting it.
    m_app.m_nRunning = 1;
    Click(m_first, IDC_BTN_NEXT);
    EXPECT_EQ(m_app.m_nRunning.load(), 0) << "every page construction resets the running flag";
    ASSERT_NE(m_first.m_pRecoveryModeDlg, nullptr);
    EXPECT_TRUE(PageVisible(Page()));
    EXPECT_TRUE(Checked(Page(), IDC_RADIO_STANDARD_MODE));
    EXPECT_FALSE(Checked(Page(), IDC_RADIO_ADVANCED_MODE));
    EXPECT_FALSE(PageVisible(m_first));
}

TEST_F(RecoveryModePageTest, NextOnTheFirstPageReplacesTheRecoveryPageAndItsWindow) {
    // Back is not needed for a second Next: Home from a later page shows the first
    // page while this one is hidden; the next Next deletes it with its window.
    QPointer<QWidget> oldWindow = Page().GetWidget();
    Page().ShowWindow(SW_HIDE);
    m_first.ShowWindow(SW_SHOW);
    Click(m_first, IDC_BTN_NEXT);
    Pump();
    EXPECT_TRUE(oldWindow.isNull());
    ASSERT_NE(m_first.m_pRecoveryModeDlg, nullptr);
    EXPECT_TRUE(PageVisible(Page()));
}

TEST_F(RecoveryModePageTest, CloseAnsweredNoKeepsTheFolderAndYesCleansItAndQuits) {
    MakeWorkFolderContent();
    // The script's default No answer must leave the work folder in place.
    Click(Page(), IDCANCEL);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(L"Do you want to close the application?"));
    EXPECT_EQ(m_boxes.boxes[0].owner, Page().m_hWnd);
    EXPECT_TRUE(WorkFolderExists());

    // A quit ends the modal loop that runs; a loop of the test's own stands in for
    // the first page's.
    QEventLoop loop;
    bool ended = false;
    m_boxes.answers = {IDYES};
    QTimer::singleShot(0, [&] { Click(Page(), IDC_BTN_RECOVERY_CAPTION_CLOSE); });
    // After 10 s this timer exits the loop with 1, so a missing quit fails the test instead of
    // hanging it.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    // RunModalLoop gives -1 when WM_QUIT ended the loop rather than the 10 s exit.
    ended = RunModalLoop(loop) == -1;
    EXPECT_TRUE(ended) << "WM_QUIT ended the loop";
    EXPECT_FALSE(WorkFolderExists());
}

TEST_F(RecoveryModePageTest, EnterAndEscDoNothing) {
    // Only the page widget gets the keys, because this page has no text edit.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) PressKey(Page().GetWidget(), key);
    Pump();
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_TRUE(PageVisible(Page()));
}

}  // namespace
