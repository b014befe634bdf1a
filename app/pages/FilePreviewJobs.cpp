// The preview jobs: a trial recovery of the one damaged file inside the work
// folder, run on the preview page's worker thread. Every control operation below
// is carried to the UI thread and waited for, as a sent message.
#include <QImage>

#include "app/PathHelpers.h"
#include "app/ParlowenApp.h"
#include "app/UnzipStep.h"
#include "app/WorkFolder.h"
#include "app/pages/CQuorvixFilePreviewDlg.h"
#include "app/pages/JobTexts.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Thumbnail.h"

namespace {

// ---- texts of the preview jobs alone (the shared ones are in JobTexts.h) ----
constexpr const wchar_t* kStatusRunning = L"Please wait while process is running....";
constexpr const wchar_t* kStatusAnalyzingFile = L"Analyzing corrupt file....";
constexpr const wchar_t* kStatusExtractingImages = L"Please wait while images are extracting..";
constexpr const wchar_t* kStatusImagesDone = L"Image extraction done..";
constexpr const wchar_t* kStatusCompleted = L"Repairing process completed successfully.";
constexpr const wchar_t* kLogStarts = L"Recovery process starts...";
constexpr const wchar_t* kLogRecoveringImages = L"Recovering images from file...";
constexpr const wchar_t* kLogNoData = L"No data to recover,please select standard mode to recover the data.";
constexpr const wchar_t* kImageCaptionPrefix = L"Image";
constexpr const wchar_t* kImageRecoveredSuffix = L" recovered...";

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
    // The job set the flag to 1 at its start; only Stop clears it before the end.
    bool IsStopped() const { return m_app->m_nRunning.load() == 0; }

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
    // Its destructor closes the document and frees the scan data.
    void DeleteScanner() {
        delete m_page->m_pScanner;
        m_page->m_pScanner = nullptr;
    }
    // The preview in the view is read from a file inside the work folder: the
    // folder goes only once the view has it.
    void WaitForView();
    void ShowEmptyPage();
    UINT EndSuccessfully();
    UINT EndAborted();
    UINT EndWithNoData();

    CQuorvixFilePreviewDlg* m_page;
    CParlowenApp* m_app;
    Mode m_mode;
    bool m_waitPageShown = false;
};

