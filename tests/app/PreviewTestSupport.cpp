/*
 * Builds the inputs for preview tests: images encoded in memory, and a damaged package with no
 * central directory. It also drives PreviewPageTest, which opens a TracedPreviewPage on a source
 * file and waits for its job. OpenOn sets the app's file and mode fields and installs a tracing
 * callback before it creates the page. The callback records each control state that differs from
 * the last one recorded. WaitForJob waits first for the job thread, then for the browser to finish
 * loading, and then adds the final state. Statuses, LogLines and ThumbnailCaptions are read from
 * the trace or the page's lists. ClosePage waits for the job before it deletes the page.
 */
#include "PreviewTestSupport.h"

#include <QBuffer>
#include <QListWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace testing_support;

namespace {

// Fills an ARGB32 image with one colour and saves it in the given format into an in-memory buffer.
// If saving fails, the returned string is empty.
std::string Encode(int width, int height, QRgb colour, const char* format) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

}  // namespace

std::string PicturePng(int width, int height, QRgb colour) { return Encode(width, height, colour, "PNG"); }
std::string PictureJpeg(int width, int height, QRgb colour) { return Encode(width, height, colour, "JPEG"); }

// The sample has a bold heading and a 2 by 2 table. It also has a paragraph whose text contains
// non-ASCII bytes.
std::string SampleDocumentXml() {
    return DocumentXml(ParagraphXml(RunXml("Quarterly report", "<w:b/>")) +
                       TableXml({{ParagraphXml(RunXml("North")), ParagraphXml(RunXml("1200"))},
                                 {ParagraphXml(RunXml("South")), ParagraphXml(RunXml("950"))}}) +
                       ParagraphXml(RunXml("Gr\xC3\xBC\xC3\x9F" "e aus dem Keller")));
}

std::string BuildDamagedPackage(const std::vector<PackagePicture>& pictures, bool withDocument,
                                const std::string& documentXml) {
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml",
                        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    builder.AddDeflated("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>");
    // Without a document part, only the pictures are left to recover.
    if (withDocument) builder.AddDeflated("word/document.xml", documentXml);
    builder.AddDeflated("word/styles.xml", "<?xml version=\"1.0\"?><w:styles/>");
    // Pictures are stored uncompressed, while every XML part is deflated.
    for (const PackagePicture& picture : pictures) builder.AddStored("word/media/" + picture.name, picture.bytes);
    // The salvage copies no entry whose data runs to the very end of the file.
    builder.AddDeflated("word/settings.xml", "<?xml version=\"1.0\"?><w:settings/>");
    // No central directory: the package was cut short.
    return builder.Build(false).bytes;
}

