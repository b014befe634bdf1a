// What a salvage keeps of a package cut short, and how it stays bounded on packages
// built to multiply their output, on a full disk and on odd files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>

#include "FileSizeLimit.h"
#include "SpecialFiles.h"
#include "ZipTestFixture.h"
#include "engine/ZipSalvage.h"

namespace zip_tests {
namespace {

using testing_support::BuiltPackage;
using testing_support::DecodablePrefix;
using testing_support::FlushedZeroRuns;
using testing_support::HeadersAimedAt;
using testing_support::IncompressibleBytes;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::PackageBuilder;
using testing_support::WordText;
using Tree = std::map<std::string, std::string>;

// ---- Cut packages ----

struct CutCase {
    const char* name;
    // Builds the package, cuts it, and fills in what the salvage keeps.
    std::function<std::string(Tree& expected)> build;
};

const std::string kStyles = "<w:styles/>";

const CutCase kCutCases[] = {
    {"InsideAStoredPart",
     [](Tree& expected) {
         const std::string media = IncompressibleBytes(50000, 4);
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         b.AddStored("word/media/image1.png", media);
         const BuiltPackage p = b.Build();
         const std::size_t cut = p.dataOffsets[1] + 20000;
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}, {"word/media/", ""},
                     {"word/media/image1.png", media.substr(0, 20000)}};
         return p.bytes.substr(0, cut);
     }},
    {"InsideADeflatedPart",
     [](Tree& expected) {
         const std::string text = WordText(400000, 11);
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         auto& document = b.AddDeflated("word/document.xml", text);
         const std::string data = document.data;
         const BuiltPackage p = b.Build();
         const std::size_t kept = data.size() / 2;
         const std::string survives = DecodablePrefix(data.substr(0, kept));
         EXPECT_GT(survives.size(), kept);
         EXPECT_EQ(survives, text.substr(0, survives.size()));
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}, {"word/document.xml", survives}};
         return p.bytes.substr(0, p.dataOffsets[1] + kept);
     }},
    {"ExactlyAtAPartsEnd",
     [](Tree& expected) {
         // The central directory is gone and word/document.xml was the last entry.
         const std::string text = WordText(100000, 12);
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         b.AddDeflated("word/document.xml", text);
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}, {"word/document.xml", text}};
         return b.Build(false).bytes;
     }},
    {"InsideAStreamedPart",
     [](Tree& expected) {
         // Written with a data descriptor: the sizes were to follow the data, and
         // the cut took them away. The stream is decoded as far as it goes.
         const std::string text = WordText(200000, 19);
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         auto& document = b.AddDeflated("word/document.xml", text);
         PackageBuilder::UseDataDescriptor(document);
         const std::string data = document.data;
         const BuiltPackage p = b.Build();
         const std::size_t kept = data.size() / 2;
         expected = {{"word/", ""}, {"word/styles.xml", kStyles},
                     {"word/document.xml", DecodablePrefix(data.substr(0, kept))}};
         return p.bytes.substr(0, p.dataOffsets[1] + kept);
     }},
    {"AfterAStreamedPartsData",
     [](Tree& expected) {
         // Only the descriptor and the central directory are gone: the part is whole.
         const std::string text = WordText(200000, 20);
         PackageBuilder b;
         auto& document = b.AddDeflated("word/document.xml", text);
         PackageBuilder::UseDataDescriptor(document);
         const std::size_t dataLength = document.data.size();
         const BuiltPackage p = b.Build();
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return p.bytes.substr(0, p.dataOffsets[0] + dataLength);
     }},
    {"InsideAHeader",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         b.AddDeflated("word/document.xml", WordText(1000, 13));
         const BuiltPackage p = b.Build();
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}};
         return p.bytes.substr(0, p.localHeaderOffsets[1] + 20);
     }},
    {"InsideAName",
     [](Tree& expected) {
         // "word/docu" is not the entry's name: no file is made under it.
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         b.AddDeflated("word/document.xml", WordText(1000, 14));
         const BuiltPackage p = b.Build();
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}};
         return p.bytes.substr(0, p.localHeaderOffsets[1] + 30 + 9);
     }},
    {"InsideAnExtraField",
     [](Tree& expected) {
         // The name is whole but the header is not, and no byte of data survives:
         // a cut header makes no file.
         PackageBuilder b;
         b.AddDeflated("word/styles.xml", kStyles);
         auto& e = b.AddDeflated("word/document.xml", WordText(1000, 15));
         e.extra = Le16(0x5455) + Le16(5) + std::string(5, 'x');
         const BuiltPackage p = b.Build();
         expected = {{"word/", ""}, {"word/styles.xml", kStyles}};
         return p.bytes.substr(0, p.dataOffsets[1] - 3);
     }},
};

