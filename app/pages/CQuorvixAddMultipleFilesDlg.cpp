/*
 * Runs the file-list page: it builds the list with its icon column and styled buttons, starts the
 * add or search job on a worker thread, and lets the user remove files or go on to the save page.
 * A job hands its paths to QueueFiles from its own thread; they wait under m_queueLock until a
 * single posted WM_SHOW_QUEUED_FILES lets the UI thread append them through ShowQueuedFiles.
 * StartJob sets m_bJobActive and OnJobEnded clears it, and each button that changes the list first
 * asks IsBusyNotified.
 */
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"

#include <iterator>
#include <utility>

#include "app/ParlowenApp.h"
#include "app/pages/SuccessorPages.h"
#include "platform/ui/UiThread.h"
#include "res/ui/UiResourceIds.h"

namespace {
// Ties one of the page's list buttons (as a member pointer) to its normal and hot images and its
// tooltip, so that OnInitDialog can style all four buttons in a single loop.
struct ListButtonLook {
    CBCGPButton CQuorvixAddMultipleFilesDlg::*button;
    UINT normal;
    UINT hot;
    const wchar_t* tooltip;
};
constexpr ListButtonLook kListButtons[] = {
    {&CQuorvixAddMultipleFilesDlg::m_btnAddFiles, 137, 138, L"Add Docx file(s) in the list."},
    {&CQuorvixAddMultipleFilesDlg::m_btnSearchFiles, 168, 169, L"Search Docx file(s) in selected folder"},
    {&CQuorvixAddMultipleFilesDlg::m_btnRemoveFiles, 164, 165, L"Remove selected Docx file(s) from the list"},
    {&CQuorvixAddMultipleFilesDlg::m_btnRemoveAll, 162, 163, L"Remove all Docx file(s) from the list"},
};
// The only image in the list's image list, index 0, which every listed file uses.
constexpr UINT kDocumentIconBitmap = 156;
constexpr int kFileNameColumnWidth = 700;
constexpr DWORD kListExtendedStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP;  // 0x421
// With ILC_MASK, the black pixels of the bitmap are drawn as transparent.
constexpr COLORREF kIconMaskColour = RGB(0, 0, 0);
constexpr int kFirstPageLevels = 2;  // the recovery-mode page, then the first page
}  // namespace

