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
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/core/WinApp.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Thumbnail.h"

namespace {

// White pixels of a thumbnail show the list's background.
constexpr COLORREF kThumbnailMaskColour = RGB(255, 255, 255);

// The Standard job's percentage bar for its image loop.
constexpr int kStandardImageRange = 100;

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
    // Its destructor closes the document and frees the scan data.
    void DeleteScanner() {
        delete m_page->m_pScanner;
        m_page->m_pScanner = nullptr;
    }
    // What the view shows is read from the work folder: in Standard Mode the folder
    // goes once the view has loaded it (or the page was left), and Next does not
    // wait for that; the Advanced job's folder goes at once.
    void ReleaseWorkFolder();
    // The job's last steps on every way out: the flag cleared, Next in Stop's place.
    void OfferNext();
    void ShowEmptyPage();
    UINT EndSuccessfully();
    UINT EndAborted();
    // The document part is missing, cannot be opened, or nothing of it shows.
    UINT EndUnrecoverable();
    // No preview; the status says why.
    UINT EndWithoutPreview(LPCWSTR status);
    UINT EndWithNoData();

    CQuorvixFilePreviewDlg* m_page;
    CParlowenApp* m_app;
    Mode m_mode;
    bool m_waitPageShown = false;
    int m_imagesShown = 0;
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
        SetStatus(kPreviewStatusAnalyzingFile);
        const int extracted = ExtractDocxAndTemplate(m_app->m_strSourceFile, templatePath, documentFolder,
                                                     templateFolder, m_page->GetSafeHwnd());
        if (!IsStandard()) Log(kPreviewLogRecoveringImages);

        // No folder to extract into: the Advanced log says there is nothing to recover.
        if (documentFolder.IsEmpty() || _waccess(documentFolder, 0) != 0)
            return IsStandard() ? EndAborted() : EndWithNoData();
        // A package that could not be read whole, or a Stop: what was extracted is
        // no ground for a preview.
        if (extracted == 0 || IsStopRequested()) return EndAborted();

        ExtractImages(documentFolder);
        if (IsStopRequested()) return EndAborted();

        // A scanner of this job's own, reporting to this page.
        DeleteScanner();
        m_page->m_pScanner = new CDocxXmlScanner();
        CDocxXmlScanner* scanner = m_page->m_pScanner;
        scanner->m_hProgressWnd = m_page->GetSafeHwnd();

        const CString documentPart = DocumentPartPath(documentFolder);
        SetStatus(kStatusScanning);
        if (scanner->OpenDocumentXml(documentPart) != 1) return EndUnrecoverable();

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
            if (IsStopRequested() || scanner->WriteHtmlPreview(previewPath) != 0 || IsStopRequested()) return EndAborted();
            // A blank page is a preview only of a document that has no content itself.
            if (!HasRecoveredContent(RunsShowContent(scanner->m_Runs), documentPart, RepairOutput::kStandardPage))
                return EndUnrecoverable();
            ShowInBrowser(previewPath);
            SetStatus(kPreviewStatusCompleted);
            DeleteScanner();
        } else {
            const int rebuilt = IsStopRequested() ? 0 : scanner->RebuildDocumentXml(documentFolder, templateFolder);
            if (scanner->m_File.IsOpen()) scanner->m_File.Close();
            if (rebuilt != 1 || IsStopRequested()) return EndAborted();
            if (!HasRecoveredContent(PartShowsContent(DocumentPartPath(templateFolder)), documentPart,
                                     RepairOutput::kAdvancedPackage))
                return EndUnrecoverable();
            const CString trialFolder = workFolder + kTrialFolderName;
            CreateDirectoryW(trialFolder);
            const CString trialPackage = WithTrailingSeparator(trialFolder) + kTrialFileName;
            SetStatus(kStatusWriting);
            SetStatus(kStatusVerifying);
            if (scanner->ZipFolder(trialPackage, templateFolder) == 0 || IsStopRequested()) return EndAborted();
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
        SetStatus(kPreviewStatusRunning);
    } else {
        Log(kPreviewLogStarts);
    }
}

