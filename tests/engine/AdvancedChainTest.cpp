// The whole Advanced Mode chain on a damaged package: salvage, block scan, table
// collapse, rebuild inside the template, zipping; the result is opened by
// LibreOffice Writer, which must find the recovered text in it.
#include <gtest/gtest.h>

#include <string>

#include "AdvancedChainSupport.h"
#include "CraftedPackages.h"
#include "DocumentBuilder.h"
#include "PackageBuilder.h"
#include "DamagedDocx.h"
#include "TestSupport.h"
#include "WriterConversion.h"
#include "ZipArchiveReader.h"
#include "engine/scan/DocxXmlScanner.h"
#include "engine/salvage/Zip.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

// Gives defaults for .rels and .xml plus overrides for the document and the styles.
// CommentedPackage drops its last 8 characters, the closing </Types>, and appends entries of its
// own.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// The root relationship points at word/document.xml.
const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The document reaches only the styles part, so salvaged files outside this chain are not wanted
// in the result.
const char kDocumentRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// The first test expects these exact bytes in the rebuilt package.
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "</w:styles>";

// A package whose central directory is gone and whose last entry is cut off,
// with garbage between two entries.
std::string DamagedPackage() {
    // A paragraph, a 2×2 table and another paragraph, so the order of the recovered text around
    // the table can be checked.
    std::string body = ParagraphXml(RunXml("Recovered first paragraph")) +
                       TableXml({{ParagraphXml(RunXml("Cell A1")), ParagraphXml(RunXml("Cell B1"))},
                                 {ParagraphXml(RunXml("Cell A2")), ParagraphXml(RunXml("Cell B2"))}}) +
                       ParagraphXml(RunXml("Recovered last paragraph"));
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", kContentTypes);
    builder.AddDeflated("_rels/.rels", kPackageRels);
    builder.AddDeflated("word/_rels/document.xml.rels", kDocumentRels);
    // 37 bytes that belong to no entry, placed between the relationships and the document, which
    // salvage has to step over.
    builder.AddRaw(std::string(37, '\x5A'));
    builder.AddDeflated("word/document.xml", DocumentXml(body));
    builder.AddDeflated("word/styles.xml", kStyles);
    // 4096 incompressible bytes stored last; the cut below falls inside them.
    builder.AddStored("word/media/image1.png", IncompressibleBytes(4096));
    BuiltPackage package = builder.Build(false);
    package.bytes.resize(package.dataOffsets.back() + 1000);
    // The bytes were cut to 1000 past the start of the last entry's data, so the 4096-byte picture
    // ends early.
    return package.bytes;
}

}  // namespace

