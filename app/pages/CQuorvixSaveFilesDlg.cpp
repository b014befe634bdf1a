/*
 * Runs the save page: it checks the destination before Save starts a save job on a worker thread,
 * fills the destination from a folder browser, and moves the progress bar on the engine's range
 * and position messages. The job thread reads the destination and the images box, and reports
 * status and notices, through the accessors at the end of the file. The scanner the job uses is
 * held in m_pScanner and freed by DeleteScanner. Save picks the single-file job or the list job
 * from the application's file mode.
 */
#include "app/pages/CQuorvixSaveFilesDlg.h"

#include <vector>

#include "app/ParlowenApp.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/FolderBrowser.h"

namespace {
constexpr int IDC_SAVE_DESTINATION = 1003;
constexpr int IDC_SAVE_BROWSE = 1001;
constexpr int IDC_SAVE_IMAGES = 1011;
constexpr int IDC_SAVE_CURRENT_FILE = 1013;
constexpr int IDC_SAVE_STATUS = 1032;
constexpr int IDC_SAVE_HELP = 1004;
constexpr int IDC_SAVE_MINIMIZE = 1005;
constexpr int IDC_SAVE_CAPTION_CLOSE = 1007;
// 2 is the id Windows gives Cancel, so the dialog's Cancel command also ends in OnBnClickedClose.
constexpr int IDC_SAVE_CLOSE = 2;

constexpr wchar_t kInvalidDestinationText[] = L"Please select valid destination folder path to save files.";
constexpr wchar_t kBrowseTitle[] = L"Select path to save repaired file(s)";
// The save page is three owners below the first page: first, recovery-mode,
// preview or file-list, save.
constexpr int kLevelsToFirstPage = 3;
}  // namespace

CQuorvixSaveFilesDlg::CQuorvixSaveFilesDlg(CWnd* parent) : CWizardPage(IDD, parent, WizardPageLayout::Save()) {}

// The scanner belongs to the jobs, which delete theirs before they return. The busy
// tests keep this page alive while a job runs, so the thread has normally ended.
CQuorvixSaveFilesDlg::~CQuorvixSaveFilesDlg() { EndJobThread(); }

void CQuorvixSaveFilesDlg::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SAVE_IMAGES, m_chkSaveImages);
    DDX_Control(pDX, IDC_PROGRESS, m_prgSave);
    DDX_Control(pDX, IDC_SAVE_CURRENT_FILE, m_txtCurrentFile);
    DDX_Control(pDX, IDC_SAVE_STATUS, m_txtStatus);
    DDX_Control(pDX, IDC_SAVE_DESTINATION, m_editDestination);
}

