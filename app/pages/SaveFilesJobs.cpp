// The save jobs: the worker procedures that Save starts, and the per-file routines
// that unzip one damaged package into the work folder, copy its images and run the
// engine into the output folder. They drive the save page's controls from the
// worker; every such call is carried to the UI thread and waits for it there.
#include <algorithm>
#include <vector>

#include "app/OutputFolderName.h"
#include "app/ParlowenApp.h"
#include "app/PathHelpers.h"
#include "app/UnzipStep.h"
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "app/pages/JobTexts.h"
#include "engine/DocumentPart.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/core/WinApp.h"
#include "platform/ui/ListCtrl.h"

namespace {
constexpr wchar_t kImagesFolderName[] = L"Images";

CString ProcessingText(const CString& sourcePath) { return kSaveProcessingBefore + sourcePath + kSaveProcessingAfter; }

bool IsFolder(const CString& folder) { return !folder.IsEmpty() && PathIsDirectoryW(folder); }

// "Recovery has been completed for 2 of 3 selected Docx file(s). ..." with the
// paths of the files that failed, one a line.
CString PartialListMessage(int saved, int total, const std::vector<CString>& failed) {
    CString text;
    text.Format(kSavePartialListFormat, saved, total);
    const std::size_t named = std::min<std::size_t>(failed.size(), kSaveMaxNamedFailures);
    for (std::size_t i = 0; i < named; ++i) text += L"\n" + failed[i];
    if (failed.size() > named) text.AppendFormat(kSaveMoreFailuresFormat, static_cast<int>(failed.size() - named));
    return text;
}

// The job's look while it runs: the choices locked, Stop in Save's place.
void ShowRunningControls(CQuorvixSaveFilesDlg& page) {
    page.m_editDestination.EnableWindow(FALSE);
    page.m_chkSaveImages.EnableWindow(FALSE);
    page.m_btnSave.ShowWindow(SW_HIDE);
    page.m_btnStop.ShowWindow(SW_SHOW);
    page.m_txtCurrentFile.ShowWindow(SW_SHOW);
    page.m_txtStatus.ShowWindow(SW_SHOW);
}

// The end of a job that saved its file(s); statusText tells whether some failed.
UINT EndCompleted(CQuorvixSaveFilesDlg& page, LPCWSTR statusText, LPCWSTR message) {
    page.SetStatusText(statusText);
    page.m_btnStop.ShowWindow(SW_HIDE);
    page.m_btnSave.ShowWindow(SW_SHOW);
    page.m_prgSave.ShowWindow(SW_HIDE);
    page.m_editDestination.EnableWindow(TRUE);
    page.m_chkSaveImages.EnableWindow(TRUE);
    page.m_txtCurrentFile.ShowWindow(SW_HIDE);
    GetParlowenApp()->m_nRunning.store(0);
    page.ShowNotice(message);
    return 1;
}

// The end of a job that saved nothing, was stopped, or met an exception.
UINT EndAborted(CQuorvixSaveFilesDlg& page) {
    page.m_editDestination.EnableWindow(TRUE);
    page.m_chkSaveImages.EnableWindow(TRUE);
    page.m_btnStop.ShowWindow(SW_HIDE);
    page.m_btnSave.ShowWindow(SW_SHOW);
    page.m_prgSave.SetPos(0);
    page.m_prgSave.ShowWindow(SW_HIDE);
    page.SetStatusText(kStatusAborted);
    page.m_txtCurrentFile.ShowWindow(SW_HIDE);
    GetParlowenApp()->m_nRunning.store(0);
    page.ShowNotice(kStatusAborted);
    return 0;
}

// Runs a job and, should an exception (memory running out) leave it, ends it as
// aborted rather than leaving the page busy or the thread with an exception.
template <class Job>
UINT RunGuarded(CQuorvixSaveFilesDlg& page, Job job) {
    try {
        return job();
    } catch (...) {
    }
    try {
        return EndAborted(page);
    } catch (...) {
        GetParlowenApp()->m_nRunning.store(0);
        return 0;
    }
}

}  // namespace

// ---- the frame of both modes ----

void CQuorvixSaveFilesDlg::ReleaseFileWork() {
    DeleteScanner();  // its destructor closes the document
    App()->CleanTempWorkFolder();
}

