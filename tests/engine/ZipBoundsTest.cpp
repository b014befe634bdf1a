// What a salvage keeps of a package cut short, and how it stays bounded on packages
// built to multiply their output, on a full disk and on odd files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>

#include "FileSizeLimit.h"
#include "SmallFileSystem.h"
#include "SpecialFiles.h"
#include "ZipTestFixture.h"
#include "engine/salvage/ZipSalvage.h"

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

// ---- Folders and tiny files cost what the file system spends on them ----

std::uint64_t BlockSizeOf(const CString& folder) {
    struct statvfs fs {};
    EXPECT_EQ(::statvfs(ToUtf8(folder).c_str(), &fs), 0);
    return fs.f_frsize ? fs.f_frsize : fs.f_bsize;
}

// A block for each folder, and each file's bytes in whole blocks, at least one.
std::uint64_t SpaceTaken(const Tree& tree, std::uint64_t block) {
    std::uint64_t space = 0;
    for (const auto& [name, bytes] : tree)
        space += block * std::max<std::uint64_t>(1, (bytes.size() + block - 1) / block);
    return space;
}

// n names of pieces one-letter folders each, below a folder of their own, ending in
// the file "x"; each entry as edit leaves it.
std::string FolderChains(int n, int pieces, const std::function<void(testing_support::PackageEntry&)>& edit) {
    PackageBuilder b;
    for (int k = 0; k < n; ++k) {
        std::string name = "d" + std::to_string(k) + "/";
        for (int i = 0; i < pieces; ++i) name += "a/";
        edit(b.AddStored(name + "x", "x"));
    }
    return b.Build(false).bytes;
}

struct SpaceCase {
    const char* name;
    std::function<std::string()> build;
    int result;                 // 0 when the bound must stop the salvage
    std::size_t filesAndFolders;  // what must be made when it is not stopped
};

const SpaceCase kSpaceCases[] = {
    // About 1 KB whose one name (1,022 bytes) makes 510 folders: 2 MB of them.
    {"OneNameOfHundredsOfFolders", [] { return FolderChains(1, 509, [](testing_support::PackageEntry&) {}); }, 0, 0},
    {"ManyNamesOfAHundredFolders", [] { return FolderChains(20, 100, [](testing_support::PackageEntry&) {}); }, 0, 0},
    // Both sizes 0: nothing to put in a file, so no file and no folder, whatever the CRC says.
    {"EmptyEntriesWithACrc",
     [] {
         return FolderChains(200, 40, [](testing_support::PackageEntry& e) {
             e.data.clear();
             e.header.compressedSize = e.header.uncompressedSize = 0;
             e.header.crc32 = 0xDEADBEEF;
         });
     },
     1, 0},
    // No data but a size: an empty file each, in folders of its own.
    {"EmptyFilesInFolderChains",
     [] {
         return FolderChains(40, 30, [](testing_support::PackageEntry& e) {
             e.data.clear();
             e.header.compressedSize = 0;
         });
     },
     0, 0},
    // An honest package of many small parts in shared folders stays far below the bound.
    {"ManySmallPartsInSharedFolders",
     [] {
         PackageBuilder b;
         for (int k = 0; k < 300; ++k) b.AddDeflated("word/media/part" + std::to_string(k) + ".xml", "<p/>");
         return b.Build().bytes;
     },
     1, 302},
};

class ZipSpaceTest : public ZipFixture, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(ZipSpaceTest, FoldersAndFilesCountAgainstTheBound) {
    const std::string package = GetParam().build();
    const std::uint64_t bound = 1032ull * package.size();
    EXPECT_EQ(Salvage(package), GetParam().result);
    const Tree out = Output();
    const std::uint64_t block = BlockSizeOf(OutFolder());
    EXPECT_LE(m_zip.m_nSpaceUsed, bound);
    EXPECT_LE(SpaceTaken(out, block), m_zip.m_nSpaceUsed);
    if (GetParam().result == 0)
        EXPECT_GT(m_zip.m_nSpaceUsed + 2 * block, bound);  // it went as far as the bound let it
    else
        EXPECT_EQ(out.size(), GetParam().filesAndFolders);
}

INSTANTIATE_TEST_SUITE_P(Packages, ZipSpaceTest, ::testing::ValuesIn(kSpaceCases), testing_support::CaseName());

// Many one-byte files: each takes a whole block and an inode however little it
// holds, and the floors count them so, on a small file system of the test's own.
std::string TinyFiles(int n) {
    PackageBuilder b;
    for (int k = 0; k < n; ++k) b.AddStored("f" + std::to_string(k), "x");
    return b.Build().bytes;
}

std::size_t FilesIn(const std::string& folder) { return testing_support::ListTree(FromUtf8(folder + "/")).size(); }

TEST_F(ZipFixture, ManyTinyFilesKeepTheFreeSpaceFloor) {
    testing_support::SmallFileSystem small(ToUtf8(Root()) + "/small", "size=24m,nr_inodes=100000");
    if (!small.IsMounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    constexpr std::uint64_t kFloor = 8u << 20;
    ASSERT_TRUE(testing_support::WriteFileBytes(PackagePath(), TinyFiles(8000)));  // 32 MB of blocks
    m_zip.m_nFreeSpaceFloor = kFloor;
    EXPECT_EQ(m_zip.Unzip(PackagePath(), FromUtf8(small.Folder() + "/")), 0);
    EXPECT_GE(small.FreeBytes(), kFloor);
    EXPECT_GT(FilesIn(small.Folder()), 3000u);  // it went on until the floor
}

TEST_F(ZipFixture, ManyTinyFilesKeepTheFreeInodeFloor) {
    testing_support::SmallFileSystem small(ToUtf8(Root()) + "/small", "size=64m,nr_inodes=3000");
    if (!small.IsMounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    ASSERT_TRUE(testing_support::WriteFileBytes(PackagePath(), TinyFiles(4000)));
    m_zip.m_nFreeSpaceFloor = 1u << 20;
    EXPECT_EQ(m_zip.Unzip(PackagePath(), FromUtf8(small.Folder() + "/")), 0);
    EXPECT_GE(small.FreeInodes(), zip_salvage::OutputBudget::DefaultInodeFloor(small.Inodes()));
    EXPECT_GT(FilesIn(small.Folder()), 2000u);
}

TEST(ZipOutputBudget, DefaultFloorIsOnePercentWithinItsLimits) {
    using zip_salvage::OutputBudget;
    constexpr std::uint64_t MiB = 1ull << 20;
    EXPECT_EQ(OutputBudget::DefaultFloor(4096 * MiB), 128 * MiB);        // a small disk keeps 128 MiB
    EXPECT_EQ(OutputBudget::DefaultFloor(50000 * MiB), 500 * MiB);       // 1 %
    EXPECT_EQ(OutputBudget::DefaultFloor(4000000 * MiB), 1024 * MiB);    // a large one at most 1 GiB
    EXPECT_EQ(OutputBudget::DefaultInodeFloor(65536000), 655360u);        // 1 % of the inodes
    EXPECT_EQ(OutputBudget::DefaultInodeFloor(100000), 4096u);            // at least 4,096
    EXPECT_EQ(OutputBudget::DefaultInodeFloor(3000), 300u);               // but a tenth of a tiny one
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
