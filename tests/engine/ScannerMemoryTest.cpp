// The Standard chain's memory on the documents that cost it most (a marker every
// 5 bytes, tags every few bytes, text that the preview escapes), and what running
// out of memory leaves. Each measure runs in a child process of its own, so that
// nothing the other tests hold or freed counts.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "ScannerTestSupport.h"
#include "support/CostlyDocuments.h"
#include "support/PeakMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define PARLOWEN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLOWEN_UNDER_ASAN 1
#endif
#endif

namespace scanner_test {
namespace {

using testing_support::EmptyRows;
using testing_support::EscapedText;
using testing_support::MarkerEveryFiveBytes;

// The goal: at most 8 bytes of memory per byte of word/document.xml, plus a fixed
// amount for the read buffers, the remembered values and the writer's buffer.
constexpr std::uint64_t kBytesPerByte = 8;
constexpr std::uint64_t kFixedBytes = 24u << 20;

// Paragraphs as short as the scanner pairs them, each with runs of one letter.
std::string ShortestRuns(std::size_t length) {
    std::string xml;
    while (xml.size() < length) xml += "<w:p><w:t>a</w:t><w:t>b</w:t><w:t>c</w:t></w:p>";
    return xml;
}

// A table cut by the end of the data after rows as short as the walk keeps them
// whole: every row is kept, and the walk that finds its last whole row reads the
// whole file.
std::string RowsWithoutTableEnd(std::size_t length) {
    std::string xml = "<w:document><w:body><w:tbl>";
    while (xml.size() < length) xml += "<w:tr><w:tc><w:p w:rsidR=\"1\"></w:p></w:tc></w:tr>";
    return xml;
}

// Rows that no end closes in a table that no end closes.
std::string UnclosedRows(std::size_t length) {
    std::string xml = "<w:document><w:body><w:tbl>";
    while (xml.size() < length) xml += "<w:tr>";
    return xml;
}

// Tables nested in one another as densely as they can be, none of them ended.
std::string NestedTablesWithoutEnds(std::size_t length) {
    std::string xml = "<w:document><w:body>";
    while (xml.size() < length) xml += "<w:tbl><w:tr><w:tc>";
    return xml;
}

// One paragraph of text starts that no text end follows: the paragraph walk
// finds a tag every 5 bytes of it at once.
std::string OneParagraphOfTextStarts(std::size_t length) {
    std::string xml = "<w:document><w:body><w:p>";
    while (xml.size() < length) xml += "<w:t ";
    return xml + "</w:p></w:body></w:document>";
}

struct MemoryCase {
    const char* name;
    std::string (*make)(std::size_t length);
};

class ScannerMemoryBound : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(ScannerMemoryBound, StandardChainStaysWithinItsBound) {
#ifdef PARLOWEN_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer keeps freed memory and shadows all of it";
#else
    constexpr std::size_t kLength = 10u << 20;
    ScannerFixture f;
    const std::string xml = GetParam().make(kLength);
    const CString html = f.folder.Path() + L"output.html";
    EXPECT_EXIT(
        {
            f.Open(xml);
            f.scanner->m_hProgressWnd = nullptr;  // a recording window would keep every message
            malloc_trim(0);
            const std::uint64_t start = testing_support::StartPeakMeasure();
            CDocxXmlScanner& scanner = *f.scanner;
            scanner.ScanBlockMarkers();
            scanner.CollapseTableMarkers();
            scanner.ExtractRuns();
            const bool whole = scanner.WriteHtmlPreview(html) == 0 && !scanner.Failed();
            scanner.ReleaseScanData();
            const std::uint64_t peak = testing_support::PeakSince(start);
            std::fprintf(stderr, "peak %.2f bytes per byte\n", static_cast<double>(peak) / xml.size());
            std::exit(whole && peak <= kBytesPerByte * xml.size() + kFixedBytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "peak");
#endif
}

INSTANTIATE_TEST_SUITE_P(Documents, ScannerMemoryBound,
                         ::testing::Values(MemoryCase{"MarkerEveryFiveBytes", MarkerEveryFiveBytes},
                                           MemoryCase{"ShortestRuns", ShortestRuns},
                                           MemoryCase{"EmptyRows", EmptyRows},
                                           MemoryCase{"RowsWithoutTableEnd", RowsWithoutTableEnd},
                                           MemoryCase{"UnclosedRows", UnclosedRows},
                                           MemoryCase{"NestedTablesWithoutEnds", NestedTablesWithoutEnds},
                                           MemoryCase{"EscapedText", EscapedText},
                                           MemoryCase{"OneParagraphOfTextStarts", OneParagraphOfTextStarts}),
                         testing_support::CaseName());

TEST(ScannerMemory, RunningOutOfMemoryLeavesTheScannerFailedAndEmpty) {
#ifdef PARLOWEN_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
    ScannerFixture f;
    const std::string xml = MarkerEveryFiveBytes(64u << 20);
    EXPECT_EXIT(
        {
            f.Open(xml);
            // Room for the file's first markers but not for all it may hold.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = testing_support::StatusBytes("VmSize") + (32u << 20);
            setrlimit(RLIMIT_AS, &limit);
            const int scanned = f.scanner->ScanBlockMarkers();
            f.scanner->ExtractRuns();
            const bool failed = scanned == 0 && f.scanner->Failed() && f.scanner->m_Markers.empty() &&
                                f.scanner->m_Runs.empty();
            std::fprintf(stderr, "done\n");
            std::exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "done");
#endif
}

}  // namespace
}  // namespace scanner_test
