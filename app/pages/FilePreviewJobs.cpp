// The preview jobs: a trial recovery of the one damaged file inside the work
// folder, run on the preview page's worker thread. Every control operation below
// is carried to the UI thread and waited for, as a sent message.
#include <QImage>

#include "app/OutputFolderName.h"
#include "app/ParlowenApp.h"
#include "app/UnzipStep.h"
#include "app/WorkFolder.h"
#include "app/pages/CQuorvixFilePreviewDlg.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Thumbnail.h"

namespace {

// ---- texts ----
constexpr const wchar_t* kInvalidSourceText = L"Selected file is not valid.Please select another file to recover.";
constexpr const wchar_t* kStatusRunning = L"Please wait while process is running....";
constexpr const wchar_t* kStatusAnalyzingFile = L"Analyzing corrupt file....";
constexpr const wchar_t* kStatusExtractingImages = L"Please wait while images are extracting..";
constexpr const wchar_t* kStatusImagesDone = L"Image extraction done..";
constexpr const wchar_t* kStatusScanning = L"Scanning....(1/6)";
constexpr const wchar_t* kStatusAnalyzing = L"Analyzing....(2/6)";
constexpr const wchar_t* kStatusPreparing = L"Preparing....(3/6)";
constexpr const wchar_t* kStatusExtracting = L"Extracting....(4/6)";
constexpr const wchar_t* kStatusWriting = L"Writing data ....(5/6)";
constexpr const wchar_t* kStatusVerifying = L"Verifying data ....(6/6)";
constexpr const wchar_t* kStatusCompleted = L"Repairing process completed successfully.";
constexpr const wchar_t* kStatusAborted = L"Repairing process aborted.";
constexpr const wchar_t* kLogStarts = L"Recovery process starts...";
constexpr const wchar_t* kLogRecoveringImages = L"Recovering images from file...";
constexpr const wchar_t* kLogNoData = L"No data to recover,please select standard mode to recover the data.";
constexpr const wchar_t* kImageCaptionPrefix = L"Image";
constexpr const wchar_t* kImageRecoveredSuffix = L" recovered...";
constexpr const wchar_t* kDocumentPart = L"word/document.xml";
constexpr const wchar_t* kPreviewFileName = L"output.html";

// White pixels of a thumbnail show the list's background.
constexpr COLORREF kThumbnailMaskColour = RGB(255, 255, 255);

// The Standard job's percentage bar for its image loop.
constexpr int kStandardImageRange = 100;
// The preview must be in the view before the work folder (and output.html with it)
// goes; a view that has not loaded it by then is not waited for any longer.
constexpr DWORD kPreviewLoadTimeoutMs = 20000;

enum class Mode { Standard, Advanced };

// One run of a preview job on its page.
class PreviewJob {
public:
    PreviewJob(CQuorvixFilePreviewDlg* page, Mode mode) : m_page(page), m_app(GetParlowenApp()), m_mode(mode) {}

    UINT Run();

private:
    bool IsStandard() const { return m_mode == Mode::Standard; }

