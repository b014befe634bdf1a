// The Advanced chain (open, block scan, collapse, rebuild inside the template
// package, zipping) over a generated word/document.xml written as a current
// word processor writes it: a root of many namespace declarations and w14
// attributes on every paragraph, so that every copied block is checked in the
// context of that root. Goal: the rebuild's checks keep the chain linear in the
// input (4 times the input in at most 4.5 times the time).
//
// Run: build/bench/advanced_chain_bench --benchmark_counters_tabular=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/scan/DocxXmlScanner.h"
#include "support/CraftedPackages.h"
#include "support/DocumentBuilder.h"
#include "support/ZipArchiveReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

// The root start tag of the template, which declares the namespaces of current
// word processors: the longest context a block is checked in.
std::string ModernRoot() {
    const std::string document = ReadFileBytes(FromUtf8(SourceTreePath("res/template/parts/word/document.xml")));
    const std::size_t root = document.find("<w:document");
    return document.substr(root, document.find("<w:body>") - root);
}

std::string ModernDocument(std::size_t size) {
    const std::string root = ModernRoot();
    std::string body;
    for (int n = 0; body.size() < size; ++n) {
        const std::string id = std::to_string(10000000 + n);
        const std::string runs = RunXml("Paragraph " + id + " of the generated document", "<w:b/><w:sz w:val=\"24\"/>") +
                                 RunXml(" with a second run", "", true);
        body += ParagraphXml(runs, " w14:paraId=\"" + id + "\" w14:textId=\"77777777\" w:rsidR=\"00A1B2C3\"");
        if (n % 20 == 19) {
            body += TableXml({{ParagraphXml(RunXml("a")), ParagraphXml(RunXml("b"))},
                              {ParagraphXml(RunXml("c")), ParagraphXml(RunXml("d"))}});
        }
    }
    // The body closes with its own last section, which the rebuild looks for from the end.
    const std::string section = "<w:sectPr w:rsidR=\"00A1B2C3\"><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar "
                                "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
                                "w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/></w:sectPr>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + root + "<w:body>" + body + section +
           "</w:body></w:document>";
}

TestApp g_app;

void BM_AdvancedChain(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
    TempFolder work;
    const CString damaged = work.Join(L"damaged/");
    CreateDirectoryW(damaged);
    const std::string document = ModernDocument(size);
    const CString documentPath = WriteDocumentXml(damaged, document);
    const std::string templateFolder = ToUtf8(std::wstring(work.Join(L"template")));
    for (auto _ : state) {
        state.PauseTiming();
        RunCommand("rm -rf " + ShellQuote(templateFolder));
        CopyTemplateParts(work.Join(L"template/"));
        state.ResumeTiming();
        auto scanner = std::make_unique<CDocxXmlScanner>();
        if (scanner->OpenDocumentXml(documentPath) != 1) {
            state.SkipWithError("document not opened");
            break;
        }
        scanner->ScanBlockMarkers();
        scanner->CollapseTableMarkers();
        if (scanner->RebuildDocumentXml(damaged, work.Join(L"template/")) != 1) {
            state.SkipWithError("rebuild failed");
            break;
        }
        scanner->m_File.Close();
        scanner->ZipFolder(work.Join(L"Rebuilt.docx"), work.Join(L"template/"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    state.counters["MB"] = static_cast<double>(document.size()) / 1e6;
}

double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

BENCHMARK(BM_AdvancedChain)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)
    ->ComputeStatistics("min", Fastest);
