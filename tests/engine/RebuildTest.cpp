// The rebuild of word/document.xml inside the template package and the moving
// of the damaged package's parts over the template's.
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "engine/DocxXmlScanner.h"
#include "engine/PartReplacement.h"
#include "engine/XmlCheck.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

const std::string kTemplatePrefix =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
const std::string kTemplateDocument =
    kTemplatePrefix + "<w:body><w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";

// A sound content types part that names the main document.
const std::string kDamagedTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

std::string Expected(const std::string& body) { return kTemplatePrefix + "<w:body>" + body + "</w:body></w:document>"; }

void MakeFolders(const CString& root, const std::vector<std::string>& folders) {
    for (const auto& f : folders) ASSERT_EQ(::mkdir((ToUtf8(root) + f).c_str(), 0755), 0) << f;
}

// Offsets at which the scan records each kind, from where its tag lies.
int ParaStartAt(const std::string& doc, const std::string& tag, std::size_t from = 0) {
    return static_cast<int>(doc.find(tag, from));
}
int ParaEndAt(const std::string& doc, std::size_t from = 0) { return static_cast<int>(doc.find("</w:p>", from)) - 12; }
int TableStartAt(const std::string& doc, std::size_t from = 0) {
    return static_cast<int>(doc.find("<w:tbl>", from)) - 18;
}
int TableEndAt(const std::string& doc, std::size_t from = 0) {
    return static_cast<int>(doc.find("</w:tbl>", from)) - 25;
}

// A damaged package's folder and a template's, each with its word/document.xml.
class RebuildFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFolders(root.Path(), {"damaged", "damaged/word", "template", "template/word"});
        damaged = root.Join(L"damaged/");
        templ = root.Join(L"template/");
        ASSERT_TRUE(WriteFileBytes(templ + L"word/document.xml", kTemplateDocument));
    }

    // Writes the damaged document, opens it as the scanner would and rebuilds with markers.
    int Rebuild(const std::string& document, std::vector<BlockMarker> markers) {
        EXPECT_TRUE(WriteFileBytes(damaged + L"word/document.xml", document));
        EXPECT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
        scanner.m_Markers = std::move(markers);
        return scanner.RebuildDocumentXml(damaged, templ);
    }

    std::string RebuiltDocument() const { return ReadFileBytes(templ + L"word/document.xml"); }

    TempFolder root;
    CString damaged, templ;
    CDocxXmlScanner scanner;
};

struct RangeCase {
    const char* name;
    std::string document;
    std::vector<BlockMarker> markers;
    std::string expectedBody;
};

const std::string kPara = "<w:p w:rsidR=\"00A1\"><w:r><w:t>First</w:t></w:r></w:p>";
const std::string kParaDoc = "<w:document><w:body>" + kPara + "</w:body></w:document>";

const std::string kTable =
    "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"1\"><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
const std::string kTableDoc = "<w:document><w:body>" + kPara + kTable + "</w:body></w:document>";

// A table with another table in its cell, and a paragraph of the outer table after it.
const std::string kInner = "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"2\"/></w:tc></w:tr></w:tbl>";
const std::string kOuterTail = "<w:p w:rsidR=\"3\"><w:r><w:t>Tail</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
const std::string kNestedDoc = "<w:document><w:body>" + std::string("<w:tbl><w:tr><w:tc>") + kInner + kOuterTail +
                               "</w:body></w:document>";

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

