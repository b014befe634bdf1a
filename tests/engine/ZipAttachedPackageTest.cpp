// Signatures inside an entry's sound data are that entry's own: an attached
// document whose headers stand verbatim in the file (deflate kept it in stored
// blocks, or it is stored behind a wrapper), whole or cut, never gives a part in
// place of the document's own. Damaged data owns nothing, so the real entries
// after it still come back.
#include <functional>

#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::BuiltPackage;
using testing_support::DecodablePrefix;
using testing_support::IncompressibleBytes;
using testing_support::PackageBuilder;
using testing_support::PackageEntry;
using testing_support::WordText;
using Tree = std::map<std::string, std::string>;

const std::string kTypes = "<Types of=\"the document\"/>";
const std::string kStyles = "<w:styles/>";
const char* const kAttachment = "word/embeddings/oleObject1.bin";
// A wrapper of a few hundred bytes before the attached package, as an embedded
// object holds it.
const std::string kWrapper = "\xD0\xCF\x11\xE0" + IncompressibleBytes(316, 61);

BuiltPackage Attachment() {
    PackageBuilder inner;
    inner.AddDeflated("[Content_Types].xml", "<Types of=\"the attachment\"/>");
    inner.AddDeflated("word/document.xml", "<w:document>the attachment's text</w:document>");
    inner.AddStored("word/media/image9.png", IncompressibleBytes(2000, 62));
    inner.AddDeflated("word/inner-only.xml", "<only/>");
    return inner.Build();
}

struct Outer {
    BuiltPackage package;
    std::string document;
    std::string attachmentData;  // the attachment entry's data as it stands in the file
};

// The document with its attachment third; edit makes the attachment's entry.
Outer Document(const std::function<PackageEntry()>& attachment) {
    Outer outer;
    outer.document = WordText(4000, 63);
    PackageBuilder b;
    b.AddDeflated("[Content_Types].xml", kTypes);
    b.AddDeflated("word/document.xml", outer.document);
    outer.attachmentData = b.Add(attachment()).data;
    b.AddDeflated("word/styles.xml", kStyles);
    outer.package = b.Build();
    return outer;
}

PackageEntry DeflatedInStoredBlocks(const std::string& content) {
    return PackageBuilder::Deflated(kAttachment, content, 0);
}

// Cut inside the attachment's data, after the attachment's own document part.
std::size_t CutInsideTheAttachment(const Outer& outer, std::size_t intoData) {
    return outer.package.dataOffsets[2] + intoData;
}

struct AttachedCase {
    const char* name;
    // Builds the package and fills what the salvage must leave.
    std::function<std::string(Tree& expected)> build;
    // The attachment's own parts may come out under names the document lacks.
    bool innerNamesMayShow = false;
    // A name that must not come out at all.
    const char* absent = nullptr;
};

