// A package stored inside the package (the spreadsheet behind an embedded chart):
// the scan steps over a stored entry's data when that data is a package of its own
// or matches its CRC, so the inner package's headers and central directory are not
// taken for the document's own.
#include <algorithm>
#include <functional>

#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::BuiltPackage;
using testing_support::DescriptorKind;
using testing_support::PackageBuilder;
using Tree = std::map<std::string, std::string>;
using Offsets = std::vector<ULONGLONG>;
using Messages = std::vector<RecordingWindow::Message>;

const std::string kInnerTypes = "<Types of=\"the workbook\"/>";
const std::string kInnerRels = "<Relationships target=\"xl/workbook.xml\"/>";
const std::string kInnerWorkbook = "<workbook/>";
const std::string kOuterTypes = "<Types of=\"the document\"/>";
const std::string kOuterRels = "<Relationships target=\"word/document.xml\"/>";
const std::string kDocument = "<w:document><w:body><w:p/></w:body></w:document>";
const std::string kStyles = "<w:styles/>";
const std::string kApp = "<Properties/>";
const char* const kEmbedding = "word/embeddings/Microsoft_Excel_Worksheet.xlsx";

BuiltPackage InnerPackage() {
    PackageBuilder inner;
    inner.AddDeflated("[Content_Types].xml", kInnerTypes);
    inner.AddDeflated("_rels/.rels", kInnerRels);
    inner.AddDeflated("xl/workbook.xml", kInnerWorkbook);
    inner.AddDeflated("docProps/app.xml", "<Properties of=\"the workbook\"/>");
    return inner.Build();
}

// The document's entries around the stored workbook; edit may change the workbook's entry.
BuiltPackage OuterPackage(const std::string& workbook,
                          const std::function<void(testing_support::PackageEntry&)>& edit = {}) {
    PackageBuilder outer;
    outer.AddDeflated("[Content_Types].xml", kOuterTypes);
    outer.AddDeflated("_rels/.rels", kOuterRels);
    outer.AddDeflated("word/document.xml", kDocument);
    auto& embedding = outer.AddStored(kEmbedding, workbook);
    if (edit) edit(embedding);
    outer.AddDeflated("word/styles.xml", kStyles);
    outer.AddDeflated("docProps/app.xml", kApp);
    return outer.Build();
}

class ZipStoredPackageTest : public ZipFixture {};

TEST_F(ZipStoredPackageTest, OuterEntriesComeOutWithTheirOwnContent) {
    const std::string workbook = InnerPackage().bytes;
    const BuiltPackage package = OuterPackage(workbook);
    EXPECT_EQ(Salvage(package.bytes), 1);
    EXPECT_EQ(Output(), (Tree{{"[Content_Types].xml", kOuterTypes},
                              {"_rels/", ""},
                              {"_rels/.rels", kOuterRels},
                              {"word/", ""},
                              {"word/document.xml", kDocument},
                              {"word/embeddings/", ""},
                              {kEmbedding, workbook},
                              {"word/styles.xml", kStyles},
                              {"docProps/", ""},
                              {"docProps/app.xml", kApp}}));
    Offsets expected(package.localHeaderOffsets.begin(), package.localHeaderOffsets.end());
    expected.push_back(package.centralDirectoryOffset);
    EXPECT_EQ(m_zip.m_HeaderOffsets, expected);
}

// Cut inside the workbook: the rest of the file is the workbook's, and none of
// its headers is taken for the document's own.
TEST_F(ZipStoredPackageTest, TruncatedInsideTheInnerPackage) {
    const BuiltPackage inner = InnerPackage();
    const BuiltPackage package = OuterPackage(inner.bytes);
    const std::size_t innerStart = package.dataOffsets[3];
    std::string cut = package.bytes.substr(0, innerStart + inner.localHeaderOffsets[3] + 10);
    EXPECT_EQ(Salvage(cut), 1);
    EXPECT_EQ(Output(), (Tree{{"[Content_Types].xml", kOuterTypes},
                              {"_rels/", ""},
                              {"_rels/.rels", kOuterRels},
                              {"word/", ""},
                              {"word/document.xml", kDocument},
                              {"word/embeddings/", ""},
                              {kEmbedding, cut.substr(innerStart)}}));  // what survives the cut
    EXPECT_EQ(m_zip.m_HeaderOffsets,
              Offsets(package.localHeaderOffsets.begin(), package.localHeaderOffsets.begin() + 4));
}