std::vector<RangeCase> RangeCases() {
    const int ps = ParaStartAt(kParaDoc, "<w:p w:rsidR"), pe = ParaEndAt(kParaDoc);
    const int tps = ParaStartAt(kTableDoc, "<w:p w:rsidR"), tpe = ParaEndAt(kTableDoc);
    const int ts = TableStartAt(kTableDoc), te = TableEndAt(kTableDoc);
    const std::size_t inner = kNestedDoc.find(kInner);
    const int ns = TableStartAt(kNestedDoc), innerEnd = TableEndAt(kNestedDoc, inner);
    const std::size_t tail = kNestedDoc.find("<w:p w:rsidR=\"3\"");
    const int tailStart = static_cast<int>(tail), tailEnd = ParaEndAt(kNestedDoc, tail);
    const int outerEnd = TableEndAt(kNestedDoc, tail);
    // The paragraph body up to, not including, its "</w:p>", then the rebuild's own closing.
    const std::string paraCopy = kPara.substr(0, kPara.size() - 6) + " </w:p>";
    return {
        {"a paragraph copies bytes s to e + 11 and a blank before its end tag", kParaDoc,
         {{L"ParaStart", ps}, {L"ParaEnd", pe}}, paraCopy},
        {"a table copies from its start tag to before its end tag", kTableDoc,
         {{L"ParaStart", tps}, {L"ParaEnd", tpe}, {L"TableStart", ts}, {L"TableEnd", te}},
         paraCopy + kTable.substr(0, kTable.size() - 8) + "</w:tbl>"},
        {"a table range cut at an inner table's end keeps the whole row in it; the paragraph after it is kept",
         kNestedDoc,
         {{L"TableStart", ns}, {L"TableEnd", innerEnd}, {L"ParaStart", tailStart}, {L"ParaEnd", tailEnd},
          {L"TableEnd", outerEnd}},
         "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"2\"/></w:tc></w:tr></w:tbl><w:p w:rsidR=\"3\"><w:r><w:t>Tail</w:t></w:r> </w:p>"},
        {"a nested table is copied whole between the outer start and the outer end", kNestedDoc,
         {{L"TableStart", ns}, {L"TableEnd", outerEnd}},
         kNestedDoc.substr(kNestedDoc.find("<w:tbl>"), kNestedDoc.rfind("</w:tbl>") + 8 - kNestedDoc.find("<w:tbl>"))},
        {"a table start in last place copies nothing", kParaDoc,
         {{L"ParaStart", ps}, {L"ParaEnd", pe}, {L"TableStart", pe}}, paraCopy},
        {"an empty marker list gives an empty body", kParaDoc, {}, ""},
        {"a start followed by another start copies nothing", kParaDoc,
         {{L"ParaStart", ps}, {L"TableStart", ps}, {L"ParaEnd", pe}}, ""},
        {"an end without a start copies nothing", kParaDoc, {{L"ParaEnd", pe}, {L"TableEnd", pe}}, ""},
        {"a table whose end lies before its start copies nothing", kTableDoc, {{L"TableStart", te}, {L"TableEnd", ts}},
         ""},
    };
}

}  // namespace

class RebuildRanges : public RebuildFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RebuildRanges, WritesThePrefixTheCopiedRangesAndTheClosingText) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(Rebuild(c.document, c.markers), 1);
    EXPECT_EQ(RebuiltDocument(), Expected(c.expectedBody));
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_TRUE(scanner.m_File.IsOpen());  // the caller closes it
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildRanges, ::testing::ValuesIn(RangeCases()),
                         testing_support::CaseName());

struct BlockCase {
    const char* name;
    std::string damagedRoot;  // the damaged document's head up to its body
    std::string paragraph;    // one paragraph, copied when it is well-formed in the rebuilt document
    bool kept;
    std::string expectedPrefix;  // the rebuilt document's text before its body
};

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kW14Root = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                             "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">";
const std::string kStrictRoot = "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
                                "w:conformance=\"strict\">";

