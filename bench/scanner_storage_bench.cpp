// Whether the scanner's hand-built storage earns its keep against the standard
// library's plain forms, each measured on what the scanner does with it:
// - SharedText against std::wstring: a run record read back whole from the list
//   (nine formatting strings copied and dropped for every record the preview writes);
// - the scan-block arena against one malloc per buffer: the buffers of a document
//   (a paragraph, its run properties and its texts) allocated, then all freed;
// - the shared copy that ExtractRuns returns against a full copy of the list.
//
// Run: build/bench/scanner_storage_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scan/ChunkedList.h"
#include "engine/scan/RunRecord.h"
#include "engine/scan/SharedText.h"

namespace {

// Values as the property table gives them: font, colour, theme colour and shade,
// highlight, underline, language, alignment, and a run text.
const wchar_t* const kValues[] = {L"Times New Roman", L"1F497D", L"text2", L"BF", L"yellow",
                                  L"single", L"en-GB", L"center", L"the quick brown fox jumped"};
constexpr int kRecords = 100000;

template <class Text>
struct Strings {
    Text texts[9];
};

template <class Text>
void CopyRecords(benchmark::State& state) {
    Strings<Text> source;
    for (int k = 0; k < 9; ++k) source.texts[k] = Text(kValues[k]);
    for (auto _ : state) {
        for (int r = 0; r < kRecords; ++r) {
            Strings<Text> copy = source;
            benchmark::DoNotOptimize(copy);
        }
    }
    state.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    state.counters["bytes/record"] = static_cast<double>(sizeof(Strings<Text>));
}
void BM_RecordStrings_SharedText(benchmark::State& state) { CopyRecords<SharedText>(state); }
void BM_RecordStrings_WString(benchmark::State& state) { CopyRecords<std::wstring>(state); }

// The buffers of 100,000 paragraphs of two runs each: the paragraph, and for each
// run its properties and its text.
const std::size_t kBufferSizes[] = {321, 97, 24, 131, 41};
constexpr int kParagraphs = 100000;

void BM_ScanBuffers_Arena(benchmark::State& state) {
    constexpr std::size_t kBlock = 1 << 20;
    for (auto _ : state) {
        std::vector<char*> blocks;
        ChunkedList<char*> buffers;
        char* block = nullptr;
        std::size_t used = kBlock;
        for (int p = 0; p < kParagraphs; ++p) {
            for (std::size_t size : kBufferSizes) {
                if (used + size > kBlock) {
                    block = static_cast<char*>(std::malloc(kBlock));
                    blocks.push_back(block);
                    used = 0;
                }
                char* buffer = block + used;
                used += (size + 7) & ~std::size_t{7};
                buffer[0] = 0;
                buffers.push_back(buffer);
            }
        }
        for (char* b : blocks) std::free(b);
    }
    state.counters["ns/buffer"] = benchmark::Counter(static_cast<double>(kParagraphs * std::size(kBufferSizes)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ScanBuffers_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        ChunkedList<char*> buffers;
        for (int p = 0; p < kParagraphs; ++p) {
            for (std::size_t size : kBufferSizes) {
                char* buffer = static_cast<char*>(std::malloc(size));
                buffer[0] = 0;
                buffers.push_back(buffer);
            }
        }
        buffers.ForEach([](char* b) { std::free(b); });
    }
    state.counters["ns/buffer"] = benchmark::Counter(static_cast<double>(kParagraphs * std::size(kBufferSizes)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A list of a million records as a document of short paragraphs gives.
RunRecordList MillionRecords() {
    RunRecordList list;
    RunRecord run;
    run.m_strFont = L"Calibri";
    run.m_strLang = L"en-GB";
    for (int r = 0; r < 1000000; ++r) {
        if (r % 2) {
            run.MakeParagraphEnd();
        } else {
            run = RunRecord();
            run.m_strFont = L"Calibri";
        }
        list.PushWithText(run, "some text of a run");
    }
    return list;
}

void BM_ReturnedList_Shared(benchmark::State& state) {
    const RunRecordList list = MillionRecords();
    for (auto _ : state) {
        RunRecordList copy = list;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_ReturnedList_FullCopy(benchmark::State& state) {
    const RunRecordList list = MillionRecords();
    for (auto _ : state) {
        RunRecordList copy = list;
        copy.push_back(RunRecord());  // a change makes the copy its own: the full copy
        benchmark::DoNotOptimize(copy);
    }
}

}  // namespace

BENCHMARK(BM_RecordStrings_SharedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStrings_WString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBuffers_Arena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBuffers_Malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnedList_Shared)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnedList_FullCopy)->Unit(benchmark::kMillisecond);
