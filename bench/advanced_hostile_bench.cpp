// The Advanced chain on input built to make it slow, each beside a sound input
// of the same size. Goal: within a small constant of the sound input's time.
//
// BM_LargeRootChain: word/document.xml under a root start tag of 2,300 namespace
// declarations (61 KB) with 28,500 small paragraphs: all sound (0), one unsound
// (1), every other one unsound (2). A batch that fails is checked block by
// block, each under the root. Reports the time per byte of the document.
//
// BM_ManyPartsChain: a package of 60,000 pictures that the document references,
// whose content types hold no extra defaults (0) or a million (1000000) before
// the ones that apply. Salvage, scan, rebuild and zipping. BM_ManyPartsSalvageAndZip
// is the floor: the same package only salvaged and its parts zipped again.
//
// Four shapes, each beside its sound twin of the same size, at two sizes (the
// first argument doubles everything); the costly one should stay within three
// times its twin, and double when its input does:
// BM_TableWithLargeHead: one table with a well-formed head of 256 KB per size and
//   2,000 rows per size, one row in 16 garbled (1) or none (0).
// BM_DeeplyNestedComments: a comments part nested 100,000 deep per size with as
//   many references to a relationship whose target is missing (1) or there (0).
// BM_ChainOfCarriedParts: 1,000 parts per size, each naming the next; the last
//   names a relationship it lacks (1), so all go one by one, or nothing (0).
// BM_LongDeclarations: a root of 480 namespace declarations of 120 bytes, 600
//   paragraphs per size whose text names every prefix; every other one unsound
//   (1) or none (0).
//
// BM_JudgedStreamOfZeros: the salvage alone, on a package whose streamed entry
//   holds 1 MB per size of deflate data that opens with a stored block holding a
//   local header signature (1), or the same bytes without it (0), and goes on
//   with a long run of deflated zeros, a thousand times its length decoded. The
//   signature makes the scan judge the entry's data, which may decode only a few
//   times the package: within three times its twin.
//
// Run: build/bench/advanced_hostile_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/scan/DocxXmlScanner.h"
#include "engine/salvage/Zip.h"
#include "support/CostlyDocuments.h"
#include "support/CraftedPackages.h"
#include "support/DocumentBuilder.h"
#include "support/PackageBuilder.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

constexpr int kDeclarations = 2300;
constexpr int kParagraphs = 28500;
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

TestApp g_app;

std::string LargeRootDocument(int unsoundEvery) {
    std::string root = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    for (int i = 0; i < kDeclarations; ++i) root += " xmlns:n" + std::to_string(i) + "=\"urn:n:" + std::to_string(i) + "\"";
    root += ">";
    std::string body;
    for (int i = 0; i < kParagraphs; ++i) {
        // An unsound paragraph uses a prefix that nothing declares; a sound one uses
        // one of the root's.
        const bool unsound = unsoundEvery > 0 && i % unsoundEvery == unsoundEvery / 2;
        const std::string prefix = unsound ? std::string("zz") : std::string("n").append(std::to_string(i % 10));
        body += ParagraphXml(RunXml("Paragraph " + std::to_string(i)), " w:rsidR=\"00A1B2C3\" " + prefix + ":a=\"1\"");
    }
    return kDeclaration + root + "<w:body>" + body + "</w:body></w:document>";
}

// Open, scan, collapse, rebuild into a fresh copy of the template, zip.
bool RunChain(benchmark::State& state, TempFolder& work, const CString& damaged, const CString& documentPath) {
    const std::string templateFolder = ToUtf8(std::wstring(work.Join(L"template")));
    state.PauseTiming();
    RunCommand("rm -rf " + ShellQuote(templateFolder));
    CopyTemplateParts(work.Join(L"template/"));
    state.ResumeTiming();
    auto scanner = std::make_unique<CDocxXmlScanner>();
    if (scanner->OpenDocumentXml(documentPath) != 1) return false;
    scanner->ScanBlockMarkers();
    scanner->CollapseTableMarkers();
    if (scanner->RebuildDocumentXml(damaged, work.Join(L"template/")) != 1) return false;
    scanner->m_File.Close();
    scanner->ZipFolder(work.Join(L"Rebuilt.docx"), work.Join(L"template/"));
    return true;
}

