// The whole Standard chain (open, block scan, collapse, run extraction, HTML
// preview, release) over a generated word/document.xml, with no progress window.
// Goals: 100 MB/s or more on 20 MB, and a time that grows linearly with the input
// (4 times the input in at most 4.5 times the time), also for a document that is
// one table of 200,000 paragraphs.
//
// The worst cases of memory are a file with a marker every 5 bytes ("<w:p>" over
// and over: each is a paragraph start and gives a paragraph-end record), a table
// of unclosed rows, and one long run text that the preview escapes. Goal: at most
// 8 bytes of memory per byte of word/document.xml (plus a fixed amount), whatever
// the document; BM_PeakMemory reports peak resident memory per input byte for
// each of them and for a sound (mixed) document of the same size.
//
// Against a streaming XML parse (expat, as a reader that parses the part would
// begin: every element and text seen once, nothing kept) of the same document,
// BM_ChainAgainstStreamingParse gives the chain's time over the parse's; the
// chain must keep that ratio as the page's layout changes.
//
// Run: build/bench/standard_chain_bench --benchmark_counters_tabular=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <expat.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "CostlyDocuments.h"
#include "TestSupport.h"
#include "support/PeakMemory.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/TextConversion.h"
#include "support/DocumentBuilder.h"

using namespace testing_support;

namespace {

const char* const kWords[] = {"recovery", "package", "paragraph", "the",    "of",      "table",  "document",
                              "section",  "damaged", "repair",    "styles", "content", "and",    "numbering",
                              "font",     "theme",   "a",         "quick",  "brown",   "jumped", "over"};

std::string Words(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[random() % std::size(kWords)];
    }
    return text;
}

// Run properties as word processors write them, varied from run to run.
std::string RunProperties(std::mt19937& random) {
    static const char* const kFonts[] = {"Calibri", "Times New Roman", "Arial", "Cambria"};
    std::string props = "<w:rFonts w:ascii=\"" + std::string(kFonts[random() % 4]) + "\" w:hAnsi=\"Calibri\"/>";
    if (random() % 3 == 0) props += "<w:b/>";
    if (random() % 4 == 0) props += "<w:i/>";
    if (random() % 5 == 0) props += "<w:color w:val=\"1F497D\" w:themeColor=\"text2\" w:themeShade=\"BF\"/>";
    props += "<w:sz w:val=\"" + std::to_string(18 + 2 * (random() % 8)) + "\"/>";
    if (random() % 7 == 0) props += "<w:highlight w:val=\"yellow\"/>";
    if (random() % 6 == 0) props += "<w:u w:val=\"single\"/>";
    props += " <w:lang w:val=\"en-GB\"/>";
    return props;
}

std::string Paragraph(std::mt19937& random) {
    std::string runs;
    for (int r = 0, n = 1 + random() % 4; r < n; ++r) runs += RunXml(Words(random, 3 + random() % 10), RunProperties(random), r > 0);
    std::string props;
    if (random() % 5 == 0) props += NumberingProperties();
    if (random() % 4 == 0) props += "<w:jc w:val=\"center\"/>";
    return ParagraphXml(runs, " w:rsidR=\"00" + std::to_string(100000 + random() % 900000) + "\" w:rsidRDefault=\"00A1B2C3\"",
                        props);
}

// Paragraphs of formatted runs, some numbered, with a table of 3 x 4 cells after
// every twentieth paragraph.
std::string MixedDocument(std::size_t size) {
    std::mt19937 random(7);
    std::string body;
    for (int n = 0; body.size() < size; ++n) {
        body += Paragraph(random);
        if (n % 20 == 19) {
            std::vector<RowXml> rows(3);
            for (RowXml& row : rows)
                for (int c = 0; c < 4; ++c) row.push_back(Paragraph(random));
            body += TableXml(rows);
        }
    }
    return DocumentXml(body);
}

// One table whose rows hold four one-paragraph cells.
std::string OneTableDocument(int paragraphs) {
    std::mt19937 random(11);
    std::vector<RowXml> rows(static_cast<std::size_t>(paragraphs / 4));
    for (RowXml& row : rows)
        for (int c = 0; c < 4; ++c) row.push_back(ParagraphXml(RunXml(Words(random, 4), RunProperties(random))));
    return DocumentXml(TableXml(rows));
}

// The generated files, made once per process.
class Fixtures {
public:
    static Fixtures& Get() {
        static Fixtures fixtures;
        return fixtures;
    }
    CString Document(const std::string& key, const std::function<std::string()>& make, std::size_t& size) {
        auto it = m_paths.find(key);
        if (it == m_paths.end()) {
            auto folder = std::make_unique<TempFolder>();
            std::string xml = make();
            CString path = WriteDocumentXml(folder->Path(), xml);
            it = m_paths.emplace(key, Entry{std::move(folder), path, xml.size()}).first;
        }
        size = it->second.size;
        return it->second.path;
    }
    TempFolder output;

private:
    struct Entry {
        std::unique_ptr<TempFolder> folder;
        CString path;
        std::size_t size;
    };
    std::map<std::string, Entry> m_paths;
};

TestApp g_app;

