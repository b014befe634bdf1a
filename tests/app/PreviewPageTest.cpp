// The preview page itself: its controls in each mode, its progress handlers, and
// its place between the recovery-mode page and the save page.
#include <QTreeWidget>
#include <QWebEngineView>

#include "app/pages/JobTexts.h"
#include "PreviewTestSupport.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"

namespace {

struct BarState {
    int low, high, pos;
    bool operator==(const BarState&) const = default;
};

}  // namespace

class PreviewPageRulesTest : public PreviewPageTest {
protected:
    BarState Bar() const {
        const PreviewPageState state = Snapshot();
        return {state.barLow, state.barHigh, state.barPos};
    }
    // A page whose job has ended at once (its source is missing), ready for clicks.
    void OpenIdle(int mode) {
        OpenMissing(mode);
        WaitForJob();
        m_boxes.boxes.clear();
    }
};

// The steps run in order and each one depends on the state left by the step before. For example,
// after position 500 a position of 0 leaves the bar at 500, and the second range starts it again
// at 0. A range end of 200000 does not fit in 16 bits, so the last two steps check that the page
// keeps the full value.
TEST_F(PreviewPageRulesTest, ProgressMessagesSetTheBar) {
    OpenIdle(2);
    const HWND page = m_page->GetSafeHwnd();
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        BarState expected;
    } steps[] = {
        {"a range starts the bar at 0", WM_PROGRESS_RANGE, 0, 1000, {0, 1000, 0}},
        {"position 500 is half-way", WM_PROGRESS_POS, 500, 0, {0, 1000, 500}},
        {"position 0 leaves the bar", WM_PROGRESS_POS, 0, 0, {0, 1000, 500}},
        {"a new range resets the position", WM_PROGRESS_RANGE, 0, 1000, {0, 1000, 0}},
        {"a range end above 65535 is applied whole", WM_PROGRESS_RANGE, 0, 200000, {0, 200000, 0}},
        {"and a position in it", WM_PROGRESS_POS, 150000, 0, {0, 200000, 150000}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each progress message must be handled by the page and return 1. A message the page did
        // not handle would not give this result.
        EXPECT_EQ(SendMessageW(page, step.message, step.wParam, step.lParam), 1);
        EXPECT_EQ(Bar(), step.expected);
    }
}

// Mode 2 is Advanced. No browser view is created in this mode. The log is a Qt tree widget with
// one column, headed by a single space and 1500 wide.
TEST_F(PreviewPageRulesTest, AdvancedModeShowsTheLogAndNoBrowser) {
    OpenIdle(2);
    EXPECT_EQ(m_page->m_Browser.View(), nullptr);
    EXPECT_TRUE(Shown(*m_page, IDC_LIST_PREVIEW_LOG));
    auto* log = qobject_cast<QTreeWidget*>(Control(*m_page, IDC_LIST_PREVIEW_LOG));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->columnCount(), 1);
    EXPECT_EQ(log->headerItem()->text(0), QStringLiteral(" "));
    EXPECT_EQ(log->columnWidth(0), 1500);
    EXPECT_TRUE(Shown(*m_page, IDC_LIST_PREVIEW_IMAGES));
    EXPECT_TRUE(Shown(*m_page, IDC_BTN_HOME));
}

// Mode 1 is Standard. The browser's view sits inside a frame. The frame is a direct child of the
// page's own widget and is placed at the fixed rectangle x 8, y 100, 502 by 320.
TEST_F(PreviewPageRulesTest, StandardModeShowsTheBrowserInThePlaceOfTheLog) {
    OpenIdle(1);
    EXPECT_FALSE(Shown(*m_page, IDC_LIST_PREVIEW_LOG));
    QWebEngineView* view = m_page->m_Browser.View();
    ASSERT_NE(view, nullptr);
    QWidget* frame = view->parentWidget();
    EXPECT_EQ(frame->parentWidget(), m_page->GetWidget());
    EXPECT_EQ(frame->geometry(), QRect(8, 100, 502, 320));
    EXPECT_FALSE(frame->isHidden());
    EXPECT_TRUE(Shown(*m_page, IDC_LIST_PREVIEW_IMAGES));
}