UINT PreviewJob::Run() {
    if (m_page == nullptr || m_app == nullptr) return 0;
    // A source that went away, or one that is no regular file (a FIFO would block
    // the unzip for ever), is refused before the page turns busy.
    if (!IsRegularFile(m_app->m_strSourceFile)) {
        BCGPMessageBox(m_page->GetSafeHwnd(), kInvalidSourceText, kParlowenCaption, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    try {
        Start();

        // The please-wait page holds the view until the preview replaces it.
        if (IsStandard()) {
            CString waitPage;
            if (m_app->WriteWaitPage(waitPage)) {
                ShowInBrowser(waitPage);
                m_waitPageShown = true;
            }
        }

        CString templatePath;
        m_app->WriteTemplateDocx(templatePath);
        const CString workFolder = m_app->GetTempWorkFolder();
        const CString documentFolder = m_app->MakeDocumentFolder(m_app->m_strSourceFile);
        const CString templateFolder = m_app->MakeTemplateFolder();

        m_page->m_progress.ShowWindow(SW_SHOW);
        SetStatus(kStatusAnalyzingFile);
        const int extracted = ExtractDocxAndTemplate(m_app->m_strSourceFile, templatePath, documentFolder,
                                                     templateFolder, m_page->GetSafeHwnd());
        if (!IsStandard()) Log(kLogRecoveringImages);

        // No folder to extract into: the Advanced log says there is nothing to recover.
        if (documentFolder.IsEmpty() || _waccess(documentFolder, 0) != 0)
            return IsStandard() ? EndAborted() : EndWithNoData();
        // A package that could not be read whole, or a Stop: what was extracted is
        // no ground for a preview.
        if (extracted == 0 || IsStopped()) return EndAborted();

        ExtractImages(documentFolder);
        if (IsStopped()) return EndAborted();

        // A scanner of this job's own, reporting to this page.
        DeleteScanner();
        m_page->m_pScanner = new CDocxXmlScanner();
        CDocxXmlScanner* scanner = m_page->m_pScanner;
        scanner->m_hProgressWnd = m_page->GetSafeHwnd();

        SetStatus(kStatusScanning);
        if (scanner->OpenDocumentXml(documentFolder + kDocumentPart) != 1) return EndAborted();

        SetStatus(kStatusAnalyzing);
        // A scan that ran out of memory kept no markers: nothing to preview.
        if (scanner->ScanBlockMarkers() != 1 || scanner->Failed()) return EndAborted();
        SetStatus(kStatusPreparing);
        scanner->CollapseTableMarkers();
        if (scanner->Failed()) return EndAborted();
        SetStatus(kStatusExtracting);
        if (IsStandard()) {
            scanner->ExtractRuns();  // the writer reads the scanner's own runs
            if (scanner->Failed()) return EndAborted();
            SetStatus(kStatusWriting);
            const CString previewPath = documentFolder + kHtmlOutputName;
            SetStatus(kStatusVerifying);
            // The engine's loops end early on Stop: a stopped preview is cut short.
            if (IsStopped() || scanner->WriteHtmlPreview(previewPath) != 0 || IsStopped()) return EndAborted();
            ShowInBrowser(previewPath);
            SetStatus(kStatusCompleted);
            DeleteScanner();
        } else {
            const int rebuilt = IsStopped() ? 0 : scanner->RebuildDocumentXml(documentFolder, templateFolder);
            if (scanner->m_File.IsOpen()) scanner->m_File.Close();
            if (rebuilt != 1 || IsStopped()) return EndAborted();
            const CString trialFolder = workFolder + kTrialFolderName;
            CreateDirectoryW(trialFolder);
            const CString trialPackage = WithTrailingSeparator(trialFolder) + kTrialFileName;
            SetStatus(kStatusWriting);
            SetStatus(kStatusVerifying);
            if (scanner->ZipFolder(trialPackage, templateFolder) == 0 || IsStopped()) return EndAborted();
            DeleteScanner();
        }
        return EndSuccessfully();
    } catch (...) {
        // Nothing in the job reports an error by exception; one that arrives anyway
        // (memory running out) must not leave the page busy for ever.
        try {
            return EndAborted();
        } catch (...) {
            m_app->m_nRunning.store(0);
            return 0;
        }
    }
}

// The page turns busy: Stop in the place of Next.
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
    for (int i = 0; i < count && !IsStopped(); ++i) {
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

// An aborted Standard job leaves no please-wait page turning in the view.
void PreviewJob::ShowEmptyPage() {
    CString path;
    if (m_app->WriteEmptyPage(path)) ShowInBrowser(path);
}

void PreviewJob::WaitForView() {
    if (IsStandard()) m_page->m_Browser.WaitForNavigation(kPreviewLoadTimeoutMs);
}

// Every end waits for the view before it shows Next: what the view shows is read
// from the work folder, which goes at the end, and Next is best not offered while
// the job still has that wait ahead of it.
UINT PreviewJob::EndSuccessfully() {
    WaitForView();
    if (IsStandard()) {
        m_page->m_btnStop.ShowWindow(SW_HIDE);
        m_page->m_btnNext.ShowWindow(SW_SHOW);
        SetBarPos(0);
        m_page->m_progress.ShowWindow(SW_HIDE);
        m_app->CleanTempWorkFolder();
    } else {
        SetStatus(kStatusCompleted);
        Log(kStatusCompleted);
        m_page->m_btnStop.ShowWindow(SW_HIDE);
        m_page->m_btnNext.ShowWindow(SW_SHOW);
        m_app->CleanTempWorkFolder();
    }
    m_app->m_nRunning.store(0);
    return 1;
}

// Nothing to preview: the document could not be extracted, opened or written, or
// the user stopped the job.
UINT PreviewJob::EndAborted() {
    DeleteScanner();
    if (IsStandard() && m_waitPageShown) ShowEmptyPage();
    WaitForView();
    m_page->m_btnStop.ShowWindow(SW_HIDE);
    m_page->m_btnNext.ShowWindow(SW_SHOW);
    m_page->m_progress.ShowWindow(SW_HIDE);
    if (IsStandard()) {
        m_app->CleanTempWorkFolder();
        SetStatus(kStatusAborted);
    } else {
        SetStatus(kStatusAborted);
        m_app->CleanTempWorkFolder();
    }
    m_app->m_nRunning.store(0);
    return 0;
}

// Advanced: there was no folder to extract into.
UINT PreviewJob::EndWithNoData() {
    m_page->m_staticStatus.ShowWindow(SW_HIDE);
    m_page->m_btnStop.ShowWindow(SW_HIDE);
    m_page->m_btnNext.ShowWindow(SW_SHOW);
    Log(kLogNoData);
    m_app->CleanTempWorkFolder();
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
