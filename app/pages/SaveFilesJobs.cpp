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
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/core/WinApp.h"
#include "platform/ui/ListCtrl.h"

namespace {
constexpr wchar_t kImagesFolderName[] = L"Images";

CString ProcessingText(const CString& sourcePath) { return kSaveProcessingBefore + sourcePath + kSaveProcessingAfter; }

bool IsFolder(const CString& folder) { return !folder.IsEmpty() && PathIsDirectoryW(folder); }

// What the mode's writer reports to the frame of both modes.
constexpr int kOutputFailed = 0;           // nothing usable: a failure, a Stop, a full disk
constexpr int kOutputWritten = 1;          // the output stands whole
constexpr int kDocumentUnrecoverable = 2;  // the document part is lost, or nothing of it shows

// Removes every entry of folder but the one named kept; true when nothing else is left.
bool RemoveAllBut(const CString& folder, const CString& kept) {
    CFileFind finder;
    bool removed = true;
    BOOL more = finder.FindFile(WithTrailingSeparator(folder) + L"*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.GetFileName() == kept) continue;
        removed = RemoveTree(finder.GetFilePath()) && removed;
    }
    finder.Close();
    return removed;
}

// Under its heading, the paths of a group of files not saved whole, one a line.
void AppendFileGroup(CString& text, LPCWSTR heading, const std::vector<CString>& files) {
    if (files.empty()) return;
    text += L"\n";
    text += heading;
    const std::size_t named = std::min<std::size_t>(files.size(), kSaveMaxNamedFailures);
    for (std::size_t i = 0; i < named; ++i) text += L"\n" + files[i];
    if (files.size() > named) text.AppendFormat(kSaveMoreFailuresFormat, static_cast<int>(files.size() - named));
}

// "Recovery has been completed for 2 of 3 selected Docx file(s). ..." with the
// files of which nothing was saved, then those of which only the pictures were.
CString PartialListMessage(int saved, int total, const std::vector<CString>& failed,
                           const std::vector<CString>& imagesOnly) {
    CString text;
    text.Format(kSavePartialListFormat, saved, total);
    AppendFileGroup(text, kSaveNothingSavedHeading, failed);
    AppendFileGroup(text, kSaveImagesOnlyHeading, imagesOnly);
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

// The end of the single job when only the file's pictures were saved: the
// document was not repaired, so the job does not count as completed.
UINT EndImagesOnly(CQuorvixSaveFilesDlg& page, const CString& outputFolder) {
    EndCompleted(page, kStatusImagesOnly, CString(kSaveImagesOnlyNotice) + L"\n" + outputFolder + kImagesFolderName);
    return 0;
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
        return kFileNotSaved;
    }
    int written = kOutputFailed;
    int imagesCopied = 0;
    try {
        // Each file starts from empty extraction folders: nothing of an earlier file
        // of the same name may reach this one's output.
        App()->CleanTempWorkFolder();
        FileFolders folders;
        if (PrepareFile(sourcePath, outputFolder, folders, imagesCopied)) written = (this->*writer)(folders, outputFolder);
    } catch (...) {
        written = kOutputFailed;  // out of memory, most likely: the file is not saved
    }
    try {
        ReleaseFileWork();
    } catch (...) {
        // What could not be deleted now goes with the next clean-up.
    }
    if (written == kOutputWritten) return kFileSaved;
    // The document itself could not be repaired, but the pictures the preview shows
    // as recovered were copied as the user asked: they stay, alone. A Stop, or an
    // output that could not be written, leaves nothing.
    if (written == kDocumentUnrecoverable && imagesCopied > 0 && !IsStopRequested() &&
        RemoveAllBut(outputFolder, kImagesFolderName)) {
        SetStatusText(kStatusImagesOnly);
        return kFileImagesOnly;
    }
    // The output folder is the job's own, made new for this file: what stands in it
    // is a partial output, and none is left under the normal name.
    RemoveTree(outputFolder);
    SetStatusText(kStatusAborted);
    return kFileNotSaved;
}

bool CQuorvixSaveFilesDlg::PrepareFile(const CString& sourcePath, const CString& outputFolder, FileFolders& folders,
                                       int& imagesCopied) {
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
        imagesCopied = app->m_nImagesCopied;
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
    // A document part that is missing or cannot be read: the document itself is lost.
    if (m_pScanner->OpenDocumentXml(DocumentPartPath(folders.extractionFolder)) != 1) return kDocumentUnrecoverable;
    SetStatusText(kStatusScanning);
    // A scan that ran out of memory kept nothing: output made from it would look
    // like an empty document.
    if (m_pScanner->ScanBlockMarkers() != 1 || m_pScanner->Failed()) return kOutputFailed;
    SetStatusText(kStatusAnalyzing);
    SetStatusText(kStatusPreparing);
    m_pScanner->CollapseTableMarkers();
    return m_pScanner->Failed() ? kOutputFailed : kOutputWritten;
}

int CQuorvixSaveFilesDlg::WriteStandardOutput(const FileFolders& folders, const CString& outputFolder) {
    if (const int scanned = ScanDocument(folders); scanned != kOutputWritten) return scanned;
    SetStatusText(kStatusExtracting);
    m_pScanner->ExtractRuns();  // the writer reads the scanner's own runs
    if (m_pScanner->Failed()) return kOutputFailed;
    SetStatusText(kStatusWriting);
    SetStatusText(kStatusVerifying);
    SetStatusText(kSaveStatusCreatingOutput);
    // The engine's loops end early on Stop, so a stopped page is cut short.
    if (IsStopRequested()) return kOutputFailed;
    const int written = m_pScanner->WriteHtmlPreview(outputFolder + kHtmlOutputName);
    // A blank page is a result only for a document that has no content itself.
    const bool recovered =
        HasRecoveredContent(RunsShowContent(m_pScanner->m_Runs), DocumentPartPath(folders.extractionFolder),
                            RepairOutput::kStandardPage);
    m_pScanner->ReleaseScanData();
    if (written != 0 || IsStopRequested()) return kOutputFailed;
    return recovered ? kOutputWritten : kDocumentUnrecoverable;
}

int CQuorvixSaveFilesDlg::WriteAdvancedOutput(const FileFolders& folders, const CString& outputFolder) {
    if (const int scanned = ScanDocument(folders); scanned != kOutputWritten) return scanned;
    // A rebuild from a scan that Stop cut short would hold only part of the document.
    const int rebuilt = IsStopRequested() ? 0 : m_pScanner->RebuildDocumentXml(folders.extractionFolder, folders.templateFolder);
    SetStatusText(kStatusExtracting);
    if (m_pScanner->m_File.IsOpen()) m_pScanner->m_File.Close();
    // Without the rebuilt main part the template would be packed as a blank document,
    // and a body rebuilt with nothing to see is one too unless the document itself
    // has nothing.
    if (rebuilt != 1 || IsStopRequested()) return kOutputFailed;
    if (!HasRecoveredContent(PartShowsContent(DocumentPartPath(folders.templateFolder)),
                             DocumentPartPath(folders.extractionFolder), RepairOutput::kAdvancedPackage))
        return kDocumentUnrecoverable;

    SetStatusText(kStatusWriting);
    // The package keeps the source's own letter case.
    const CString packageOutput = outputFolder + folders.fileName;
    const int zipped = m_pScanner->ZipFolder(packageOutput, folders.templateFolder);
    SetStatusText(kStatusVerifying);
    SetStatusText(kSaveStatusCreatingOutput);
    return zipped != 0 && !IsStopRequested() && PathFileExistsW(packageOutput) ? kOutputWritten : kOutputFailed;
}

int CQuorvixSaveFilesDlg::SaveOutputForMode(const CString& sourcePath, const CString& outputFolder) {
    switch (App()->m_nRecoveryMode) {
        case 1: return SaveStandardOutput(sourcePath, outputFolder);
        case 2: return SaveAdvancedOutput(sourcePath, outputFolder);
        default: return kFileNotSaved;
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

        switch (page.SaveOutputForMode(sourcePath, outputFolder)) {
            case CQuorvixSaveFilesDlg::kFileSaved:
                return EndCompleted(page, kSaveStatusCompleted, kSaveSingleFileCompleted);
            case CQuorvixSaveFilesDlg::kFileImagesOnly: return EndImagesOnly(page, outputFolder);
            default: return EndAborted(page);
        }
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
        std::vector<CString> failed, imagesOnly;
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
            const int result = page.SaveOutputForMode(sourcePath, outputFolder);
            if (result == CQuorvixSaveFilesDlg::kFileSaved) {
                ++saved;
            } else if (result == CQuorvixSaveFilesDlg::kFileImagesOnly) {
                imagesOnly.push_back(sourcePath);
            } else if (IsStopRequested()) {
                stopped = true;  // the file Stop cut short; those saved before it stay
                break;
            } else {
                failed.push_back(sourcePath);
            }
        }

        if (stopped || (saved == 0 && imagesOnly.empty())) return EndAborted(page);
        if (!failed.empty() || !imagesOnly.empty())
            return EndCompleted(page, kSaveStatusCompletedWithErrors,
                                PartialListMessage(saved, count, failed, imagesOnly));
        return EndCompleted(page, kSaveStatusCompleted, kSaveFileListCompleted);
    });
}