class ZipCutPackageTest : public ZipFixture, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ZipCutPackageTest, KeepsWhatSurvivesTheCut) {
    Tree expected;
    const std::string package = GetParam().build(expected);
    EXPECT_EQ(Salvage(package), 1);
    ExpectSameTree(Output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ZipCutPackageTest, ::testing::ValuesIn(kCutCases),
                         testing_support::CaseName());

// ---- Packages built to multiply their output ----

std::uint64_t TotalBytes(const Tree& tree) {
    std::uint64_t total = 0;
    for (const auto& entry : tree) total += entry.second.size();
    return total;
}

TEST_F(ZipFixture, HeadersSharingOneStreamGiveOneFile) {
    // 200 headers whose data is the same 1 MiB stream: one file, not 200 MiB.
    std::vector<std::size_t> runStarts;
    const std::string stream = FlushedZeroRuns(1, 1 << 20, runStarts);
    const std::string package = HeadersAimedAt(stream, std::vector<std::size_t>(200, 0), 1 << 20);
    EXPECT_EQ(Salvage(package), 1);
    const Tree out = Output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.begin()->first, "bomb0.xml");
    EXPECT_EQ(out.begin()->second, std::string(1 << 20, '\0'));
}

TEST_F(ZipFixture, OutputStopsAtItsBoundAndTheSalvageAborts) {
    // Each header starts at a later flush point of one stream: every start is its
    // own, yet header k decodes all the runs after it, 40 + 39 + ... + 1 MiB in
    // all from about 45 KB. The salvage stops at 1,032 times the package's length.
    std::vector<std::size_t> runStarts;
    const std::string stream = FlushedZeroRuns(40, 1 << 20, runStarts);
    const std::string package = HeadersAimedAt(stream, runStarts, 0xFFFFFFFF);
    const std::uint64_t bound = 1032ull * package.size();
    ASSERT_LT(bound, 820ull << 20);
    EXPECT_EQ(Salvage(package), 0);
    EXPECT_LE(m_zip.m_nBytesWritten, bound);
    EXPECT_GT(m_zip.m_nBytesWritten, bound - 16384);  // it went as far as it could
    const Tree out = Output();
    EXPECT_EQ(TotalBytes(out), m_zip.m_nBytesWritten);
    EXPECT_EQ(out.at("bomb0.xml"), std::string(40u << 20, '\0'));
}

TEST_F(ZipFixture, FreeSpaceFloorStopsTheSalvageBeforeItsFirstWrite) {
    PackageBuilder b;
    b.AddDeflated("word/document.xml", WordText(50000, 16));
    b.AddStored("word/media/image1.png", IncompressibleBytes(20000, 17));
    m_zip.m_nFreeSpaceFloor = ~0ull >> 1;  // more than any disk holds
    EXPECT_EQ(Salvage(b.Build().bytes), 0);
    EXPECT_EQ(m_zip.m_nBytesWritten, 0u);
    EXPECT_EQ(TotalBytes(Output()), 0u);
}

TEST_F(ZipFixture, SmallFreeSpaceFloorLetsTheSalvageRunToItsEnd) {
    const std::string text = WordText(50000, 18);
    PackageBuilder b;
    b.AddDeflated("word/document.xml", text);
    m_zip.m_nFreeSpaceFloor = 1;
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    EXPECT_EQ(m_zip.m_nBytesWritten, text.size());
    EXPECT_EQ(Output(), (Tree{{"word/", ""}, {"word/document.xml", text}}));
}