BEGIN_MESSAGE_MAP(CQuorvixSaveFilesDlg, CWizardPage)
    ON_BN_CLICKED(IDC_SAVE_HELP, &CWizardPage::OnBnClickedHelp)
    ON_BN_CLICKED(IDC_SAVE_MINIMIZE, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(IDC_BTN_BACK, &CQuorvixSaveFilesDlg::OnBnClickedBack)
    ON_BN_CLICKED(IDC_SAVE_CLOSE, &CQuorvixSaveFilesDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_SAVE_CAPTION_CLOSE, &CQuorvixSaveFilesDlg::OnBnClickedCaptionClose)
    ON_BN_CLICKED(IDC_BTN_HOME, &CQuorvixSaveFilesDlg::OnBnClickedHome)
    ON_BN_CLICKED(IDC_BTN_SAVE, &CQuorvixSaveFilesDlg::OnBnClickedSave)
    ON_BN_CLICKED(IDC_BTN_STOP, &CQuorvixSaveFilesDlg::OnBnClickedStop)
    ON_BN_CLICKED(IDC_SAVE_BROWSE, &CQuorvixSaveFilesDlg::OnBnClickedBrowse)
    ON_MESSAGE(WM_PROGRESS_RANGE, &CQuorvixSaveFilesDlg::OnProgressRange)
    ON_MESSAGE(WM_PROGRESS_POS, &CQuorvixSaveFilesDlg::OnProgressPos)
END_MESSAGE_MAP()

BOOL CQuorvixSaveFilesDlg::OnInitDialog() {
    InitPageBase();
    ApplyKitStyling();
    SetUpHelpMenu();
    // Five standard buttons here, against three on the recovery-mode page: Stop and Home appear
    // only on this last page.
    SetUpStandardButtons({kClose, kSave, kBack, kStop, kHome});
    SetUpCaptionButtons();

    // Progress bar and texts stay hidden until a job shows them; the bar starts at 0.
    m_prgSave.ShowWindow(SW_HIDE);
    m_prgSave.SetPos(0);
    m_txtCurrentFile.ShowWindow(SW_HIDE);
    m_txtStatus.ShowWindow(SW_HIDE);
    // Images are kept by default.
    m_chkSaveImages.SetCheck(BST_CHECKED);

    CleanWorkFolder();
    SetPageTitle();
    return TRUE;
}

// ---- navigation ----

void CQuorvixSaveFilesDlg::OnBnClickedBack() { BackRule(true); }

void CQuorvixSaveFilesDlg::OnBnClickedHome() { HomeRule(kLevelsToFirstPage); }

void CQuorvixSaveFilesDlg::OnBnClickedClose() { CloseRule(true, true); }

// The caption's close button behaves exactly like the Close button.
void CQuorvixSaveFilesDlg::OnBnClickedCaptionClose() { OnBnClickedClose(); }

void CQuorvixSaveFilesDlg::OnBnClickedStop() { StopRule(); }

// ---- Save and Browse ----

void CQuorvixSaveFilesDlg::OnBnClickedSave() {
    // A second press before the started job has hidden Save, or while an ended
    // job's thread is still returning, would run two jobs on one page.
    if (IsJobAlive()) return;

    CString destination;
    m_editDestination.GetWindowText(destination);
    // _waccess with mode 0 tests only that the path exists. An empty edit or a missing path gets a
    // notice, and no job starts.
    if (destination.IsEmpty() || _waccess(destination, 0) == -1) {
        Notice(kInvalidDestinationText);
        return;
    }
    // File mode 1 runs the single-file job; any other value, 2 included, runs the list job.
    StartJobThread(App()->m_nFileMode == 1 ? SaveSingleFileThreadProc : SaveFileListThreadProc);
}

void CQuorvixSaveFilesDlg::OnBnClickedBrowse() {
    // No browser opens while a job is busy.
    if (IsBusyNotified()) return;

    // COM is started for the shell's folder browser and stopped again on both ways out below.
    CoInitialize(nullptr);
    IMalloc* allocator = nullptr;
    // The shell allocator is needed to free the item list the browser returns; without it the
    // browser is not opened.
    if (SHGetMalloc(&allocator) != 0 || allocator == nullptr) {
        CoUninitialize();
        return;
    }
    BROWSEINFOW description;
    description.hwndOwner = GetSafeHwnd();
    description.pidlRoot = nullptr;
    description.pszDisplayName = nullptr;
    description.lpszTitle = kBrowseTitle;
    // Only file-system folders can be chosen, with an edit box for typing and the resizable dialog
    // style.
    description.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    description.lpfn = nullptr;

    if (LPITEMIDLIST chosen = SHBrowseForFolderW(&description)) {
        // A folder of any length the system allows, as a typed one would be.
        std::vector<wchar_t> path(UNICODE_STRING_MAX_CHARS, L'\0');
        // The buffer holds UNICODE_STRING_MAX_CHARS wide characters (32767), and the same count is
        // passed, so a long path fits.
        if (SHGetPathFromIDListEx(chosen, path.data(), UNICODE_STRING_MAX_CHARS, GPFIDL_DEFAULT)) {
            CString folder(path.data());
            folder.Trim();
            // Only an existing directory replaces the edit's text; otherwise the previous
            // destination stays.
            if (PathIsDirectoryW(folder)) m_editDestination.SetWindowText(folder);
        }
        // The returned item list is freed whether or not a path came out of it.
        allocator->Free(chosen);
    }
    allocator->Release();
    CoUninitialize();
}

// ---- progress messages of the engine ----

LRESULT CQuorvixSaveFilesDlg::OnProgressRange(WPARAM wParam, LPARAM lParam) {
    // Each new range restarts the bar at 0. wParam is the low bound and lParam the high, e.g. (0,
    // 250).
    m_prgSave.SetPos(0);
    m_prgSave.SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

LRESULT CQuorvixSaveFilesDlg::OnProgressPos(WPARAM wParam, LPARAM) {
    // Position 0 is ignored, so the bar rises only on nonzero positions; a restart comes through
    // the range message.
    if (wParam != 0) m_prgSave.SetPos(static_cast<int>(wParam));
    return 1;
}

// ---- what the jobs use ----

CString CQuorvixSaveFilesDlg::ReadDestination() const {
    CString text;
    m_editDestination.GetWindowText(text);
    return text;
}

// Only a plain check counts; any other state means images are not kept.
bool CQuorvixSaveFilesDlg::IsSaveImagesChecked() const { return m_chkSaveImages.GetCheck() == BST_CHECKED; }

void CQuorvixSaveFilesDlg::SetStatusText(LPCWSTR text) { m_txtStatus.SetWindowText(text); }

void CQuorvixSaveFilesDlg::ShowNotice(LPCWSTR text) { Notice(text); }

// Nulling after delete makes a second call harmless, because deleting a null pointer does nothing.
void CQuorvixSaveFilesDlg::DeleteScanner() {
    delete m_pScanner;
    m_pScanner = nullptr;
}

