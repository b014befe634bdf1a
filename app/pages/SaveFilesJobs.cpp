// The save jobs: the worker procedures that Save starts, and the per-file routines
// that unzip one damaged package into the work folder, copy its images and run the
// engine into the output folder. They drive the save page's controls from the
// worker; every such call is carried to the UI thread and waits for it there.
#include "app/OutputFolderName.h"
#include "app/ParlowenApp.h"
#include "app/UnzipStep.h"
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/ListCtrl.h"

namespace {
constexpr wchar_t kStatusAborted[] = L"Repairing process aborted.";
constexpr wchar_t kStatusCompleted[] = L"Repairing process completed successfully...";
constexpr wchar_t kSingleFileCompleted[] = L"Recovery for selected file(s) has been completed successfully.";
constexpr wchar_t kFileListCompleted[] = L"Recovery for selected Docx file(s) has been completed successfully.";
constexpr wchar_t kDocumentPart[] = L"word/document.xml";
constexpr wchar_t kHtmlOutputName[] = L"output.html";
constexpr wchar_t kImagesFolderName[] = L"Images";

CString ProcessingText(const CString& sourcePath) { return L"Please wait while " + sourcePath + L" is processing...."; }

// The folder without its trailing separator, as the image walk takes it.
CString WithoutTrailingSeparator(const CString& folder) {
    const int last = folder.ReverseFind(kPathSeparator);
    return last < 0 ? folder : folder.Left(last);
}

bool IsFolder(const CString& folder) { return !folder.IsEmpty() && PathIsDirectoryW(folder); }

// The job's look while it runs: the choices locked, Stop in Save's place.
void ShowRunningControls(CQuorvixSaveFilesDlg& page) {
    page.m_editDestination.EnableWindow(FALSE);
    page.m_chkSaveImages.EnableWindow(FALSE);
    page.m_btnSave.ShowWindow(SW_HIDE);
    page.m_btnStop.ShowWindow(SW_SHOW);
    page.m_txtCurrentFile.ShowWindow(SW_SHOW);
    page.m_txtStatus.ShowWindow(SW_SHOW);
}

// The end of a job that saved (the list job always ends so).
void ShowCompletedControls(CQuorvixSaveFilesDlg& page) {
    page.SetStatusText(kStatusCompleted);
    page.m_btnStop.ShowWindow(SW_HIDE);
    page.m_btnSave.ShowWindow(SW_SHOW);
    page.m_prgSave.ShowWindow(SW_HIDE);
    page.m_editDestination.EnableWindow(TRUE);
    page.m_chkSaveImages.EnableWindow(TRUE);
    page.m_txtCurrentFile.ShowWindow(SW_HIDE);
}
}  // namespace

// ---- the first steps of both modes ----

bool CQuorvixSaveFilesDlg::PrepareFile(const CString& sourcePath, const CString& outputFolder, FileFolders& folders) {
    CParlowenApp* app = App();
    folders.fileName = app->FileNameFromPath(sourcePath);
    folders.extractionFolder = app->MakeDocumentFolder(sourcePath);
    folders.templateFolder = app->MakeTemplateFolder();

    CString templatePackage;
    app->WriteTemplateDocx(templatePackage);
    ExtractDocxAndTemplate(sourcePath, templatePackage, folders.extractionFolder, folders.templateFolder,
                           GetSafeHwnd());
    if (!IsFolder(folders.extractionFolder)) return false;

    if (IsSaveImagesChecked()) {
        SetStatusText(L"Saving images....");
        app->m_strImageFolder = outputFolder + kImagesFolderName;
        CreateDirectoryW(app->m_strImageFolder);
        app->CopyImageFiles(WithoutTrailingSeparator(folders.extractionFolder));
    }

    DeleteScanner();
    m_pScanner = new CDocxXmlScanner();
    m_pScanner->m_hProgressWnd = GetSafeHwnd();
    return true;
}

// ---- per-file routines ----

int CQuorvixSaveFilesDlg::SaveStandardOutput(CString sourcePath, CString outputFolder) {
    // Nothing can be saved without the output folder.
    if (!IsFolder(outputFolder)) {
        SetStatusText(kStatusAborted);
        return 0;
    }
    FileFolders folders;
    // A package whose extraction folder could not be made gives nothing to save.
    if (!PrepareFile(sourcePath, outputFolder, folders)) return 0;

    if (m_pScanner->OpenDocumentXml(folders.extractionFolder + kDocumentPart) != 1) {
        DeleteScanner();
        SetStatusText(kStatusAborted);
        return 0;
    }
    SetStatusText(L"Scanning....(1/6)");
    const int scanned = m_pScanner->ScanBlockMarkers();
    SetStatusText(L"Analyzing....(2/6)");
    if (scanned == 1) {
        SetStatusText(L"Preparing....(3/6)");
        m_pScanner->CollapseTableMarkers();
        SetStatusText(L"Extracting....(4/6)");
        m_pScanner->ExtractRuns();  // the writer reads the scanner's own runs
    }
    SetStatusText(L"Writing data ....(5/6)");
    SetStatusText(L"Verifying data ....(6/6)");
    SetStatusText(L"Creating output file..");
    const CString htmlOutput = outputFolder + kHtmlOutputName;
    m_pScanner->WriteHtmlPreview(htmlOutput);
    m_pScanner->ReleaseScanData();

    if (m_pScanner->m_File.IsOpen()) m_pScanner->m_File.Close();
    App()->CleanTempWorkFolder();
    DeleteScanner();
    // The writer reports nothing; the output folder is new, so a file there is the
    // one it wrote.
    return PathFileExistsW(htmlOutput) ? 1 : 0;
}

