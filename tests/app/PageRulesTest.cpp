// The shared page rules on the whole chain of pages: Back, Home, Close and Stop
// with the busy test, the Help menu, minimise, drag anywhere and the key filter.
// Stand-ins take the place of the later pages; they use the rules as those do.
#include "PageTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixAboutDlg.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "platform/ui/Shell.h"
#include "res/ui/UiResourceIds.h"

#include <QMouseEvent>

namespace {

// Every busy test on a later page must show this text and nothing else.
constexpr const wchar_t* kWait = kPleaseWaitText;

class PageRulesTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenRecoveryModePage(m_first));
        Click(Recovery(), IDC_BTN_NEXT);
        ASSERT_NE(Recovery().m_pFilePreviewDlg, nullptr);
        Click(Preview(), IDC_BTN_NEXT);
        ASSERT_NE(Preview().m_pSuccessor, nullptr);
        ASSERT_TRUE(PageVisible(Save()));
    }
    CQuorvixRecoveryModeDlg& Recovery() { return *m_first.m_pRecoveryModeDlg; }
    // These casts are valid because m_standIns makes each of these pages as a StandInLaterPage.
    StandInLaterPage& Preview() { return static_cast<StandInLaterPage&>(*Recovery().m_pFilePreviewDlg); }
    StandInLaterPage& Save() { return static_cast<StandInLaterPage&>(*Preview().m_pSuccessor); }
    // Checks the pages in a fixed order (first, recovery, preview, save), so each expected vector
    // names exactly which pages are showing.
    std::vector<CWnd*> VisiblePages() {
        std::vector<CWnd*> visible;
        for (CWnd* page : std::initializer_list<CWnd*>{&m_first, &Recovery(), &Preview(), &Save()})
            if (page->GetWidget() && page->GetWidget()->isVisible()) visible.push_back(page);
        return visible;
    }

    // Members are destroyed in reverse order, so m_first and its chain go before the factory
    // overrides are put back.
    StandInSuccessors m_standIns;  // before the pages, so that it outlives them
    CParlowenDlg m_first;
};

// Each Back hides the current page and shows its parent, one step at a time.
TEST_F(PageRulesTest, OnePageIsVisibleAfterEachStep) {
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&Save()});
    Click(Save(), IDC_BTN_BACK);
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&Preview()});
    Click(Preview(), IDC_BTN_BACK);
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&Recovery()});
    Click(Recovery(), IDC_BTN_BACK);
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&m_first});
}

TEST_F(PageRulesTest, HomeFromTheSavePageShowsTheFirstPageAsItWasLeft) {
    MakeWorkFolderContent();
    Click(Save(), IDC_BTN_HOME);
    EXPECT_FALSE(WorkFolderExists());
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&m_first});
    EXPECT_NE(Save().GetWidget(), nullptr) << "Home hides the page, its window stays";
    EXPECT_TRUE(Checked(m_first, IDC_RADIO_SINGLE_FILE));
    CString path;
    m_first.m_editFilePath.GetWindowText(path);
    EXPECT_EQ(path, m_outside.Path() + L"damaged.docx");
}

TEST_F(PageRulesTest, HomeFromThePreviewPageShowsTheFirstPage) {
    Click(Save(), IDC_BTN_BACK);
    Click(Preview(), IDC_BTN_HOME);
    EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&m_first});
}

// Home only hid the later pages, so their windows still exist until the first page's Next replaces
// the recovery page.
TEST_F(PageRulesTest, AFreshNextFromTheFirstPageDeletesTheOldChainsWindows) {
    Click(Save(), IDC_BTN_HOME);
    QPointer<QWidget> saveWindow = Save().GetWidget();
    QPointer<QWidget> previewWindow = Preview().GetWidget();
    int destroyed = StandInLaterPage::destroyed;
    Click(m_first, IDC_BTN_NEXT);
    Pump();
    EXPECT_TRUE(saveWindow.isNull()) << "the windows of the pages made after it go too";
    EXPECT_TRUE(previewWindow.isNull());
    EXPECT_EQ(StandInLaterPage::destroyed, destroyed) << "but their objects are not deleted";
    EXPECT_TRUE(PageVisible(Recovery()));
    EXPECT_FALSE(PageVisible(m_first));
}

TEST_F(PageRulesTest, WhileAJobRunsBackHomeAndCloseOnlyAskToWait) {
    MakeWorkFolderContent();
    m_app.m_nRunning = 1;
    for (int id : {IDC_BTN_BACK, IDC_BTN_HOME, IDCANCEL, 1007}) {
        SCOPED_TRACE(id);
        m_boxes.boxes.clear();
        Click(Save(), id);
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, CString(kWait));
        EXPECT_EQ(m_boxes.boxes[0].type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(VisiblePages(), std::vector<CWnd*>{&Save()});
        EXPECT_TRUE(WorkFolderExists());
    }
    // None of the four handlers touched the running flag.
    EXPECT_EQ(m_app.m_nRunning.load(), 1);
}