    void SetStatus(LPCWSTR text) { m_page->m_staticStatus.SetWindowText(text); }
    void SetBarPos(int position) { m_page->m_progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0); }
    void SetBarRange(int low, int high) {
        m_page->m_progress.SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
    // Appends one line at the end of the log list.
    void Log(LPCWSTR text) {
        const int count = m_page->m_lstLog.GetItemCount();
        m_page->m_lstLog.InsertItem(count, text);
    }
    // Asks the browser view to load a file; COM is started around each request on
    // this thread, as the view's interface expects.
    void ShowInBrowser(const CString& path) {
        CoInitialize(nullptr);
        m_page->m_Browser.NavigateTo(path);
        CoUninitialize();
    }

    void Start();
    void ExtractImages(const CString& documentFolder);
    void AddThumbnail(const CString& file);
    void DeleteScanner() {
        delete m_page->m_pScanner;
        m_page->m_pScanner = nullptr;
    }
    void CleanWorkFolder();
    UINT EndSuccessfully();
    UINT EndAborted();
    UINT EndWithNoData();

    CQuorvixFilePreviewDlg* m_page;
    CParlowenApp* m_app;
    Mode m_mode;
};

UINT PreviewJob::Run() {
    if (m_page == nullptr || m_app == nullptr) return 0;
    // 1. The source must still exist.
    if (_waccess(m_app->m_strSourceFile, 0) != 0) {
        BCGPMessageBox(m_page->GetSafeHwnd(), kInvalidSourceText, kParlowenCaption, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    try {
        Start();

        // 3. The please-wait page holds the view until the preview replaces it.
        if (IsStandard()) {
            CString waitPage;
            if (m_app->WriteWaitPage(waitPage) && _waccess(waitPage, 0) == 0) ShowInBrowser(waitPage);
        }

        // 4. The template package and the two extraction folders.
        CString templatePath;
        m_app->WriteTemplateDocx(templatePath);
        const CString workFolder = m_app->GetTempWorkFolder();
        const CString documentFolder = m_app->MakeDocumentFolder(m_app->m_strSourceFile);
        const CString templateFolder = m_app->MakeTemplateFolder();

        // 5. The unzip step, its progress on this page's bar.
        m_page->m_progress.ShowWindow(SW_SHOW);
        SetStatus(kStatusAnalyzingFile);
        ExtractDocxAndTemplate(m_app->m_strSourceFile, templatePath, documentFolder, templateFolder,
                               m_page->GetSafeHwnd());

        // 6.
        if (!IsStandard()) Log(kLogRecoveringImages);

        // 7. Nothing was extracted: the folder could not be made.
        if (documentFolder.IsEmpty() || _waccess(documentFolder, 0) != 0)
            return IsStandard() ? EndAborted() : EndWithNoData();

        // 8.
        ExtractImages(documentFolder);

        // 9. A scanner of this job's own, reporting to this page.
        DeleteScanner();
        m_page->m_pScanner = new CDocxXmlScanner();
        CDocxXmlScanner* scanner = m_page->m_pScanner;
        scanner->m_hProgressWnd = m_page->GetSafeHwnd();

        // 10.
        SetStatus(kStatusScanning);
        if (scanner->OpenDocumentXml(documentFolder + kDocumentPart) != 1) return EndAborted();

        // 11. The engine.
        SetStatus(kStatusAnalyzing);
        scanner->ScanBlockMarkers();
        SetStatus(kStatusPreparing);
        scanner->CollapseTableMarkers();
        SetStatus(kStatusExtracting);
        if (IsStandard()) {
            scanner->ExtractRuns();
            SetStatus(kStatusWriting);
            const CString previewPath = documentFolder + kPreviewFileName;
            SetStatus(kStatusVerifying);
            scanner->WriteHtmlPreview(previewPath);
            ShowInBrowser(previewPath);
            SetStatus(kStatusCompleted);
            scanner->ReleaseScanData();
            if (scanner->m_File.IsOpen()) scanner->m_File.Close();
            DeleteScanner();
        } else {
            scanner->RebuildDocumentXml(documentFolder, templateFolder);
            if (scanner->m_File.IsOpen()) scanner->m_File.Close();
            const CString trialFolder = workFolder + kTrialFolderName;
            CreateDirectoryW(trialFolder);
            const CString trialPackage = WithTrailingSeparator(trialFolder) + kTrialFileName;
            SetStatus(kStatusWriting);
            SetStatus(kStatusVerifying);
            scanner->ZipFolder(trialPackage, templateFolder);
            DeleteScanner();
        }
        return EndSuccessfully();
    } catch (...) {
        // Nothing in the job reports an error by exception; one that arrives anyway
        // (memory running out) must not leave the page busy for ever.
        return EndAborted();
    }
}

// 2. The page turns busy: Stop in the place of Next.
void PreviewJob::Start() {
    m_page->m_staticStatus.ShowWindow(SW_SHOW);
    m_page->m_btnNext.ShowWindow(SW_HIDE);
    m_page->m_btnStop.ShowWindow(SW_SHOW);
    m_app->m_nRunning.store(1);
    if (IsStandard()) {
        SetStatus(kStatusRunning);
    } else {
        Log(kLogStarts);
    }
}

void PreviewJob::ExtractImages(const CString& documentFolder) {
    m_app->m_arrImageFiles.RemoveAll();
    SetStatus(kStatusExtractingImages);
    if (!m_app->CollectImageFiles(documentFolder)) return;
    const int count = m_app->m_arrImageFiles.GetSize();
    if (IsStandard()) {
        // Every picture is shown, Stop or not: the loop is short and the list must
        // match the pictures found.
        if (count >= 1) {
            SetBarPos(0);
            SetBarRange(0, kStandardImageRange);
            for (int i = 0; i < count; ++i) {
                AddThumbnail(m_app->m_arrImageFiles.GetAt(i));
                SetBarPos(i);
            }
        }
        SetStatus(kStatusImagesDone);
        SetBarPos(kStandardImageRange);
        return;
    }
    if (count == 0) return;
    m_page->m_progress.ShowWindow(SW_SHOW);
    SetBarPos(0);
    SetBarRange(0, count);
    for (int i = 0; i < count && m_app->m_nRunning.load() != 0; ++i) {
        AddThumbnail(m_app->m_arrImageFiles.GetAt(i));
        SetBarPos(i);
    }
    SetBarPos(count);
    SetStatus(kStatusImagesDone);
    m_page->m_progress.ShowWindow(SW_HIDE);
}

// One picture: a framed 200 x 200 thumbnail with white as the list's background,
// as list item k with image k. A picture that cannot be decoded gets a stand-in,
// so that the items after it keep their own images.
void PreviewJob::AddThumbnail(const CString& file) {
    QImage thumbnail = MakeFramedThumbnailOfFile(file);
    if (thumbnail.isNull()) thumbnail = MakePlaceholderThumbnail();
    m_page->m_imgThumbnails.Add(thumbnail, kThumbnailMaskColour);
    m_page->m_lstImages.SetImageList(&m_page->m_imgThumbnails, LVSIL_NORMAL);
    const int item = m_page->m_lstImages.GetItemCount();
    CString caption;
    caption.Format(L"%ls%d", kImageCaptionPrefix, item + 1);
    m_page->m_lstImages.InsertItem(item, caption, item);
    if (!IsStandard()) Log(caption + kImageRecoveredSuffix);
}

void PreviewJob::CleanWorkFolder() {
    // The preview in the view is read from output.html inside the work folder: the
    // folder goes only once the view has it.
    if (IsStandard()) m_page->m_Browser.WaitForNavigation(kPreviewLoadTimeoutMs);
    m_app->CleanTempWorkFolder();
}

// 12.
UINT PreviewJob::EndSuccessfully() {
    if (IsStandard()) {
        m_page->m_btnStop.ShowWindow(SW_HIDE);
        m_page->m_btnNext.ShowWindow(SW_SHOW);
        SetBarPos(0);
        m_page->m_progress.ShowWindow(SW_HIDE);
        CleanWorkFolder();
    } else {
        SetStatus(kStatusCompleted);
        Log(kStatusCompleted);
        m_page->m_btnStop.ShowWindow(SW_HIDE);
        m_page->m_btnNext.ShowWindow(SW_SHOW);
        CleanWorkFolder();
    }
    m_app->m_nRunning.store(0);
    return 1;
}

// 13. The document could not be opened (or, in the Standard job, not even extracted).
UINT PreviewJob::EndAborted() {
    DeleteScanner();
    m_page->m_btnStop.ShowWindow(SW_HIDE);
    m_page->m_btnNext.ShowWindow(SW_SHOW);
    m_page->m_progress.ShowWindow(SW_HIDE);
    if (IsStandard()) {
        CleanWorkFolder();
        SetStatus(kStatusAborted);
    } else {
        SetStatus(kStatusAborted);
        CleanWorkFolder();
    }
    m_app->m_nRunning.store(0);
    return 0;
}

// 7, Advanced: nothing could be extracted.
UINT PreviewJob::EndWithNoData() {
    m_page->m_staticStatus.ShowWindow(SW_HIDE);
    m_page->m_btnStop.ShowWindow(SW_HIDE);
    m_page->m_btnNext.ShowWindow(SW_SHOW);
    Log(kLogNoData);
    CleanWorkFolder();
    m_app->m_nRunning.store(0);
    return 0;
}

}  // namespace

UINT StandardPreviewThreadProc(LPVOID pParam) {
    return PreviewJob(static_cast<CQuorvixFilePreviewDlg*>(pParam), Mode::Standard).Run();
}

UINT AdvancedPreviewThreadProc(LPVOID pParam) {
    return PreviewJob(static_cast<CQuorvixFilePreviewDlg*>(pParam), Mode::Advanced).Run();
}