BEGIN_MESSAGE_MAP(CQuorvixAddMultipleFilesDlg, CWizardPage)
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_BTN_LIST_HELP, &CWizardPage::OnBnClickedHelp)
    ON_BN_CLICKED(IDC_BTN_HOME, &CQuorvixAddMultipleFilesDlg::OnBnClickedHome)
    ON_BN_CLICKED(IDC_BTN_STOP, &CQuorvixAddMultipleFilesDlg::OnBnClickedStop)
    ON_BN_CLICKED(IDC_BTN_BACK, &CQuorvixAddMultipleFilesDlg::OnBnClickedBack)
    ON_BN_CLICKED(IDC_BTN_NEXT, &CQuorvixAddMultipleFilesDlg::OnBnClickedNext)
    ON_BN_CLICKED(IDCANCEL, &CQuorvixAddMultipleFilesDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BTN_LIST_MINIMIZE, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(IDC_BTN_LIST_CAPTION_CLOSE, &CQuorvixAddMultipleFilesDlg::OnBnClickedCaptionClose)
    ON_BN_CLICKED(IDC_BTN_ADD_FILES, &CQuorvixAddMultipleFilesDlg::OnBnClickedAddFiles)
    ON_BN_CLICKED(IDC_BTN_SEARCH_FILES, &CQuorvixAddMultipleFilesDlg::OnBnClickedSearchFiles)
    ON_BN_CLICKED(IDC_BTN_REMOVE_FILES, &CQuorvixAddMultipleFilesDlg::OnBnClickedRemoveFiles)
    ON_BN_CLICKED(IDC_BTN_REMOVE_ALL, &CQuorvixAddMultipleFilesDlg::OnBnClickedRemoveAll)
    ON_MESSAGE(WM_SHOW_QUEUED_FILES, &CQuorvixAddMultipleFilesDlg::OnShowQueuedFiles)
END_MESSAGE_MAP()

CQuorvixAddMultipleFilesDlg::CQuorvixAddMultipleFilesDlg(CWnd* parent)
    : CWizardPage(IDD_ADD_MULTIPLE_FILES, parent, WizardPageLayout::Later()) {}

CQuorvixAddMultipleFilesDlg::~CQuorvixAddMultipleFilesDlg() { EndJobThread(); }

void CQuorvixAddMultipleFilesDlg::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LST_FILES, m_lstFiles);
    DDX_Control(pDX, IDC_BTN_SEARCH_FILES, m_btnSearchFiles);
    DDX_Control(pDX, IDC_BTN_REMOVE_ALL, m_btnRemoveAll);
    DDX_Control(pDX, IDC_BTN_REMOVE_FILES, m_btnRemoveFiles);
    DDX_Control(pDX, IDC_BTN_ADD_FILES, m_btnAddFiles);
    DDX_Control(pDX, IDC_TXT_CURRENT_FILE, m_txtCurrentFile);
    DDX_Control(pDX, IDC_TXT_STATUS, m_txtStatus);
    DDX_Control(pDX, IDC_PROGRESS, m_prgFiles);
    DDX_Control(pDX, IDC_TXT_COUNT_CAPTION, m_txtCountCaption);
    DDX_Control(pDX, IDC_TXT_COUNT_VALUE, m_txtCountValue);
}

// The page opens idle: the list and buttons are set up, and the progress, status and count
// controls are hidden.
BOOL CQuorvixAddMultipleFilesDlg::OnInitDialog() {
    InitPageBase();
    ApplyKitStyling();

    m_lstFiles.InsertColumn(0, L"File Name", LVCFMT_LEFT, kFileNameColumnWidth);
    m_lstFiles.SetExtendedStyle(m_lstFiles.GetExtendedStyle() | kListExtendedStyle);
    m_imgListIcons.Create(16, 16, ILC_COLOR16 | ILC_MASK, 1, 0);
    CBitmap icon;
    icon.LoadBitmap(kDocumentIconBitmap);
    m_imgListIcons.Add(&icon, kIconMaskColour);
    m_lstFiles.SetImageList(&m_imgListIcons, LVSIL_SMALL);

    SetUpHelpMenu();
    SetUpStandardButtons({kClose, kNext, kBack, kHome, kStop});
    SetUpCaptionButtons();

    for (const ListButtonLook& look : kListButtons) {
        CBCGPButton& button = this->*look.button;
        button.SetImage(look.normal, look.hot);
        button.SetTooltip(look.tooltip);
    }

    m_txtCountCaption.ShowWindow(SW_HIDE);
    m_txtCountValue.ShowWindow(SW_HIDE);
    m_txtCurrentFile.ShowWindow(SW_HIDE);
    m_txtStatus.ShowWindow(SW_HIDE);
    m_prgFiles.ShowWindow(SW_HIDE);
    m_btnStop.ShowWindow(SW_HIDE);
    m_btnHome.ShowWindow(SW_SHOW);

    CleanWorkFolder();
    // The application keeps a pointer into this page, so that pointer is only good while the page
    // exists.
    if (CParlowenApp* app = App()) app->m_pFileList = &m_lstFiles;
    SetPageTitle();
    return TRUE;
}

// ---- states ----
void CQuorvixAddMultipleFilesDlg::ShowRunningState() {
    m_btnStop.ShowWindow(SW_SHOW);
    m_btnNext.ShowWindow(SW_HIDE);
    m_txtStatus.ShowWindow(SW_SHOW);
    m_txtCurrentFile.ShowWindow(SW_SHOW);
    m_prgFiles.ShowWindow(SW_SHOW);
    m_txtCountCaption.ShowWindow(SW_HIDE);
    m_txtCountValue.ShowWindow(SW_HIDE);
}

