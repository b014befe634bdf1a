/*
 * Holds what every wizard page shares: binding and styling the common buttons its layout says it
 * has, dragging by any point, and the rules for Help, Back, Home, Close and Stop. A page runs long
 * work on one job thread at a time and passes itself as the thread's parameter. The application's
 * m_nRunning flag lets the job go on, and clearing it asks the job to stop; construction clears
 * it, StartJobThread joins any earlier thread first, and EndJobThread clears it and then waits
 * while still serving UI events.
 */
#include "app/pages/WizardPage.h"

#include "app/ParlowenApp.h"
#include "platform/ui/UiThread.h"
#include "res/ui/UiResourceIds.h"

namespace {
// The two image resources SetImage takes, for the normal and the hot state, and the button's
// tooltip; ApplyLook sets all three.
struct ButtonLook {
    UINT normal;
    UINT hot;
    const wchar_t* tooltip;
};
constexpr ButtonLook kHelpLook{IDP_HELP, IDP_HELP_HOT, L"Help for Parlowen"};
constexpr ButtonLook kNextLook{IDP_NEXT, IDP_NEXT_HOT, L"Click next button to continue the application"};
constexpr ButtonLook kBackLook{IDP_BACK, IDP_BACK_HOT, L"Click back button to get on the previous page"};
constexpr ButtonLook kHomeLook{IDP_HOME, IDP_HOME_HOT, L"Click home button to get on the home page of the software"};
constexpr ButtonLook kStopLook{IDP_STOP, IDP_STOP_HOT, L"Stop the running process."};
constexpr ButtonLook kSaveLook{IDP_SAVE, IDP_SAVE_HOT, L"Click save button to save the repaired file."};
constexpr ButtonLook kCloseLook{IDP_CLOSE, IDP_CLOSE_HOT, L"Close the application"};

void ApplyLook(CBCGPButton& button, const ButtonLook& look) {
    button.SetImage(look.normal, look.hot);
    button.SetTooltip(look.tooltip);
}

constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;  // 0x185
}  // namespace

BEGIN_MESSAGE_MAP(CWizardPage, CBCGPDialog)
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CWizardPage::CWizardPage(UINT templateId, CWnd* parent, const WizardPageLayout& layout)
    : CBCGPDialog(templateId, parent), m_layout(layout) {
    // A new page clears the shared job flag, so a job still watching it takes that as a stop;
    // without an application object nothing is cleared.
    if (CParlowenApp* app = App()) app->m_nRunning.store(0);
}

CWizardPage::~CWizardPage() = default;

CParlowenApp* CWizardPage::App() { return GetParlowenApp(); }

void CWizardPage::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Control(pDX, m_layout.helpId, m_btnHelp);
    DDX_Control(pDX, IDCANCEL, m_btnClose);
    // Only the buttons the layout marks as present are bound, so a template that lacks one is
    // never asked for its id.
    if (m_layout.hasNext) DDX_Control(pDX, IDC_BTN_NEXT, m_btnNext);
    if (m_layout.hasBack) DDX_Control(pDX, IDC_BTN_BACK, m_btnBack);
    if (m_layout.hasHome) DDX_Control(pDX, IDC_BTN_HOME, m_btnHome);
    if (m_layout.hasStop) DDX_Control(pDX, IDC_BTN_STOP, m_btnStop);
    if (m_layout.hasSave) DDX_Control(pDX, IDC_BTN_SAVE, m_btnSave);
    DDX_Control(pDX, m_layout.minimizeId, m_btnMinimize);
    DDX_Control(pDX, m_layout.captionCloseId, m_btnCaptionClose);
}

// ---- set-up ----
BOOL CWizardPage::InitPageBase() { return CBCGPDialog::OnInitDialog(); }

void CWizardPage::ApplyKitStyling() {
    EnableVisualManagerStyle(TRUE, TRUE);
    RedrawWindow(nullptr, nullptr, kRedrawAll);
}

void CWizardPage::SetUpHelpMenu() {
    // CMenu::Attach needs an empty object, so any earlier menu is destroyed first and this set-up
    // can run again.
    m_menuHelp.DestroyMenu();
    m_menuHelp.Attach(LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MENU_HELP)));
    CMenu* popup = m_menuHelp.GetSubMenu(0);
    m_btnHelp.m_hMenu = popup ? popup->GetSafeHmenu() : nullptr;
    // With the OS menu on, the button drops down the first submenu and keeps the picked command in
    // m_nMenuResult, which OnBnClickedHelp reads.
    m_btnHelp.m_bOSMenu = TRUE;
    ApplyLook(m_btnHelp, kHelpLook);
}

void CWizardPage::SetUpStandardButtons(std::initializer_list<StandardButton> buttons) {
    for (StandardButton button : buttons) {
        switch (button) {
            case kHelp: ApplyLook(m_btnHelp, kHelpLook); break;
            case kNext: ApplyLook(m_btnNext, kNextLook); break;
            case kBack: ApplyLook(m_btnBack, kBackLook); break;
            case kHome: ApplyLook(m_btnHome, kHomeLook); break;
            // Stop starts hidden; the save jobs show it in Save's place while they run and hide it
            // at their end.
            case kStop:
                ApplyLook(m_btnStop, kStopLook);
                m_btnStop.ShowWindow(SW_HIDE);
                break;
            case kSave: ApplyLook(m_btnSave, kSaveLook); break;
            case kClose: ApplyLook(m_btnClose, kCloseLook); break;
        }
    }
}

