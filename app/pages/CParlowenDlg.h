#pragma once
// The first page: one damaged file by its path, or several files. Its modal loop,
// run by CParlowenApp::InitInstance, serves the whole program.
#include "app/pages/WizardPage.h"

class CQuorvixRecoveryModeDlg;

// Control ids of template 102.
constexpr int IDC_RADIO_SINGLE_FILE = 1000;
constexpr int IDC_RADIO_MULTIPLE_FILES = 1001;
constexpr int IDC_EDIT_FILE_PATH = 1004;
constexpr int IDC_BTN_FIRST_HELP = 1005;
constexpr int IDC_BTN_FIRST_MINIMIZE = 1007;
constexpr int IDC_BTN_BROWSE = 1009;
constexpr int IDC_BTN_FIRST_CAPTION_CLOSE = 1010;

class CParlowenDlg : public CWizardPage {
public:
    explicit CParlowenDlg(CWnd* parent = nullptr);
    ~CParlowenDlg() override;

    HICON m_hIcon = nullptr;
    CBCGPButton m_radioMultipleFiles;
    CButton m_radioSingleFile;
    CEdit m_editFilePath;
    CBCGPButton m_btnBrowse;
    // The recovery-mode page of the last Next; never deleted at exit.
    CQuorvixRecoveryModeDlg* m_pRecoveryModeDlg = nullptr;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedClose();
    void OnBnClickedSingleFile();
    void OnBnClickedMultipleFiles();
    void OnBnClickedBrowse();
    void OnBnClickedNext();

    // The path test of Next: a document's path (IsDocumentPath) at which a regular
    // file (or a link to one) exists.
    static bool IsAcceptedSourcePath(const CString& path);

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