int CQuorvixSaveFilesDlg::SaveOneFile(const CString& sourcePath, const CString& outputFolder, OutputWriter writer) {
    // Nothing can be saved without the output folder.
    if (!IsFolder(outputFolder)) {
        SetStatusText(kStatusAborted);
        return 0;
    }
    int saved = 0;
    try {
        // Each file starts from empty extraction folders: nothing of an earlier file
        // of the same name may reach this one's output.
        App()->CleanTempWorkFolder();
        FileFolders folders;
        if (PrepareFile(sourcePath, outputFolder, folders)) saved = (this->*writer)(folders, outputFolder);
    } catch (...) {
        saved = 0;  // out of memory, most likely: the file is not saved
    }
    try {
        ReleaseFileWork();
    } catch (...) {
        // What could not be deleted now goes with the next clean-up.
    }
    if (saved != 1) {
        // The output folder is the job's own, made new for this file: what stands in
        // it is a partial output, and none is left under the normal name.
        RemoveTree(outputFolder);
        SetStatusText(kStatusAborted);
        return 0;
    }
    return 1;
}

bool CQuorvixSaveFilesDlg::PrepareFile(const CString& sourcePath, const CString& outputFolder, FileFolders& folders) {
    CParlowenApp* app = App();
    folders.fileName = FileNameOf(sourcePath);
    folders.extractionFolder = app->MakeDocumentFolder(sourcePath);
    folders.templateFolder = app->MakeTemplateFolder();

    CString templatePackage;
    app->WriteTemplateDocx(templatePackage);
    const int extracted = ExtractDocxAndTemplate(sourcePath, templatePackage, folders.extractionFolder,
                                                 folders.templateFolder, GetSafeHwnd());
    if (extracted == 0 || !IsFolder(folders.extractionFolder) || IsStopRequested()) return false;

    if (IsSaveImagesChecked()) {
        SetStatusText(kSaveStatusSavingImages);
        app->m_strImageFolder = outputFolder + kImagesFolderName;
        CreateDirectoryW(app->m_strImageFolder);
        app->CopyImageFiles(folders.extractionFolder);
    }

    DeleteScanner();
    m_pScanner = new CDocxXmlScanner();
    m_pScanner->m_hProgressWnd = GetSafeHwnd();
    return true;
}

// ---- per-file routines ----

int CQuorvixSaveFilesDlg::SaveStandardOutput(CString sourcePath, CString outputFolder) {
    return SaveOneFile(sourcePath, outputFolder, &CQuorvixSaveFilesDlg::WriteStandardOutput);
}

int CQuorvixSaveFilesDlg::SaveAdvancedOutput(CString sourcePath, CString outputFolder) {
    return SaveOneFile(sourcePath, outputFolder, &CQuorvixSaveFilesDlg::WriteAdvancedOutput);
}

int CQuorvixSaveFilesDlg::ScanDocument(const FileFolders& folders) {
    if (m_pScanner->OpenDocumentXml(DocumentPartPath(folders.extractionFolder)) != 1) return 0;
    SetStatusText(kStatusScanning);
    // A scan that ran out of memory kept nothing: output made from it would look
    // like an empty document.
    if (m_pScanner->ScanBlockMarkers() != 1 || m_pScanner->Failed()) return 0;
    SetStatusText(kStatusAnalyzing);
    SetStatusText(kStatusPreparing);
    m_pScanner->CollapseTableMarkers();
    return m_pScanner->Failed() ? 0 : 1;
}

int CQuorvixSaveFilesDlg::WriteStandardOutput(const FileFolders& folders, const CString& outputFolder) {
    if (ScanDocument(folders) != 1) return 0;
    SetStatusText(kStatusExtracting);
    m_pScanner->ExtractRuns();  // the writer reads the scanner's own runs
    if (m_pScanner->Failed()) return 0;
    SetStatusText(kStatusWriting);
    SetStatusText(kStatusVerifying);
    SetStatusText(kSaveStatusCreatingOutput);
    // The engine's loops end early on Stop, so a stopped page is cut short.
    if (IsStopRequested()) return 0;
    const int written = m_pScanner->WriteHtmlPreview(outputFolder + kHtmlOutputName);
    // A blank page is a result only for a document that has no content itself.
    const bool recovered =
        HasRecoveredContent(RunsShowContent(m_pScanner->m_Runs), DocumentPartPath(folders.extractionFolder));
    m_pScanner->ReleaseScanData();
    return written == 0 && recovered && !IsStopRequested() ? 1 : 0;
}