std::vector<BlockCase> BlockCases() {
    const std::string modern = "<w:p w14:paraId=\"1A2B\" w:rsidR=\"1\"><w:r><w:t>Hi</w:t></w:r></w:p>";
    const std::string plain = "<w:p w:rsidR=\"1\"><w:r><w:t>Hi</w:t></w:r></w:p>";
    return {
        {"well-formed bytes pass unchanged: entities, comments, character references, multibyte text", kW14Root,
         "<w:p w:rsidR=\"1\"><!-- c --><w:r><w:t xml:space='preserve'> a &amp; b &#x263A; \xC3\xA9\t</w:t></w:r></w:p>",
         true, kDeclaration + kW14Root},
        {"the damaged document's root declares the prefixes its paragraphs use", kDeclaration + kW14Root, modern, true,
         kDeclaration + kW14Root},
        {"a root found after comments and processing instructions", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x -->"
         "<?pi x?>\r\n" + kW14Root, modern, true, kDeclaration + kW14Root},
        {"a prefix that no root declares leaves its paragraph out", kDeclaration + kW14Root,
         "<w:p w15:collapsed=\"1\" w:rsidR=\"1\"/>", false, kDeclaration + kW14Root},
        {"a strict document keeps its own root", kDeclaration + kStrictRoot, plain, true, kDeclaration + kStrictRoot},
        {"a root cut by the damage gives way to the template's", "<w:document xmlns:w14=\"http://schemas.micro", plain, true,
         kTemplatePrefix},
        {"a root of another element gives way to the template's", "<w:other xmlns:w=\"http://schemas.openxmlformats.org/"
         "wordprocessingml/2006/main\">", plain, true, kTemplatePrefix},
        {"a root whose w prefix names another namespace gives way to the template's",
         "<w:document xmlns:w=\"urn:other\">", plain, true, kTemplatePrefix},
        {"a self-closing root gives way to the template's", kW14Root.substr(0, kW14Root.size() - 1) + "/>", plain, true,
         kTemplatePrefix},
        {"bytes that are not UTF-8 leave their paragraph out", kW14Root, "<w:p w:rsidR=\"1\"><w:t>\xFF\xFE</w:t></w:p>",
         false, kDeclaration + kW14Root},
        {"a zero byte leaves its paragraph out", kW14Root, std::string("<w:p w:rsidR=\"1\">\0</w:p>", sizeof("<w:p w:rsidR=\"1\">\0</w:p>") - 1), false,
         kDeclaration + kW14Root},
        {"an unclosed element leaves its paragraph out", kW14Root, "<w:p w:rsidR=\"1\"><w:r><w:t>Hi</w:r></w:p>", false,
         kDeclaration + kW14Root},
        {"a range that closes the body leaves its paragraph out", kW14Root,
         "<w:p w:rsidR=\"1\"/></w:body><w:body><w:p w:rsidR=\"2\"></w:p>", false, kDeclaration + kW14Root},
        {"an undefined entity leaves its paragraph out", kW14Root, "<w:p w:rsidR=\"1\">&nbsp;</w:p>", false,
         kDeclaration + kW14Root},
    };
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class RebuildBlocks : public RebuildFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RebuildBlocks, CopiesABlockOnlyWhenItIsWellFormedInTheRebuiltDocument) {
    const BlockCase& c = GetParam();
    const std::string doc = c.damagedRoot + "<w:body>" + c.paragraph + "</w:body></w:document>";
    const int s = static_cast<int>(doc.find("<w:p ")), e = static_cast<int>(doc.rfind("</w:p>")) - 12;
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    const std::string copy = doc.substr(s, e - s + 12) + " </w:p>";
    EXPECT_EQ(RebuiltDocument(), c.expectedPrefix + "<w:body>" + (c.kept ? copy : "") + "</w:body></w:document>");
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildBlocks, ::testing::ValuesIn(BlockCases()),
                         testing_support::CaseName());

TEST_F(RebuildFixture, ATemplateWithoutBodyEndsTheStepBeforeAnyChange) {
    const std::string noBody = kTemplatePrefix + "<w:p/></w:document>";
    ASSERT_TRUE(WriteFileBytes(templ + L"word/document.xml", noBody));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    int pe = ParaEndAt(kParaDoc);
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}, {L"ParaEnd", pe}}), 0);
    EXPECT_EQ(RebuiltDocument(), noBody);
    EXPECT_EQ(scanner.m_Markers.size(), 2u);  // kept: the step ended before clearing them
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingTemplateDocumentEndsTheStep) {
    ASSERT_TRUE(DeleteFileW(templ + L"word/document.xml"));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}}), 0);
    EXPECT_EQ(scanner.m_Markers.size(), 1u);
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingDamagedDocumentKeepsTheTemplatesButStillMovesParts) {
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", kDamagedTypes));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 0);
    scanner.m_Markers = {{L"ParaStart", 0}, {L"ParaEnd", 10}};
    EXPECT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    EXPECT_EQ(RebuiltDocument(), kTemplateDocument);
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_EQ(ReadFileBytes(templ + L"[Content_Types].xml"), kDamagedTypes);
}

