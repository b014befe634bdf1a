// Salvage of a generated package of about 45 MB (a deflated word/document.xml of
// 40 MB and 40 MB of stored, incompressible media) into a folder: Zip::Unzip,
// which checks every entry's CRC-32 as Info-ZIP does, against Info-ZIP's
// "unzip -o -q PACKAGE -d FOLDER" on the same package, in one run. Goal: at most
// 0.6 times Info-ZIP's time. BM_SalvageVsInfoZip times both in alternation and
// reports the ratio as a counter; BM_StreamedSalvageVsInfoZip does the same for
// the package as a streaming writer makes it (every size in a descriptor after
// the data), whose entries the scan reads through instead of skipping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "PackageBuilder.h"
#include "TestSupport.h"
#include "engine/salvage/Zip.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

constexpr std::size_t kDocumentSize = 40u * 1024 * 1024;
constexpr std::size_t kMediaFiles = 10;
constexpr std::size_t kMediaFileSize = 4u * 1024 * 1024;

// Markup much like word/document.xml: paragraphs and runs of varied words.
std::string DocumentXml(std::size_t size) {
    static const char* const kWords[] = {"recovery", "package",  "paragraph", "the",    "of",      "table",
                                         "document", "section",  "damaged",   "repair", "content", "and",
                                         "styles",   "relation", "numbering", "font",   "theme",   "a"};
    std::mt19937 random(45);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document><w:body>";
    text.reserve(size + 512);
    while (text.size() < size) {
        text += "<w:p w:rsidR=\"" + std::to_string(random() % 0xFFFFFF) + "\"><w:r><w:rPr><w:sz w:val=\"" +
                std::to_string(16 + random() % 20) + "\"/></w:rPr><w:t>";
        for (int w = 0, n = 5 + static_cast<int>(random() % 30); w < n; ++w) {
            text += kWords[random() % std::size(kWords)];
            text += ' ';
        }
        text += "</w:t></w:r></w:p>";
    }
    text.resize(size);
    return text;
}

class Fixture {
public:
    explicit Fixture(bool streamed) {
        PackageBuilder builder;
        auto add = [&](PackageEntry entry) {
            if (streamed) PackageBuilder::UseDataDescriptor(entry);
            builder.Add(std::move(entry));
        };
        add(PackageBuilder::Deflated("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"));
        add(PackageBuilder::Deflated("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"));
        add(PackageBuilder::Deflated("word/document.xml", DocumentXml(kDocumentSize), 6));
        // A streaming writer deflates pictures too, which grow a little.
        for (std::size_t i = 0; i < kMediaFiles; ++i) {
            const std::string name = "word/media/image" + std::to_string(i + 1) + ".jpeg";
            const std::string bytes = IncompressibleBytes(kMediaFileSize, static_cast<std::uint32_t>(i + 1));
            add(streamed ? PackageBuilder::Deflated(name, bytes) : PackageBuilder::Stored(name, bytes));
        }
        add(PackageBuilder::Deflated("word/styles.xml", DocumentXml(200000)));
        const std::string bytes = builder.Build().bytes;
        m_packageBytes = bytes.size();
        WriteFileBytes(Package(), bytes);
        _wmkdir(m_root.Join(L"ours"));
        _wmkdir(m_root.Join(L"infozip"));
    }
    CString Package() const { return m_root.Join(L"package.docx"); }
    CString OurFolder() const { return m_root.Join(L"ours/"); }
    std::string InfoZipCommand() const {
        return "unzip -o -q '" + ToUtf8(Package()) + "' -d '" + m_root.NativePath() + "/infozip'";
    }
    std::size_t PackageBytes() const { return m_packageBytes; }

private:
    TempFolder m_root;
    std::size_t m_packageBytes = 0;
};

// Each package is made once, when a benchmark first asks for it.
Fixture& TheFixture(bool streamed = false) {
    if (streamed) {
        static Fixture streamedFixture(true);
        return streamedFixture;
    }
    static Fixture fixture(false);
    return fixture;
}

bool Salvage(const Fixture& f) {
    Zip zip;  // no progress window: the messages cost nothing
    return zip.Unzip(f.Package(), f.OurFolder()) == 1;
}

bool InfoZip(const Fixture& f) { return std::system(f.InfoZipCommand().c_str()) == 0; }

void BM_Salvage(benchmark::State& state) {
    const Fixture& f = TheFixture();
    TestApp app;
    for (auto _ : state)
        if (!Salvage(f)) state.SkipWithError("Zip::Unzip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.PackageBytes()));
}

void BM_InfoZipUnzip(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state)
        if (!InfoZip(f)) state.SkipWithError("unzip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.PackageBytes()));
}

// Both in turn, each iteration, so that both meet the same machine load.
void SalvageVsInfoZip(benchmark::State& state, bool streamed) {
    const Fixture& f = TheFixture(streamed);
    TestApp app;
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!Salvage(f)) state.SkipWithError("Zip::Unzip failed");
        const auto t1 = Clock::now();
        if (!InfoZip(f)) state.SkipWithError("unzip failed");
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["salvage_ms"] = ours / n * 1000.0;
    state.counters["unzip_ms"] = theirs / n * 1000.0;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
    state.counters["package_MB"] = static_cast<double>(f.PackageBytes()) / 1e6;
}

void BM_SalvageVsInfoZip(benchmark::State& state) { SalvageVsInfoZip(state, false); }
void BM_StreamedSalvageVsInfoZip(benchmark::State& state) { SalvageVsInfoZip(state, true); }

}  // namespace

// Wall time: Info-ZIP works in a child process, whose time the CPU clock would miss.
BENCHMARK(BM_Salvage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SalvageVsInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_StreamedSalvageVsInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