// No job is running after OpenIdle, so Stop must not raise a confirmation box. A WM_CONTEXTMENU
// aimed at the page itself must show no menu. The page must also stay on screen.
TEST_F(PreviewPageRulesTest, StopWithoutAJobAsksNothingAndNoContextMenuOpens) {
    OpenIdle(1);
    m_page->OnBnClickedStop();
    SendMessageW(m_page->GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_page->GetSafeHwnd()), 0);
    Pump();
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_TRUE(m_menus.shown.empty());
    EXPECT_TRUE(PageVisible(*m_page));
}

TEST_F(PreviewPageRulesTest, EachNextMakesANewSavePage) {
    StandInSuccessors standIns;
    OpenIdle(1);
    // The counts are read after OpenIdle. This way the checks below measure only what the two Next
    // clicks construct and destroy.
    const int made = StandInLaterPage::constructed, gone = StandInLaterPage::destroyed;
    Click(*m_page, IDC_BTN_NEXT);
    ASSERT_NE(m_page->m_pSaveFilesDlg, nullptr);
    CWizardPage* first = m_page->m_pSaveFilesDlg;
    EXPECT_TRUE(PageVisible(*first));
    EXPECT_FALSE(PageVisible(*m_page));
    EXPECT_EQ(first->GetParent(), m_page);

    // Back on the save page, then Next again: the first save page object goes.
    m_page->ShowWindow(SW_SHOW);
    Click(*m_page, IDC_BTN_NEXT);
    // Two save pages were constructed but only one was destroyed. This shows that the second Next
    // replaced the first object, and the second one is still alive.
    EXPECT_EQ(StandInLaterPage::constructed, made + 2);
    EXPECT_EQ(StandInLaterPage::destroyed, gone + 1);
    EXPECT_NE(m_page->m_pSaveFilesDlg, nullptr);
    // The test deletes the last save page itself. It then nulls the pointer, so nothing refers to
    // the freed object.
    delete m_page->m_pSaveFilesDlg;
    m_page->m_pSaveFilesDlg = nullptr;
}

// A real damaged package with three pictures is written as the source. The preview is then reached
// through the recovery page's radio buttons, once in each mode.
TEST_F(PreviewPageRulesTest, TheRecoveryModePageOpensThePreviewForOneFile) {
    const std::string package = BuildDamagedPackage(ThreePictures());
    const CString source = m_sources.Join(L"One.docx");
    ASSERT_TRUE(testing_support::WriteFileBytes(source, package));
    m_app.m_strSourceFile = source;
    m_app.m_nFileMode = 1;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        // A new recovery page is built for each mode. This means no preview page carries over from
        // the earlier pass.
        CQuorvixRecoveryModeDlg recoveryPage(nullptr);
        ASSERT_TRUE(recoveryPage.Create(IDD_RECOVERY_MODE, nullptr));
        recoveryPage.ShowWindow(SW_SHOW);
        Click(recoveryPage, mode == 1 ? IDC_RADIO_STANDARD_MODE : IDC_RADIO_ADVANCED_MODE);
        Click(recoveryPage, IDC_BTN_NEXT);
        auto* preview = dynamic_cast<CQuorvixFilePreviewDlg*>(recoveryPage.m_pFilePreviewDlg);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(m_app.m_nRecoveryMode, mode);
        EXPECT_TRUE(PageVisible(*preview));
        EXPECT_FALSE(PageVisible(recoveryPage));
        ASSERT_TRUE(PumpEventsUntil([&] { return !preview->IsJobAlive(); }, 120000));
        // A browser view exists only when Standard (1) was chosen on the recovery page.
        EXPECT_EQ(preview->m_Browser.View() != nullptr, mode == 1);
        CString status;
        preview->m_staticStatus.GetWindowText(status);
        EXPECT_EQ(status, kPreviewStatusCompleted);
        // One thumbnail is expected for each of the three pictures that ThreePictures puts in the
        // package.
        EXPECT_EQ(preview->m_lstImages.GetItemCount(), 3);

        // Back, then Next again: a fresh page and a fresh job.
        Click(*preview, IDC_BTN_BACK);
        EXPECT_TRUE(PageVisible(recoveryPage));
        Click(recoveryPage, IDC_BTN_NEXT);
        auto* again = dynamic_cast<CQuorvixFilePreviewDlg*>(recoveryPage.m_pFilePreviewDlg);
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(PumpEventsUntil([&] { return !again->IsJobAlive(); }, 120000));
        EXPECT_EQ(again->m_lstImages.GetItemCount(), 3);
        delete recoveryPage.m_pFilePreviewDlg;
        recoveryPage.m_pFilePreviewDlg = nullptr;
    }
}