void BM_LargeRootChain(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    TempFolder work;
    const CString damaged = work.Join(L"damaged/");
    CreateDirectoryW(damaged);
    const std::string document = LargeRootDocument(variant == 0 ? 0 : variant == 1 ? kParagraphs : 2);
    const CString documentPath = WriteDocumentXml(damaged, document);
    for (auto _ : state) {
        if (!RunChain(state, work, damaged, documentPath)) {
            state.SkipWithError("chain failed");
            break;
        }
    }
    state.SetLabel(variant == 0 ? "sound" : variant == 1 ? "one unsound" : "every other unsound");
    state.counters["MB"] = static_cast<double>(document.size()) / 1e6;
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(document.size()) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

std::string ManyPartsPackage(int extraDefaults, int pictures) {
    std::string types = kDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (int i = 0; i < extraDefaults; ++i)
        types += "<Default Extension=\"x" + std::to_string(i) + "\" ContentType=\"application/x-" + std::to_string(i) + "\"/>";
    types += "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "</Types>";
    std::string rels = kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 1; i <= pictures; ++i) {
        rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelationshipType +
                "image\" Target=\"media/image" + std::to_string(i) + ".png\"/>";
    }
    rels += "</Relationships>";
    std::string body;
    for (int i = 0; i < 200; ++i) body += ParagraphXml(RunXml("Paragraph " + std::to_string(i)));
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", types);
    builder.AddDeflated("_rels/.rels", kDeclaration +
                                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                           "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                           kRelationshipType + "officeDocument\" Target=\"word/document.xml\"/>"
                                           "</Relationships>");
    builder.AddDeflated("word/document.xml", DocumentXml(body));
    builder.AddDeflated("word/_rels/document.xml.rels", rels);
    for (int i = 1; i <= pictures; ++i)
        builder.AddStored("word/media/image" + std::to_string(i) + ".png", "png " + std::to_string(i));
    return builder.Build().bytes;
}

class ManyParts {
public:
    explicit ManyParts(const benchmark::State& state) {
        const std::string bytes = ManyPartsPackage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        m_packageBytes = bytes.size();
        WriteFileBytes(Package(), bytes);
    }
    CString Package() const { return m_work.Join(L"package.docx"); }
    TempFolder& Work() { return m_work; }
    std::size_t Bytes() const { return m_packageBytes; }

private:
    TempFolder m_work;
    std::size_t m_packageBytes = 0;
};

// Salvages the package into a fresh damaged folder.
bool Salvage(benchmark::State& state, ManyParts& parts, const CString& damaged) {
    state.PauseTiming();
    RunCommand("rm -rf " + ShellQuote(ToUtf8(std::wstring(damaged))));
    CreateDirectoryW(damaged);
    state.ResumeTiming();
    Zip zip;
    return zip.Unzip(parts.Package(), damaged) == 1;
}

void ReportPackage(benchmark::State& state, const ManyParts& parts) {
    state.counters["package_MB"] = static_cast<double>(parts.Bytes()) / 1e6;
    state.counters["defaults"] = static_cast<double>(state.range(0));
    state.counters["parts"] = static_cast<double>(state.range(1));
}

void BM_ManyPartsChain(benchmark::State& state) {
    ManyParts parts(state);
    const CString damaged = parts.Work().Join(L"damaged/");
    for (auto _ : state) {
        if (!Salvage(state, parts, damaged) ||
            !RunChain(state, parts.Work(), damaged, damaged + L"word" + kPathSeparator + L"document.xml")) {
            state.SkipWithError("chain failed");
            break;
        }
    }
    ReportPackage(state, parts);
}

void BM_ManyPartsSalvageAndZip(benchmark::State& state) {
    ManyParts parts(state);
    const CString damaged = parts.Work().Join(L"damaged/");
    CDocxXmlScanner zipper;
    for (auto _ : state) {
        if (!Salvage(state, parts, damaged)) {
            state.SkipWithError("salvage failed");
            break;
        }
        zipper.ZipFolder(parts.Work().Join(L"Salvaged.docx"), damaged);
    }
    ReportPackage(state, parts);
}