// Runs the chain step by step, then checks the package three ways: with unzip, with the test's zip
// parser, and through a LibreOffice text conversion.
TEST(AdvancedChain, ARebuiltPackageOpensInWriterWithTheRecoveredText) {
    TestApp app;
    TempFolder work;
    const CString damagedPackage = work.Join(L"Damaged.docx");
    ASSERT_TRUE(WriteFileBytes(damagedPackage, DamagedPackage()));
    // The trailing slash matters, because part names are appended straight onto these folders,
    // e.g. extracted + word/document.xml.
    const CString templateFolder = work.Join(L"Sample docx/");
    const CString outputFolder = work.Join(L"OUT/");
    const CString extracted = work.Join(L"Damaged/");
    ASSERT_TRUE(CreateDirectoryW(extracted));
    ASSERT_TRUE(CreateDirectoryW(outputFolder));
    ASSERT_TRUE(CopyTemplateParts(templateFolder));

    Zip salvage;
    // Unzip and the scanner steps report success as 1.
    ASSERT_EQ(salvage.Unzip(damagedPackage, extracted), 1);
    ASSERT_TRUE(FileExists(extracted + L"word/document.xml"));

    auto* scanner = new CDocxXmlScanner;
    ASSERT_EQ(scanner->OpenDocumentXml(extracted + L"word/document.xml"), 1);
    scanner->ScanBlockMarkers();
    scanner->CollapseTableMarkers();
    // EXPECT rather than ASSERT, so zipping and the checks below still run and report their own
    // failures.
    EXPECT_EQ(scanner->RebuildDocumentXml(extracted, templateFolder), 1);
    // The document file is closed before zipping, in the same order RebuildAndZip uses.
    scanner->m_File.Close();
    const CString package = outputFolder + L"Damaged.docx";
    EXPECT_EQ(scanner->ZipFolder(package, templateFolder), 1);
    delete scanner;

    std::string unzip;
    // The unzip output is printed when the check fails.
    ASSERT_TRUE(UnzipTestAccepts(package, &unzip)) << unzip;
    ZipArchiveContents contents;
    std::string error;
    ASSERT_TRUE(ParseZipArchive(ReadFileBytes(package), contents, error)) << error;
    // The damaged package's parts came in; the template's parts and the salvaged
    // files that no relationship reaches stayed out.
    EXPECT_EQ(ZipEntryContent(*contents.Find("word/styles.xml")), kStyles);
    EXPECT_EQ(contents.Find("word/theme/theme1.xml"), nullptr);
    EXPECT_EQ(contents.Find("word/media/image1.png"), nullptr);

    // A LibreOffice profile folder of its own, given as a file URL, keeps the conversion away from
    // any user profile and from other runs.
    const std::string profile = "file://" + ToUtf8(work.Join(L"lo-profile"));
    std::string log;
    // timeout 180 stops the conversion after 180 s. The output takes the package's base name, so
    // the text lands as Damaged.txt in the output folder.
    int status = RunCommand("timeout 180 soffice -env:UserInstallation=" + ShellQuote(profile) +
                                " --headless --convert-to txt:Text --outdir " + ShellQuote(ToUtf8(outputFolder)) +
                                " " + ShellQuote(ToUtf8(package)),
                            &log);
    ASSERT_EQ(status, 0) << log;
    std::string text = ReadFileBytes(outputFolder + L"Damaged.txt");
    for (const char* expected : {"Recovered first paragraph", "Cell A1", "Cell B1", "Cell A2", "Cell B2",
                                 "Recovered last paragraph"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from:\n" << text << "\n" << log;
    }
    // The first paragraph must come before the first cell, and the last cell before the last
    // paragraph, as in the document.
    EXPECT_LT(text.find("Recovered first paragraph"), text.find("Cell A1"));
    EXPECT_LT(text.find("Cell B2"), text.find("Recovered last paragraph"));
}

namespace {

const char kWordMain[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kRelationshipIds[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kDrawing[] = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
// Relationship types are this prefix plus a short kind, e.g. styles.
const std::string kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Part content types are this prefix plus a kind such as comments+xml.
const std::string kPartType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

std::string Xml(const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + text;
}
std::string RelationshipsXml(const std::string& relationships) {
    return Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relationships +
               "</Relationships>");
}
// E.g. rId2, comments and comments.xml give a relationship of type …/relationships/comments whose
// target is comments.xml.
std::string RelationshipXml(const std::string& id, const std::string& kind, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + kind + "\" Target=\"" + target + "\"/>";
}

// A document with a header on its last section and a comment that shows a
// picture. The comment's relationships and its picture come last in the
// package, after a stored file that fills most of it, so a cut at a half or at
// three quarters takes them and leaves the rest whole. The picture's name is a
// UTF-8 one, flagged by bit 11, when pictureName says so.
std::string CommentedPackage(const std::string& pictureName = "image1.png", std::uint16_t pictureFlags = 0) {
    // Declares the w, r and wp prefixes that the document, the comment's picture run and the
    // header reference use.
    const std::string ns = std::string("xmlns:w=\"") + kWordMain + "\" xmlns:r=\"" + kRelationshipIds + "\" xmlns:wp=\"" +
                           kDrawing + "\"";
    const std::string document = Xml(
        "<w:document " + ns + "><w:body>" + ParagraphXml(RunXml("Before the comment")) +
        ParagraphXml("<w:commentRangeStart w:id=\"0\"/>" + RunXml("Commented words") +
                     "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>") +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
        "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
    // Replaces the closing </Types> with entries for .png files, the comments and the header, then
    // closes the element again.
    const std::string contentTypes = std::string(kContentTypes).substr(0, std::string(kContentTypes).size() - 8) +
                                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                     "<Override PartName=\"/word/comments.xml\" ContentType=\"" + kPartType + "comments+xml\"/>"
                                     "<Override PartName=\"/word/header1.xml\" ContentType=\"" + kPartType + "header+xml\"/>"
                                     "</Types>";
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", contentTypes);
    builder.AddDeflated("_rels/.rels", kPackageRels);
    builder.AddDeflated("word/_rels/document.xml.rels",
                        RelationshipsXml(RelationshipXml("rId1", "styles", "styles.xml") +
                                         RelationshipXml("rId2", "comments", "comments.xml") +
                                         RelationshipXml("rId3", "header", "header1.xml")));
    builder.AddDeflated("word/document.xml", document);
    builder.AddDeflated("word/styles.xml", kStyles);
    builder.AddDeflated("word/comments.xml",
                        Xml("<w:comments " + ns + "><w:comment w:id=\"0\" w:author=\"A\" w:initials=\"A\"><w:p>" +
                            RunXml("Remark") + PictureRunXml("rId1") + "</w:p></w:comment></w:comments>"));
    builder.AddDeflated("word/header1.xml", Xml(std::string("<w:hdr xmlns:w=\"") + kWordMain + "\"><w:p>" +
                                                RunXml("Page head") + "</w:p></w:hdr>"));
    // Stored, not deflated, so all 65536 bytes count toward the package size that the cut
    // percentages are taken from.
    builder.AddStored("word/media/filler.bin", IncompressibleBytes(64 * 1024));
    builder.AddDeflated("word/_rels/comments.xml.rels",
                        RelationshipsXml(RelationshipXml("rId1", "image", "media/" + pictureName)));
    // The flags go onto the header that AddStored returns, so only the picture's entry carries bit
    // 11, and only when asked for.
    builder.AddStored("word/media/" + pictureName, SolidPng(8, 0, 128, 0)).header.flags = pictureFlags;
    return builder.Build().bytes;
}

// One way of cutting the commented package, with what must survive in the rebuilt result.
struct CutCase {
    const char* name;
    int percent;       // of the package that is left
    bool pictureKept;  // the comment still shows its picture
    const char* pictureName = "image1.png";
    std::uint16_t pictureFlags = 0;
};

}  // namespace

// Each case salvages a cut copy into a folder of its own and rebuilds it. Writer then converts all
// the rebuilt packages together, and each must still show the commented words and the header text.
TEST(AdvancedChain, ACommentsPictureCutAwayLeavesAPackageWriterOpensWithItsHeader) {
    if (!WriterIsAvailable()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    const CutCase kCases[] = {
        {"intact", 100, true},
        {"cut at a half", 50, false},
        {"cut at three quarters", 75, false},
        {"intact, the picture named in UTF-8", 100, true, "bild_\xC3\xA4.png", zip_format::kFlagLanguageEncoding},
    };
    TestApp app;
    TempFolder work;
    std::vector<CString> packages;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const CutCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string whole = CommentedPackage(c.pictureName, c.pictureFlags);
        const CString folder = work.Join(FromUtf8("case" + std::to_string(i) + "/"));
        ASSERT_TRUE(CreateDirectoryW(folder));
        const CString damaged = folder + L"Damaged.docx", extracted = folder + L"Damaged/", templ = folder + L"Sample docx/";
        // Keeps the first percent of the bytes; e.g. at 50 %, a 100000-byte package keeps its
        // first 50000.
        ASSERT_TRUE(WriteFileBytes(damaged, whole.substr(0, whole.size() * c.percent / 100)));
        ASSERT_TRUE(CreateDirectoryW(extracted));
        ASSERT_TRUE(CopyTemplateParts(templ));
        Zip salvage;
        ASSERT_EQ(salvage.Unzip(damaged, extracted), 1);
        // Names of their own, so that Writer converts them all in one run.
        packages.push_back(folder + L"Rebuilt" + FromUtf8(std::to_string(i)) + L".docx");
        // RebuildAndZip's ASSERTs only return from that function, so this stops the case when one
        // of them failed.
        ASSERT_NO_FATAL_FAILURE(RebuildAndZip(extracted, templ, packages.back()));

        ZipArchiveContents contents;
        std::string error;
        ASSERT_TRUE(ParseZipArchive(ReadFileBytes(packages.back()), contents, error)) << error;
        const ZipEntryRecord* comments = contents.Find("word/comments.xml");
        ASSERT_NE(comments, nullptr);
        // The drawing stays in comments.xml exactly when the picture survives.
        EXPECT_EQ(ZipEntryContent(*comments).find("<w:drawing>") != std::string::npos, c.pictureKept);
        const std::string picture = std::string("word/media/") + c.pictureName;
        const ZipEntryRecord* stored = contents.Find(picture);
        EXPECT_EQ(stored != nullptr, c.pictureKept);
        if (stored) {
            // The stored picture must keep the UTF-8 flag it had: set for the UTF-8 name and clear
            // otherwise.
            EXPECT_EQ(stored->local.flags & zip_format::kFlagLanguageEncoding, c.pictureFlags) << picture;
        }
        const ZipEntryRecord* rels = contents.Find("word/_rels/comments.xml.rels");
        // A cut may leave no comment relationships at all, so the target is checked only when the
        // picture is kept and the part is there.
        if (c.pictureKept && rels) {
            EXPECT_NE(ZipEntryContent(*rels).find(std::string("Target=\"media/") + c.pictureName), std::string::npos);
        }
    }
    // One result per package, in the same order as packages, so index i belongs to case i; a
    // result is empty when Writer could not load that package.
    const auto texts = ConvertToTextWithWriter(packages);
    const auto pages = ConvertToFlatOdtWithWriter(packages);
    for (std::size_t i = 0; i < packages.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        ASSERT_TRUE(texts[i] && pages[i]) << "Writer could not load the rebuilt package";
        EXPECT_NE(texts[i]->find("Commented words"), std::string::npos) << *texts[i];
        // The header is read from the flat ODT, because the plain text conversion leaves it out.
        EXPECT_NE(HeaderAndFooterText(*pages[i]).find("Page head"), std::string::npos);
    }
}