int CQuorvixSaveFilesDlg::SaveAdvancedOutput(CString sourcePath, CString outputFolder) {
    if (!IsFolder(outputFolder)) return 0;
    FileFolders folders;
    if (!PrepareFile(sourcePath, outputFolder, folders)) return 0;

    if (m_pScanner->OpenDocumentXml(folders.extractionFolder + kDocumentPart) != 1) {
        DeleteScanner();
        return 0;
    }
    SetStatusText(L"Scanning....(1/6)");
    m_pScanner->ScanBlockMarkers();
    SetStatusText(L"Analyzing....(2/6)");
    SetStatusText(L"Preparing....(3/6)");
    m_pScanner->CollapseTableMarkers();
    m_pScanner->RebuildDocumentXml(folders.extractionFolder, folders.templateFolder);
    SetStatusText(L"Extracting....(4/6)");
    if (m_pScanner->m_File.IsOpen()) m_pScanner->m_File.Close();

    SetStatusText(L"Writing data ....(5/6)");
    // The package keeps the source's own letter case.
    const CString packageOutput = outputFolder + folders.fileName;
    const int zipped = m_pScanner->ZipFolder(packageOutput, folders.templateFolder);
    SetStatusText(L"Verifying data ....(6/6)");
    SetStatusText(L"Creating output file..");

    App()->CleanTempWorkFolder();
    DeleteScanner();
    return (zipped != 0 && PathFileExistsW(packageOutput)) ? 1 : 0;
}

int CQuorvixSaveFilesDlg::SaveOutputForMode(const CString& sourcePath, const CString& outputFolder) {
    switch (App()->m_nRecoveryMode) {
        case 1: return SaveStandardOutput(sourcePath, outputFolder);
        case 2: return SaveAdvancedOutput(sourcePath, outputFolder);
        default: return 0;
    }
}

// ---- the jobs ----

UINT SaveSingleFileThreadProc(LPVOID parameter) {
    auto& page = *static_cast<CQuorvixSaveFilesDlg*>(parameter);
    CParlowenApp* app = GetParlowenApp();

    const CString destination = WithTrailingSeparator(page.ReadDestination());
    const CString sourcePath = app->m_strSourceFile;
    const CString fileName = app->FileNameFromPath(sourcePath);
    const CString stamp = FormatTimeStamp(CurrentSaveTime(), kSingleFileStampFormat);
    const CString outputFolder = CreateOutputFolder(destination, fileName, stamp);
    app->m_nRunning.store(1);

    ShowRunningControls(page);
    page.m_txtCurrentFile.SetWindowText(ProcessingText(sourcePath));
    page.m_prgSave.ShowWindow(SW_SHOW);

    if (page.SaveOutputForMode(sourcePath, outputFolder) == 0) {
        page.m_editDestination.EnableWindow(TRUE);
        page.m_chkSaveImages.EnableWindow(TRUE);
        page.m_btnStop.ShowWindow(SW_HIDE);
        page.m_btnSave.ShowWindow(SW_SHOW);
        page.m_prgSave.SetPos(0);
        page.m_prgSave.ShowWindow(SW_HIDE);
        page.SetStatusText(kStatusAborted);
        page.m_txtCurrentFile.ShowWindow(SW_HIDE);
        app->m_nRunning.store(0);
        page.ShowNotice(kStatusAborted);
        return 0;
    }
    ShowCompletedControls(page);
    app->m_nRunning.store(0);
    page.ShowNotice(kSingleFileCompleted);
    return 1;
}

UINT SaveFileListThreadProc(LPVOID parameter) {
    auto& page = *static_cast<CQuorvixSaveFilesDlg*>(parameter);
    CParlowenApp* app = GetParlowenApp();

    const CString destination = WithTrailingSeparator(page.ReadDestination());
    CListCtrl* list = app->m_pFileList;
    const int count = list ? list->GetItemCount() : 0;

    app->m_nRunning.store(1);
    ShowRunningControls(page);
    page.m_prgSave.ShowWindow(SW_SHOW);

    for (int i = 0; i < count && app->m_nRunning.load() != 0; ++i) {
        const CString sourcePath = list->GetItemText(i, 0);
        const CString fileName = app->FileNameFromPath(sourcePath);
        page.m_txtCurrentFile.SetWindowText(ProcessingText(sourcePath));
        // Each file gets its own stamp, taken when its turn comes.
        const CString stamp = FormatTimeStamp(CurrentSaveTime(), kFileListStampFormat);
        const CString outputFolder = CreateOutputFolder(destination, fileName, stamp);
        page.SaveOutputForMode(sourcePath, outputFolder);  // a file that fails is passed over
    }

    ShowCompletedControls(page);
    app->m_nRunning.store(0);
    page.ShowNotice(kFileListCompleted);
    return 1;
}
