// Packages that hold more than one copy of a name: a damaged package rewritten in
// place, a header cut by the end of the file, a package stored inside the package.
// A later copy never destroys an earlier sounder one.
#include <functional>

#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::BuiltPackage;
using testing_support::DecodablePrefix;
using testing_support::DeflateThenDamage;
using testing_support::IncompressibleBytes;
using testing_support::Le16;
using testing_support::PackageBuilder;
using testing_support::PackageEntry;
using testing_support::WordText;
using Tree = std::map<std::string, std::string>;

const std::string kTypes = "<Types of=\"the document\"/>";
const std::string kInnerTypes = "<Types of=\"the attachment\"/>";
const std::string kHeader = "<w:hdr><w:p><w:r><w:t>Header</w:t></w:r></w:p></w:hdr>";
const std::string kFootnotes = "<w:footnotes><w:footnote w:id=\"1\"/></w:footnotes>";
const std::string kStyles = "<w:styles/>";
const char* const kAttachment = "word/embeddings/attached.docx";

// A copy of name whose data decodes to goodPart and then fails, while its header
// promises fullSize bytes.
PackageEntry DamagedCopy(const std::string& name, const std::string& goodPart, std::size_t fullSize) {
    PackageEntry entry = PackageBuilder::Deflated(name, "");
    entry.data = DeflateThenDamage(goodPart);
    entry.header.compressedSize = static_cast<std::uint32_t>(entry.data.size());
    entry.header.uncompressedSize = static_cast<std::uint32_t>(fullSize);
    entry.header.crc32 = 0x12345678;
    return entry;
}

// An attached document: its own [Content_Types].xml and word/document.xml, after
// a picture of pictureSize bytes (a large one puts its parts in a later 1 MiB
// window of the outer scan).
BuiltPackage InnerDocument(std::size_t pictureSize = 3000) {
    PackageBuilder inner;
    inner.AddStored("word/media/image1.png", IncompressibleBytes(pictureSize, 9));
    inner.AddDeflated("[Content_Types].xml", kInnerTypes);
    inner.AddDeflated("word/document.xml", "<w:document>the attachment's text</w:document>");
    inner.AddDeflated("word/styles.xml", "<w:styles of=\"the attachment\"/>");
    return inner.Build();
}

// The document around its attachment; edit may change the attachment's entry.
BuiltPackage OuterDocument(const std::string& document, const BuiltPackage& inner,
                           const std::function<void(PackageEntry&)>& edit = {}) {
    PackageBuilder outer;
    outer.AddDeflated("[Content_Types].xml", kTypes);
    outer.AddDeflated("word/document.xml", document);
    auto& attachment = outer.AddStored(kAttachment, inner.bytes);
    if (edit) edit(attachment);
    outer.AddDeflated("word/styles.xml", kStyles);
    return outer.Build();
}

struct SameNameCase {
    const char* name;
    // Builds the package and fills in what the salvage must leave.
    std::function<std::string(Tree& expected)> build;
};

