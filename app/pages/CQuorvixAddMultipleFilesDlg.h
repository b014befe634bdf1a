#pragma once
// The file-list page: the user builds the list of damaged files for a batch
// repair with two jobs ("Add files", "Search files"), removes files, and goes on
// to the save page. The list control is the only record of the chosen files; the
// save page's job reads it through theApp.m_pFileList.
#include <atomic>
#include <mutex>
#include <vector>

#include "app/pages/WizardPage.h"
#include "platform/ui/ListCtrl.h"

// Control ids of template 130.
constexpr int IDC_BTN_LIST_HELP = 1004;
constexpr int IDC_BTN_LIST_MINIMIZE = 1005;
constexpr int IDC_BTN_LIST_CAPTION_CLOSE = 1007;
constexpr int IDC_BTN_REMOVE_ALL = 1009;
constexpr int IDC_LST_FILES = 1021;
constexpr int IDC_BTN_SEARCH_FILES = 1022;
constexpr int IDC_BTN_REMOVE_FILES = 1023;
constexpr int IDC_BTN_ADD_FILES = 1025;
constexpr int IDC_TXT_COUNT_CAPTION = 1028;
constexpr int IDC_TXT_COUNT_VALUE = 1029;
constexpr int IDC_TXT_CURRENT_FILE = 1030;
constexpr int IDC_TXT_STATUS = 1032;

// The page's own message: show the files a job has queued.
constexpr UINT WM_SHOW_QUEUED_FILES = WM_USER + 160;

inline constexpr const wchar_t* kEmptyListNextNotice = L"Please add file(s) to continue the recovery process.";
inline constexpr const wchar_t* kNothingToRemoveNotice = L"No file(s) is present in the list to remove.";
inline constexpr const wchar_t* kNothingSelectedNotice = L"No file(s) selected to remove.";
inline constexpr const wchar_t* kNothingToRemoveAllNotice = L"No file is present in the list to remove";

class CQuorvixAddMultipleFilesDlg : public CWizardPage {
public:
    explicit CQuorvixAddMultipleFilesDlg(CWnd* parent);
    // Waits for a job thread that is still returning; the busy test keeps the user
    // from leaving the page while a job runs, so that wait is short.
    ~CQuorvixAddMultipleFilesDlg() override;

    // A job has not yet run its end steps (its thread may be returning after them).
    bool IsJobAlive() const override { return m_bJobActive.load(); }

    // ---- the jobs' helpers ----
    // 0 when some listed path names the same file as path (FileIdentity), else 1.
    int IsNotInList(CString path);
    // Appends the full paths of the files below folder with that extension to
    // m_arrFoundFiles, depth first; ends early once m_nListJobRunning is cleared.
    void FindFilesByExtension(CString folder, CString extension);

    // ---- the page's own members ----
    CImageList m_imgListIcons;
    CBCGPListCtrl m_lstFiles;
    CBCGPButton m_btnSearchFiles;
    CBCGPButton m_btnRemoveAll;
    CBCGPButton m_btnRemoveFiles;
    CBCGPButton m_btnAddFiles;
    CBCGPStatic m_txtCurrentFile;
    CBCGPStatic m_txtStatus;
    CBCGPProgressCtrl m_prgFiles;
    CBCGPStatic m_txtCountCaption;
    CBCGPStatic m_txtCountValue;
    CWizardPage* m_pSaveFilesDlg = nullptr;  // the save page of the last Next
    // 1 while an add or search job runs; clearing it is the page's stop request.
    std::atomic<int> m_nListJobRunning{0};
    CStringArray m_arrFoundFiles;  // the search job's hits, in the order found

    // ---- what the jobs do to the page (callable from the job's thread) ----
    // Stop in Next's place; status, current-file text and bar shown; count labels hidden.
    void ShowRunningState();
    // The end steps' controls: bar, Stop, status and current-file text hidden,
    // Next shown, then the count-label rule.
    void ShowIdleState();
    // "Number of files:" and the count while the list holds files, else hidden.
    void ApplyCountLabelRule();
    // ---- files handed over by a job (FileListFiller.h) ----
    // Queues the paths (taken out of paths) to be appended to the list, the bar to
    // stand at position once they are. From the job's thread, without waiting for
    // the UI thread: that shows them at its next turn.
    void QueueFiles(std::vector<CString>& paths, int position);
    // Appends every queued path to the list in order (image 0), with the bar at the
    // last position queued and the last path as the current file, scrolled as if
    // each had been appended on its own. Returns when they are listed.
    void ShowQueuedFiles();
    // A job's very last step: from here on the page may start another.
    void OnJobEnded() { m_bJobActive.store(false); }

    void OnBnClickedHome();
    void OnBnClickedStop();
    void OnBnClickedBack();
    void OnBnClickedNext();
    void OnBnClickedClose();
    void OnBnClickedCaptionClose();
    void OnBnClickedAddFiles();
    void OnBnClickedSearchFiles();
    void OnBnClickedRemoveFiles();
    void OnBnClickedRemoveAll();

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The page's jobs have a flag of their own.
    int JobFlag() const override { return m_nListJobRunning.load(); }
    void ClearJobFlag() override { m_nListJobRunning.store(0); }

private:
    void StartJob(AFX_THREADPROC procedure);
    LRESULT OnShowQueuedFiles(WPARAM, LPARAM);

    // Files queued by a job and not yet listed; shared with the job's thread.
    std::mutex m_queueLock;
    std::vector<CString> m_queuedFiles;
    int m_queuedPosition = 0;
    bool m_showPosted = false;  // a WM_SHOW_QUEUED_FILES is on its way

    std::atomic<bool> m_bJobActive{false};
};

// The page's two jobs; the parameter is the page.
UINT AddFilesThreadProc(LPVOID param);
UINT SearchFilesThreadProc(LPVOID param);
