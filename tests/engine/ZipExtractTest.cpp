// What a salvage writes: entries of every kind, names, descriptors, ZIP64 fields,
// truncation and damaged deflate data, each checked by the files it leaves.
#include <functional>
#include <sys/resource.h>
#include <zlib.h>

#include "FileSizeLimit.h"
#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::BuiltPackage;
using testing_support::Crc32;
using testing_support::DescriptorKind;
using testing_support::IncompressibleBytes;
using testing_support::PackageBuilder;
using testing_support::PackageEntry;
using testing_support::DecodablePrefix;
using testing_support::RawDeflate;
using testing_support::WordText;
using Tree = std::map<std::string, std::string>;

// Content whose raw deflate data is exactly compressedSize bytes long.
std::string ContentDeflatingTo(std::size_t compressedSize, int& level) {
    for (int tryLevel : {6, 0}) {
        for (std::size_t n = compressedSize; n + 300 > compressedSize && n > 0; --n) {
            std::string content = IncompressibleBytes(n, 3);
            if (RawDeflate(content, tryLevel).size() == compressedSize) {
                level = tryLevel;
                return content;
            }
        }
    }
    ADD_FAILURE() << "no content deflates to " << compressedSize << " bytes";
    return {};
}

PackageEntry DeflatedOfSize(const std::string& name, std::size_t compressedSize, std::string& content) {
    int level = 6;
    content = ContentDeflatingTo(compressedSize, level);
    PackageEntry entry = PackageBuilder::Deflated(name, content, level);
    EXPECT_EQ(entry.data.size(), compressedSize);
    EXPECT_NE(entry.header.compressedSize, entry.header.uncompressedSize);
    return entry;
}

// Content whose raw deflate data is exactly as long as itself: incompressible bytes
// and a run that deflate shrinks by about what the incompressible part grows.
std::string ContentOfEqualDeflatedSize() {
    for (std::size_t run = 0; run < 4000; ++run) {
        std::string content = IncompressibleBytes(2900, 15) + std::string(run, 'a');
        if (RawDeflate(content).size() == content.size()) return content;
    }
    ADD_FAILURE() << "no content deflates to its own length";
    return {};
}

// A picture whose bytes happen to hold a central directory header's signature.
std::string PictureWithAChanceSignature(std::uint32_t seed) {
    std::string picture = IncompressibleBytes(20000, seed);
    picture.replace(9000, 4, "PK\x01\x02");
    return picture;
}

// What a package of word/media/image1.png and word/document.xml must give.
Tree PictureAndDocument(const std::string& picture, const std::string& document) {
    return {{"word/", ""}, {"word/media/", ""}, {"word/media/image1.png", picture}, {"word/document.xml", document}};
}

struct ExtractCase {
    const char* name;
    std::function<std::string(Tree& expected)> build;  // builds the package and fills what must come out
};