// Writes parts into a fresh damaged folder before each run of the chain: the
// rebuild moves the parts it takes out of it.
void RunPackageShape(benchmark::State& state, const PackageParts& parts, const char* label) {
    TempFolder work;
    const CString damaged = work.Join(L"damaged/");
    std::size_t bytes = 0;
    for (const auto& [name, part] : parts) bytes += part.size();
    for (auto _ : state) {
        state.PauseTiming();
        RunCommand("rm -rf " + ShellQuote(ToUtf8(std::wstring(damaged))));
        CreateDirectoryW(damaged);
        const bool written = WritePackageParts(damaged, parts);
        state.ResumeTiming();
        if (!written || !RunChain(state, work, damaged, damaged + L"word" + kPathSeparator + L"document.xml")) {
            state.SkipWithError("chain failed");
            break;
        }
    }
    state.SetLabel(label);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void RunDocumentShape(benchmark::State& state, const std::string& document, const char* label) {
    RunPackageShape(state, {{"word/document.xml", document}}, label);
}

const char* TwinLabel(const benchmark::State& state) { return state.range(1) ? "costly" : "sound twin"; }

void BM_TableWithLargeHead(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    RunDocumentShape(state, TableWithLargeHead(static_cast<std::size_t>(size) << 18, 2000 * size, state.range(1) != 0),
                     TwinLabel(state));
}

void BM_DeeplyNestedComments(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    RunPackageShape(state, DeeplyNestedComments(100000 * size, 100000 * size, state.range(1) != 0), TwinLabel(state));
}

void BM_ChainOfCarriedParts(benchmark::State& state) {
    RunPackageShape(state, ChainOfCarriedParts(1000 * static_cast<int>(state.range(0)), state.range(1) != 0),
                    TwinLabel(state));
}

void BM_LongDeclarations(benchmark::State& state) {
    RunDocumentShape(state, LongDeclarationsDocument(480, 600 * static_cast<int>(state.range(0)), state.range(1) != 0),
                     TwinLabel(state));
}

// Raw deflate data of `megabytes` MB that opens with a stored block of 64 zeros,
// "PK\3\4" in their middle when signed, and goes on with deflated zeros to its
// final empty block.
std::string StoredBlockThenZeros(int megabytes, bool signed_) {
    // One piece of deflated zeros, ending on a full flush so that the pieces may
    // follow one another: none looks back past its own start.
    static const std::string piece = [] {
        const std::string zeros(64u << 20, '\0');
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, zeros.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    }();
    constexpr std::uint16_t kStoredLength = 64;
    std::string payload(kStoredLength, '\0');
    payload.replace(kStoredLength / 2, 4, signed_ ? "PK\x03\x04" : "PQ\x03\x04");
    // A stored block that is not the last: its header byte, then LEN and NLEN.
    std::string data = std::string(1, '\0') + Le16(kStoredLength) +
                       Le16(static_cast<std::uint16_t>(~kStoredLength)) + payload;
    while (data.size() < static_cast<std::size_t>(megabytes) << 20) data += piece;
    return data + std::string("\x03\x00", 2);  // the final block, empty
}

std::string JudgedStreamPackage(int megabytes, bool signed_) {
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", "<Types/>");
    PackageEntry entry = PackageBuilder::Deflated("word/media/image1.bin", "");
    entry.data = StoredBlockThenZeros(megabytes, signed_);
    PackageBuilder::UseDataDescriptor(entry);
    // The descriptor's uncompressed size is no real one: the extraction stops after
    // its first output, so that only the judging costs anything.
    entry.descriptorCompressedSize = entry.data.size();
    entry.descriptorUncompressedSize = 1;
    builder.Add(std::move(entry));
    builder.AddDeflated("word/document.xml", DocumentXml(ParagraphXml(RunXml("Text after the stream"))));
    return builder.Build().bytes;
}

void BM_JudgedStreamOfZeros(benchmark::State& state) {
    const bool costly = state.range(1) != 0;
    TempFolder work;
    const std::string bytes = JudgedStreamPackage(static_cast<int>(state.range(0)), costly);
    const CString package = work.Join(L"package.docx");
    WriteFileBytes(package, bytes);
    const CString damaged = work.Join(L"damaged/");
    for (auto _ : state) {
        state.PauseTiming();
        RunCommand("rm -rf " + ShellQuote(ToUtf8(std::wstring(damaged))));
        CreateDirectoryW(damaged);
        state.ResumeTiming();
        Zip zip;
        if (zip.Unzip(package, damaged) != 1) {
            state.SkipWithError("salvage failed");
            break;
        }
    }
    state.SetLabel(TwinLabel(state));
    state.counters["package_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_LargeRootChain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
// Arguments: extra defaults, pictures. 15,000 pictures show whether the time grows
// in proportion to the parts.
BENCHMARK(BM_ManyPartsChain)->Args({0, 15000})->Args({0, 60000})->Args({1000000, 60000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ManyPartsSalvageAndZip)->Args({0, 15000})->Args({0, 60000})->Args({1000000, 60000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Arguments: size (1 or 2), costly (1) or its sound twin (0).
#define PARLOWEN_TWIN_SHAPE(name) \
    BENCHMARK(name)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
PARLOWEN_TWIN_SHAPE(BM_TableWithLargeHead);
PARLOWEN_TWIN_SHAPE(BM_DeeplyNestedComments);
PARLOWEN_TWIN_SHAPE(BM_ChainOfCarriedParts);
PARLOWEN_TWIN_SHAPE(BM_LongDeclarations);
PARLOWEN_TWIN_SHAPE(BM_JudgedStreamOfZeros);
