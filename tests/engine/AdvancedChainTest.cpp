// The whole Advanced Mode chain on a damaged package: salvage, block scan, table
// collapse, rebuild inside the template, zipping; the result is opened by
// LibreOffice Writer, which must find the recovered text in it.
#include <gtest/gtest.h>

#include <string>

#include "CraftedPackages.h"
#include "DocumentBuilder.h"
#include "PackageBuilder.h"
#include "TestSupport.h"
#include "ZipArchiveReader.h"
#include "engine/DocxXmlScanner.h"
#include "engine/Zip.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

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

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

const char kDocumentRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "</w:styles>";

// A package whose central directory is gone and whose last entry is cut off,
// with garbage between two entries.
std::string DamagedPackage() {
    std::string body = ParagraphXml(RunXml("Recovered first paragraph")) +
                       TableXml({{ParagraphXml(RunXml("Cell A1")), ParagraphXml(RunXml("Cell B1"))},
                                 {ParagraphXml(RunXml("Cell A2")), ParagraphXml(RunXml("Cell B2"))}}) +
                       ParagraphXml(RunXml("Recovered last paragraph"));
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", kContentTypes);
    builder.AddDeflated("_rels/.rels", kPackageRels);
    builder.AddDeflated("word/_rels/document.xml.rels", kDocumentRels);
    builder.AddRaw(std::string(37, '\x5A'));
    builder.AddDeflated("word/document.xml", DocumentXml(body));
    builder.AddDeflated("word/styles.xml", kStyles);
    builder.AddStored("word/media/image1.png", IncompressibleBytes(4096));
    BuiltPackage package = builder.Build(false);
    package.bytes.resize(package.dataOffsets.back() + 1000);
    return package.bytes;
}

}  // namespace

TEST(AdvancedChain, ARebuiltPackageOpensInWriterWithTheRecoveredText) {
    TestApp app;
    TempFolder work;
    const CString damagedPackage = work.Join(L"Damaged.docx");
    ASSERT_TRUE(WriteFileBytes(damagedPackage, DamagedPackage()));
    const CString templateFolder = work.Join(L"Sample docx/");
    const CString outputFolder = work.Join(L"OUT/");
    const CString extracted = work.Join(L"Damaged/");
    ASSERT_TRUE(CreateDirectoryW(extracted));
    ASSERT_TRUE(CreateDirectoryW(outputFolder));
    ASSERT_TRUE(CopyTemplateParts(templateFolder));

    Zip salvage;
    ASSERT_EQ(salvage.Unzip(damagedPackage, extracted), 1);
    ASSERT_TRUE(FileExists(extracted + L"word/document.xml"));

    auto* scanner = new CDocxXmlScanner;
    ASSERT_EQ(scanner->OpenDocumentXml(extracted + L"word/document.xml"), 1);
    scanner->ScanBlockMarkers();
    scanner->CollapseTableMarkers();
    EXPECT_EQ(scanner->RebuildDocumentXml(extracted, templateFolder), 1);
    scanner->m_File.Close();
    const CString package = outputFolder + L"Damaged.docx";
    EXPECT_EQ(scanner->ZipFolder(package, templateFolder), 1);
    delete scanner;

    std::string unzip;
    ASSERT_TRUE(UnzipTestAccepts(package, &unzip)) << unzip;
    ZipArchiveContents contents;
    std::string error;
    ASSERT_TRUE(ParseZipArchive(ReadFileBytes(package), contents, error)) << error;
    // The damaged package's parts came in; the template's parts and the salvaged
    // files that no relationship reaches stayed out.
    EXPECT_EQ(ZipEntryContent(*contents.Find("word/styles.xml")), kStyles);
    EXPECT_EQ(contents.Find("word/theme/theme1.xml"), nullptr);
    EXPECT_EQ(contents.Find("word/media/image1.png"), nullptr);

    const std::string profile = "file://" + ToUtf8(work.Join(L"lo-profile"));
    std::string log;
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
    EXPECT_LT(text.find("Recovered first paragraph"), text.find("Cell A1"));
    EXPECT_LT(text.find("Cell B2"), text.find("Recovered last paragraph"));
}