void PreviewJob::ExtractImages(const CString& documentFolder) {
    m_app->m_arrImageFiles.RemoveAll();
    SetStatus(kPreviewStatusExtractingImages);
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
        SetStatus(kPreviewStatusImagesDone);
        SetBarPos(kStandardImageRange);
        return;
    }
    if (count == 0) return;
    m_page->m_progress.ShowWindow(SW_SHOW);
    SetBarPos(0);
    SetBarRange(0, count);
    for (int i = 0; i < count && !IsStopRequested(); ++i) {
        AddThumbnail(m_app->m_arrImageFiles.GetAt(i));
        SetBarPos(i);
    }
    SetBarPos(count);
    SetStatus(kPreviewStatusImagesDone);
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
    caption.Format(L"%ls%d", kPreviewImageCaptionPrefix, item + 1);
    m_page->m_lstImages.InsertItem(item, caption, item);
    ++m_imagesShown;
    if (!IsStandard()) Log(caption + kPreviewImageRecoveredSuffix);
}

// An aborted Standard job leaves no please-wait page turning in the view.
void PreviewJob::ShowEmptyPage() {
    CString path;
    if (m_app->WriteEmptyPage(path)) ShowInBrowser(path);
}

void PreviewJob::ReleaseWorkFolder() {
    if (IsStandard()) {
        m_page->CleanWorkFolderOnceViewLoaded();
    } else {
        m_app->CleanTempWorkFolder();
    }
}

// The flag goes to 0 before Next shows, so that Next is never shown on a page that
// still counts as running; the thread returns right after.
void PreviewJob::OfferNext() {
    m_app->m_nRunning.store(0);
    m_page->m_btnStop.ShowWindow(SW_HIDE);
    m_page->m_btnNext.ShowWindow(SW_SHOW);
}

UINT PreviewJob::EndSuccessfully() {
    if (IsStandard()) {
        SetBarPos(0);
        m_page->m_progress.ShowWindow(SW_HIDE);
    } else {
        SetStatus(kPreviewStatusCompleted);
        Log(kPreviewStatusCompleted);
    }
    ReleaseWorkFolder();
    OfferNext();
    return 1;
}

// Nothing to preview: the document could not be extracted, opened or written,
// nothing of its content was recovered, or the user stopped the job.
UINT PreviewJob::EndAborted() { return EndWithoutPreview(kStatusAborted); }

// The pictures shown are what a save with "Save recovered images" keeps of such a
// document, so the end says that they alone were recovered; without pictures, or
// after Stop, the job is aborted.
UINT PreviewJob::EndUnrecoverable() {
    if (m_imagesShown == 0 || IsStopRequested()) return EndAborted();
    if (!IsStandard()) Log(kStatusImagesOnly);
    return EndWithoutPreview(kStatusImagesOnly);
}

UINT PreviewJob::EndWithoutPreview(LPCWSTR status) {
    DeleteScanner();
    if (IsStandard() && m_waitPageShown) ShowEmptyPage();
    m_page->m_progress.ShowWindow(SW_HIDE);
    SetStatus(status);
    ReleaseWorkFolder();
    OfferNext();
    return 0;
}

// Advanced: there was no folder to extract into.
UINT PreviewJob::EndWithNoData() {
    m_page->m_staticStatus.ShowWindow(SW_HIDE);
    Log(kPreviewLogNoData);
    ReleaseWorkFolder();
    OfferNext();
    return 0;
}

}  // namespace

UINT StandardPreviewThreadProc(LPVOID pParam) {
    return PreviewJob(static_cast<CQuorvixFilePreviewDlg*>(pParam), Mode::Standard).Run();
}

UINT AdvancedPreviewThreadProc(LPVOID pParam) {
    return PreviewJob(static_cast<CQuorvixFilePreviewDlg*>(pParam), Mode::Advanced).Run();
}