const ExtractCase kExtractCases[] = {
    {"SoundPackage",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string types = "<?xml version=\"1.0\"?><Types/>";
         const std::string document = WordText(400000);
         const std::string image = IncompressibleBytes(5000);
         b.AddDeflated("[Content_Types].xml", types);
         b.Add(PackageBuilder::Directory("_rels/"));
         b.AddDeflated("_rels/.rels", "<Relationships/>");
         auto& doc = b.AddDeflated("word/document.xml", document);
         EXPECT_GT(doc.data.size(), 16384u * 3);
         EXPECT_NE(doc.data.size() % 16384, 0u);
         b.AddStored("word/media/image1.png", image);
         b.Add(PackageBuilder::Directory("docProps/"));
         expected = {{"[Content_Types].xml", types}, {"_rels/", ""},           {"_rels/.rels", "<Relationships/>"},
                     {"word/", ""},                  {"word/document.xml", document}, {"word/media/", ""},
                     {"word/media/image1.png", image}};
         return b.Build().bytes;
     }},
    {"DeflatedBelowAtAndAboveOneBlock",
     [](Tree& expected) {
         PackageBuilder b;
         std::string below, at, twice, above;
         b.Add(DeflatedOfSize("below.bin", 16383, below));
         b.Add(DeflatedOfSize("at.bin", 16384, at));
         b.Add(DeflatedOfSize("twice.bin", 32768, twice));
         b.Add(DeflatedOfSize("above.bin", 16385, above));
         expected = {{"below.bin", below}, {"at.bin", at}, {"twice.bin", twice}, {"above.bin", above}};
         return b.Build().bytes;
     }},
    {"StoredEntriesAreCopied",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string media = IncompressibleBytes(70000, 9);
         b.AddStored("media.bin", media);
         b.AddStored("one.txt", "x");
         // Marked deflated with equal sizes, but its stream does not decode to them:
         // the data is copied as it stands.
         auto& odd = b.AddDeflated("equal.bin", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
         odd.header.uncompressedSize = odd.header.compressedSize;
         expected = {{"media.bin", media}, {"one.txt", "x"}, {"equal.bin", odd.data}};
         return b.Build().bytes;
     }},
    {"DeflatedWithEqualSizesIsDecoded",
     [](Tree& expected) {
         // A picture that deflate left exactly as long as it was.
         const std::string content = ContentOfEqualDeflatedSize();
         PackageBuilder b;
         auto& picture = b.AddDeflated("word/media/image1.png", content);
         EXPECT_EQ(picture.header.compressedSize, picture.header.uncompressedSize);
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/image1.png", content}};
         return b.Build().bytes;
     }},
    {"CentralSignatureInsideAStoredPicture",
     [](Tree& expected) {
         // The picture's bytes happen to hold a central directory header's signature;
         // a streaming writer gave its sizes after it.
         std::string picture = IncompressibleBytes(20000, 16);
         picture.replace(7000, 4, "PK\x01\x02");
         PackageBuilder b;
         b.AddDeflated("[Content_Types].xml", "<Types/>");
         PackageBuilder::UseDataDescriptor(b.AddStored("word/media/image1.png", picture));
         b.AddDeflated("word/document.xml", "<w:document/>");
         expected = {{"[Content_Types].xml", "<Types/>"},
                     {"word/", ""},
                     {"word/media/", ""},
                     {"word/media/image1.png", picture},
                     {"word/document.xml", "<w:document/>"}};
         return b.Build().bytes;
     }},
    {"CentralSignatureInsideADeflatedPicture",
     [](Tree& expected) {
         // Deflate keeps incompressible bytes as they are, signature and all.
         std::string picture = IncompressibleBytes(20000, 17);
         picture.replace(7000, 4, "PK\x01\x02");
         PackageBuilder b;
         b.AddDeflated("[Content_Types].xml", "<Types/>");
         b.AddDeflated("word/media/image1.png", picture);
         b.AddDeflated("word/document.xml", "<w:document/>");
         expected = {{"[Content_Types].xml", "<Types/>"},
                     {"word/", ""},
                     {"word/media/", ""},
                     {"word/media/image1.png", picture},
                     {"word/document.xml", "<w:document/>"}};
         return b.Build().bytes;
     }},
    {"FoldersAndEmptyFilesGiveNothing",
     [](Tree& expected) {
         PackageBuilder b;
         b.Add(PackageBuilder::Directory("empty/"));
         b.Add(PackageBuilder::Directory("deep/er/"));
         b.AddStored("empty.txt", "");
         b.AddStored("kept.txt", "kept");
         expected = {{"kept.txt", "kept"}};
         return b.Build().bytes;
     }},
    {"CompressedSizeZeroGivesEmptyFile",
     [](Tree& expected) {
         PackageBuilder b;
         auto& e = b.AddDeflated("zero.xml", "some text here");
         e.header.compressedSize = 0;
         expected = {{"zero.xml", ""}};
         return b.Build().bytes;
     }},
    {"DataDescriptors",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string text = WordText(30000, 2);
         const std::string media = IncompressibleBytes(3000, 4);
         PackageBuilder::UseDataDescriptor(b.AddDeflated("signed.xml", text), DescriptorKind::Signed);
         PackageBuilder::UseDataDescriptor(b.AddDeflated("unsigned.xml", text), DescriptorKind::Unsigned);
         PackageBuilder::UseDataDescriptor(b.AddStored("stored.bin", media), DescriptorKind::Signed);
         // Sizes in the header win over the descriptor: it is read only when both are 0.
         auto& headerSizes = b.AddDeflated("header-sizes.xml", text);
         headerSizes.header.flags = 0x0008;
         headerSizes.descriptor = DescriptorKind::Signed;
         headerSizes.descriptorCompressedSize = 5;
         headerSizes.descriptorUncompressedSize = 5;
         // A descriptor whose compressed size exceeds its uncompressed size is not used.
         auto& bad = b.AddDeflated("bad.xml", text);
         PackageBuilder::UseDataDescriptor(bad);
         bad.descriptorCompressedSize = bad.descriptorUncompressedSize + 1;
         auto& badWithCrc = b.AddDeflated("bad-with-crc.xml", text);
         PackageBuilder::UseDataDescriptor(badWithCrc);
         badWithCrc.descriptorCompressedSize = badWithCrc.descriptorUncompressedSize + 1;
         badWithCrc.header.crc32 = 0x1234;
         // The last entry's descriptor stands before the central directory.
         PackageBuilder::UseDataDescriptor(b.AddDeflated("last.xml", text));
         // Both sizes stay 0: no file, whatever the header's CRC claims.
         expected = {{"signed.xml", text},       {"unsigned.xml", text}, {"stored.bin", media},
                     {"header-sizes.xml", text}, {"last.xml", text}};
         return b.Build().bytes;
     }},
    {"StreamedEntryThatGrewUnderDeflate",
     [](Tree& expected) {
         // Its descriptor's compressed size is above the uncompressed one, and is
         // exactly the length of the data before it.
         const std::string picture = IncompressibleBytes(5000, 14);
         PackageBuilder b;
         auto& grown = b.AddDeflated("word/media/image1.png", picture);
         EXPECT_GT(grown.data.size(), picture.size());
         PackageBuilder::UseDataDescriptor(grown);
         PackageBuilder::UseDataDescriptor(b.AddDeflated("word/document.xml", "<w:document/>"));
         expected = {{"word/", ""},
                     {"word/media/", ""},
                     {"word/media/image1.png", picture},
                     {"word/document.xml", "<w:document/>"}};
         return b.Build().bytes;
     }},
    // Sound packages from the writers met in the field, each with a picture whose
    // bytes happen to hold a central directory signature: the picture owns it, and
    // the document after the picture comes out.
    {"PipedDeflate",
     [](Tree& expected) {
         // Info-ZIP writing to a pipe: flag bit 3, CRC 0, compressed size 0 and the
         // real uncompressed size in the header, a signed descriptor after the data.
         const std::string picture = PictureWithAChanceSignature(21);
         const std::string text = WordText(3000, 22);
         PackageBuilder b;
         for (auto* e : {&b.AddDeflated("word/media/image1.png", picture), &b.AddDeflated("word/document.xml", text)}) {
             const std::uint32_t size = e->header.uncompressedSize;
             PackageBuilder::UseDataDescriptor(*e);
             e->header.uncompressedSize = size;
         }
         expected = PictureAndDocument(picture, text);
         return b.Build().bytes;
     }},
    {"Zip64StoredWithAChanceSignature",
     [](Tree& expected) {
         // Sizes only in the ZIP64 extra field, as Python's zipfile writes them when
         // asked to and Info-ZIP's "zip -fz" does.
         const std::string picture = PictureWithAChanceSignature(23);
         PackageBuilder b;
         PackageBuilder::UseZip64Sizes(b.AddStored("word/media/image1.png", picture));
         PackageBuilder::UseZip64Sizes(b.AddDeflated("word/document.xml", "<w:document/>"));
         expected = PictureAndDocument(picture, "<w:document/>");
         return b.Build().bytes;
     }},
    {"UnsignedStoredDescriptor",
     [](Tree& expected) {
         const std::string picture = PictureWithAChanceSignature(24);
         PackageBuilder b;
         PackageBuilder::UseDataDescriptor(b.AddStored("word/media/image1.png", picture), DescriptorKind::Unsigned);
         PackageBuilder::UseDataDescriptor(b.AddDeflated("word/document.xml", "<w:document/>"), DescriptorKind::Unsigned);
         expected = PictureAndDocument(picture, "<w:document/>");
         return b.Build().bytes;
     }},
    {"DescriptorWithoutNextOffsetIsNotRead",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddStored("first.txt", "first");
         PackageBuilder::UseDataDescriptor(b.AddDeflated("streamed.xml", WordText(500)));
         // No offset follows the last entry, so its descriptor is not looked up; its
         // deflate stream is decoded to its own end.
         expected = {{"first.txt", "first"}, {"streamed.xml", WordText(500)}};
         return b.Build(false).bytes;
     }},
    {"NestedAndOddNames",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddStored("a/b/c.xml", "c");
         b.AddStored("/root.xml", "root");
         b.AddStored("x\\y\\back.xml", "back");
         b.AddStored("a//double.xml", "double");
         b.AddStored("plain.xml", "plain");
         // A zero byte would cut the name to another: it is refused.
         b.AddStored(std::string("zero\0tail.xml", 13), "zero");
         b.AddStored("folder/", "not a folder: it has data");
         // Bytes that are not UTF-8 are taken one byte to one character.
         b.AddStored("latin\xE9.xml", "latin");
         expected = {{"latin\xC3\xA9.xml", "latin"},{"a/", ""},         {"a/b/", ""},          {"a/b/c.xml", "c"},       {"root.xml", "root"},
                     {"x/", ""},         {"x/y/", ""},          {"x/y/back.xml", "back"}, {"a/double.xml", "double"},
                     {"plain.xml", "plain"}};
         return b.Build().bytes;
     }},
    {"Utf8NamesKeepTheirCharacters",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string png = IncompressibleBytes(3000, 5);
         // Flag bit 11 says UTF-8; names that are valid UTF-8 without it are read so as well.
         b.AddStored("word/media/bild_\xC3\xA4.png", png).header.flags = zip_format::kFlagLanguageEncoding;
         b.AddStored("\xD0\x96\xD1\x83.xml", "unflagged");
         // Under the flag, bytes that are no UTF-8 still name the file by themselves.
         b.AddStored("bad\xFF.xml", "flagged").header.flags = zip_format::kFlagLanguageEncoding;
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/bild_\xC3\xA4.png", png},
                     {"\xD0\x96\xD1\x83.xml", "unflagged"}, {"bad\xFF.xml", "flagged"}};
         return b.Build().bytes;
     }},
    {"NamesOf1023And1024Bytes",
     [](Tree& expected) {
         PackageBuilder b;
         // Pieces of 200 bytes keep every file-system name short enough.
         std::string name1023;
         const std::string piece(200, 'p');
         for (int i = 0; i < 4; ++i) name1023 += piece + "/";
         name1023 += std::string(1023 - name1023.size(), 'f');
         std::string name1024 = name1023 + "g";
         name1024[0] = 'q';
         b.AddStored(name1023, "long");
         b.AddStored(name1024, "too long");
         std::string folder;
         for (int i = 0; i < 4; ++i) {
             folder += piece + "/";
             expected[folder] = "";
         }
         expected[name1023] = "long";
         return b.Build().bytes;
     }},
    {"TruncatedInsideLastEntry",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string text = WordText(60000, 5);
         b.AddDeflated("whole.xml", text);
         b.AddDeflated("cut.xml", text);
         BuiltPackage p = b.Build(false);
         p.bytes.resize(p.dataOffsets[1] + 100);
         // What survives the cut: all that those 100 bytes decode to.
         expected = {{"whole.xml", text}, {"cut.xml", DecodablePrefix(RawDeflate(text).substr(0, 100))}};
         EXPECT_FALSE(expected["cut.xml"].empty());
         EXPECT_EQ(expected["cut.xml"], text.substr(0, expected["cut.xml"].size()));
         return p.bytes;
     }},
    {"DataEndingExactlyAtTheEnd",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddStored("first.bin", "first");
         b.AddStored("last.bin", "ends at the end of the file");
         expected = {{"first.bin", "first"}, {"last.bin", "ends at the end of the file"}};
         return b.Build(false).bytes;
     }},
    {"DataEndingOneByteBeforeTheEnd",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddStored("last.bin", "ends one byte early");
         b.AddRaw("!");
         expected = {{"last.bin", "ends one byte early"}};
         return b.Build(false).bytes;
     }},
    {"DeflatedEntryWhoseLastBlockIsCutByTheEnd",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string text = WordText(90000, 6);
         auto& e = b.AddDeflated("last.xml", text);
         EXPECT_NE(e.data.size() % 16384, 0u);
         b.AddRaw("!");
         expected = {{"last.xml", text}};
         return b.Build(false).bytes;
     }},
    {"Zip64Sizes",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string text = WordText(50000, 11);
         const std::string media = IncompressibleBytes(20000, 12);
         PackageBuilder::UseZip64Sizes(b.AddDeflated("word/document.xml", text));
         PackageBuilder::UseZip64Sizes(b.AddStored("media.bin", media));
         auto& streamed = b.AddDeflated("streamed.xml", text);
         PackageBuilder::UseDataDescriptor(streamed, DescriptorKind::Zip64Signed);
         PackageBuilder::UseZip64Sizes(streamed);
         expected = {{"word/", ""}, {"word/document.xml", text}, {"media.bin", media}, {"streamed.xml", text}};
         return b.Build().bytes;
     }},
    {"HighVersionNeededWithOrdinarySizes",
     [](Tree& expected) {
         // Some writers put 788 (0x0314) into every header of an ordinary package.
         PackageBuilder b;
         const std::string text = WordText(40000, 13);
         for (const char* name : {"a.xml", "b.xml"}) b.AddDeflated(name, text).header.versionNeeded = 0x0314;
         auto& negative = b.AddDeflated("negative.xml", text);
         negative.header.versionNeeded = 0x8014;
         auto& streamed = b.AddDeflated("streamed.xml", text);
         PackageBuilder::UseDataDescriptor(streamed);
         streamed.header.versionNeeded = 0x0314;
         b.Add(PackageBuilder::Directory("dir/")).header.versionNeeded = 0x0314;
         expected = {{"a.xml", text}, {"b.xml", text}, {"negative.xml", text}, {"streamed.xml", text}};
         return b.Build().bytes;
     }},
    {"Zip64PackageScannedInWindows",
     [](Tree& expected) {
         // The scan steps over a large entry by the size of its ZIP64 extra field.
         const std::string media = IncompressibleBytes(2500000, 25);
         PackageBuilder b;
         PackageBuilder::UseZip64Sizes(b.AddStored("word/media/image1.jpeg", media));
         PackageBuilder::UseZip64Sizes(b.AddDeflated("word/document.xml", "<w:document/>"));
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/image1.jpeg", media},
                     {"word/document.xml", "<w:document/>"}};
         return b.Build().bytes;
     }},
    {"LargePackageScannedInWindows",
     [](Tree& expected) {
         PackageBuilder b;
         const std::string document = WordText(3000000, 17);
         const std::string media = IncompressibleBytes(2500000, 18);
         const std::string small = IncompressibleBytes(700000, 19);
         b.AddDeflated("[Content_Types].xml", "<Types/>");
         b.AddDeflated("word/document.xml", document);
         b.AddStored("word/media/image1.jpeg", media);
         b.AddStored("word/media/image2.jpeg", small);
         PackageBuilder::UseDataDescriptor(b.AddDeflated("word/styles.xml", WordText(20000, 3)));
         b.AddDeflated("docProps/app.xml", "<Properties/>");
         expected = {{"[Content_Types].xml", "<Types/>"},
                     {"word/", ""},
                     {"word/document.xml", document},
                     {"word/media/", ""},
                     {"word/media/image1.jpeg", media},
                     {"word/media/image2.jpeg", small},
                     {"word/styles.xml", WordText(20000, 3)},
                     {"docProps/", ""},
                     {"docProps/app.xml", "<Properties/>"}};
         return b.Build().bytes;
     }},
};

