#pragma once
// The preview page: the trial run of the one damaged file. It starts its job as
// soon as it opens and shows the job's progress and status, thumbnails of the
// pictures found and, in Standard Mode, the recovered text as HTML (Advanced Mode:
// a log of the job's steps). Next leads to the save page.
#include "app/pages/WizardPage.h"
#include "platform/ui/BrowserView.h"
#include "platform/ui/ListCtrl.h"

class CDocxXmlScanner;

// Control ids of template 131 (the standard buttons are the page framework's).
constexpr int IDC_LIST_PREVIEW_IMAGES = 1002;
constexpr int IDC_BTN_PREVIEW_HELP = 1004;
constexpr int IDC_BTN_PREVIEW_MINIMIZE = 1005;
constexpr int IDC_BTN_PREVIEW_CAPTION_CLOSE = 1007;
constexpr int IDC_LIST_PREVIEW_LOG = 1015;
constexpr int IDC_STATIC_PREVIEW_STATUS = 1032;
constexpr UINT ID_WEB_PREVIEW = 32772;

class CQuorvixFilePreviewDlg : public CWizardPage {
public:
    explicit CQuorvixFilePreviewDlg(CWnd* parent);
    ~CQuorvixFilePreviewDlg() override;

    CWizardPage* m_pSaveFilesDlg = nullptr;  // the save page of the last Next
    SimpleBrowser m_Browser;                 // Standard Mode only
    CBCGPListCtrl m_lstImages;               // thumbnails, image k for item k
    CImageList m_imgThumbnails;
    CBCGPProgressCtrl m_progress;
    CBCGPStatic m_staticStatus;
    CDocxXmlScanner* m_pScanner = nullptr;   // the running job's scanner
    CBCGPListCtrl m_lstLog;                  // Advanced Mode only

    void OnBnClickedCaptionClose();
    void OnBnClickedClose();
    void OnBnClickedNext();
    void OnBnClickedBack();
    void OnBnClickedHome();
    void OnBnClickedStop();
    LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* window, CPoint point);

    // For the Standard job's end (any thread): the work folder, which holds what
    // the view shows, goes once the view has loaded all it was asked to, unless the
    // folder was cleaned meanwhile (the page was left, and a later job may own it).
    void CleanWorkFolderOnceViewLoaded();

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

};

// The preview jobs (FilePreviewJobs.cpp); the parameter is the preview page.
UINT StandardPreviewThreadProc(LPVOID pParam);
UINT AdvancedPreviewThreadProc(LPVOID pParam);
