#pragma once
// The save page, the wizard's last: the user chooses a destination folder and
// whether to keep the recovered images, and Save starts the save job for the one
// file of the first page or for the file list. The job drives this page's controls
// from its own thread and the engine reports its progress to this page's window.
#include "app/pages/WizardPage.h"

class CDocxXmlScanner;

class CQuorvixSaveFilesDlg : public CWizardPage {
public:
    enum { IDD = 129 };

    explicit CQuorvixSaveFilesDlg(CWnd* parent = nullptr);
    ~CQuorvixSaveFilesDlg() override;

    // ---- the per-file routines of the save jobs (SaveFilesJobs.cpp) ----
    // kFileSaved when the file was saved whole into outputFolder (a new folder with
    // a trailing separator). kFileImagesOnly when the document itself could not be
    // repaired (word/document.xml is missing or cannot be opened, or nothing of it
    // that a person can see was recovered from a part that is not whole) but
    // "Save recovered images" is ticked and its pictures were copied: outputFolder
    // then holds only its "Images" folder. kFileNotSaved otherwise: the package
    // could not be extracted whole, the HTML writer, the rebuild or the zipping
    // failed, an exception ended it, Stop was pressed before it was done, or the
    // document could not be repaired and no picture was saved; outputFolder is then
    // removed with whatever was written into it. Either way the work folder is left
    // empty, so nothing of this file reaches the next.
    static constexpr int kFileNotSaved = 0;
    static constexpr int kFileSaved = 1;
    static constexpr int kFileImagesOnly = 2;
    int SaveStandardOutput(CString sourcePath, CString outputFolder);
    int SaveAdvancedOutput(CString sourcePath, CString outputFolder);
    // The routine of the chosen recovery mode; kFileNotSaved when no mode was chosen.
    int SaveOutputForMode(const CString& sourcePath, const CString& outputFolder);

    // ---- what the jobs read and set (callable from the job's thread) ----
    CString ReadDestination() const;  // the edit's text, untrimmed
    bool IsSaveImagesChecked() const;
    void SetStatusText(LPCWSTR text);
    void ShowNotice(LPCWSTR text);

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
    struct FileFolders {
        CString fileName;
        CString extractionFolder;
        CString templateFolder;
    };
    using OutputWriter = int (CQuorvixSaveFilesDlg::*)(const FileFolders& folders, const CString& outputFolder);

    // The frame of both routines: a clean start, the preparation, the mode's
    // writer, and on every way out the work folder emptied and, unless the file was
    // saved whole, its output folder removed or left with its pictures alone.
    int SaveOneFile(const CString& sourcePath, const CString& outputFolder, OutputWriter writer);
    // The unzip step, the images and a fresh scanner: the first steps of both
    // modes. False when the package could not be extracted whole or Stop came.
    // imagesCopied receives the pictures copied into the output folder's Images.
    bool PrepareFile(const CString& sourcePath, const CString& outputFolder, FileFolders& folders, int& imagesCopied);
    // The writers and ScanDocument report what SaveFilesJobs.cpp names: the output
    // written (for ScanDocument: the document opened, scanned and collapsed, so the
    // writer may go on), failed, or the document found beyond repair.
    int ScanDocument(const FileFolders& folders);
    int WriteStandardOutput(const FileFolders& folders, const CString& outputFolder);
    int WriteAdvancedOutput(const FileFolders& folders, const CString& outputFolder);
    // The scanner closed and deleted, the work folder removed.
    void ReleaseFileWork();
    void DeleteScanner();
};

// The save jobs; the parameter is the save page. Their results are the thread's
// exit code: 1 when the job ended completed (the single file saved; in a list at
// least one file saved whole or with its pictures alone, with or without
// failures); 0 when it ended with "Repairing process aborted." (nothing saved, or
// Stop), when only the single file's pictures were saved, or when the single job
// refused a source that is no valid file.
UINT SaveSingleFileThreadProc(LPVOID parameter);
UINT SaveFileListThreadProc(LPVOID parameter);
