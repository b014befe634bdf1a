#pragma once
// The rules every wizard page shares: the page constructor, the set-up steps,
// the standard and caption-bar buttons, the Help menu, the key filter, drag
// anywhere, the busy test and the Next, Back, Home, Close and Stop rules.
//
// How a page is built on it:
//
//   class CQuorvixSomePage : public CWizardPage {
//   public:
//       explicit CQuorvixSomePage(CWnd* parent)
//           : CWizardPage(IDD_SOME, parent, WizardPageLayout::Later()) {}
//   protected:
//       void DoDataExchange(CDataExchange* pDX) override {
//           CWizardPage::DoDataExchange(pDX);   // binds the standard buttons
//           DDX_Control(pDX, 1011, m_chkSomething);
//       }
//       BOOL OnInitDialog() override {
//           InitPageBase();                      // base set-up, binds the members
//           ApplyKitStyling();                   // kit look, full redraw
//           SetUpHelpMenu();                     // menu 173 on the Help button
//           SetUpStandardButtons({kClose, kNext, kBack, kHome, kStop});  // Stop is hidden
//           SetUpCaptionButtons();
//           ... the page's own steps ...
//           CleanWorkFolder();
//           SetPageTitle();
//           return TRUE;
//       }
//       void OnBnClickedBack() { BackRule(true); }       // true: with the busy test
//       void OnBnClickedHome() { HomeRule(2); }          // the first page is two owners up
//       void OnBnClickedClose() { CloseRule(true, true); }
//       void OnBnClickedStop() { StopRule(); }
//       void OnBnClickedNext() {
//           RunNextRule([&] {
//               ShowSuccessor(m_pSaveFilesDlg, [&] { return MakeSuccessorPage(IDD_SAVE_FILES, this); }, IDD_SAVE_FILES);
//           });
//       }
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CQuorvixSomePage, CWizardPage)
//       ON_BN_CLICKED(1004, &CWizardPage::OnBnClickedHelp)
//       ON_BN_CLICKED(1005, &CWizardPage::OnBnClickedMinimize)
//       ON_BN_CLICKED(1007, &CQuorvixSomePage::OnBnClickedCaptionClose)
//       ON_BN_CLICKED(1010, &CQuorvixSomePage::OnBnClickedBack)
//       ...
//   END_MESSAGE_MAP()
//
// The base's own map routes WM_NCHITTEST (drag anywhere); the Help and caption-bar
// ids differ between pages, so each page's map names them. PreTranslateMessage is
// the key filter. Message boxes: Notice() and Question() (the page's convention).
// Tests: tests/app/PageTestSupport.h runs pages offscreen with scripted answers.
//
// A page with a job asks two questions of it, the same way on every page:
//   MayAskStop()  - the flag that Stop clears is exactly 1 (the Stop rule);
//   IsPageBusy()  - that flag is 1, or the job has not yet run its last step
//                   (after Stop it may still be cleaning up), so the page may not
//                   be left, nor another job started, nor the next page made.
// Pages with a job flag of their own override JobFlag() and ClearJobFlag().
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/core/Thread.h"
#include "platform/ui/MessageBox.h"

class CParlowenApp;

// The caption of every message box and the pages' window title.
inline constexpr const wchar_t* kParlowenCaption = L"Parlowen(Full) v2.0";

// The framework's own texts.
inline constexpr const wchar_t* kPleaseWaitText = L"Please wait while process is running.";
inline constexpr const wchar_t* kCloseQuestionText = L"Do you want to close the application?";
inline constexpr const wchar_t* kStopQuestionText = L"Do you want to stop the running process?";

// Control ids of the standard buttons (the Help and caption-bar ids differ per page).
constexpr int IDC_BTN_NEXT = 1008;
constexpr int IDC_BTN_BACK = 1010;
constexpr int IDC_BTN_HOME = 1031;
constexpr int IDC_BTN_STOP = 1033;
constexpr int IDC_BTN_SAVE = 1000;
constexpr int IDC_PROGRESS = 1027;

// Which ids a page gives its Help and caption-bar buttons, and which of the
// standard buttons it has (those are bound by CWizardPage::DoDataExchange).
struct WizardPageLayout {
    int helpId;
    int minimizeId;
    int captionCloseId;
    bool hasNext, hasBack, hasHome, hasStop, hasSave;

    static WizardPageLayout First() { return {1005, 1007, 1010, true, false, false, false, false}; }
    static WizardPageLayout RecoveryMode() { return {1004, 1005, 1007, true, true, false, false, false}; }
    // The file-list and preview pages.
    static WizardPageLayout Later() { return {1004, 1005, 1007, true, true, true, true, false}; }
    static WizardPageLayout Save() { return {1004, 1005, 1007, false, true, true, true, true}; }
};

