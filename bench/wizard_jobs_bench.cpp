// The preview and save jobs of the wizard, run by their pages offscreen, side by
// side with the engine chain alone on the same damaged package: a generated
// word/document.xml of 24 MB (about 150,000 paragraphs) and a few pictures.
//
// A page's time runs from the moment Next makes it (preview) or Save is pressed
// (save) to the end of the job's last step; the browser view is taken away first,
// so its loading of the preview stays out. The chain is the same engine work with
// no window to report to. Goal: each job within 1.5 times its chain.
//
// BM_PreviewNextWithView keeps the real view: its time runs from the moment Next
// makes the page to the moment the page offers Next, whatever the view is still
// loading; view_loaded_s is when the view had loaded the preview too. Goal: Next
// within 1.5 times the Standard chain.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/wizard_jobs_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QWebEngineView>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "app/ParlowenApp.h"
#include "app/UnzipStep.h"
#include "app/pages/CQuorvixFilePreviewDlg.h"
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/BrowserView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiThread.h"
#include "res/ui/UiResourceIds.h"
#include "support/DamagedDocx.h"
#include "support/DocumentBuilder.h"
#include "support/PackageBuilder.h"

using namespace testing_support;

namespace {

constexpr std::size_t kDocumentBytes = 24u << 20;
constexpr int kJobTimeoutMs = 600000;

const char* const kWords[] = {"recovery", "package", "paragraph", "the",   "of",     "table", "document",
                              "section",  "damaged", "repair",    "style", "content", "and",  "numbering"};

std::string Paragraph(std::mt19937& random) {
    std::string runs;
    for (int r = 0, n = 1 + static_cast<int>(random() % 3); r < n; ++r) {
        std::string text;
        for (int w = 0, words = 3 + static_cast<int>(random() % 8); w < words; ++w) {
            if (w) text += ' ';
            text += kWords[random() % std::size(kWords)];
        }
        std::string props = "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>";
        if (random() % 3 == 0) props += "<w:b/>";
        props += "<w:sz w:val=\"" + std::to_string(18 + 2 * (random() % 8)) + "\"/>";
        runs += RunXml(text, props, r > 0);
    }
    return ParagraphXml(runs, " w:rsidR=\"00" + std::to_string(100000 + random() % 900000) + "\"",
                        random() % 4 == 0 ? "<w:jc w:val=\"center\"/>" : "");
}

std::string LargeDocumentXml() {
    std::mt19937 random(16);
    std::string body;
    body.reserve(kDocumentBytes + 4096);
    int paragraphs = 0;
    while (body.size() < kDocumentBytes) {
        if (++paragraphs % 500 == 0) {
            body += TableXml({{ParagraphXml(RunXml("North")), ParagraphXml(RunXml("1200"))},
                              {ParagraphXml(RunXml("South")), ParagraphXml(RunXml("950"))}});
        } else {
            body += Paragraph(random);
        }
    }
    return DocumentXml(body);
}

std::string LargeDamagedPackage() {
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml",
                        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    builder.AddDeflated("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>");
    builder.AddDeflated("word/document.xml", LargeDocumentXml());
    builder.AddDeflated("word/styles.xml", "<?xml version=\"1.0\"?><w:styles/>");
    for (int i = 1; i <= 8; ++i)
        builder.AddStored("word/media/image" + std::to_string(i) + ".png",
                          SolidPng(64 * i, static_cast<unsigned char>(30 * i), 90, 160));
    builder.AddDeflated("word/settings.xml", "<?xml version=\"1.0\"?><w:settings/>");
    return builder.Build(false).bytes;
}

// One application, one package and one private temp folder for every benchmark.
struct Fixture {
    TempFolder temp;
    CString source;
    std::unique_ptr<CParlowenApp> app;
    std::unique_ptr<ScopedUiThreadBridge> bridge;

    Fixture() {
        ::setenv("TMPDIR", temp.NativePath().c_str(), 1);
        source = temp.Join(L"Large.docx");
        WriteFileBytes(source, LargeDamagedPackage());
        app = std::make_unique<CParlowenApp>();
        bridge = std::make_unique<ScopedUiThreadBridge>();
        // Every box the jobs show is answered at once.
        SetMessageBoxHook([](const MessageBoxRequest&) {
            MessageBoxAnswer answer;
            answer.result = IDOK;
            return answer;
        });
    }
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// Counts the calls that workers carry to the UI thread (messages and control
// operations), passing each on to the installed bridge.
class CountingBridge : public CUiThreadBridge {
public:
    CountingBridge() : m_inner(UiThreadBridge()) { InstallUiThreadBridge(this); }
    ~CountingBridge() override { InstallUiThreadBridge(m_inner); }
    CountingBridge(const CountingBridge&) = delete;
    CountingBridge& operator=(const CountingBridge&) = delete;