// With measurePeak, every iteration begins by handing freed memory back to the
// system and ends by reading the peak resident memory it reached. That costs
// page faults in the timed part, so the time goals are read from runs without it.
// The chain over path once, with no progress window: its time, or nothing when
// the document cannot be opened. records: the run records it made.
std::optional<std::chrono::duration<double, std::nano>> ChainOnce(const CString& path, const CString& html,
                                                                  std::size_t& records) {
    const auto began = std::chrono::steady_clock::now();
    auto scanner = std::make_unique<CDocxXmlScanner>();
    if (scanner->OpenDocumentXml(path) != 1) return std::nullopt;
    scanner->ScanBlockMarkers();
    scanner->CollapseTableMarkers();
    scanner->ExtractRuns();
    records = scanner->m_Runs.size();
    scanner->WriteHtmlPreview(html);
    scanner->ReleaseScanData();
    scanner->m_File.Close();
    return std::chrono::steady_clock::now() - began;
}

void RunChain(benchmark::State& state, const CString& path, std::size_t size, bool measurePeak = false) {
    const CString html = Fixtures::Get().output.Path() + L"output.html";
    std::size_t runs = 0;
    std::uint64_t peak = 0;
    std::chrono::duration<double, std::nano> elapsed{0};
    for (auto _ : state) {
        // Memory freed by the last iteration goes back to the system first, so that
        // the measure starts from what the process really holds.
        std::uint64_t start = 0;
        if (measurePeak) {
            state.PauseTiming();
            malloc_trim(0);
            start = StartPeakMeasure();
            state.ResumeTiming();
        }
        const auto took = ChainOnce(path, html, runs);
        if (!took) {
            state.SkipWithError("document not opened");
            break;
        }
        elapsed += *took;
        if (measurePeak) {
            state.PauseTiming();
            peak = std::max(peak, PeakSince(start));
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["records"] = static_cast<double>(runs);
    state.counters["ns/byte"] = elapsed.count() / static_cast<double>(state.iterations() * size);
    if (measurePeak) state.counters["peak B/byte"] = static_cast<double>(peak) / static_cast<double>(size);
}

// A streaming parse of the file at path, read in blocks as the chain reads it:
// every element and every piece of text is handed to a callback that counts it.
std::chrono::duration<double> StreamingParseOnce(const std::string& path, std::size_t& events) {
    const auto began = std::chrono::steady_clock::now();
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(data); },
        [](void* data, const XML_Char*) { ++*static_cast<std::size_t*>(data); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int) { ++*static_cast<std::size_t*>(data); });
    std::FILE* file = std::fopen(path.c_str(), "rb");
    bool done = file == nullptr;
    while (!done) {
        void* buffer = XML_GetBuffer(parser, 1 << 16);
        const std::size_t got = std::fread(buffer, 1, 1 << 16, file);
        done = got == 0;
        if (XML_ParseBuffer(parser, static_cast<int>(got), done) != XML_STATUS_OK) break;
    }
    if (file) std::fclose(file);
    XML_ParserFree(parser);
    return std::chrono::steady_clock::now() - began;
}

// The chain and the parse in turns over the same mixed document, so that both see
// the same machine: the ratio of their times.
void BM_ChainAgainstStreamingParse(benchmark::State& state) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    std::size_t size = 0;
    const CString path = Fixtures::Get().Document("mixed" + std::to_string(megabytes),
                                                  [&] { return MixedDocument(megabytes * 1000 * 1000); }, size);
    const CString html = Fixtures::Get().output.Path() + L"output.html";
    std::chrono::duration<double> chain{0}, parse{0};
    std::size_t events = 0, records = 0;
    for (auto _ : state) {
        const auto took = ChainOnce(path, html, records);
        if (!took) {
            state.SkipWithError("document not opened");
            break;
        }
        chain += *took;
        parse += StreamingParseOnce(ToUtf8(path), events);
    }
    state.counters["chain ms"] = chain.count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["parse ms"] = parse.count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["chain/parse"] = chain.count() / parse.count();
}

void BM_MixedDocument(benchmark::State& state) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    std::size_t size = 0;
    CString path = Fixtures::Get().Document("mixed" + std::to_string(megabytes),
                                            [&] { return MixedDocument(megabytes * 1000 * 1000); }, size);
    RunChain(state, path, size);
}

void BM_OneTable(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    std::size_t size = 0;
    CString path = Fixtures::Get().Document("table" + std::to_string(paragraphs),
                                            [&] { return OneTableDocument(paragraphs); }, size);
    RunChain(state, path, size);
}

// The documents that cost the chain most memory per byte (CostlyDocuments.h), and a
// sound one beside them.
void BM_MarkerEveryFiveBytes(benchmark::State& state) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    std::size_t size = 0;
    const CString path = Fixtures::Get().Document("worst" + std::to_string(megabytes),
                                                  [&] { return MarkerEveryFiveBytes(megabytes * 1000 * 1000); }, size);
    RunChain(state, path, size);
}

// Peak resident memory per byte of the document (and the time, with the page
// faults that measuring it costs).
void BM_PeakMemory(benchmark::State& state, const char* kind, std::string (*make)(std::size_t)) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    std::size_t size = 0;
    const CString path = Fixtures::Get().Document(std::string(kind) + std::to_string(megabytes),
                                                  [&] { return make(megabytes * 1000 * 1000); }, size);
    RunChain(state, path, size, true);
}

}  // namespace

// On a shared machine other work inflates single runs; the fastest of several
// repetitions is the figure that shows what the code costs.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(BM_MixedDocument)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ChainAgainstStreamingParse)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OneTable)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MarkerEveryFiveBytes)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)
    ->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_PeakMemory, mixed, "mixed", MixedDocument)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, marker_every_five_bytes, "worst", MarkerEveryFiveBytes)->Arg(20)->Arg(50)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, unclosed_rows, "rows", EmptyRows)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, escaped_text, "escaped", EscapedText)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