class CWizardPage : public CBCGPDialog {
public:
    // The page constructor: sets the running flag of the application to 0.
    CWizardPage(UINT templateId, CWnd* parent, const WizardPageLayout& layout);
    ~CWizardPage() override;

    // The key filter: Enter and Esc reach the dialog's keys as key code 0.
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- the shared handlers (routed by the base's message map) ----
    void OnBnClickedHelp();      // the Help menu's pick: help file or About box
    void OnBnClickedMinimize();  // the page minimises itself
    LRESULT OnNcHitTest(CPoint point);  // HTCAPTION everywhere: drag anywhere

    enum StandardButton { kHelp, kNext, kBack, kHome, kStop, kSave, kClose };

    // ---- the page's job ----
    bool MayAskStop() const { return JobFlag() == 1; }
    bool IsPageBusy() const { return MayAskStop() || IsJobAlive(); }
    // True from the job's start until it has run its last step: by default, until
    // the page's job thread has returned.
    virtual bool IsJobAlive() const;

    // The standard buttons and the Help menu, bound when the layout has them.
    CMenu m_menuHelp;
    CBCGPMenuButton m_btnHelp;
    CBCGPButton m_btnNext;
    CBCGPButton m_btnBack;
    CBCGPButton m_btnHome;
    CBCGPButton m_btnStop;
    CBCGPButton m_btnSave;
    CBCGPButton m_btnClose;
    CButtonST m_btnMinimize;
    CButtonST m_btnCaptionClose;

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    // ---- set-up steps, in the order the page needs them ----
    BOOL InitPageBase();     // the base set-up; binds the members (DoDataExchange)
    void ApplyKitStyling();  // the kit's look for page and children, full redraw
    void SetUpHelpMenu();    // menu 173 on the Help button, its image and tooltip
    // Images and tooltips of the named buttons, in that order; Stop is hidden
    // right after its set-up.
    void SetUpStandardButtons(std::initializer_list<StandardButton> buttons);
    void SetUpCaptionButtons();
    void CleanWorkFolder();  // CParlowenApp::CleanTempWorkFolder
    void SetPageTitle();     // "Parlowen(Full) v2.0"

    // ---- the job thread ----
    // Starts the page's job; an earlier job must have run its last step.
    void StartJobThread(AFX_THREADPROC procedure);
    // For the destructors of pages with a job: a job still running is asked to stop,
    // and the UI keeps serving it (it may be waiting for a control) until its
    // thread has returned, so that it never touches a page that is gone.
    void EndJobThread();

    // ---- rules ----
    // The flag Stop clears: the application's m_nRunning unless the page keeps its
    // own (override both to use another).
    virtual int JobFlag() const;
    virtual void ClearJobFlag();
    // True (after the wait notice) when the page is busy.
    bool IsBusyNotified();
    void Notice(LPCWSTR text);     // MB_OK | MB_ICONINFORMATION, owned by the page
    int Question(LPCWSTR text);    // MB_YESNO | MB_ICONQUESTION; the button pressed
    // Back: [busy test,] clean, show the owner page, destroy this window.
    void BackRule(bool withBusyTest);
    // Home: busy test, clean, EndDialog(1), show the page `levels` owners up.
    void HomeRule(int levels);
    // Close: [busy test,] the question; on Yes [clean,] WM_QUIT to this window.
    void CloseRule(bool withBusyTest, bool cleanWorkFolder);
    // Stop: only while Stop may be asked, the question; on Yes the flag becomes 0.
    // The question closes by itself, answered No, when the job ends first.
    void StopRule();
    // Runs the page's Next steps inside the catch-all that swallows any exception.
    void RunNextRule(const std::function<void()>& steps);
    // Makes the successor page (make() gives it, with this page as parent) and
    // creates its window from templateId with this page as owner; only then is the
    // earlier successor deleted and the new one kept, shown, and this page hidden.
    // A page that cannot be made (null, or no window) leaves everything as it was.
    template <class Page, class Make>
    void ShowSuccessor(Page*& successor, Make make, UINT templateId) {
        std::unique_ptr<Page> created(make());
        if (!created || !created->Create(templateId, this)) return;
        delete successor;
        successor = created.release();
        successor->ShowWindow(SW_SHOW);
        ShowWindow(SW_HIDE);
    }

    static CParlowenApp* App();

    std::unique_ptr<CWinThread> m_pJobThread;

private:
    WizardPageLayout m_layout;
};