int CQuorvixSaveFilesDlg::WriteAdvancedOutput(const FileFolders& folders, const CString& outputFolder) {
    if (ScanDocument(folders) != 1) return 0;
    // A rebuild from a scan that Stop cut short would hold only part of the document.
    const int rebuilt = IsStopRequested() ? 0 : m_pScanner->RebuildDocumentXml(folders.extractionFolder, folders.templateFolder);
    SetStatusText(kStatusExtracting);
    if (m_pScanner->m_File.IsOpen()) m_pScanner->m_File.Close();
    // Without the rebuilt main part the template would be packed as a blank document,
    // and a body rebuilt with nothing to see is one too unless the document itself
    // has nothing.
    if (rebuilt != 1 || IsStopRequested()) return 0;
    if (!HasRecoveredContent(PartShowsContent(DocumentPartPath(folders.templateFolder)),
                             DocumentPartPath(folders.extractionFolder)))
        return 0;

    SetStatusText(kStatusWriting);
    // The package keeps the source's own letter case.
    const CString packageOutput = outputFolder + folders.fileName;
    const int zipped = m_pScanner->ZipFolder(packageOutput, folders.templateFolder);
    SetStatusText(kStatusVerifying);
    SetStatusText(kSaveStatusCreatingOutput);
    return zipped != 0 && !IsStopRequested() && PathFileExistsW(packageOutput) ? 1 : 0;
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
    return RunGuarded(page, [&page]() -> UINT {
        CParlowenApp* app = GetParlowenApp();
        const CString sourcePath = app->m_strSourceFile;
        // The source may have been replaced since it was chosen; one that is no
        // regular file would block the unzip, so nothing starts.
        if (!IsRegularFile(sourcePath)) {
            page.ShowNotice(kInvalidSourceText);
            return 0;
        }
        const CString destination = WithTrailingSeparator(page.ReadDestination());
        const CString fileName = FileNameOf(sourcePath);
        const CString stamp = FormatTimeStamp(CurrentSaveTime(), kSingleFileStampFormat);
        const CString outputFolder = CreateOutputFolder(destination, fileName, stamp);
        app->m_nRunning.store(1);

        ShowRunningControls(page);
        page.m_txtCurrentFile.SetWindowText(ProcessingText(sourcePath));
        page.m_prgSave.ShowWindow(SW_SHOW);

        if (page.SaveOutputForMode(sourcePath, outputFolder) != 1) return EndAborted(page);
        return EndCompleted(page, kSaveStatusCompleted, kSaveSingleFileCompleted);
    });
}

UINT SaveFileListThreadProc(LPVOID parameter) {
    auto& page = *static_cast<CQuorvixSaveFilesDlg*>(parameter);
    return RunGuarded(page, [&page]() -> UINT {
        CParlowenApp* app = GetParlowenApp();
        const CString destination = WithTrailingSeparator(page.ReadDestination());
        CListCtrl* list = app->m_pFileList;
        const int count = list ? list->GetItemCount() : 0;

        app->m_nRunning.store(1);
        ShowRunningControls(page);
        page.m_prgSave.ShowWindow(SW_SHOW);

        int saved = 0;
        bool stopped = false;
        std::vector<CString> failed;
        for (int i = 0; i < count; ++i) {
            if (IsStopRequested()) {
                stopped = true;
                break;
            }
            const CString sourcePath = list->GetItemText(i, 0);
            page.m_txtCurrentFile.SetWindowText(ProcessingText(sourcePath));
            // A source that is no regular file would block the unzip: it fails here.
            if (!IsRegularFile(sourcePath)) {
                failed.push_back(sourcePath);
                continue;
            }
            // Each file gets its own stamp, taken when its turn comes.
            const CString stamp = FormatTimeStamp(CurrentSaveTime(), kFileListStampFormat);
            const CString outputFolder = CreateOutputFolder(destination, FileNameOf(sourcePath), stamp);
            if (page.SaveOutputForMode(sourcePath, outputFolder) == 1) {
                ++saved;
            } else if (IsStopRequested()) {
                stopped = true;  // the file Stop cut short; those saved before it stay
                break;
            } else {
                failed.push_back(sourcePath);
            }
        }

        if (stopped || saved == 0) return EndAborted(page);
        if (!failed.empty())
            return EndCompleted(page, kSaveStatusCompletedWithErrors, PartialListMessage(saved, count, failed));
        return EndCompleted(page, kSaveStatusCompleted, kSaveFileListCompleted);
    });
}