TEST_F(RebuildFixture, AFullDiskLeavesNoHalfWrittenDocumentAndMovesNothing) {
    std::string big = "<w:body><w:p w:rsidR=\"1\">" + std::string(256 * 1024, 'x') + "</w:p>";
    ASSERT_TRUE(WriteFileBytes(damaged + L"word/document.xml", big));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
    scanner.m_Markers = {{L"ParaStart", 8}, {L"ParaEnd", ParaEndAt(big)}};
    int result;
    {
        FileSizeLimit fullDisk(16 * 1024);
        result = scanner.RebuildDocumentXml(damaged, templ);
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_EQ(scanner.m_Markers.size(), 2u);
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

namespace {
const std::string kRelsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
std::string Rel(const std::string& id, const std::string& kind, const std::string& target, const std::string& mode = "") {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kType + kind + "\" Target=\"" + target + "\"" +
           (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}
std::string Rels(const std::string& relationships) { return kRelsStart + relationships + "</Relationships>"; }
const std::string kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
std::string Part(const std::string& root) { return "<w:" + root + " " + kWordNs + "/>"; }

void WriteTree(const CString& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            CreateDirectoryW(folder + FromUtf8(name.substr(0, slash)));
        ASSERT_TRUE(WriteFileBytes(folder + FromUtf8(name), bytes)) << name;
    }
}

// Every relationship target of every .rels file in folder, as part names.
std::vector<std::string> DanglingTargets(const CString& folder) {
    std::vector<std::string> dangling;
    for (const std::string& file : ListTree(folder)) {
        if (!file.ends_with(".rels")) continue;
        const std::string rels = ReadFileBytes(folder + FromUtf8(file));
        std::string base = file.substr(0, file.find("_rels/"));
        for (std::size_t at = rels.find("Target=\""); at != std::string::npos; at = rels.find("Target=\"", at + 1)) {
            const std::size_t end = rels.find('"', at + 8);
            const std::string target = rels.substr(at + 8, end - at - 8);
            const std::size_t close = rels.find("/>", at);
            if (rels.substr(at, close - at).find("External") != std::string::npos) continue;
            std::string name = target[0] == '/' ? target.substr(1) : base + target;
            for (std::size_t space = name.find("%20"); space != std::string::npos; space = name.find("%20"))
                name.replace(space, 3, " ");
            if (!FileExists(folder + FromUtf8(name))) dangling.push_back(file + " -> " + target);
        }
    }
    return dangling;
}
}  // namespace

TEST_F(RebuildFixture, TheRelationshipsDecideWhichPartsMakeThePackage) {
    WriteTree(templ, {{"[Content_Types].xml", kDamagedTypes},
                      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))},
                      {"word/_rels/document.xml.rels",
                       Rels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "settings", "settings.xml") +
                            Rel("rId3", "theme", "theme/theme1.xml"))},
                      {"word/styles.xml", Part("styles")},
                      {"word/settings.xml", Part("settings")},
                      {"word/theme/theme1.xml", "<a:theme xmlns:a=\"urn:a\">template</a:theme>"},
                      {"docProps/app.xml", "<Properties/>"}});
    WriteTree(damaged, {
        {"[Content_Types].xml", kDamagedTypes},
        {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml") +
                             "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                             "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>")},
        {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"urn:cp\"/>"},
        {"docProps/custom.xml", "<Properties/>"},  // nothing references it
        {"word/_rels/document.xml.rels",
         Rels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "header", "header1.xml") +
              Rel("rId3", "footnotes", "/word/footnotes.xml") + Rel("rId4", "image", "media/image%201.png") +
              Rel("rId5", "theme", "theme/theme1.xml") + Rel("rId6", "comments", "comments.xml") +
              Rel("rId7", "hyperlink", "http://example.com/", "External") +
              Rel("rId8", "customXml", "../customXml/item1.xml") + Rel("rId9", "image", "../../outside.png"))},
        {"word/styles.xml", "<w:styles " + kWordNs + "><w:style"},  // cut short
        {"word/header1.xml", Part("hdr")},
        {"word/_rels/header1.xml.rels", Rels(Rel("rId1", "image", "media/image2.png"))},
        {"word/footnotes.xml", Part("footnotes")},
        {"word/media/image 1.png", "png one"},
        {"word/media/image2.png", "png two"},
        {"word/media/junk.bin", "junk"},
        {"word/theme/theme1.xml", "<a:theme xmlns:a=\"urn:a\">damaged</a:theme>"},
        {"customXml/item1.xml", "<data/>"},
        {"word/stray.xml", "<w:x"},
    });
    ASSERT_TRUE(WriteFileBytes(root.Join(L"outside.png"), "outside"));

    EXPECT_EQ(Rebuild(kParaDoc, {}), 1);

    EXPECT_EQ(ListTree(templ),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/", "_rels/.rels", "customXml/",
                                        "customXml/item1.xml", "docProps/", "docProps/core.xml", "word/", "word/_rels/",
                                        "word/_rels/document.xml.rels", "word/_rels/header1.xml.rels",
                                        "word/document.xml", "word/footnotes.xml", "word/header1.xml", "word/media/",
                                        "word/media/image 1.png", "word/media/image2.png", "word/styles.xml",
                                        "word/theme/", "word/theme/theme1.xml"}));
    EXPECT_EQ(ReadFileBytes(templ + L"word/styles.xml"), Part("styles"));  // the sound part stays
    EXPECT_EQ(ReadFileBytes(templ + L"word/theme/theme1.xml"), "<a:theme xmlns:a=\"urn:a\">damaged</a:theme>");
    EXPECT_FALSE(FileExists(damaged + L"word/header1.xml"));  // moved, not copied
    EXPECT_TRUE(FileExists(damaged + L"word/stray.xml"));
    EXPECT_EQ(DanglingTargets(templ), std::vector<std::string>{});
    const std::string rels = ReadFileBytes(templ + L"word/_rels/document.xml.rels");
    for (const char* id : {"rId1", "rId2", "rId3", "rId4", "rId5", "rId7", "rId8"})
        EXPECT_NE(rels.find("Id=\"" + std::string(id) + "\""), std::string::npos) << id;
    for (const char* id : {"rId6", "rId9"}) EXPECT_EQ(rels.find("Id=\"" + std::string(id) + "\""), std::string::npos) << id;
    // Parts that the types did not name get a type of their own.
    const std::string types = ReadFileBytes(templ + L"[Content_Types].xml");
    for (const char* override :
         {"PartName=\"/word/footnotes.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
          "wordprocessingml.footnotes+xml\"",
          "PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
          "wordprocessingml.header+xml\"",
          "PartName=\"/word/media/image2.png\" ContentType=\"image/png\"",
          "PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
          "wordprocessingml.document.main+xml\""}) {
        EXPECT_NE(types.find(override), std::string::npos) << override << "\n" << types;
    }
}

