#include "app/pages/CQuorvixFilePreviewDlg.h"

#include "app/ParlowenApp.h"
#include "app/pages/SuccessorPages.h"
#include "engine/scan/DocxXmlScanner.h"
#include "res/ui/UiResourceIds.h"

namespace {

// The browser view lies where the hidden log list would be (pixels of the client area).
constexpr DWORD kBrowserStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER;
constexpr int kBrowserLeft = 8, kBrowserTop = 100, kBrowserRight = 510, kBrowserBottom = 420;

constexpr int kThumbnailPixels = 200;
constexpr int kLogColumnWidth = 1500;
constexpr const wchar_t* kLogColumnHeading = L" ";

}  // namespace

BEGIN_MESSAGE_MAP(CQuorvixFilePreviewDlg, CWizardPage)
    ON_BN_CLICKED(IDC_BTN_PREVIEW_MINIMIZE, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(IDC_BTN_PREVIEW_CAPTION_CLOSE, &CQuorvixFilePreviewDlg::OnBnClickedCaptionClose)
    ON_BN_CLICKED(IDCANCEL, &CQuorvixFilePreviewDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BTN_NEXT, &CQuorvixFilePreviewDlg::OnBnClickedNext)
    ON_BN_CLICKED(IDC_BTN_BACK, &CQuorvixFilePreviewDlg::OnBnClickedBack)
    ON_BN_CLICKED(IDC_BTN_PREVIEW_HELP, &CWizardPage::OnBnClickedHelp)
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_BTN_HOME, &CQuorvixFilePreviewDlg::OnBnClickedHome)
    ON_BN_CLICKED(IDC_BTN_STOP, &CQuorvixFilePreviewDlg::OnBnClickedStop)
    ON_MESSAGE(WM_PROGRESS_RANGE, &CQuorvixFilePreviewDlg::OnProgressRange)
    ON_MESSAGE(WM_PROGRESS_POS, &CQuorvixFilePreviewDlg::OnProgressPos)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CQuorvixFilePreviewDlg::CQuorvixFilePreviewDlg(CWnd* parent)
    : CWizardPage(IDD_FILE_PREVIEW, parent, WizardPageLayout::Later()) {}

// Leaving the page is refused while its job runs, so the job has normally ended.
CQuorvixFilePreviewDlg::~CQuorvixFilePreviewDlg() { EndJobThread(); }

void CQuorvixFilePreviewDlg::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_PREVIEW_IMAGES, m_lstImages);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_STATIC_PREVIEW_STATUS, m_staticStatus);
    DDX_Control(pDX, IDC_LIST_PREVIEW_LOG, m_lstLog);
}

BOOL CQuorvixFilePreviewDlg::OnInitDialog() {
    InitPageBase();
    ApplyKitStyling();
    SetUpHelpMenu();
    SetUpStandardButtons({kClose, kNext, kBack, kStop, kHome});
    SetUpCaptionButtons();
    SetPageTitle();

    m_imgThumbnails.Create(kThumbnailPixels, kThumbnailPixels, ILC_COLOR32 | ILC_MASK, 1, 0);
    m_progress.ShowWindow(SW_HIDE);
    m_staticStatus.ShowWindow(SW_HIDE);

    CParlowenApp* app = App();
    const int mode = app ? app->m_nRecoveryMode : 0;
    if (mode == 1) {
        // A view that cannot be made is not reported: the job's requests then show nothing.
        m_Browser.CreateBrowserView(kBrowserStyle, kBrowserLeft, kBrowserTop, kBrowserRight, kBrowserBottom,
                                    GetWidget(), ID_WEB_PREVIEW);
        m_lstLog.ShowWindow(SW_HIDE);
    }
    if (mode == 2) {
        m_lstLog.ShowWindow(SW_SHOW);
        m_lstLog.InsertColumn(0, kLogColumnHeading, LVCFMT_LEFT, kLogColumnWidth);
    }
    m_btnHome.ShowWindow(SW_SHOW);

    // The job starts on an empty work folder.
    CleanWorkFolder();
    if (mode == 1) StartJobThread(StandardPreviewThreadProc);
    if (mode == 2) StartJobThread(AdvancedPreviewThreadProc);
    return TRUE;
}

void CQuorvixFilePreviewDlg::OnBnClickedCaptionClose() { OnBnClickedClose(); }

void CQuorvixFilePreviewDlg::OnBnClickedClose() { CloseRule(true, true); }

void CQuorvixFilePreviewDlg::OnBnClickedBack() { BackRule(true); }

void CQuorvixFilePreviewDlg::OnBnClickedHome() { HomeRule(2); }

void CQuorvixFilePreviewDlg::OnBnClickedStop() { StopRule(); }

void CQuorvixFilePreviewDlg::OnBnClickedNext() {
    // The save page's set-up cleans the work folder: not while this page's job,
    // which has shown Next already, may still be using it.
    if (IsBusyNotified()) return;
    RunNextRule([&] { ShowSuccessor(m_pSaveFilesDlg, [&] { return MakeSuccessorPage(IDD_SAVE_FILES, this); }, IDD_SAVE_FILES); });
}

LRESULT CQuorvixFilePreviewDlg::OnProgressRange(WPARAM wParam, LPARAM lParam) {
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_progress.SendMessage(PBM_SETRANGE32, wParam, lParam);
    return 1;
}

LRESULT CQuorvixFilePreviewDlg::OnProgressPos(WPARAM wParam, LPARAM) {
    if (wParam != 0) m_progress.SendMessage(PBM_SETPOS, wParam, 0);
    return 1;
}

void CQuorvixFilePreviewDlg::CleanWorkFolderOnceViewLoaded() {
    CParlowenApp* app = App();
    if (!app) return;
    const unsigned cleanings = app->WorkFolderCleanings();
    m_Browser.WhenLoaded([app, cleanings] { app->CleanTempWorkFolderUnlessCleanedSince(cleanings); });
}

// No context menu opens on the page.
void CQuorvixFilePreviewDlg::OnContextMenu(CWnd*, CPoint) {}