// A wrong declared size does not move the workbook's end: its own end record says
// where it ends, and the document's entries after it come back.
TEST_F(ZipStoredPackageTest, DamagedDeclaredSizeIsOverruledByTheInnerEndRecord) {
    const BuiltPackage inner = InnerPackage();
    const BuiltPackage package = OuterPackage(inner.bytes, [](testing_support::PackageEntry& e) {
        e.header.compressedSize += 1;
        e.header.uncompressedSize += 1;
    });
    EXPECT_EQ(Salvage(package.bytes), 1);
    Offsets expected(package.localHeaderOffsets.begin(), package.localHeaderOffsets.end());
    expected.push_back(package.centralDirectoryOffset);
    EXPECT_EQ(m_zip.m_HeaderOffsets, expected);
    const Tree out = Output();
    EXPECT_EQ(out.at("[Content_Types].xml"), kOuterTypes);
    EXPECT_EQ(out.at("word/styles.xml"), kStyles);
    EXPECT_EQ(out.at("docProps/app.xml"), kApp);
    EXPECT_EQ(out.count("xl/workbook.xml"), 0u);
}

// A stored entry whose data merely contains a signature is skipped as a whole: the
// scan reports the position after each header and where the skipped data ends.
TEST_F(ZipStoredPackageTest, StoredDataHoldingASignature) {
    const std::string data = "before PK\x03\x04 after";
    PackageBuilder b;
    b.AddStored("a.bin", data);
    b.AddStored("b.txt", "b");
    const BuiltPackage package = b.Build();
    RecordingWindow window;
    EXPECT_EQ(Salvage(package.bytes, window.Handle()), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{0, package.localHeaderOffsets[1], package.centralDirectoryOffset}));
    const std::size_t length = package.bytes.size();
    EXPECT_EQ(window.messages, (Messages{Range(), Pos(PerMilleOf(4, length)),
                                         Pos(PerMilleOf(package.localHeaderOffsets[1], length)),
                                         Pos(PerMilleOf(package.localHeaderOffsets[1] + 4, length)), Pos(0), Pos(333),
                                         Pos(666), Pos(1000)}));
    EXPECT_EQ(Output(), (Tree{{"a.bin", data}, {"b.txt", "b"}}));
}

// Sound stored data owns the signature, wherever it ends: before a data descriptor,
// at the end of the file, before plain bytes. Data that fails its CRC does not.
TEST_F(ZipStoredPackageTest, WhereTheStoredDataEnds) {
    const std::string data = "xx PK\x03\x04 yy";
    struct Case {
        const char* name;
        std::function<BuiltPackage()> build;
        bool innerSignatureRecorded;
    };
    const Case cases[] = {
        {"before a data descriptor",
         [&] {
             PackageBuilder b;
             auto& e = b.AddStored("a.bin", data);
             e.header.flags = 0x0008;
             e.descriptor = DescriptorKind::Signed;
             e.descriptorCrc32 = e.header.crc32;
             e.descriptorCompressedSize = e.descriptorUncompressedSize = data.size();
             return b.Build();
         },
         false},
        {"at the end of the file",
         [&] {
             PackageBuilder b;
             b.AddStored("a.bin", data);
             return b.Build(false);
         },
         false},
        {"before plain bytes",
         [&] {
             PackageBuilder b;
             b.AddStored("a.bin", data);
             b.AddRaw("garbage");
             return b.Build();
         },
         false},
        {"failing its CRC",
         [&] {
             PackageBuilder b;
             b.AddStored("a.bin", data).header.crc32 ^= 1;
             b.AddStored("b.txt", "b");
             return b.Build();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltPackage package = c.build();
        EXPECT_EQ(Salvage(package.bytes), 1);
        const ULONGLONG inner = package.dataOffsets[0] + 3;
        const bool recorded =
            std::find(m_zip.m_HeaderOffsets.begin(), m_zip.m_HeaderOffsets.end(), inner) != m_zip.m_HeaderOffsets.end();
        EXPECT_EQ(recorded, c.innerSignatureRecorded);
        EXPECT_EQ(m_zip.m_HeaderOffsets.front(), 0u);
    }
}

}  // namespace
}  // namespace zip_tests