    bool IsUiThread() const override { return m_inner->IsUiThread(); }
    void RunBlocking(const std::function<void()>& work) override {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        m_inner->RunBlocking(work);
    }
    void Post(std::function<void()> work) override { m_inner->Post(std::move(work)); }
    void PostQuit() override { m_inner->PostQuit(); }
    long Calls() const { return m_calls.load(); }

private:
    CUiThreadBridge* m_inner;
    std::atomic<long> m_calls{0};
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// ---- the engine chain alone ----

struct ChainFolders {
    CString document, templ;
};

ChainFolders Unzip(Fixture& f) {
    f.app->CleanTempWorkFolder();
    CString templatePackage;
    f.app->WriteTemplateDocx(templatePackage);
    ChainFolders folders{f.app->MakeDocumentFolder(f.source), f.app->MakeTemplateFolder()};
    ExtractDocxAndTemplate(f.source, templatePackage, folders.document, folders.templ, nullptr);
    return folders;
}

void RunChain(Fixture& f, int mode) {
    f.app->m_nRunning.store(1);
    const ChainFolders folders = Unzip(f);
    CDocxXmlScanner scanner;
    scanner.OpenDocumentXml(DocumentPartPath(folders.document));
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    if (mode == 1) {
        scanner.ExtractRuns();
        scanner.WriteHtmlPreview(folders.document + L"output.html");
        scanner.ReleaseScanData();
        scanner.m_File.Close();
    } else {
        scanner.RebuildDocumentXml(folders.document, folders.templ);
        scanner.m_File.Close();
        scanner.ZipFolder(f.temp.Join(L"chain-output.docx"), folders.templ);
    }
    f.app->CleanTempWorkFolder();
    f.app->m_nRunning.store(0);
}

void BM_EngineChain(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto start = Clock::now();
        // On a thread of its own, as every job runs it: a fresh thread starts with
        // none of the memory that an earlier run left warm in its allocator.
        std::thread chain([&] { RunChain(f, mode); });
        chain.join();
        state.SetIterationTime(Seconds(start));
    }
    state.SetLabel(mode == 1 ? "Standard" : "Advanced");
}

// ---- the pages' jobs ----

// The wizard's choices before a page runs its job: the package, in mode.
void ChooseSource(Fixture& f, int mode) {
    f.app->m_strSourceFile = f.source;
    f.app->m_nFileMode = 1;
    f.app->m_nRecoveryMode = mode;
}

// Serves the page's job until it has ended, times the iteration from start, and
// takes the page away.
template <class Page>
void AwaitJobEnd(benchmark::State& state, Clock::time_point start, std::unique_ptr<Page>& page,
                 const std::function<bool()>& running) {
    const bool ended = PumpEventsUntil([&] { return !running(); }, kJobTimeoutMs);
    state.SetIterationTime(Seconds(start));
    if (!ended) state.SkipWithError("the job did not end");
    page.reset();
    PumpEventsUntil([] { return false; }, 5);
}

void ReportJob(benchmark::State& state, const CountingBridge& counting, int mode) {
    state.counters["ui_calls"] = static_cast<double>(counting.Calls()) / static_cast<double>(state.iterations());
    state.SetLabel(mode == 1 ? "Standard" : "Advanced");
}

// The preview page: from the moment Next makes it.

void BM_PreviewJob(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int mode = static_cast<int>(state.range(0));
    CountingBridge counting;
    for (auto _ : state) {
        ChooseSource(f, mode);
        const auto start = Clock::now();
        auto page = std::make_unique<CQuorvixFilePreviewDlg>(nullptr);
        page->Create(IDD_FILE_PREVIEW, nullptr);
        page->ShowWindow(SW_SHOW);
        // The job's requests to the view are queued for this thread, which has not
        // run them yet: without the view they end at once.
        if (QWebEngineView* view = page->m_Browser.View()) delete view->parentWidget();
        AwaitJobEnd(state, start, page, [&] { return page->IsJobAlive(); });
    }
    ReportJob(state, counting, mode);
}

// The Standard preview page with its view: from the moment Next makes it until it
// offers Next; then, untimed, until the view has loaded what it was asked to show.
void BM_PreviewNextWithView(benchmark::State& state) {
    Fixture& f = TheFixture();
    double viewLoaded = 0;
    for (auto _ : state) {
        ChooseSource(f, 1);
        const auto start = Clock::now();
        auto page = std::make_unique<CQuorvixFilePreviewDlg>(nullptr);
        page->Create(IDD_FILE_PREVIEW, nullptr);
        page->ShowWindow(SW_SHOW);
        const auto offered = [&] {
            return f.app->m_nRunning.load() == 0 && !page->m_btnStop.IsWindowVisible() &&
                   page->m_btnNext.IsWindowVisible();
        };
        // Next shows at the start too, until the job hides it.
        PumpEventsUntil([&] { return !page->m_btnNext.IsWindowVisible(); }, kJobTimeoutMs);
        const bool ended = PumpEventsUntil(offered, kJobTimeoutMs);
        state.SetIterationTime(Seconds(start));
        if (!ended) state.SkipWithError("Next was not offered");
        bool loaded = false;
        PumpEventsUntil([&] { return !page->IsJobAlive(); }, kJobTimeoutMs);
        page->m_Browser.WhenLoaded([&loaded] { loaded = true; });
        PumpEventsUntil([&] { return loaded; }, kJobTimeoutMs);
        viewLoaded += Seconds(start);
        page.reset();
        PumpEventsUntil([] { return false; }, 5);
    }
    state.counters["view_loaded_s"] = viewLoaded / static_cast<double>(state.iterations());
    state.SetLabel("Standard, with the view");
}

// The save page: from the moment Save is pressed.
void BM_SaveJob(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int mode = static_cast<int>(state.range(0));
    CountingBridge counting;
    int run = 0;
    for (auto _ : state) {
        ChooseSource(f, mode);
        const CString destination = f.temp.Join(L"out" + std::to_wstring(++run));
        CreateDirectoryW(destination);
        auto page = std::make_unique<CQuorvixSaveFilesDlg>(nullptr);
        page->Create(CQuorvixSaveFilesDlg::IDD, nullptr);
        page->ShowWindow(SW_SHOW);
        page->m_editDestination.SetWindowText(destination);
        const auto start = Clock::now();
        page->m_btnSave.Click();
        AwaitJobEnd(state, start, page, [&] { return page->IsJobAlive(); });
    }
    ReportJob(state, counting, mode);
}

// ---- one message from a worker to a window ----

// Each iteration a worker sends the positions 1 to state.range(0) to the window
// while this thread serves them; per_message is the time of one.
void SendProgressFromWorker(benchmark::State& state, HWND handle) {
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<bool> ended{false};
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 1; i <= messages; ++i) SendMessageW(handle, WM_PROGRESS_POS, static_cast<WPARAM>(i), 0);
            ended.store(true);
        });
        PumpEventsUntil([&] { return ended.load(); }, kJobTimeoutMs);
        worker.join();
        state.SetIterationTime(Seconds(start));
    }
    state.counters["per_message"] =
        benchmark::Counter(static_cast<double>(messages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A window whose handler only counts, so that the time is the round trip itself.
class CountingWindow : public CMessageTarget {
public:
    LRESULT WindowProc(UINT, WPARAM wParam, LPARAM) override { return static_cast<LRESULT>(++m_count + wParam); }
    long m_count = 0;
};

void BM_SendMessageRoundTrip(benchmark::State& state) {
    TheFixture();
    CountingWindow window;
    HWND handle = RegisterWindowHandle(&window);
    SendProgressFromWorker(state, handle);
    UnregisterWindowHandle(handle);
}

// The same to the save page, whose handler moves its progress bar: the round
// trip and the handler's own cost together.
void BM_ProgressMessageToPage(benchmark::State& state) {
    TheFixture();
    auto page = std::make_unique<CQuorvixSaveFilesDlg>(nullptr);
    page->Create(CQuorvixSaveFilesDlg::IDD, nullptr);
    page->ShowWindow(SW_SHOW);
    page->m_prgSave.ShowWindow(SW_SHOW);
    const HWND handle = page->GetSafeHwnd();
    SendMessageW(handle, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(state.range(0)));
    SendProgressFromWorker(state, handle);
    page.reset();
    PumpEventsUntil([] { return false; }, 5);
}

}  // namespace

BENCHMARK(BM_ProgressMessageToPage)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendMessageRoundTrip)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Chain and job of one mode next to each other, so that one run compares them.
BENCHMARK(BM_EngineChain)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewJob)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewNextWithView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveJob)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineChain)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewJob)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveJob)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