// The scripted No comes first and the Yes second, so only the second Stop clears the flag.
TEST_F(PageRulesTest, StopAsksOnlyWhileAJobRunsAndYesClearsTheFlag) {
    Click(Save(), IDC_BTN_STOP);  // hidden by the set-up; a click reaches the handler anyway
    EXPECT_TRUE(m_boxes.boxes.empty()) << "nothing runs: no question";
    EXPECT_FALSE(Shown(Save(), IDC_BTN_STOP)) << "the set-up hides Stop";

    m_app.m_nRunning = 1;
    m_boxes.answers = {IDNO, IDYES};
    Click(Save(), IDC_BTN_STOP);
    EXPECT_EQ(m_app.m_nRunning.load(), 1);
    Click(Save(), IDC_BTN_STOP);
    EXPECT_EQ(m_app.m_nRunning.load(), 0);
    ASSERT_EQ(m_boxes.boxes.size(), 2u);
    EXPECT_EQ(m_boxes.boxes[1].text, CString(kStopQuestionText));
    EXPECT_EQ(m_boxes.boxes[1].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(PageRulesTest, CloseAnsweredYesOnALaterPageCleansTheFolderAndQuits) {
    MakeWorkFolderContent();
    m_boxes.answers = {IDYES};
    QEventLoop loop;
    QTimer::singleShot(0, [&] { Click(Save(), 1007); });
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(RunModalLoop(loop), -1) << "WM_QUIT ended the loop";
    EXPECT_FALSE(WorkFolderExists());
}

// A close request from the window system reaches the same close question, and the default No keeps
// the page open.
TEST_F(PageRulesTest, SystemCloseRequestIsTheCloseButton) {
    Save().GetWidget()->close();
    Pump();
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(kCloseQuestionText));
    EXPECT_TRUE(PageVisible(Save()));
}

TEST_F(PageRulesTest, HelpMenuPicks) {
    // The hook answers every shell launch request with a fixed value, so no request reaches the
    // system shell.
    SetShellExecuteHook([](const CString&, const CString&) -> std::intptr_t { return 42; });
    // Dismissed: nothing happens.
    m_menus.picks = {0};
    Click(Save(), 1004);
    ASSERT_EQ(m_menus.shown.size(), 1u);
    EXPECT_EQ(m_menus.shown[0], (std::vector<std::pair<UINT, CString>>{{32771, L"Help"}, {32773, L"About"}}));
    EXPECT_TRUE(m_boxes.boxes.empty());

    // Help: the help file beside this test program is missing.
    m_menus.picks = {32771};
    Click(Save(), 1004);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(L"Parlowen help file not found, please re-install the software."));
    EXPECT_EQ(m_boxes.boxes[0].owner, nullptr);

    // About, twice, also while a job runs: a new modal box each time.
    m_app.m_nRunning = 1;
    // A new About box is built each round, and the running flag does not stop it from opening.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool sawAboutBox = false;
        bool wasModal = false;
        // The zero timer fires inside the About box's modal loop. It records the innermost modal
        // dialog and then clicks its OK button.
        QTimer::singleShot(0, [&] {
            CDialog* seen = CDialog::GetInnermostModalDialog();
            wasModal = seen && seen->IsModal();
            sawAboutBox = dynamic_cast<CQuorvixAboutDlg*>(seen) != nullptr;
            if (seen) Click(*seen, IDOK);
        });
        m_menus.picks = {32773};
        Click(Save(), 1004);
        EXPECT_TRUE(sawAboutBox);
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(CDialog::GetInnermostModalDialog(), nullptr) << "OK ended the About box";
    }
    EXPECT_EQ(m_app.m_nRunning.load(), 1) << "the About box leaves the running flag alone";
    // The one box counted is still the help notice, so About added no message box.
    EXPECT_EQ(m_boxes.boxes.size(), 1u);
    SetShellExecuteHook(nullptr);
}

TEST_F(PageRulesTest, MinimizeAndDragAnywhere) {
    Click(Save(), 1005);
    EXPECT_TRUE(Save().IsIconic());
    Save().ShowWindow(SW_RESTORE);

    QWidget* window = Save().GetWidget();
    QPoint start = window->pos();
    // A press on an empty point of the page and a move carry the window along.
    QPoint local(300, 150);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, local);
    // Sends the move with the left button held, the way a real drag reports it.
    QMouseEvent move(QEvent::MouseMove, QPointF(local + QPoint(40, 25)), QPointF(window->mapToGlobal(local + QPoint(40, 25))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, local + QPoint(40, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));
    // The page treats a hit at (1,1) as caption, which is what lets it be dragged from any point.
    EXPECT_EQ(Save().OnNcHitTest(CPoint(1, 1)), HTCAPTION);
}

TEST_F(PageRulesTest, EnterAndEscDoNothingInTheAboutBox) {
    CQuorvixAboutDlg about;
    int keysSent = 0;
    QTimer::singleShot(0, [&] {
        CDialog* box = CDialog::GetInnermostModalDialog();
        if (!box) return;
        PressKey(box->GetWidget(), Qt::Key_Return);
        PressKey(box->GetWidget(), Qt::Key_Escape);
        keysSent = 2;
        // After 50 ms the box is ended with IDCANCEL + 40. Neither Enter, Esc nor OK produces that
        // value, so the result shows which one ended the box.
        QTimer::singleShot(50, [box] { box->EndDialog(IDCANCEL + 40); });
    });
    INT_PTR result = about.DoModal();
    EXPECT_EQ(keysSent, 2);
    EXPECT_EQ(result, IDCANCEL + 40) << "neither key ended the box";
}

}  // namespace