void CQuorvixAddMultipleFilesDlg::ShowIdleState() {
    m_prgFiles.ShowWindow(SW_HIDE);
    m_btnStop.ShowWindow(SW_HIDE);
    m_btnNext.ShowWindow(SW_SHOW);
    m_txtStatus.ShowWindow(SW_HIDE);
    m_txtCurrentFile.ShowWindow(SW_HIDE);
    // At the end of a job, the count shows the list as it now stands.
    ApplyCountLabelRule();
}

void CQuorvixAddMultipleFilesDlg::ApplyCountLabelRule() {
    int count = m_lstFiles.GetItemCount();
    // For example, with 3 items the caption and "3" are shown; with 0 items both are hidden and
    // the text is emptied.
    if (count >= 1) {
        CString text;
        text.Format(L"%d", count);
        m_txtCountValue.SetWindowText(text);
        m_txtCountCaption.ShowWindow(SW_SHOW);
        m_txtCountValue.ShowWindow(SW_SHOW);
    } else {
        m_txtCountCaption.ShowWindow(SW_HIDE);
        m_txtCountValue.SetWindowText(L"");
        m_txtCountValue.ShowWindow(SW_HIDE);
    }
}

void CQuorvixAddMultipleFilesDlg::QueueFiles(std::vector<CString>& paths, int position) {
    // Empty input returns before the lock is taken, so it neither moves the bar position nor posts
    // a message.
    if (paths.empty()) return;
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_queuedFiles.empty()) {
            // When the queue is empty, the whole vector is taken by swap with no string copies;
            // otherwise the strings are moved onto the end of the queue.
            m_queuedFiles.swap(paths);
        } else {
            m_queuedFiles.insert(m_queuedFiles.end(), std::make_move_iterator(paths.begin()),
                                 std::make_move_iterator(paths.end()));
        }
        // Only the last position queued is kept; the bar jumps to it.
        m_queuedPosition = position;
        // The exchange returns the old flag, so only a call that finds no message outstanding
        // posts one. If two calls arrive before the UI thread runs, the first posts and the second
        // only adds its files.
        post = !std::exchange(m_showPosted, true);
    }
    // After the swap the caller's vector holds the old empty queue, and after the move it holds
    // moved-from strings; clearing it leaves it empty in both cases.
    paths.clear();
    // One message on its way is enough: it shows whatever is queued when it arrives.
    if (post) PostMessage(WM_SHOW_QUEUED_FILES);
}

LRESULT CQuorvixAddMultipleFilesDlg::OnShowQueuedFiles(WPARAM, LPARAM) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // The flag is cleared before the queue is taken. If it were cleared afterwards, files
        // queued in between would find a message "on its way" and then wait with none coming.
        m_showPosted = false;
    }
    ShowQueuedFiles();
    return 0;
}

void CQuorvixAddMultipleFilesDlg::ShowQueuedFiles() {
    OnUiThread([&] {
        std::vector<CString> paths;
        int position = 0;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            // Swapping takes the whole queue and leaves it empty, so the lock covers only the swap
            // and not the list insertion.
            paths.swap(m_queuedFiles);
            position = m_queuedPosition;
        }
        // A message whose files were already taken by an earlier show finds nothing here.
        if (paths.empty()) return;
        const int first = m_lstFiles.InsertItems(m_lstFiles.GetItemCount(), paths, 0);
        // When the insert fails, the bar and the current-file text keep their earlier values.
        if (first < 0) return;
        m_prgFiles.SetPos(position);
        m_txtCurrentFile.SetWindowText(paths.back());
        // Each file scrolls the list to the one listed last before it; of a
        // batch, the last file's scroll is the one that stands.
        const int lastBefore = first + static_cast<int>(paths.size()) - 1;
        // For example, with 5 files listed and 3 more arriving, first is 5 and lastBefore is 7, so
        // the list scrolls to item 6. A single first file gives lastBefore 0 and no scroll.
        if (lastBefore > 0) m_lstFiles.EnsureVisible(lastBefore - 1, FALSE);
    });
}

