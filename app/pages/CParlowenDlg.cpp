/*
 * Runs the first wizard page, where the user either names one .docx file by its path or picks the
 * several-files route. The two radio handlers keep the path edit and Browse enabled only while the
 * single-file choice is checked, and Browse fills the edit from a file dialog. Next, inside
 * RunNextRule, checks that choice, writes the file mode and source path into the application
 * object, and then shows the recovery-mode page held in m_pRecoveryModeDlg.
 */
#include "app/pages/CParlowenDlg.h"

#include "app/ParlowenApp.h"
#include "app/PathHelpers.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Thread.h"
#include "platform/ui/FileDialog.h"
#include "res/ui/UiResourceIds.h"

BEGIN_MESSAGE_MAP(CParlowenDlg, CWizardPage)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDCANCEL, &CParlowenDlg::OnBnClickedClose)
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_RADIO_SINGLE_FILE, &CParlowenDlg::OnBnClickedSingleFile)
    ON_BN_CLICKED(IDC_RADIO_MULTIPLE_FILES, &CParlowenDlg::OnBnClickedMultipleFiles)
    ON_BN_CLICKED(IDC_BTN_BROWSE, &CParlowenDlg::OnBnClickedBrowse)
    ON_BN_CLICKED(IDC_BTN_FIRST_HELP, &CWizardPage::OnBnClickedHelp)
    ON_BN_CLICKED(IDC_BTN_NEXT, &CParlowenDlg::OnBnClickedNext)
    ON_BN_CLICKED(IDC_BTN_FIRST_MINIMIZE, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(IDC_BTN_FIRST_CAPTION_CLOSE, &CParlowenDlg::OnBnClickedClose)
END_MESSAGE_MAP()

CParlowenDlg::CParlowenDlg(CWnd* parent) : CWizardPage(IDD_PARLOWEN_DIALOG, parent, WizardPageLayout::First()) {
    // Loaded once, this icon serves both WM_SETICON sizes and the drag icon.
    m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CParlowenDlg::~CParlowenDlg() = default;

void CParlowenDlg::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RADIO_MULTIPLE_FILES, m_radioMultipleFiles);
    DDX_Control(pDX, IDC_RADIO_SINGLE_FILE, m_radioSingleFile);
    DDX_Control(pDX, IDC_EDIT_FILE_PATH, m_editFilePath);
    DDX_Control(pDX, IDC_BTN_BROWSE, m_btnBrowse);
}

// The page opens in single-file mode, in the same state that OnBnClickedSingleFile sets.
BOOL CParlowenDlg::OnInitDialog() {
    InitPageBase();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    ApplyKitStyling();
    SetUpHelpMenu();
    SetUpStandardButtons({kClose, kNext});
    SetUpCaptionButtons();

    m_btnBrowse.SetTooltip(L"Browse Docx file for recovery.");
    m_radioSingleFile.SetCheck(BST_CHECKED);
    m_editFilePath.EnableWindow(TRUE);
    m_btnBrowse.EnableWindow(TRUE);
    m_radioMultipleFiles.SetCheck(BST_UNCHECKED);

    SetPageTitle();  // the work folder stays: nothing ran yet
    return TRUE;
}

void CParlowenDlg::OnPaint() {
    // Minimised, the desktop shows the page icon given with WM_SETICON; otherwise
    // the dialog's normal painting, which the window layer does.
}

HCURSOR CParlowenDlg::OnQueryDragIcon() { return m_hIcon; }

// The Cancel id and the caption close both end here; this page passes false for both of
// CloseRule's flags, where the file-list page passes true for both.
void CParlowenDlg::OnBnClickedClose() { CloseRule(false, false); }

// Both radios are set by hand each time, so exactly one stays checked; the path edit and Browse
// are usable only in this mode.
void CParlowenDlg::OnBnClickedSingleFile() {
    m_radioSingleFile.SetCheck(BST_CHECKED);
    m_editFilePath.EnableWindow(TRUE);
    m_btnBrowse.EnableWindow(TRUE);
    m_radioMultipleFiles.SetCheck(BST_UNCHECKED);
}

// The mirror of the single-file handler: the edit and Browse are disabled, but the typed path
// stays in the edit.
void CParlowenDlg::OnBnClickedMultipleFiles() {
    m_radioSingleFile.SetCheck(BST_UNCHECKED);
    m_editFilePath.EnableWindow(FALSE);
    m_btnBrowse.EnableWindow(FALSE);
    m_radioMultipleFiles.SetCheck(BST_CHECKED);
}

void CParlowenDlg::OnBnClickedBrowse() {
    BeginWaitCursor();
    // COM is initialised for the file dialog and released again after it, on every path out of
    // this handler.
    CoInitialize(nullptr);
    CFileDialog dialog(TRUE, L"docx", L"*.docx", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L".Docx Files (*.docx)|*.docx||",
                       m_hWnd, 0, TRUE);
    // Over a system dialog the pointer is the dialog's own, not the wait cursor.
    EndWaitCursor();
    // Only OK writes the chosen path; cancelling leaves whatever was typed in the edit.
    if (dialog.DoModal() == IDOK) m_editFilePath.SetWindowText(dialog.GetPathName());
    CoUninitialize();
}

bool CParlowenDlg::IsAcceptedSourcePath(const CString& path) {
    // Only a regular file can be a package: a FIFO or socket would block its reader.
    return IsDocumentPath(path) && IsRegularFile(path);
}

// Nothing happens without the application object. A single-file path that fails the test gives a
// notice and returns before the mode is written or the next page is shown.
void CParlowenDlg::OnBnClickedNext() {
    RunNextRule([&] {
        CParlowenApp* app = App();
        if (!app) return;
        if (m_radioSingleFile.GetCheck() == BST_CHECKED) {
            CString path;
            m_editFilePath.GetWindowText(path);
            if (!IsAcceptedSourcePath(path)) {
                Notice(L"Please select valid file path to continue the recovery process.");
                return;
            }
            // Mode 1 means one file, whose path the later pages read from m_strSourceFile.
            app->m_nFileMode = 1;
            app->m_strSourceFile = path;
        }
        // The radio handlers keep one choice checked, so only one of these two branches runs.
        if (m_radioMultipleFiles.GetCheck() == BST_CHECKED) {
            app->m_nFileMode = 2;
            // The source path is emptied so that a path kept from an earlier single-file Next is
            // not carried into the batch.
            app->m_strSourceFile = L"";
        }
        // ShowSuccessor receives the member that holds the recovery-mode page and a factory that
        // makes it.
        ShowSuccessor(m_pRecoveryModeDlg, [&] { return new CQuorvixRecoveryModeDlg(this); }, IDD_RECOVERY_MODE);
    });
}