void CWizardPage::SetUpCaptionButtons() {
    HINSTANCE instance = AfxGetResourceHandle();
    m_btnMinimize.SetIcon(LoadImageW(instance, MAKEINTRESOURCEW(IDI_MINIMIZE), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR),
                          LoadImageW(instance, MAKEINTRESOURCEW(IDI_MINIMIZE_HOT), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    m_btnMinimize.DrawBorder(FALSE);
    m_btnMinimize.DrawTransparent();
    m_btnMinimize.SetTooltipText(L"Minimize the application");
    m_btnCaptionClose.SetIcon(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_CAPTION_CLOSE), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR),
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_CAPTION_CLOSE_HOT), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    m_btnCaptionClose.DrawBorder(FALSE);
    m_btnCaptionClose.DrawTransparent();
    m_btnCaptionClose.SetTooltipText(L"Close the application");
}

void CWizardPage::CleanWorkFolder() {
    if (CParlowenApp* app = App()) app->CleanTempWorkFolder();
}

void CWizardPage::SetPageTitle() { SetWindowText(kParlowenCaption); }

// ---- shared handlers ----
BOOL CWizardPage::PreTranslateMessage(MSG* msg) {
    // Zeroing wParam makes Enter and Escape no key, so the dialog neither presses its default
    // button nor cancels past the Close rule's question.
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) msg->wParam = 0;
    return CBCGPDialog::PreTranslateMessage(msg);
}

void CWizardPage::OnBnClickedHelp() {
    CParlowenApp* app = App();
    if (!app) return;
    // Any result other than the two menu commands, such as no pick, does nothing.
    switch (m_btnHelp.m_nMenuResult) {
        case ID_MENU_HELP_HELP: app->OpenHelpFile(); break;
        case ID_MENU_HELP_ABOUT: app->ShowAboutBox(); break;
        default: break;
    }
}

void CWizardPage::OnBnClickedMinimize() { ShowWindow(SW_MINIMIZE); }

LRESULT CWizardPage::OnNcHitTest(CPoint point) {
    // The base result is dropped: every point counts as caption, so a press anywhere on the page's
    // own surface drags the window.
    CBCGPDialog::OnNcHitTest(point);
    return HTCAPTION;
}

// ---- rules ----
int CWizardPage::JobFlag() const {
    CParlowenApp* app = App();
    return app ? app->m_nRunning.load() : 0;
}

void CWizardPage::ClearJobFlag() {
    if (CParlowenApp* app = App()) app->m_nRunning.store(0);
}

void CWizardPage::Notice(LPCWSTR text) { BCGPMessageBox(m_hWnd, text, kParlowenCaption, MB_OK | MB_ICONINFORMATION); }

int CWizardPage::Question(LPCWSTR text) {
    return BCGPMessageBox(m_hWnd, text, kParlowenCaption, MB_YESNO | MB_ICONQUESTION);
}

bool CWizardPage::IsJobAlive() const { return m_pJobThread && !m_pJobThread->IsFinished(); }

void CWizardPage::StartJobThread(AFX_THREADPROC procedure) {
    // Joining first means the old thread object is released only once its thread is done; stack
    // size and flags 0 start the new thread at once.
    if (m_pJobThread) m_pJobThread->Join();  // past its last step: at most returning
    m_pJobThread.reset(AfxBeginThread(procedure, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr));
}

void CWizardPage::EndJobThread() {
    if (!m_pJobThread) return;
    // A plain join could wait forever, since a job's calls on the page's controls are carried to
    // this thread and wait for it; events are pumped until the job, stopped by the cleared flag,
    // finishes.
    if (!m_pJobThread->IsFinished()) {
        ClearJobFlag();
        PumpEventsUntil([this] { return m_pJobThread->IsFinished(); }, 24 * 60 * 60 * 1000);
    }
    m_pJobThread.reset();
}

bool CWizardPage::IsBusyNotified() {
    if (!IsPageBusy()) return false;
    Notice(kPleaseWaitText);
    return true;
}

void CWizardPage::BackRule(bool withBusyTest) {
    if (withBusyTest && IsBusyNotified()) return;
    CleanWorkFolder();
    if (CWnd* owner = GetParent()) owner->ShowWindow(SW_SHOW);
    DestroyWindow();
}

void CWizardPage::HomeRule(int levels) {
    if (IsBusyNotified()) return;
    CleanWorkFolder();
    EndDialog(1);
    CWnd* first = this;
    // levels counts the parents to climb; a missing parent ends the climb and nothing is shown.
    // With levels 2, the parent's parent is shown.
    for (int i = 0; i < levels && first; ++i) first = first->GetParent();
    if (first) first->ShowWindow(SW_SHOW);
}

void CWizardPage::CloseRule(bool withBusyTest, bool cleanWorkFolder) {
    if (withBusyTest && IsBusyNotified()) return;
    if (Question(kCloseQuestionText) != IDYES) return;
    if (cleanWorkFolder) CleanWorkFolder();
    // Only Yes closes; WM_QUIT ends the message loop, so the whole application closes, not just
    // this page.
    PostMessageW(m_hWnd, WM_QUIT, 0, 0);
}

void CWizardPage::StopRule() {
    if (!MayAskStop()) return;
    // The job runs on while the question is open. Should it end first, the question
    // closes (as if answered No) before the job's end notice shows, and no answer
    // given after that end may touch the flag that a later job sets.
    const int answer = BCGPMessageBoxWhile(m_hWnd, kStopQuestionText, kParlowenCaption, MB_YESNO | MB_ICONQUESTION,
                                           [this] { return MayAskStop(); });
    if (answer == IDYES && MayAskStop()) ClearJobFlag();
}

void CWizardPage::RunNextRule(const std::function<void()>& steps) {
    try {
        steps();
    } catch (...) {
        // A failed page change keeps what was done so far and reports nothing.
    }
}