// The three pictures differ in format and shape: a 300 by 100 PNG, a 64 by 256 JPEG, and a 120 by
// 80 PNG. The third is white, with a black 20 by 20 square covering x 50 to 69 and y 30 to 49.
std::vector<PackagePicture> ThreePictures() {
    QImage dotted(120, 80, QImage::Format_ARGB32);
    dotted.fill(0xFFFFFFFF);
    for (int y = 30; y < 50; ++y)
        for (int x = 50; x < 70; ++x) dotted.setPixel(x, y, 0xFF000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    dotted.save(&buffer, "PNG");
    return {{"image1.png", PicturePng(300, 100, 0xFFCC2020)},
            {"image2.jpeg", PictureJpeg(64, 256, 0xFF2040C0)},
            {"image3.png", bytes.toStdString()}};
}

// The page is closed before the base teardown runs, so its job has ended by then.
void PreviewPageTest::TearDown() {
    ClosePage();
    PageTest::TearDown();
}

// The job is waited for before the page is deleted. Calling this again with no page open only
// clears the tracing state.
void PreviewPageTest::ClosePage() {
    if (m_page) {
        WaitForJob();
        delete m_page;
        m_page = nullptr;
    }
    // Resetting the tracing stops the callback that reads m_page.
    m_tracing.reset();
    m_trace.clear();
    m_onState = nullptr;
}

TracedPreviewPage* PreviewPageTest::Open(int mode, const std::string& package, const wchar_t* fileName) {
    const CString source = m_sources.Join(fileName);
    EXPECT_TRUE(WriteFileBytes(source, package));
    return OpenOn(mode, source);
}

// Points the page at Gone.docx in the sources folder without writing that file.
TracedPreviewPage* PreviewPageTest::OpenMissing(int mode) { return OpenOn(mode, m_sources.Join(L"Gone.docx")); }

TracedPreviewPage* PreviewPageTest::OpenOn(int mode, const CString& source) {
    m_app.m_strSourceFile = source;
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = mode;
    // The tracing callback is installed before the page is constructed, so it can fire during
    // construction and Create. While m_page is still null it returns early. A state equal to the
    // last one recorded is dropped, so the trace holds only changes. The m_onState hook sees each
    // new state.
    m_tracing.emplace([this] {
        if (!m_page) return;
        const PreviewPageState state = Snapshot();
        if (!m_trace.empty() && m_trace.back() == state) return;
        m_trace.push_back(state);
        if (m_onState) m_onState(state);
    });
    m_page = new TracedPreviewPage(nullptr);
    EXPECT_TRUE(m_page->Create(IDD_FILE_PREVIEW, nullptr));
    m_page->ShowWindow(SW_SHOW);
    return m_page;
}

// Waiting for the thread alone is not enough, because the Standard job leaves work for the view.
void PreviewPageTest::WaitForJob() {
    WaitForJobThread();
    // The Standard job leaves its files until the view has loaded them.
    bool loaded = false;
    m_page->m_Browser.WhenLoaded([&loaded] { loaded = true; });
    ASSERT_TRUE(PumpEventsUntil([&loaded] { return loaded; }, 60000)) << "the view did not load";
    // A short pump lets events queued by the load reach the controls before the final snapshot.
    Pump(20);
    // The job's last step (the flag going down) is no control operation.
    const PreviewPageState end = Snapshot();
    // The final state is appended only if it differs from the last recorded one. This keeps the
    // no-duplicate rule of the tracing callback.
    if (m_trace.empty() || !(m_trace.back() == end)) m_trace.push_back(end);
}

void PreviewPageTest::WaitForJobThread() {
    ASSERT_TRUE(PumpEventsUntil([this] { return !m_page->IsJobAlive(); }, 120000)) << "the job did not end";
}

// PBM_GETRANGE with TRUE returns the bar's low end, and with FALSE its high end. The running count
// is read from the app's atomic counter.
PreviewPageState PreviewPageTest::Snapshot() const {
    PreviewPageState state;
    CWnd& page = *m_page;
    state.statusShown = Shown(page, IDC_STATIC_PREVIEW_STATUS);
    m_page->m_staticStatus.GetWindowText(state.status);
    state.nextShown = Shown(page, IDC_BTN_NEXT);
    state.stopShown = Shown(page, IDC_BTN_STOP);
    state.barShown = Shown(page, IDC_PROGRESS);
    state.barLow = static_cast<int>(m_page->m_progress.SendMessage(PBM_GETRANGE, TRUE, 0));
    state.barHigh = static_cast<int>(m_page->m_progress.SendMessage(PBM_GETRANGE, FALSE, 0));
    state.barPos = static_cast<int>(m_page->m_progress.SendMessage(PBM_GETPOS, 0, 0));
    state.running = m_app.m_nRunning.load();
    state.thumbnails = m_page->m_lstImages.GetItemCount();
    state.logLines = m_page->m_lstLog.GetItemCount();
    return state;
}

// Only statuses that were on screen are kept, and repeats in a row are merged. For example, traced
// statuses A, A, B, A give A, B, A.
std::vector<CString> PreviewPageTest::Statuses() const {
    std::vector<CString> texts;
    for (const PreviewPageState& state : m_trace)
        if (state.statusShown && (texts.empty() || texts.back() != state.status)) texts.push_back(state.status);
    return texts;
}

std::vector<CString> PreviewPageTest::LogLines() const {
    std::vector<CString> lines;
    for (int i = 0; i < m_page->m_lstLog.GetItemCount(); ++i) lines.push_back(m_page->m_lstLog.GetItemText(i, 0));
    return lines;
}

std::vector<CString> PreviewPageTest::ThumbnailCaptions() const {
    std::vector<CString> captions;
    for (int i = 0; i < m_page->m_lstImages.GetItemCount(); ++i)
        captions.push_back(m_page->m_lstImages.GetItemText(i, 0));
    return captions;
}

// toPlainText answers asynchronously, so events are pumped for up to 20 seconds. If there is no
// view, or no answer arrives in time, the result is empty.
QString PreviewPageTest::BrowserText() const {
    QWebEngineView* view = m_page->m_Browser.View();
    if (!view) return {};
    QString text;
    bool ready = false;
    view->page()->toPlainText([&](const QString& result) {
        text = result;
        ready = true;
    });
    PumpEventsUntil([&] { return ready; }, 20000);
    return text;
}

void PreviewPageTest::PressStop() {
    // Queues IDYES as the answer to the next message box, so a confirmation raised by Stop is
    // answered Yes.
    m_boxes.answers.push_back(IDYES);
    Click(*m_page, IDC_BTN_STOP);
}