TEST(ZipOutputBudget, DefaultFloorIsOnePercentWithinItsLimits) {
    using zip_salvage::OutputBudget;
    constexpr std::uint64_t MiB = 1ull << 20;
    EXPECT_EQ(OutputBudget::DefaultFloor(4096 * MiB), 128 * MiB);        // a small disk keeps 128 MiB
    EXPECT_EQ(OutputBudget::DefaultFloor(50000 * MiB), 500 * MiB);       // 1 %
    EXPECT_EQ(OutputBudget::DefaultFloor(4000000 * MiB), 1024 * MiB);    // a large one at most 1 GiB
}

// ---- What stands where the package or an entry belongs ----

struct OddPackageCase {
    const char* name;
    // Makes something that is not a regular file at path; false to skip.
    std::function<bool(const std::string& path)> make;
};

const OddPackageCase kOddPackages[] = {
    {"Fifo", [](const std::string& path) { return testing_support::MakeFifo(path); }},
    {"Folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
    // The socket file stays after its descriptor is closed.
    {"Socket", [](const std::string& path) { return testing_support::BoundSocket(path).IsBound(); }},
    {"LinkToADevice", [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; }},
};

class ZipOddPackageTest : public ZipFixture, public ::testing::WithParamInterface<OddPackageCase> {};

TEST_P(ZipOddPackageTest, IsRefusedWithoutWaiting) {
    const std::string path = ToUtf8(PackagePath());
    if (!GetParam().make(path)) GTEST_SKIP() << "cannot make one here";
    RecordingWindow window;
    m_zip.m_hProgressWnd = window.Handle();
    EXPECT_EQ(m_zip.Unzip(PackagePath(), OutFolder()), 0);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(Output().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZipOddPackageTest, ::testing::ValuesIn(kOddPackages),
                         testing_support::CaseName());

TEST_F(ZipFixture, LinksInTheOutputFolderAreReplacedNeverWrittenThrough) {
    testing_support::TempFolder outside;
    testing_support::WriteFileBytes(outside.Join(L"victim.xml"), "untouched");
    const std::string out = ToUtf8(OutFolder());
    // A link where a folder belongs, one where a file belongs, and a FIFO, which a
    // blocking open would wait on for ever.
    ASSERT_EQ(::symlink(outside.NativePath().c_str(), (out + "word").c_str()), 0);
    ASSERT_EQ(::mkdir((out + "docProps").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((outside.NativePath() + "/victim.xml").c_str(), (out + "docProps/app.xml").c_str()), 0);
    ASSERT_EQ(::mkfifo((out + "fifo.xml").c_str(), 0600), 0);

    PackageBuilder b;
    b.AddDeflated("word/document.xml", "<w:document/>");
    b.AddDeflated("docProps/app.xml", "<Properties/>");
    b.AddDeflated("fifo.xml", "<fifo/>");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    EXPECT_EQ(Output(), (Tree{{"docProps/", ""},
                              {"docProps/app.xml", "<Properties/>"},
                              {"fifo.xml", "<fifo/>"},
                              {"word/", ""},
                              {"word/document.xml", "<w:document/>"}}));
    struct stat st {};
    ASSERT_EQ(::lstat((out + "word").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(::lstat((out + "docProps/app.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(testing_support::ReadFileBytes(outside.Join(L"victim.xml")), "untouched");
    EXPECT_EQ(testing_support::ListTree(outside.Path()), (std::vector<std::string>{"victim.xml"}));
}

TEST_F(ZipFixture, FileWhereAFolderBelongsSkipsOnlyThatEntry) {
    testing_support::WriteFileBytes(OutFolder() + L"word", "a file of the user's");
    PackageBuilder b;
    b.AddDeflated("word/document.xml", "<w:document/>");
    b.AddDeflated("kept.xml", "<kept/>");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    EXPECT_EQ(Output(), (Tree{{"kept.xml", "<kept/>"}, {"word", "a file of the user's"}}));
}

}  // namespace
}  // namespace zip_tests