TEST_F(RebuildFixture, ReferencesToPartsThePackageLacksAreLeftOutOfTheCopiedParagraphs) {
    WriteTree(damaged, {{"word/_rels/document.xml.rels",
                         Rels(Rel("rId1", "footnotes", "footnotes.xml") + Rel("rId2", "header", "header1.xml") +
                              Rel("rId3", "footer", "footer1.xml"))},
                        {"word/footer1.xml", Part("ftr")}});
    const std::string doc =
        "<w:document " + kWordNs + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<w:body><w:p w:rsidR=\"1\"><w:r><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r>"
        "<w:endnoteReference w:id=\"2\"></w:endnoteReference></w:r><w:commentRangeStart w:id=\"0\"/><w:r>"
        "<w:commentReference w:id=\"0\"/></w:r><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:headerReference w:type=\"first\"/></w:sectPr></w:pPr>"
        "</w:p></w:body></w:document>";
    const int s = static_cast<int>(doc.find("<w:p ")), e = static_cast<int>(doc.rfind("</w:p>")) - 12;
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    const std::string rebuilt = RebuiltDocument();
    EXPECT_NE(rebuilt.find("<w:p w:rsidR=\"1\"><w:r><w:t>a</w:t></w:r><w:r></w:r><w:r></w:r>"
                           "<w:commentRangeStart w:id=\"0\"/><w:r></w:r><w:pPr><w:sectPr>"
                           "<w:footerReference w:type=\"default\" r:id=\"rId3\"/></w:sectPr></w:pPr> </w:p>"),
              std::string::npos)
        << rebuilt;
    EXPECT_EQ(DanglingTargets(templ), std::vector<std::string>{});
}

struct ReplaceCase {
    const char* name;
    std::vector<std::string> sourceDirs, sourceFiles;  // relative to the source path's parent "s/"
    std::vector<std::string> targetDirs, targetFiles;  // relative to "t/"
    std::vector<std::string> expectedTarget;           // ListTree of "t/" afterwards
};