// ---- jobs ----
void CQuorvixAddMultipleFilesDlg::StartJob(AFX_THREADPROC procedure) {
    // The flag is set before the thread starts. A fast job could otherwise run OnJobEnded first
    // and leave the flag stuck at true.
    m_bJobActive.store(true);
    StartJobThread(procedure);
}

void CQuorvixAddMultipleFilesDlg::OnBnClickedAddFiles() {
    // While IsBusyNotified reports a running job, no second job starts.
    if (IsBusyNotified()) return;
    StartJob(AddFilesThreadProc);
}

void CQuorvixAddMultipleFilesDlg::OnBnClickedSearchFiles() {
    if (IsBusyNotified()) return;
    StartJob(SearchFilesThreadProc);
}

void CQuorvixAddMultipleFilesDlg::OnBnClickedStop() { StopRule(); }

// ---- list ----
void CQuorvixAddMultipleFilesDlg::OnBnClickedRemoveFiles() {
    if (IsBusyNotified()) return;
    // The checks run in order (busy, empty list, nothing selected), and each failing one gives its
    // own notice.
    if (m_lstFiles.GetItemCount() == 0) {
        Notice(kNothingToRemoveNotice);
        return;
    }
    if (m_lstFiles.GetNextItem(-1, LVNI_SELECTED) == -1) {
        Notice(kNothingSelectedNotice);
        return;
    }
    BeginWaitCursor();
    // Each pass searches again from -1, because a delete shifts the later items. For example, with
    // items 2 and 4 selected, deleting 2 moves the old item 4 to index 3.
    for (int item = m_lstFiles.GetNextItem(-1, LVNI_SELECTED); item != -1;
         item = m_lstFiles.GetNextItem(-1, LVNI_SELECTED))
        m_lstFiles.DeleteItem(item);
    ApplyCountLabelRule();
    EndWaitCursor();
}

void CQuorvixAddMultipleFilesDlg::OnBnClickedRemoveAll() {
    if (IsBusyNotified()) return;
    if (m_lstFiles.GetItemCount() < 1) {
        Notice(kNothingToRemoveAllNotice);
        return;
    }
    m_lstFiles.DeleteAllItems();
    // Removing all items also empties the search hits, which removing only the selected items
    // leaves alone.
    m_arrFoundFiles.RemoveAll();
    ApplyCountLabelRule();
}

// ---- navigation ----
void CQuorvixAddMultipleFilesDlg::OnBnClickedNext() {
    if (IsBusyNotified()) return;
    // The busy and empty-list checks run before RunNextRule, so a refused Next leaves the page as
    // it was.
    if (m_lstFiles.GetItemCount() == 0) {
        Notice(kEmptyListNextNotice);
        return;
    }
    RunNextRule([&] {
        // The save page is made through MakeSuccessorPage and kept in m_pSaveFilesDlg.
        ShowSuccessor(m_pSaveFilesDlg, [&] { return MakeSuccessorPage(IDD_SAVE_FILES, this); }, IDD_SAVE_FILES);
    });
}

void CQuorvixAddMultipleFilesDlg::OnBnClickedHome() { HomeRule(kFirstPageLevels); }

void CQuorvixAddMultipleFilesDlg::OnBnClickedBack() { BackRule(true); }

void CQuorvixAddMultipleFilesDlg::OnBnClickedClose() { CloseRule(true, true); }

// The caption close takes the same route as the Close button.
void CQuorvixAddMultipleFilesDlg::OnBnClickedCaptionClose() { OnBnClickedClose(); }