const AttachedCase kAttachedCases[] = {
    {"DeflatedWithStoredBlocks",
     [](Tree& expected) {
         const std::string inner = Attachment().bytes;
         const Outer outer = Document([&] { return DeflatedInStoredBlocks(inner); });
         expected = {{"[Content_Types].xml", kTypes}, {"word/document.xml", outer.document},
                     {kAttachment, inner},           {"word/styles.xml", kStyles}};
         return outer.package.bytes;
     }},
    {"StreamedDeflatedWithStoredBlocks",
     [](Tree& expected) {
         const std::string inner = Attachment().bytes;
         const Outer outer = Document([&] {
             PackageEntry e = DeflatedInStoredBlocks(inner);
             PackageBuilder::UseDataDescriptor(e);
             return e;
         });
         expected = {{"[Content_Types].xml", kTypes}, {"word/document.xml", outer.document},
                     {kAttachment, inner},           {"word/styles.xml", kStyles}};
         return outer.package.bytes;
     }},
    {"DeflatedWithStoredBlocksAndCut",
     [](Tree& expected) {
         const BuiltPackage inner = Attachment();
         const Outer outer = Document([&] { return DeflatedInStoredBlocks(inner.bytes); });
         const std::size_t into = inner.localHeaderOffsets[3] + 20;
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/document.xml", outer.document},
                     {kAttachment, DecodablePrefix(outer.attachmentData.substr(0, into))}};
         return outer.package.bytes.substr(0, CutInsideTheAttachment(outer, into));
     }},
    {"WrappedWhole",
     [](Tree& expected) {
         const std::string data = kWrapper + Attachment().bytes;
         const Outer outer = Document([&] { return PackageBuilder::Stored(kAttachment, data); });
         expected = {{"[Content_Types].xml", kTypes}, {"word/document.xml", outer.document},
                     {kAttachment, data},            {"word/styles.xml", kStyles}};
         return outer.package.bytes;
     }},
    {"WrappedAndCut",
     [](Tree& expected) {
         const BuiltPackage inner = Attachment();
         const std::string data = kWrapper + inner.bytes;
         const Outer outer = Document([&] { return PackageBuilder::Stored(kAttachment, data); });
         const std::size_t into = kWrapper.size() + inner.localHeaderOffsets[3] + 20;
         expected = {{"[Content_Types].xml", kTypes},
                     {"word/document.xml", outer.document},
                     {kAttachment, data.substr(0, into)}};
         return outer.package.bytes.substr(0, CutInsideTheAttachment(outer, into));
     }},
    {"DamagedAttachmentGivesOnlyNamesTheDocumentLacks",
     [](Tree& expected) {
         // An inverted byte fails the attachment's CRC: its data owns nothing, and
         // its headers are read as entries (its central directory then ends the
         // scan, as any central directory met outside sound data does).
         const std::string inner = Attachment().bytes;
         const Outer outer = Document([&] {
             PackageEntry e = DeflatedInStoredBlocks(inner);
             e.data[100] = static_cast<char>(~e.data[100]);
             return e;
         });
         expected = {{"[Content_Types].xml", kTypes}, {"word/document.xml", outer.document}};
         return outer.package.bytes;
     },
     true},
    {"DamagedAttachmentBeforeTheDocument",
     [](Tree& expected) {
         // The attachment's central directory ends the scan before the document's
         // own part: the attachment's word/document.xml must not stand for it.
         const std::string inner = Attachment().bytes;
         PackageBuilder b;
         b.AddDeflated("[Content_Types].xml", kTypes);
         PackageEntry& attachment = b.Add(DeflatedInStoredBlocks(inner));
         attachment.data[100] = static_cast<char>(~attachment.data[100]);
         b.AddDeflated("word/document.xml", WordText(4000, 65));
         expected = {{"[Content_Types].xml", kTypes}};
         return b.Build().bytes;
     },
     true, "word/document.xml"},
    {"GapInsideAStreamedPicture",
     [](Tree& expected) {
         // A copy that lost 2,500 bytes near the end of a streamed picture: its
         // deflate stream now lies in a stored block that reaches past the end of
         // the file. The parts after it are whole, the document among them.
         const std::string types = kTypes, styles = kStyles, settings = "<w:settings/>";
         const std::string text = WordText(1000, 66);
         PackageBuilder b;
         for (PackageEntry e : {PackageBuilder::Deflated("[Content_Types].xml", types),
                                PackageBuilder::Deflated("word/media/image1.png", IncompressibleBytes(40000, 67)),
                                PackageBuilder::Deflated("word/document.xml", text),
                                PackageBuilder::Deflated("word/styles.xml", styles),
                                PackageBuilder::Deflated("word/settings.xml", settings)}) {
             PackageBuilder::UseDataDescriptor(e);
             b.Add(std::move(e));
         }
         BuiltPackage package = b.Build();
         package.bytes.erase(package.localHeaderOffsets[2] - 4000, 2500);
         expected = {{"[Content_Types].xml", types}, {"word/document.xml", text},
                     {"word/styles.xml", styles}, {"word/settings.xml", settings}};
         return package.bytes;
     },
     true},
    {"DamagedEntryWithAWrongSizeOwnsNothing",
     [](Tree& expected) {
         // Its size reaches over the parts after it, and its data fails before them.
         const std::string text = WordText(4000, 64);
         PackageBuilder b;
         auto& damaged = b.AddDeflated("word/document.xml", text);
         for (std::size_t i = 40; i < 56; ++i) damaged.data[i] = static_cast<char>(~damaged.data[i]);
         damaged.header.compressedSize += 5000;
         b.AddDeflated("[Content_Types].xml", kTypes);
         b.AddDeflated("word/styles.xml", kStyles);
         expected = {{"[Content_Types].xml", kTypes}, {"word/styles.xml", kStyles}};
         return b.Build().bytes;
     }},
};

class ZipAttachedPackageTest : public ZipFixture, public ::testing::WithParamInterface<AttachedCase> {};

TEST_P(ZipAttachedPackageTest, TheDocumentKeepsItsOwnParts) {
    Tree expected;
    const std::string package = GetParam().build(expected);
    EXPECT_EQ(Salvage(package), 1);
    const Tree out = Output();
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(out.count(name), 1u);
        EXPECT_EQ(out.at(name).size(), bytes.size());
        EXPECT_TRUE(out.at(name) == bytes);
    }
    if (GetParam().absent) EXPECT_EQ(out.count(GetParam().absent), 0u);
    if (GetParam().innerNamesMayShow) return;
    EXPECT_EQ(out.count("word/inner-only.xml"), 0u);
    EXPECT_EQ(out.count("word/media/image9.png"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Attachments, ZipAttachedPackageTest, ::testing::ValuesIn(kAttachedCases),
                         testing_support::CaseName());

}  // namespace
}  // namespace zip_tests
