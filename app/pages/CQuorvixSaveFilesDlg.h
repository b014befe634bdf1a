#pragma once
// The save page, the wizard's last: the user chooses a destination folder and
// whether to keep the recovered images, and Save starts the save job for the one
// file of the first page or for the file list. The job drives this page's controls
// from its own thread and the engine reports its progress to this page's window.
#include <memory>

#include "app/pages/WizardPage.h"
#include "platform/core/Thread.h"

class CDocxXmlScanner;

class CQuorvixSaveFilesDlg : public CWizardPage {
public:
    enum { IDD = 129 };

    explicit CQuorvixSaveFilesDlg(CWnd* parent = nullptr);
    ~CQuorvixSaveFilesDlg() override;

    // ---- the per-file routines of the save jobs (SaveFilesJobs.cpp) ----
    // 1 when the file was saved into outputFolder (a folder with a trailing
    // separator), 0 when nothing could be saved: word/document.xml could not be
    // opened, or the output folder, "output.html" or the package could not be made.
    int SaveStandardOutput(CString sourcePath, CString outputFolder);
    int SaveAdvancedOutput(CString sourcePath, CString outputFolder);
    // The routine of the chosen recovery mode; 0 when no mode was chosen.
    int SaveOutputForMode(const CString& sourcePath, const CString& outputFolder);

    // ---- what the jobs read and set (callable from the job's thread) ----
    CString ReadDestination() const;  // the edit's text, untrimmed
    bool IsSaveImagesChecked() const;
    void SetStatusText(LPCWSTR text);
    void ShowNotice(LPCWSTR text);
    // The job's thread has been started and has not yet returned. The page and the
    // work folder stay in use until then, also after Stop has cleared m_nRunning.
    bool IsJobActive() const;

    // ---- members, in the page's order (the standard buttons are the base's) ----
    CButton m_chkSaveImages;       // 1011 "Save recovered images"
    CBCGPProgressCtrl m_prgSave;   // 1027
    CBCGPStatic m_txtCurrentFile;  // 1013
    CBCGPStatic m_txtStatus;       // 1032
    CEdit m_editDestination;       // 1003
    CDocxXmlScanner* m_pScanner = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The busy test's flag: 1 while m_nRunning is 1 and also while a stopped job is
    // still running its last steps, so Back, Home and Close cannot clean the work
    // folder or destroy this page under it.
    int JobFlag() const override;

    void OnBnClickedBack();
    void OnBnClickedHome();
    void OnBnClickedClose();
    void OnBnClickedCaptionClose();
    void OnBnClickedStop();
    void OnBnClickedSave();
    void OnBnClickedBrowse();
    LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DeleteScanner();
    // The unzip step, the images and a fresh scanner: the first steps of both modes.
    // False when the extraction folder is missing after the unzip step.
    struct FileFolders {
        CString fileName;
        CString extractionFolder;
        CString templateFolder;
    };
    bool PrepareFile(const CString& sourcePath, const CString& outputFolder, FileFolders& folders);

    std::unique_ptr<CWinThread> m_pJobThread;
};

// The save jobs; the parameter is the save page. Their results are the thread's
// exit code: 1 saved, 0 after "Repairing process aborted." (single file); always 1
// for the list.
UINT SaveSingleFileThreadProc(LPVOID parameter);
UINT SaveFileListThreadProc(LPVOID parameter);