class ZipExtractTest : public ZipFixture, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ZipExtractTest, WritesEveryEntryItCanRead) {
    Tree expected;
    const std::string package = GetParam().build(expected);
    EXPECT_EQ(Salvage(package), 1);
    ExpectSameTree(Output(), expected);
    EXPECT_FALSE(m_zip.m_File.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipExtractTest, ::testing::ValuesIn(kExtractCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that would lead outside the output folder are skipped; a leading separator
// keeps the name inside it.
TEST_F(ZipFixture, HostileNamesStayInsideTheOutputFolder) {
    PackageBuilder b;
    for (const char* name : {"../x", "a/../../x", "..\\x", "a\\..\\..\\y", "a/..", "..", "ok/../../../z"})
        b.AddStored(name, "escaped");
    b.AddStored("/abs.xml", "inside");
    b.AddStored("//twice/abs.xml", "inside too");
    b.AddStored("safe.xml", "safe");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    const Tree root = ReadTree(Root());
    const Tree expected = {{"out/", ""},
                           {"out/abs.xml", "inside"},
                           {"out/twice/", ""},
                           {"out/twice/abs.xml", "inside too"},
                           {"out/safe.xml", "safe"},
                           {"package.docx", testing_support::ReadFileBytes(PackagePath())}};
    EXPECT_EQ(root, expected);
}

// An existing file is emptied and rewritten; an entry recorded twice rewrites it.
TEST_F(ZipFixture, ExistingFilesAreReplaced) {
    ASSERT_TRUE(testing_support::WriteFileBytes(OutFolder() + L"a.txt", std::string(5000, 'o')));
    PackageBuilder b;
    b.AddStored("a.txt", "new");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    EXPECT_EQ(Output(), (Tree{{"a.txt", "new"}}));
}

// Raw deflate data of content that ends on a byte boundary without a final block,
// so that whatever follows is read as the next block.
std::string DeflateFlushed(const std::string& content) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string data(deflateBound(&s, content.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    s.avail_in = static_cast<uInt>(content.size());
    s.next_out = reinterpret_cast<Bytef*>(data.data());
    s.avail_out = static_cast<uInt>(data.size());
    EXPECT_EQ(deflate(&s, Z_FULL_FLUSH), Z_OK);
    data.resize(s.total_out);
    deflateEnd(&s);
    return data;
}

// A final block of the reserved type: the decoder fails as soon as it meets it.
const std::string kReservedBlock(8, '\xFF');

PackageEntry DamagedEntry(const std::string& name, const std::string& data, std::size_t uncompressedSize) {
    PackageEntry entry = PackageBuilder::Stored(name, "");
    entry.data = data;
    entry.header.method = 8;
    entry.header.compressedSize = static_cast<std::uint32_t>(data.size());
    entry.header.uncompressedSize = static_cast<std::uint32_t>(uncompressedSize);
    return entry;
}

// A stream damaged in its middle keeps all it decoded before the damage, also what
// the failing call of the decoder produced.
TEST_F(ZipFixture, DataErrorInOneBlockKeepsEarlierOutput) {
    const std::string part = WordText(40000, 21);
    const std::string data = DeflateFlushed(part) + kReservedBlock;
    ASSERT_LT(data.size(), 16384u);
    PackageBuilder b;
    b.Add(DamagedEntry("damaged.xml", data, part.size() + 1000));
    b.AddStored("after.txt", "after");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    // Two full output buffers were written; the third call met the damage after
    // decoding the rest of the sound part, which is kept too.
    EXPECT_EQ(Output(), (Tree{{"damaged.xml", part}, {"after.txt", "after"}}));
}

// Over many blocks: the output stops at the damage (give or take the failing call's
// output), and the restarts one byte further on find nothing to add.
TEST_F(ZipFixture, DataErrorInALongStreamKeepsAPrefix) {
    const std::string part = WordText(300000, 23);
    const std::string rest = WordText(100000, 24);
    const std::string data = DeflateFlushed(part) + kReservedBlock + RawDeflate(rest);
    ASSERT_GT(data.size(), 16384u * 4);
    PackageBuilder b;
    b.Add(DamagedEntry("damaged.xml", data, part.size() + rest.size()));
    b.AddStored("after.txt", "after");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);
    const Tree out = Output();
    ASSERT_EQ(out.count("damaged.xml"), 1u);
    const std::string& got = out.at("damaged.xml");
    EXPECT_GE(got.size() + 16384, part.size());
    EXPECT_LE(got.size(), part.size());
    EXPECT_TRUE(part.compare(0, got.size(), got) == 0) << "the output is not a prefix of the content";
    EXPECT_EQ(out.at("after.txt"), "after");
}

// A write that fails (here: the file-size limit, as a full disk would): the entry
// being written keeps what reached it, no later entry is begun, and the caller
// learns that the output is not whole.
TEST_F(ZipFixture, WriteErrorAbortsTheSalvage) {
    const std::string text = WordText(300000, 31);
    PackageBuilder b;
    b.AddDeflated("big.xml", text);
    b.AddStored("big.bin", IncompressibleBytes(300000, 32));
    b.AddDeflated("small.xml", "<small/>");
    const std::string package = b.Build().bytes;
    ASSERT_TRUE(testing_support::WriteFileBytes(PackagePath(), package));

    constexpr rlim_t kLimit = 100000;
    int result = -1;
    {
        testing_support::FileSizeLimit fullDisk(kLimit);
        result = m_zip.Unzip(PackagePath(), OutFolder());
    }
    EXPECT_EQ(result, 0);
    const Tree out = Output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LE(out.at("big.xml").size(), kLimit);
    EXPECT_TRUE(text.compare(0, out.at("big.xml").size(), out.at("big.xml")) == 0);
}

// Random damage anywhere in a package: every call ends normally, and nothing is
// ever written outside the output folder.
TEST_F(ZipFixture, RandomDamageNeverEscapesTheOutputFolder) {
    PackageBuilder b;
    b.AddDeflated("[Content_Types].xml", WordText(3000, 41));
    b.AddDeflated("word/document.xml", WordText(60000, 42));
    b.AddStored("word/media/image1.png", IncompressibleBytes(20000, 43));
    PackageBuilder::UseDataDescriptor(b.AddDeflated("a/b/c.xml", WordText(5000, 44)));
    b.AddDeflated("../../outside.xml", "hostile");
    const std::string sound = b.Build().bytes;

    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string package = sound;
        const int changes = 1 + static_cast<int>(next() % 40);
        for (int c = 0; c < changes; ++c) package[(next() >> 8) % package.size()] = static_cast<char>(next() >> 24);
        if (round % 5 == 4) package.resize((next() >> 8) % package.size());
        ASSERT_TRUE(RemoveTree(OutFolder()));
        ASSERT_EQ(_wmkdir(OutFolder().Left(OutFolder().GetLength() - 1)), 0);
        EXPECT_EQ(Salvage(package), 1);
        for (const std::string& path : testing_support::ListTree(Root()))
            EXPECT_TRUE(path == "package.docx" || path.rfind("out/", 0) == 0) << path;
    }
}

}  // namespace
}  // namespace zip_tests
