#pragma once
// Running the preview page and its jobs in tests: a damaged package built in code,
// the page opened on it, and a trace of everything the page showed, taken after
// each operation that the job (or the engine under it) carried to the UI thread.
#include <QImage>
#include <QProgressBar>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DocumentBuilder.h"
#include "PackageBuilder.h"
#include "PageTestSupport.h"
#include "TracingBridge.h"
#include "app/ParlowenApp.h"
#include "app/pages/CQuorvixFilePreviewDlg.h"
#include "res/ui/UiResourceIds.h"

// What a user could see of the page at one moment.
struct PreviewPageState {
    bool statusShown = false;
    CString status;
    bool nextShown = false;
    bool stopShown = false;
    bool barShown = false;
    int barLow = 0, barHigh = 0, barPos = 0;
    int running = 0;
    int thumbnails = 0;
    int logLines = 0;
    bool operator==(const PreviewPageState&) const = default;
};

struct ProgressMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ProgressMessage&) const = default;
};

// The preview page with the engine's progress messages recorded on their way in.
class TracedPreviewPage : public CQuorvixFilePreviewDlg {
public:
    using CQuorvixFilePreviewDlg::CQuorvixFilePreviewDlg;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PROGRESS_RANGE || message == WM_PROGRESS_POS) {
            progressMessages.push_back({message, wParam, lParam});
            if (onProgressMessage) onProgressMessage(progressMessages.back());
        }
        return CQuorvixFilePreviewDlg::WindowProc(message, wParam, lParam);
    }
    std::vector<ProgressMessage> progressMessages;
    std::function<void(const ProgressMessage&)> onProgressMessage;
};

// The pieces of the test package.
std::string PicturePng(int width, int height, QRgb colour);
std::string PictureJpeg(int width, int height, QRgb colour);
// word/document.xml with two paragraphs and a 2 x 2 table between them.
std::string SampleDocumentXml();

struct PackagePicture {
    std::string name;
    std::string bytes;
};
// A package with the sample document (unless withDocument is false), the parts
// around it and the pictures under word/media, with no central directory (damaged).
std::string BuildDamagedPackage(const std::vector<PackagePicture>& pictures, bool withDocument = true,
                                const std::string& documentXml = SampleDocumentXml());
// The three pictures of the examples: a red PNG, a blue JPEG, a white PNG with a dot.
std::vector<PackagePicture> ThreePictures();

class PreviewPageTest : public PageTest {
protected:
    void TearDown() override;

    // Writes the package as the source file and opens the preview page on it in the
    // given mode (1 Standard, 2 Advanced), as the recovery-mode page's Next does; the
    // job starts. Returns the page; it lives until the test ends.
    TracedPreviewPage* Open(int mode, const std::string& package, const wchar_t* fileName = L"Report.docx");
    // Opens the page on a source file that does not exist.
    TracedPreviewPage* OpenMissing(int mode);
    TracedPreviewPage* OpenOn(int mode, const CString& source);
    // Waits for the job, closes the page and forgets its trace, so that a test can
    // open another.
    void ClosePage();
    // Runs the UI until the job's thread has ended and the view has loaded what the
    // job asked it to show (the Standard job's files stay until then).
    void WaitForJob();
    // Runs the UI only until the job's thread has ended.
    void WaitForJobThread();

    PreviewPageState Snapshot() const;
    // Consecutive equal values of a field of the trace, folded into one.
    template <class Value, class Field>
    std::vector<Value> Channel(Field field) const {
        std::vector<Value> values;
        for (const PreviewPageState& state : m_trace) {
            Value value = field(state);
            if (values.empty() || !(values.back() == value)) values.push_back(value);
        }
        return values;
    }
    std::vector<CString> Statuses() const;  // status texts while shown, in order
    std::vector<CString> LogLines() const;
    std::vector<CString> ThumbnailCaptions() const;
    QString BrowserText() const;
    // Presses Stop and answers its question with Yes.
    void PressStop();

    TracedPreviewPage* m_page = nullptr;
    std::vector<PreviewPageState> m_trace;
    // Called on the UI thread after each state of the trace was recorded.
    std::function<void(const PreviewPageState&)> m_onState;
    std::optional<TracingBridge> m_tracing;
    testing_support::TempFolder m_sources;
};

// Every state holds x.
template <class Predicate>
bool Always(const std::vector<PreviewPageState>& trace, Predicate x) {
    for (const auto& state : trace)
        if (!x(state)) return false;
    return true;
}

// True when want appears in have in order (other values may lie between).
template <class T>
bool ContainsInOrder(const std::vector<T>& have, const std::vector<T>& want) {
    std::size_t at = 0;
    for (const T& value : have)
        if (at < want.size() && value == want[at]) ++at;
    return at == want.size();
}