TEST(ReplacePath, MovesFilesAndFoldersOverWhateverStandsAtTheTarget) {
    const ReplaceCase kCases[] = {
        {"file over file", {}, {"p"}, {}, {"p"}, {"p"}},
        {"file to a missing target", {}, {"p"}, {}, {}, {"p"}},
        {"folder over folder: the old contents go", {"p", "p/sub"}, {"p/sub/new.xml"}, {"p"}, {"p/old.xml"},
         {"p/", "p/sub/", "p/sub/new.xml"}},
        {"file over folder", {}, {"p"}, {"p"}, {"p/old.xml"}, {"p"}},
        {"folder over file", {"p"}, {"p/new.xml"}, {}, {"p"}, {"p/", "p/new.xml"}},
        {"missing source leaves the target alone", {}, {}, {"p"}, {"p/old.xml"}, {"p/", "p/old.xml"}},
    };
    for (const ReplaceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        MakeFolders(root.Path(), {"s", "t"});
        for (const auto& d : c.sourceDirs) MakeFolders(root.Path(), {"s/" + d});
        for (const auto& f : c.sourceFiles) ASSERT_TRUE(WriteFileBytes(root.Join(L"s/") + FromUtf8(f), "new"));
        for (const auto& d : c.targetDirs) MakeFolders(root.Path(), {"t/" + d});
        for (const auto& f : c.targetFiles) ASSERT_TRUE(WriteFileBytes(root.Join(L"t/") + FromUtf8(f), "old"));
        ReplacePath(root.Join(L"s/p"), root.Join(L"t/p"));
        EXPECT_EQ(ListTree(root.Join(L"t/")), c.expectedTarget);
        EXPECT_FALSE(FileExists(root.Join(L"s/p")));
        for (const auto& f : c.sourceFiles) EXPECT_EQ(ReadFileBytes(root.Join(L"t/") + FromUtf8(f)), "new");
    }
}

TEST(ReplacePath, ALinkAtTheTargetIsRemovedWithoutTouchingWhatItPointsTo) {
    TempFolder root;
    MakeFolders(root.Path(), {"s", "t", "outside"});
    ASSERT_TRUE(WriteFileBytes(root.Join(L"outside/keep.xml"), "keep"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"s/media"), "new"));
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside")).c_str(), ToUtf8(root.Join(L"t/media")).c_str()), 0);
    ReplacePath(root.Join(L"s/media"), root.Join(L"t/media"));
    EXPECT_EQ(ReadFileBytes(root.Join(L"t/media")), "new");
    EXPECT_EQ(ReadFileBytes(root.Join(L"outside/keep.xml")), "keep");
}

TEST(DeleteFolder, DeletesATreeWithoutFollowingLinksOutOfIt) {
    TempFolder root;
    MakeFolders(root.Path(), {"tree", "tree/a", "tree/a/b", "outside"});
    ASSERT_TRUE(WriteFileBytes(root.Join(L"tree/a/b/c.xml"), "c"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"outside/keep.xml"), "keep"));
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside")).c_str(), ToUtf8(root.Join(L"tree/a/dirlink")).c_str()), 0);
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside/keep.xml")).c_str(), ToUtf8(root.Join(L"tree/filelink")).c_str()),
              0);
    EXPECT_TRUE(DeleteFolder(root.Join(L"tree"), 1));
    EXPECT_EQ(ListTree(root.Path()), (std::vector<std::string> {"outside/", "outside/keep.xml"}));
}

TEST_F(RebuildFixture, ADamagedParagraphIsLeftOutAndItsNeighboursAreKept) {
    const std::string good1 = "<w:p w:rsidR=\"1\"><w:r><w:t>one</w:t></w:r></w:p>";
    const std::string bad = "<w:p w:rsidR=\"2\"><w:r><w:t>t\xFFwo</w:t></w:r></w:p>";
    const std::string good2 = "<w:p w:rsidR=\"3\"><w:r><w:t>three</w:t></w:r></w:p>";
    const std::string doc = "<w:document><w:body>" + good1 + bad + good2 + "</w:body></w:document>";
    std::vector<BlockMarker> markers;
    for (const std::string* p : {&good1, &bad, &good2}) {
        const std::size_t at = doc.find(*p);
        markers.push_back({L"ParaStart", static_cast<int>(at)});
        markers.push_back({L"ParaEnd", ParaEndAt(doc, at)});
    }
    EXPECT_EQ(Rebuild(doc, markers), 1);
    auto copy = [](const std::string& p) { return p.substr(0, p.size() - 6) + " </w:p>"; };
    EXPECT_EQ(RebuiltDocument(), Expected(copy(good1) + copy(good2)));
}

