// Zipping a generated 40 MB package folder: the program's ZipFolder against
// Info-ZIP's "zip -8 -r" on the same folder, in one run. Goal: at most 1.2 times
// Info-ZIP's time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>

#include "TestSupport.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

// A running job: the zipping ends early on Stop.
testing_support::TestApp g_app;

// The folder holds 129 files. The per-file sizes are binary: 200 KiB, 2 MiB and 1 MiB.
constexpr std::size_t kXmlFiles = 120;
constexpr std::size_t kXmlFileSize = 200 * 1024;  // 24 MB of markup
constexpr std::size_t kMediaFiles = 7;
constexpr std::size_t kMediaFileSize = 2 * 1024 * 1024;  // 14 MB of incompressible images
constexpr std::size_t kEmbeddedFiles = 2;
constexpr std::size_t kEmbeddedFileSize = 1024 * 1024;  // 2 MB of stored archives

// Markup much like word/document.xml: paragraphs and runs of varied words.
std::string MarkupText(std::size_t size, std::mt19937& random) {
    static const char* const kWords[] = {"recovery", "package",  "paragraph", "the",    "of",      "table",
                                         "document", "section",  "damaged",   "repair", "content", "and",
                                         "styles",   "relation", "numbering", "font",   "theme",   "a"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document><w:body>";
    while (text.size() < size) {
        // Each paragraph draws an rsid below 0xFFFFFF and a font size from 16 to 35, both written
        // in decimal.
        text += "<w:p w:rsidR=\"" + std::to_string(random() % 0xFFFFFF) + "\"><w:r><w:rPr><w:sz w:val=\"" +
                std::to_string(16 + random() % 20) + "\"/></w:rPr><w:t>";
        // Each run holds between 5 and 34 words, each followed by a space.
        for (int w = 0, n = 5 + random() % 30; w < n; ++w) {
            text += kWords[random() % std::size(kWords)];
            text += ' ';
        }
        text += "</w:t></w:r></w:p>";
    }
    // Whole paragraphs are appended until the text reaches size. The last one is then cut at
    // exactly size bytes, so every markup file has the same length whatever the draws.
    text.resize(size);
    return text;
}

std::string RandomBytes(std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    // Only the low byte of each 32-bit draw is kept. Uniform random bytes give deflate nothing to
    // shrink.
    for (char& ch : bytes) ch = static_cast<char>(random() & 0xFF);
    return bytes;
}

class PackageFolder {
public:
    PackageFolder() {
        // A fixed seed, drawn from in the same order for every file, makes each run build the same
        // bytes, so both archivers see identical input.
        std::mt19937 random(2024);
        std::string root = m_root.NativePath();
        for (const char* folder : {"/pkg", "/pkg/word", "/pkg/word/media", "/pkg/word/embeddings", "/pkg/customXml"})
            ::mkdir((root + folder).c_str(), 0755);
        for (std::size_t i = 0; i < kXmlFiles; ++i) {
            // Every third part (i = 0, 3, ..., 117) goes to customXml, which gives 40 files there
            // and 80 in word.
            std::string folder = i % 3 == 0 ? "/pkg/customXml/" : "/pkg/word/";
            WriteFileBytes(FromUtf8(root + folder + "part" + std::to_string(i) + ".xml"),
                           MarkupText(kXmlFileSize, random));
        }
        for (std::size_t i = 0; i < kMediaFiles; ++i)
            WriteFileBytes(FromUtf8(root + "/pkg/word/media/image" + std::to_string(i) + ".png"),
                           RandomBytes(kMediaFileSize, random));
        for (std::size_t i = 0; i < kEmbeddedFiles; ++i)
            WriteFileBytes(FromUtf8(root + "/pkg/word/embeddings/package" + std::to_string(i) + ".zip"),
                           RandomBytes(kEmbeddedFileSize, random));
    }
    CString Folder() const { return m_root.Join(L"pkg/"); }
    std::string NativeFolder() const { return m_root.NativePath() + "/pkg"; }
    // Archives are written in the temporary root, beside pkg rather than inside it, so neither run
    // zips its own earlier output.
    CString Archive(const wchar_t* name) const { return m_root.Join(name); }
    static std::size_t TotalBytes() {
        // 120 × 204,800 + 7 × 2,097,152 + 2 × 1,048,576 = 41,353,216 bytes, the input counted per
        // iteration.
        return kXmlFiles * kXmlFileSize + kMediaFiles * kMediaFileSize + kEmbeddedFiles * kEmbeddedFileSize;
    }

private:
    TempFolder m_root;
};

PackageFolder& Folder() {
    // The folder is built once, on the first call, and shared by both benchmarks. That call comes
    // before the timed loop, so generation is never measured.
    static PackageFolder folder;
    return folder;
}

void BM_ZipFolder(benchmark::State& state) {
    PackageFolder& folder = Folder();
    CString archive = folder.Archive(L"ours.docx");
    for (auto _ : state) {
        CDocxXmlScanner scanner;
        // A fresh scanner is made for each iteration, and any result but 1 marks the run as
        // failed.
        if (scanner.ZipFolder(archive, folder.Folder()) != 1) state.SkipWithError("ZipFolder failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PackageFolder::TotalBytes()));
    // This is the size of the last archive written, so compression can be compared with Info-ZIP's
    // alongside the time.
    state.counters["archive_bytes"] = static_cast<double>(ReadFileBytes(archive).size());
}

void BM_InfoZip8(benchmark::State& state) {
    PackageFolder& folder = Folder();
    std::string archive = ToUtf8(folder.Archive(L"infozip.zip"));
    // Entries are named relative to pkg because the shell first changes into it. The old archive
    // is deleted inside the timed command, since zip would otherwise update it instead of building
    // a new one.
    std::string command = "cd '" + folder.NativeFolder() + "' && rm -f '" + archive + "' && zip -8 -r -q '" + archive +
                          "' .";
    for (auto _ : state) {
        // A nonzero status from cd, rm or zip fails the run.
        if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PackageFolder::TotalBytes()));
    state.counters["archive_bytes"] = static_cast<double>(ReadFileBytes(FromUtf8(archive)).size());
}

}  // namespace

// Wall time: Info-ZIP works in a child process, whose time the CPU clock would miss.
BENCHMARK(BM_ZipFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// It uses the same unit, clock and five iterations as BM_ZipFolder, so the two times compare
// directly.
BENCHMARK(BM_InfoZip8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