const SameNameCase kSameNameCases[] = {
    {"SoundThenCorrupt",
     [](Tree& expected) {
         const std::string text = WordText(20000, 31);
         PackageBuilder b;
         b.AddDeflated("word/document.xml", text);
         b.AddDeflated("word/header2.xml", kHeader);
         b.AddDeflated("word/footnotes.xml", kFootnotes);
         // Later copies: one that fails halfway, one that fails at once, one with
         // no data at all.
         b.Add(DamagedCopy("word/document.xml", text.substr(0, 5000), text.size()));
         b.Add(DamagedCopy("word/header2.xml", "", kHeader.size()));
         b.AddDeflated("word/footnotes.xml", kFootnotes).header.compressedSize = 0;
         expected = {{"word/", ""},
                     {"word/document.xml", text},
                     {"word/header2.xml", kHeader},
                     {"word/footnotes.xml", kFootnotes}};
         return b.Build().bytes;
     }},
    {"CorruptThenSound",
     [](Tree& expected) {
         const std::string text = WordText(20000, 32);
         PackageBuilder b;
         b.Add(DamagedCopy("word/document.xml", text.substr(0, 15000), text.size()));
         b.AddDeflated("word/document.xml", text);
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return b.Build().bytes;
     }},
    {"BothSoundTheLaterWins",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddDeflated("word/document.xml", WordText(3000, 33));
         b.AddStored("word/document.xml", "<w:document>saved again</w:document>");
         expected = {{"word/", ""}, {"word/document.xml", "<w:document>saved again</w:document>"}};
         return b.Build().bytes;
     }},
    {"TwoShortCopiesKeepTheLonger",
     [](Tree& expected) {
         // Each header's compressed size cuts its stream short: both copies are
         // incomplete, and the one that gives more stays.
         const std::string text = WordText(60000, 34);
         PackageBuilder b;
         auto& longer = b.AddDeflated("word/document.xml", text);
         longer.header.compressedSize = static_cast<std::uint32_t>(longer.data.size() * 2 / 3);
         const std::string kept = DecodablePrefix(longer.data.substr(0, longer.header.compressedSize));
         auto& shorter = b.AddDeflated("word/document.xml", text);
         shorter.header.compressedSize = static_cast<std::uint32_t>(shorter.data.size() / 3);
         expected = {{"word/", ""}, {"word/document.xml", kept}};
         return b.Build().bytes;
     }},
    {"LaterStoredCopyFailsItsCrc",
     [](Tree& expected) {
         const std::string media = IncompressibleBytes(3000, 45);
         PackageBuilder b;
         b.AddStored("word/media/image1.png", media);
         auto& garbled = b.AddStored("word/media/image1.png", media);
         for (std::size_t i = 1000; i < 1060; ++i) garbled.data[i] = static_cast<char>(~garbled.data[i]);
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/image1.png", media}};
         return b.Build().bytes;
     }},
    {"LaterCopyEndsItsStreamShortOfItsSize",
     [](Tree& expected) {
         // A clean end 1,145 bytes short: the CRC and size it promised are the whole text's.
         const std::string text = WordText(6000, 46);
         PackageBuilder b;
         b.AddDeflated("word/document.xml", text);
         PackageEntry& shorter =
             b.Add(PackageBuilder::Deflated("word/document.xml", text.substr(0, text.size() - 1145)));
         shorter.header.uncompressedSize = static_cast<std::uint32_t>(text.size());
         shorter.header.crc32 = testing_support::Crc32(text);
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return b.Build().bytes;
     }},
    {"ManyCutCopiesAfterASoundOne",
     [](Tree& expected) {
         // Each later copy is a whole stream of a cut text, promising more than it gives.
         const std::string text = WordText(3000, 47);
         PackageBuilder b;
         b.AddDeflated("word/document.xml", text);
         for (int i = 0; i < 40; ++i)
             b.AddDeflated("word/document.xml", text.substr(0, 268)).header.uncompressedSize = 1200;
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return b.Build().bytes;
     }},
    {"OnlyCopyWithAWrongCrcIsKept",
     [](Tree& expected) {
         PackageBuilder b;
         b.AddDeflated("word/document.xml", WordText(3000, 48)).header.crc32 ^= 1;
         expected = {{"word/", ""}, {"word/document.xml", WordText(3000, 48)}};
         return b.Build().bytes;
     }},
    {"LaterCopyCutByTheEnd",
     [](Tree& expected) {
         const std::string media = IncompressibleBytes(30000, 35);
         PackageBuilder b;
         b.AddStored("word/media/image1.png", media);
         b.AddStored("word/media/image1.png", IncompressibleBytes(30000, 36));
         const BuiltPackage p = b.Build(false);
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/image1.png", media}};
         return p.bytes.substr(0, p.dataOffsets[1] + 20000);
     }},
    {"HeaderCutInItsExtraFieldAfterAWholeEntry",
     [](Tree& expected) {
         const std::string text = WordText(1800, 37);
         PackageBuilder b;
         b.AddDeflated("word/document.xml", text);
         auto& cut = b.AddDeflated("word/document.xml", WordText(1800, 38));
         cut.extra = Le16(0x5455) + Le16(9) + std::string(9, 'x');
         const BuiltPackage p = b.Build(false);
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return p.bytes.substr(0, p.dataOffsets[1] - 4);
     }},
    {"StoredInnerPackageWhole",
     [](Tree& expected) {
         const BuiltPackage inner = InnerDocument();
         const std::string text = WordText(5000, 39);
         expected = {{"[Content_Types].xml", kTypes},   {"word/", ""},
                     {"word/document.xml", text},       {"word/embeddings/", ""},
                     {kAttachment, inner.bytes},         {"word/styles.xml", kStyles}};
         return OuterDocument(text, inner).bytes;
     }},
    {"StoredInnerPackageCutAtTheEnd",
     [](Tree& expected) {
         const BuiltPackage inner = InnerDocument();
         const std::string text = WordText(5000, 40);
         const BuiltPackage outer = OuterDocument(text, inner);
         // Cut inside the attachment's last part: its document and types are whole.
         const std::size_t cut = outer.dataOffsets[2] + inner.localHeaderOffsets[3] + 40;
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/", ""},
                     {"word/document.xml", text},
                     {"word/embeddings/", ""},
                     {kAttachment, outer.bytes.substr(outer.dataOffsets[2], cut - outer.dataOffsets[2])}};
         return outer.bytes.substr(0, cut);
     }},
    {"StreamedInnerPackageWhole",
     [](Tree& expected) {
         // No sizes before the data: the inner package's own end record says where it ends.
         const BuiltPackage inner = InnerDocument();
         const std::string text = WordText(5000, 41);
         expected = {{"[Content_Types].xml", kTypes},   {"word/", ""},
                     {"word/document.xml", text},       {"word/embeddings/", ""},
                     {kAttachment, inner.bytes},         {"word/styles.xml", kStyles}};
         return OuterDocument(text, inner, [](PackageEntry& e) { PackageBuilder::UseDataDescriptor(e); }).bytes;
     }},
    {"StreamedInnerPackageCut",
     [](Tree& expected) {
         const BuiltPackage inner = InnerDocument();
         const std::string text = WordText(5000, 42);
         const BuiltPackage outer =
             OuterDocument(text, inner, [](PackageEntry& e) { PackageBuilder::UseDataDescriptor(e); });
         const std::size_t cut = outer.dataOffsets[2] + inner.localHeaderOffsets[3] + 40;
         // Without sizes or a descriptor the attachment's own data cannot be told
         // from what follows it, so it gives no file; the document's parts stay its own.
         expected = {{"[Content_Types].xml", kTypes}, {"word/", ""}, {"word/document.xml", text}};
         return outer.bytes.substr(0, cut);
     }},
    {"InnerPackageAcrossWindows",
     [](Tree& expected) {
         // A package of several MiB: the attachment's parts lie in a later window than
         // its header, and the attachment is cut, so its size reaches past the end.
         const BuiltPackage inner = InnerDocument(3u << 20);
         const std::string text = WordText(5000, 43);
         const BuiltPackage outer = OuterDocument(text, inner);
         const std::size_t cut = outer.dataOffsets[2] + inner.localHeaderOffsets[3] + 40;
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/", ""},
                     {"word/document.xml", text},
                     {"word/embeddings/", ""},
                     {kAttachment, outer.bytes.substr(outer.dataOffsets[2], cut - outer.dataOffsets[2])}};
         return outer.bytes.substr(0, cut);
     }},
    {"NamesThatReadAlikeStayApart",
     [](Tree& expected) {
         // Latin-1 "\xE4" and UTF-8 "\xC3\xA4" give one file name; they are two
         // parts, so the later is refused rather than taken for a copy.
         const std::string latin = IncompressibleBytes(300, 51), utf8 = IncompressibleBytes(300, 52);
         PackageBuilder b;
         b.AddStored("word/media/b\xE4.png", latin);
         b.AddStored("word/media/b\xC3\xA4.png", utf8);
         expected = {{"word/", ""}, {"word/media/", ""}, {"word/media/b\xC3\xA4.png", latin}};
         return b.Build().bytes;
     }},
    {"NameWithAZeroByteIsRefused",
     [](Tree& expected) {
         const std::string text = WordText(3000, 53);
         PackageBuilder b;
         b.AddDeflated("word/document.xml", text);
         b.AddDeflated(std::string("word/document.xml\0.bak", 22), "<w:document>backup</w:document>");
         expected = {{"word/", ""}, {"word/document.xml", text}};
         return b.Build().bytes;
     }},
    {"InnerPackageWithAWrongSizeAcrossWindows",
     [](Tree& expected) {
         // Its declared size falls short of its end by a few bytes: the inner end
         // record decides, and the document's part after it comes back.
         const BuiltPackage inner = InnerDocument(3u << 20);
         const std::string text = WordText(5000, 44);
         const BuiltPackage outer = OuterDocument(text, inner, [](PackageEntry& e) {
             e.header.compressedSize -= 100;
             e.header.uncompressedSize -= 100;
         });
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/", ""},
                     {"word/document.xml", text},
                     {"word/embeddings/", ""},
                     {kAttachment, inner.bytes.substr(0, inner.bytes.size() - 100)},
                     {"word/styles.xml", kStyles}};
         return outer.bytes;
     }},
    {"InnerPackageWithATooLargeSizeInAWindow",
     [](Tree& expected) {
         // Its declared size reaches over the document's next part, inside one
         // window of a large package: the inner end record decides where the scan
         // goes on, and that part comes back.
         const BuiltPackage inner = InnerDocument();
         const std::string text = WordText(5000, 49);
         const std::string media = IncompressibleBytes(5u << 19, 50);
         PackageBuilder b;
         b.AddDeflated("[Content_Types].xml", kTypes);
         b.AddDeflated("word/document.xml", text);
         auto& attachment = b.AddStored(kAttachment, inner.bytes);
         attachment.header.compressedSize += 200;
         attachment.header.uncompressedSize += 200;
         b.AddDeflated("word/styles.xml", kStyles);
         b.AddStored("word/media/image1.png", media);
         const BuiltPackage outer = b.Build();
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/", ""},
                     {"word/document.xml", text},
                     {"word/embeddings/", ""},
                     {kAttachment, outer.bytes.substr(outer.dataOffsets[2], inner.bytes.size() + 200)},
                     {"word/styles.xml", kStyles},
                     {"word/media/", ""},
                     {"word/media/image1.png", media}};
         return outer.bytes;
     }},
};

class ZipSameNameTest : public ZipFixture, public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(ZipSameNameTest, KeepsTheSoundestCopyOfEachName) {
    Tree expected;
    const std::string package = GetParam().build(expected);
    EXPECT_EQ(Salvage(package), 1);
    ExpectSameTree(Output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Copies, ZipSameNameTest, ::testing::ValuesIn(kSameNameCases), testing_support::CaseName());

}  // namespace
}  // namespace zip_tests