namespace {

// Documents cut by the end of the data or garbled by damage, run through the
// block scan and the collapse as the Advanced chain runs them: every whole row of
// a table and every whole run of a cut paragraph is kept, in a body that stays
// well-formed, and what follows the damage is kept too.
struct DamagedCase {
    const char* name;
    std::string body;      // after the body start tag of the damaged document
    std::string expected;  // the rebuilt body
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

std::string P(const std::string& text) { return "<w:p w:rsidR=\"1\"><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string Copied(const std::string& paragraph) { return paragraph.substr(0, paragraph.size() - 6) + " </w:p>"; }
std::string Row(const std::string& text) { return "<w:tr w:rsidR=\"1\"><w:tc>" + P(text) + "</w:tc></w:tr>"; }
const std::string kHead = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"900\"/>"
                          "</w:tblGrid>";

std::vector<DamagedCase> DamagedCases() {
    const std::string rows = kHead + Row("a") + Row("b");
    const std::string table = rows + "</w:tbl>";
    const std::string before = P("before");
    const std::string cutRuns = "<w:p w:rsidR=\"1\"><w:r><w:t>one</w:t></w:r>";
    return {
        {"table cut between rows", before + rows, Copied(before) + table},
        {"table cut inside a row: its whole paragraph follows the table",
         before + rows + "<w:tr w:rsidR=\"1\"><w:tc>" + P("c") + "</w:tc><w:tc>", Copied(before) + table + Copied(P("c"))},
        {"table cut inside a cell's run", before + rows + "<w:tr><w:tc>" + cutRuns + "<w:r><w:t>tw",
         Copied(before) + table + cutRuns + " </w:p>"},
        {"damaged stretch inside a table whose end survives",
         rows + "<w:tr><w:tc>\x1A\xFF\x03 garbage" + Row("c") + "</w:tbl>" + P("after") + "</w:body></w:document>",
         rows + Row("c") + "</w:tbl>" + Copied(P("after"))},
        {"damaged stretch that took the table's end, then paragraphs",
         rows + "<w:tr><w:tc>\x1A\x1A" + P("after") + P("last") + "</w:body></w:document>",
         table + Copied(P("after")) + Copied(P("last"))},
        {"a garbled row between whole rows is left out",
         kHead + Row("a") + Row("x\xFFy") + Row("b") + "</w:tbl></w:body></w:document>", table},
        {"a garbled table head gives way to a bare table start",
         "<w:tbl><w:tblPr><w:tblW \xFF/></w:tblPr>" + Row("a") + "</w:tbl></w:body></w:document>",
         "<w:tbl>" + Row("a") + "</w:tbl>"},
        {"paragraph cut inside a run", before + cutRuns + "<w:r><w:t>tw", Copied(before) + cutRuns + " </w:p>"},
        {"paragraph cut between runs", cutRuns + "<w:r><w:t>two</w:t></w:r>",
         cutRuns + "<w:r><w:t>two</w:t></w:r> </w:p>"},
        {"paragraph cut inside a hyperlink is left out", before + "<w:p w:rsidR=\"1\"><w:hyperlink><w:r><w:t>one</w:t></w:r>",
         Copied(before)},
        {"paragraph cut before its first whole run is left out",
         before + "<w:p w:rsidR=\"1\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>on", Copied(before)},
    };
}

class RebuildDamaged : public RebuildFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(RebuildDamaged, KeepsWholeRowsAndRunsInAWellFormedBody) {
    TestApp app;
    const std::string document = kTemplatePrefix + "<w:body>" + GetParam().body;
    ASSERT_TRUE(WriteFileBytes(damaged + L"word/document.xml", document));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    EXPECT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    EXPECT_EQ(RebuiltDocument(), Expected(GetParam().expected));
    EXPECT_TRUE(IsWellFormedXmlFile(templ + L"word/document.xml"));
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildDamaged, ::testing::ValuesIn(DamagedCases()), testing_support::CaseName());

}  // namespace
