// The rebuild of word/document.xml inside the template package and the moving
// of the damaged package's parts over the template's.
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "engine/XmlCheck.h"
#include "engine/rebuild/PartReplacement.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

// Everything the template's document.xml holds before its body; the rebuilt document begins with
// this whenever the damaged document's root cannot be used.
const std::string kTemplatePrefix =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
// The template body's paragraph and section properties never appear in a rebuilt document; the
// rebuild writes its own body between the prefix and the closing text.
const std::string kTemplateDocument =
    kTemplatePrefix + "<w:body><w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";

// A sound content types part that names the main document.
const std::string kDamagedTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

// The whole rebuilt document expected when the template's prefix is kept: prefix, body start, the
// given body, then the closing tags.
std::string Expected(const std::string& body) { return kTemplatePrefix + "<w:body>" + body + "</w:body></w:document>"; }

void MakeFolders(const CString& root, const std::vector<std::string>& folders) {
    for (const auto& f : folders) ASSERT_EQ(::mkdir((ToUtf8(root) + f).c_str(), 0755), 0) << f;
}

// Offsets at which the scan records each kind, from where its tag lies.
int ParaStartAt(const std::string& doc, const std::string& tag, std::size_t from = 0) {
    // A paragraph start is recorded at the first byte of its tag; a tag that is absent would give
    // -1 from npos, and the callers only pass tags that are present.
    return static_cast<int>(doc.find(tag, from));
}
// A paragraph end is recorded 12 bytes before its "</w:p>". In kParaDoc the paragraph starts at
// 20, after "<w:document><w:body>", and its 53 bytes put "</w:p>" at 67, so ParaEnd is 55. The
// rebuild copies bytes 20 to 66, which is kPara without its end tag.
int ParaEndAt(const std::string& doc, std::size_t from = 0) { return static_cast<int>(doc.find("</w:p>", from)) - 12; }
int TableStartAt(const std::string& doc, std::size_t from = 0) {
    // A table start is recorded 18 bytes before "<w:tbl>", and the table case below shows the copy
    // beginning at that tag.
    return static_cast<int>(doc.find("<w:tbl>", from)) - 18;
}
int TableEndAt(const std::string& doc, std::size_t from = 0) {
    // A table end is recorded 25 bytes before "</w:tbl>"; the copy stops before that end tag and
    // the rebuild writes one of its own.
    return static_cast<int>(doc.find("</w:tbl>", from)) - 25;
}

// A damaged package's folder and a template's, each with its word/document.xml.
class RebuildFixture : public ::testing::Test {
protected:
    // damaged and templ end with "/", so part names are appended to them as text; the template
    // starts with a sound document.xml holding one paragraph and a section.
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

    // The rebuild writes into the template folder, so the result is read back from there.
    std::string RebuiltDocument() const { return ReadFileBytes(templ + L"word/document.xml"); }

    TestApp app;  // a running job: the rebuild ends early on Stop
    TempFolder root;
    CString damaged, templ;
    // Members are destroyed in reverse order, so the scanner goes before the temporary folder and
    // the running job.
    CDocxXmlScanner scanner;
};

// One range case: the damaged document, the markers handed to the rebuild, and the body it must
// write between the prefix and the closing.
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
// The outer table's first cell holds the inner table and then paragraph 3; kOuterTail closes the
// cell, the row and the outer table.
const std::string kNestedDoc = "<w:document><w:body>" + std::string("<w:tbl><w:tr><w:tc>") + kInner + kOuterTail +
                               "</w:body></w:document>";

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// The offsets are derived from the strings themselves, so they follow any change to the documents
// above.
std::vector<RangeCase> RangeCases() {
    const int ps = ParaStartAt(kParaDoc, "<w:p w:rsidR"), pe = ParaEndAt(kParaDoc);
    const int tps = ParaStartAt(kTableDoc, "<w:p w:rsidR"), tpe = ParaEndAt(kTableDoc);
    const int ts = TableStartAt(kTableDoc), te = TableEndAt(kTableDoc);
    const std::size_t inner = kNestedDoc.find(kInner);
    // innerEnd is searched from the inner table's start, so it finds the inner "</w:tbl>", not the
    // outer one.
    const int ns = TableStartAt(kNestedDoc), innerEnd = TableEndAt(kNestedDoc, inner);
    const std::size_t tail = kNestedDoc.find("<w:p w:rsidR=\"3\"");
    const int tailStart = static_cast<int>(tail), tailEnd = ParaEndAt(kNestedDoc, tail);
    // Searching from paragraph 3 skips the inner table's end and finds the outer table's
    // "</w:tbl>".
    const int outerEnd = TableEndAt(kNestedDoc, tail);
    // The paragraph body up to, not including, its "</w:p>", then the rebuild's own closing.
    const std::string paraCopy = kPara.substr(0, kPara.size() - 6) + " </w:p>";
    // A start without a matching end of the same kind, or an end without a start, adds nothing; in
    // the cut nested case the expected body is the inner table alone followed by paragraph 3's
    // copy, and the outer TableEnd after it copies nothing.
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
    // Cleared markers show the step ran to its end.
    EXPECT_TRUE(scanner.m_Markers.empty());
    // The scanner keeps the damaged document open after the rebuild, so the open file is still
    // there to close.
    EXPECT_TRUE(scanner.m_File.IsOpen());  // the caller closes it
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildRanges, ::testing::ValuesIn(RangeCases()),
                         testing_support::CaseName());

// One block case: the damaged document's head before its body, one paragraph between the markers,
// and whether that paragraph must reach the rebuilt body.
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

// expectedPrefix shows which root heads the result: the damaged root behind the fixed declaration
// when it is a whole w:document start tag with the expected w namespace or a strict one, else the
// template's prefix. A byte order mark, comments and processing instructions before the root are
// not carried. A paragraph is kept only if it parses in the rebuilt document, so an undeclared
// prefix, bytes that are not UTF-8, a zero byte, an unclosed element, an undefined entity or a
// range that closes the body drops it.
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
    // The damaged heads hold no "<w:p " of their own, so the first paragraph tag found below is
    // the case's paragraph.
    const std::string doc = c.damagedRoot + "<w:body>" + c.paragraph + "</w:body></w:document>";
    // rfind takes the last "</w:p>", so in the case that closes the body the range spans both of
    // its paragraphs.
    const int s = static_cast<int>(doc.find("<w:p ")), e = static_cast<int>(doc.rfind("</w:p>")) - 12;
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    // The expected copy runs from the start to 11 bytes past the end marker, then the rebuild's "
    // </w:p>".
    const std::string copy = doc.substr(s, e - s + 12) + " </w:p>";
    EXPECT_EQ(RebuiltDocument(), c.expectedPrefix + "<w:body>" + (c.kept ? copy : "") + "</w:body></w:document>");
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildBlocks, ::testing::ValuesIn(BlockCases()),
                         testing_support::CaseName());

// Without a body start in the template there is nowhere to put the blocks: the step returns 0,
// leaves the template document as it was and moves no part.
TEST_F(RebuildFixture, ATemplateWithoutBodyEndsTheStepBeforeAnyChange) {
    const std::string noBody = kTemplatePrefix + "<w:p/></w:document>";
    ASSERT_TRUE(WriteFileBytes(templ + L"word/document.xml", noBody));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    int pe = ParaEndAt(kParaDoc);
    // 20 is the length of "<w:document><w:body>", where kParaDoc's paragraph begins.
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}, {L"ParaEnd", pe}}), 0);
    EXPECT_EQ(RebuiltDocument(), noBody);
    EXPECT_EQ(scanner.m_Markers.size(), 2u);  // kept: the step ended before clearing them
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingTemplateDocumentEndsTheStep) {
    ASSERT_TRUE(DeleteFileW(templ + L"word/document.xml"));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    // The rebuild returns 0 without writing a template document and without moving the damaged
    // types part.
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}}), 0);
    EXPECT_EQ(scanner.m_Markers.size(), 1u);
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingDamagedDocumentKeepsTheTemplatesButStillMovesParts) {
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", kDamagedTypes));
    // The damaged document is missing, so the open fails and the scanner holds no file to copy
    // blocks from.
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 0);
    scanner.m_Markers = {{L"ParaStart", 0}, {L"ParaEnd", 10}};
    // With nothing to read, the template's document is kept and the step still succeeds and moves
    // the other parts, as the copied types part shows.
    EXPECT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    EXPECT_EQ(RebuiltDocument(), kTemplateDocument);
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_EQ(ReadFileBytes(templ + L"[Content_Types].xml"), kDamagedTypes);
}

// The paragraph's 256 KiB of "x" outgrow the 16 KiB write limit, so writing the rebuilt document
// fails partway.
TEST_F(RebuildFixture, AFullDiskLeavesNoHalfWrittenDocumentAndMovesNothing) {
    std::string big = "<w:body><w:p w:rsidR=\"1\">" + std::string(256 * 1024, 'x') + "</w:p>";
    ASSERT_TRUE(WriteFileBytes(damaged + L"word/document.xml", big));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
    // ParaStart is 8, just past "<w:body>", where the paragraph tag begins.
    scanner.m_Markers = {{L"ParaStart", 8}, {L"ParaEnd", ParaEndAt(big)}};
    int result;
    {
        FileSizeLimit fullDisk(16 * 1024);
        result = scanner.RebuildDocumentXml(damaged, templ);
    }
    EXPECT_EQ(result, 0);
    // After the failure the template folder holds no document.xml at all, neither the old one nor
    // a partial new one, the markers are kept and no part was moved.
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_EQ(scanner.m_Markers.size(), 2u);
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

namespace {
const std::string kRelsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Without a mode the TargetMode attribute is left out; it is written after Target, where
// DanglingTargets looks for it.
std::string Rel(const std::string& id, const std::string& kind, const std::string& target, const std::string& mode = "") {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kType + kind + "\" Target=\"" + target + "\"" +
           (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}
std::string Rels(const std::string& relationships) { return kRelsStart + relationships + "</Relationships>"; }
const std::string kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
// An empty root element in the w namespace, a well-formed part of the given kind.
std::string Part(const std::string& root) { return "<w:" + root + " " + kWordNs + "/>"; }

// Every parent folder of a name is made before the file; CreateDirectoryW's result is not checked,
// so a folder made for an earlier name does no harm.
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
            // Only the text from Target up to the next "/>" is searched, so "External" must come
            // after Target in the relationship, as Rel writes it.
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

// The damaged relationships decide what the rebuilt package holds. Parts nothing names
// (custom.xml, junk.bin, stray.xml) and the template's own settings and app.xml drop out; a target
// that is missing (comments.xml) or outside the package ("../../outside.png") loses its
// relationship. The external hyperlink stays, "image%201.png" is carried as "image 1.png", and
// "../customXml/item1.xml" reaches the package root.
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

    // Empty markers give an empty body; this test is about the parts moved beside the document.
    EXPECT_EQ(Rebuild(kParaDoc, {}), 1);

    EXPECT_EQ(ListTree(templ),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/", "_rels/.rels", "customXml/",
                                        "customXml/item1.xml", "docProps/", "docProps/core.xml", "word/", "word/_rels/",
                                        "word/_rels/document.xml.rels", "word/_rels/header1.xml.rels",
                                        "word/document.xml", "word/footnotes.xml", "word/header1.xml", "word/media/",
                                        "word/media/image 1.png", "word/media/image2.png", "word/styles.xml",
                                        "word/theme/", "word/theme/theme1.xml"}));
    // The damaged styles part is cut short and does not parse, so the template's sound styles part
    // stays in its place.
    EXPECT_EQ(ReadFileBytes(templ + L"word/styles.xml"), Part("styles"));  // the sound part stays
    // The damaged theme parses, so it replaces the template's.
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
    // The types name only rels, xml and the main document, so parts with other content types get
    // overrides; image2.png gets one because no png default exists.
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

// The relationships name footnotes.xml and header1.xml, which are missing, and footer1.xml, which
// exists. The footnote reference, the endnote reference with its end tag, the comment reference,
// the header reference to rId2 and the header reference without r:id are cut out, each leaving its
// empty run or nothing; the comment range start and the footer reference stay.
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

// One move: what exists under "s/" and "t/" before ReplacePath, and what "t/" must list after it.
struct ReplaceCase {
    const char* name;
    std::vector<std::string> sourceDirs, sourceFiles;  // relative to the source path's parent "s/"
    std::vector<std::string> targetDirs, targetFiles;  // relative to "t/"
    std::vector<std::string> expectedTarget;           // ListTree of "t/" afterwards
};

// Whatever stands at the target, file or folder, is replaced by the source; a folder's old
// contents go with it. A missing source leaves the target untouched.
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
        // The source is gone afterwards, since it was moved, not copied.
        EXPECT_FALSE(FileExists(root.Join(L"s/p")));
        for (const auto& f : c.sourceFiles) EXPECT_EQ(ReadFileBytes(root.Join(L"t/") + FromUtf8(f)), "new");
    }
}

// The target is a link to a folder outside; the link itself is replaced, and the folder it points
// to keeps its file.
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

// The links inside the tree are removed as links: the folder and the file they point to stay, and
// the tree itself is gone.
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

// The middle paragraph holds a byte that is not UTF-8, so it alone is dropped; the checks of its
// neighbours are unaffected by it.
TEST_F(RebuildFixture, ADamagedParagraphIsLeftOutAndItsNeighboursAreKept) {
    const std::string good1 = "<w:p w:rsidR=\"1\"><w:r><w:t>one</w:t></w:r></w:p>";
    const std::string bad = "<w:p w:rsidR=\"2\"><w:r><w:t>t\xFFwo</w:t></w:r></w:p>";
    const std::string good2 = "<w:p w:rsidR=\"3\"><w:r><w:t>three</w:t></w:r></w:p>";
    const std::string doc = "<w:document><w:body>" + good1 + bad + good2 + "</w:body></w:document>";
    std::vector<BlockMarker> markers;
    for (const std::string* p : {&good1, &bad, &good2}) {
        const std::size_t at = doc.find(*p);
        markers.push_back({L"ParaStart", static_cast<int>(at)});
        // Each paragraph's end is searched from its own start, so each ParaEnd falls on its own
        // "</w:p>".
        markers.push_back({L"ParaEnd", ParaEndAt(doc, at)});
    }
    EXPECT_EQ(Rebuild(doc, markers), 1);
    auto copy = [](const std::string& p) { return p.substr(0, p.size() - 6) + " </w:p>"; };
    EXPECT_EQ(RebuiltDocument(), Expected(copy(good1) + copy(good2)));
}

namespace {
const std::string kRelationshipsNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kSectionRoot = "<w:document " + kWordNs + " " + kRelationshipsNs + ">";
const std::string kLastPara = "<w:p w:rsidR=\"1\"><w:r><w:t>Last</w:t></w:r></w:p>";
// A landscape page of two columns with a header, a footer and printer settings.
const std::string kHeaderRef = "<w:headerReference w:type=\"default\" r:id=\"rId2\"/>";
const std::string kFooterRef = "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>";
const std::string kPrinterRef = "<w:printerSettings r:id=\"rId8\"/>";
const std::string kPage = "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"720\" "
                          "w:right=\"720\" w:bottom=\"720\" w:left=\"720\" w:header=\"360\" w:footer=\"360\" "
                          "w:gutter=\"0\"/><w:cols w:num=\"2\" w:space=\"708\"/>";
// The attribute gives the section a start tag with content before its children, as real sections
// have.
std::string Section(const std::string& content) { return "<w:sectPr w:rsidR=\"00A1B2C3\">" + content + "</w:sectPr>"; }
const std::string kBodyEnd = "</w:body></w:document>";

struct SectionCase {
    const char* name;
    std::string lastBlock;  // the last paragraph, marked
    std::string tail;       // what follows it
    std::string expected;   // what the rebuilt body holds after the copied paragraph
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

// The final section is the sectPr after the last block that is followed by nothing but white space
// and the body's end. It is carried with each relationship reference removed that the package does
// not keep: the footer's part is missing and rId8 has no relationship. A section cut short, not
// followed by the body's end, inside a paragraph, followed by more content, using an undeclared
// prefix or not parsing gives no final section.
std::vector<SectionCase> SectionCases() {
    const std::string whole = Section(kHeaderRef + kPage);
    // The tracked change holds a sectPr of its own; the final section's end is the outer
    // "</w:sectPr>", not the inner one.
    const std::string tracked = "<w:sectPr>" + kPage + "<w:sectPrChange w:id=\"1\" w:author=\"A\"><w:sectPr>"
                                "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:sectPrChange></w:sectPr>";
    const std::string inParagraph = "<w:p w:rsidR=\"1\"><w:pPr>" + whole + "</w:pPr><w:r><w:t>Last</w:t></w:r></w:p>";
    return {
        {"a final section whose header is carried is copied unchanged", kLastPara, whole + kBodyEnd, whole},
        {"a footer whose part is missing is cut out of the final section", kLastPara,
         Section(kHeaderRef + kFooterRef + kPage) + kBodyEnd, whole},
        {"a relationship the document does not keep is cut out of the final section", kLastPara,
         Section(kHeaderRef + kPage + kPrinterRef) + kBodyEnd, whole},
        {"an empty final section", kLastPara, "<w:sectPr/>" + kBodyEnd, "<w:sectPr/>"},
        {"a final section holding its tracked former self", kLastPara, tracked + kBodyEnd, tracked},
        {"white space before the body's end", kLastPara, whole + "\r\n\t " + kBodyEnd, whole},
        {"bytes after the document's end", kLastPara, whole + kBodyEnd + std::string(40, '\0'), whole},
        {"a document cut inside its final section has none", kLastPara, whole.substr(0, whole.size() / 2), ""},
        {"a document cut before its body's end has none", kLastPara, whole + "\r\n", ""},
        {"the section of the last paragraph is not the body's", inParagraph, kBodyEnd, ""},
        {"a section followed by more body content is not the final one", kLastPara,
         whole + "<w:p w:rsidR=\"2\"/>" + kBodyEnd, ""},
        {"a final section that uses an undeclared prefix is left out", kLastPara,
         Section(kPage + "<w15:footnoteColumns w15:val=\"1\"/>") + kBodyEnd, ""},
        {"a final section that is not well-formed is left out", kLastPara, Section("<w:pgSz w:w=\"1\">") + kBodyEnd, ""},
    };
}
}  // namespace

class RebuildFinalSection : public RebuildFixture, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(RebuildFinalSection, EndsTheBodyWithTheDamagedDocumentsOwnLastSection) {
    const SectionCase& c = GetParam();
    // rId2 names a header that exists; rId3 names a footer part that is not written, and no
    // relationship carries rId8.
    WriteTree(damaged, {{"word/_rels/document.xml.rels",
                         Rels(Rel("rId2", "header", "header1.xml") + Rel("rId3", "footer", "footer1.xml"))},
                        {"word/header1.xml", Part("hdr")}});
    const std::string head = kDeclaration + kSectionRoot + "<w:body>";
    const std::string doc = head + c.lastBlock + c.tail;
    // The marked paragraph begins right after the body start tag, so its start is the head's
    // length.
    const int s = static_cast<int>(head.size()), e = ParaEndAt(doc, s);
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    const std::string copy = c.lastBlock.substr(0, c.lastBlock.size() - 6) + " </w:p>";
    // The damaged head is kept, then the copied paragraph, then the section as the case expects
    // and the body's end.
    EXPECT_EQ(RebuiltDocument(), head + copy + c.expected + kBodyEnd);
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildFinalSection, ::testing::ValuesIn(SectionCases()),
                         testing_support::CaseName());

// The page background stands outside the blocks as the final section does, and
// names only what the package keeps: a fill picture whose relationship is gone
// is cut out, the colour stays.
TEST_F(RebuildFixture, APageBackgroundLosesAPictureWhoseRelationshipIsMissing) {
    WriteTree(damaged, {{"word/_rels/document.xml.rels", Rels(Rel("rId2", "header", "header1.xml"))},
                        {"word/header1.xml", Part("hdr")}});
    const std::string root = "<w:document " + kWordNs + " " + kRelationshipsNs +
                             " xmlns:v=\"urn:schemas-microsoft-com:vml\">";
    const std::string fill = "<v:fill r:id=\"rId9\" type=\"frame\"/>";
    const auto background = [&](const std::string& content) {
        return "<w:background w:color=\"FFFF00\"><v:background id=\"_x0000_s1025\" fillcolor=\"yellow\">" +
               content + "</v:background></w:background>";
    };
    const std::string doc = kDeclaration + root + background(fill) + "<w:body>" + kLastPara + kBodyEnd;
    const int s = static_cast<int>(doc.find(kLastPara)), e = ParaEndAt(doc, static_cast<std::size_t>(s));
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    const std::string copy = kLastPara.substr(0, kLastPara.size() - 6) + " </w:p>";
    EXPECT_EQ(RebuiltDocument(), kDeclaration + root + background("") + "<w:body>" + copy + kBodyEnd);
}

namespace {
const std::string kDrawingNs = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:v=\"urn:schemas-microsoft-com:vml\"";
// link goes inside docPr, where a click hyperlink sits; id names the picture through the blip's
// r:embed.
std::string Drawing(const std::string& id, const std::string& link = "") {
    return "<w:drawing><wp:inline><wp:docPr id=\"1\" name=\"P\">" + link + "</wp:docPr><a:graphic><a:graphicData>"
           "<a:blip r:embed=\"" + id + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing>";
}
const std::string kLinkText = "<w:r><w:t>link text</w:t></w:r>";

// The Ids of the relationships in a .rels part's bytes, in order.
std::vector<std::string> RelationshipIdsIn(const std::string& rels) {
    std::vector<std::string> ids;
    for (std::size_t at = rels.find(" Id=\""); at != std::string::npos; at = rels.find(" Id=\"", at + 1))
        ids.push_back(rels.substr(at + 5, rels.find('"', at + 5) - at - 5));
    return ids;
}
}  // namespace

// comments.xml's own relationships hold image1.png, a missing lost.png and an external hyperlink.
// In the mended part a drawing keeps its picture but loses its click link to rId9, a drawing or
// picture naming lost.png is cut out leaving its empty run, the rId9 hyperlink gives up its
// wrapper but keeps its text, and the empty rId9 hyperlink goes. The header's root names rId5,
// which it has no relationship for, so the header, its relationship and its section reference drop
// out; the footer's drawing names rId4 with no relationship and is cut.
TEST_F(RebuildFixture, CarriedPartsNameOnlyWhatThePackageHolds) {
    // Each run of the comment names something; the expected part keeps what the package holds.
    const std::string kept = "<w:r><w:t>kept</w:t></w:r><w:r>" + Drawing("rId1") + "</w:r>";
    const std::string clickLink = "<a:hlinkClick r:id=\"rId9\"/>";
    const std::string web = "<w:hyperlink r:id=\"rId3\"><w:r><w:t>web</w:t></w:r></w:hyperlink>";
    const std::string commentsHead = "<w:comments " + kWordNs + " " + kRelationshipsNs + " " + kDrawingNs +
                                     "><w:comment w:id=\"0\"><w:p>";
    const std::string commentsTail = "</w:p></w:comment></w:comments>";
    const std::string comments =
        commentsHead + kept + "<w:r>" + Drawing("rId1", clickLink) + "</w:r><w:r>" + Drawing("rId2") +
        "</w:r><w:hyperlink r:id=\"rId9\">" + kLinkText +
        "</w:hyperlink>" + web + "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:pict><v:shape><v:imagedata "
        "r:id=\"rId2\"/></v:shape></w:pict></w:r><w:hyperlink r:id=\"rId9\"/>" + commentsTail;
    const std::string mended = commentsHead + kept + "<w:r>" + Drawing("rId1") + "</w:r><w:r></w:r>" + kLinkText + web +
                               "<w:r></w:r><w:r></w:r>" + commentsTail;
    WriteTree(damaged, {
        {"word/_rels/document.xml.rels", Rels(Rel("rId1", "comments", "comments.xml") + Rel("rId2", "header", "header1.xml") +
                                              Rel("rId3", "footer", "footer1.xml"))},
        {"word/comments.xml", comments},
        {"word/_rels/comments.xml.rels", Rels(Rel("rId1", "image", "media/image1.png") + Rel("rId2", "image", "media/lost.png") +
                                              Rel("rId3", "hyperlink", "http://example.com/", "External"))},
        {"word/media/image1.png", "png"},
        // A header whose root itself names what is gone cannot be mended: it stays
        // out, and so does the document's reference to it.
        {"word/header1.xml", "<w:hdr " + kWordNs + " " + kRelationshipsNs + " r:id=\"rId5\"><w:p/></w:hdr>"},
        {"word/footer1.xml", "<w:ftr " + kWordNs + " " + kRelationshipsNs + " " + kDrawingNs + "><w:p><w:r>" + Drawing("rId4") + "</w:r></w:p></w:ftr>"},
    });
    const std::string head = kDeclaration + kSectionRoot + "<w:body>";
    const std::string doc = head + kLastPara + Section(kHeaderRef + kFooterRef + kPage) + kBodyEnd;
    const int s = static_cast<int>(head.size());
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", ParaEndAt(doc, s)}}), 1);

    EXPECT_EQ(ReadFileBytes(templ + L"word/comments.xml"), mended);
    EXPECT_EQ(ReadFileBytes(templ + L"word/footer1.xml"),
              "<w:ftr " + kWordNs + " " + kRelationshipsNs + " " + kDrawingNs + "><w:p><w:r></w:r></w:p></w:ftr>");
    EXPECT_FALSE(FileExists(templ + L"word/header1.xml"));
    EXPECT_EQ(RelationshipIdsIn(ReadFileBytes(templ + L"word/_rels/document.xml.rels")),
              (std::vector<std::string>{"rId1", "rId3"}));
    EXPECT_NE(RebuiltDocument().find(Section(kFooterRef + kPage) + kBodyEnd), std::string::npos) << RebuiltDocument();
    EXPECT_EQ(DanglingTargets(templ), std::vector<std::string>{});
    for (const std::string& file : ListTree(templ)) {
        // Every XML part left in the package must parse.
        if (IsXmlPartName(FromUtf8(file))) EXPECT_TRUE(IsWellFormedXmlFile(templ + FromUtf8(file))) << file;
    }
    // A mended part is written through a work file with "~" added to its name, and none is left.
    EXPECT_FALSE(FileExists(templ + L"word/comments.xml~"));
}

// The damaged package relationships use "rIdDocument" and "rIdDocument1" twice. Afterwards the
// second relationship with Id "rIdDocument1" is gone, and the added document relationship takes
// "rIdDocument2", skipping both Ids in use.
TEST_F(RebuildFixture, PackageRelationshipIdsStayUniqueWhenTheDocumentOneIsAdded) {
    const std::string properties =
        "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
    WriteTree(damaged, {
        {"_rels/.rels", Rels("<Relationship Id=\"rIdDocument1\" Type=\"" + properties + "\" Target=\"docProps/core.xml\"/>"
                             "<Relationship Id=\"rIdDocument\" Type=\"" + properties + "\" Target=\"docProps/app.xml\"/>"
                             "<Relationship Id=\"rIdDocument1\" Type=\"" + properties + "\" Target=\"docProps/custom.xml\"/>")},
        {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"urn:cp\"/>"},
        {"docProps/app.xml", "<Properties/>"},
        {"docProps/custom.xml", "<Properties/>"},
    });
    EXPECT_EQ(Rebuild(kParaDoc, {}), 1);
    const std::string rels = ReadFileBytes(templ + L"_rels/.rels");
    EXPECT_EQ(RelationshipIdsIn(rels), (std::vector<std::string>{"rIdDocument1", "rIdDocument", "rIdDocument2"})) << rels;
    EXPECT_NE(rels.find("Id=\"rIdDocument2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                        "officeDocument\" Target=\"word/document.xml\""),
              std::string::npos)
        << rels;
    EXPECT_EQ(DanglingTargets(templ), std::vector<std::string>{});
}

namespace {
// One large-root case: declarations added to the root after n0 to n2299, how often a paragraph
// uses the undeclared prefix "zz", and the prefix sound paragraphs use.
struct LargeRootCase {
    const char* name;
    std::string extraDeclarations;  // after the root's thousands of short ones
    int unsoundEvery;               // 0: every paragraph is sound
    std::string prefixOfSound;      // the prefix of an attribute on each sound paragraph
};

void PrintTo(const LargeRootCase& c, std::ostream* os) { *os << c.name; }

// With 3000 paragraphs and unsoundEvery 3000 only the last, i = 2999, is unsound; with 2 every odd
// i is; with 5 each i where i % 5 is 4. "n2299" is the last short declaration and "long" comes
// after all of them.
const LargeRootCase kLargeRootCases[] = {
    {"one unsound paragraph among thousands", "", 3000, "n2299"},
    {"every other paragraph unsound", "", 2, "n7"},
    {"a long namespace declaration on the root", " xmlns:long=\"urn:" + std::string(1000, 'l') + "\"", 5, "long"},
};
}  // namespace

class RebuildUnderLargeRoot : public RebuildFixture, public ::testing::WithParamInterface<LargeRootCase> {};

// Blocks are checked in batches; a batch that fails is checked block by block,
// each under the root of thousands of declarations.
TEST_P(RebuildUnderLargeRoot, KeepsEverySoundParagraph) {
    const LargeRootCase& c = GetParam();
    std::string root = "<w:document " + kWordNs;
    for (int i = 0; i < 2300; ++i) root += " xmlns:n" + std::to_string(i) + "=\"urn:n:" + std::to_string(i) + "\"";
    root += c.extraDeclarations + ">";
    std::string doc = kDeclaration + root + "<w:body>";
    std::vector<BlockMarker> markers;
    std::string expectedBody;
    for (int i = 0; i < 3000; ++i) {
        // i % unsoundEvery equal to unsoundEvery - 1 marks the last paragraph of each group;
        // unsoundEvery 0 is tested first, so no division by zero occurs.
        const bool unsound = c.unsoundEvery > 0 && i % c.unsoundEvery == c.unsoundEvery - 1;
        const std::string paragraph = "<w:p w:rsidR=\"1\" " + (unsound ? std::string("zz") : c.prefixOfSound) +
                                      ":a=\"1\"><w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p>";
        markers.push_back({L"ParaStart", static_cast<int>(doc.size())});
        doc += paragraph;
        // The end marker lies 12 bytes before the "</w:p>" just appended, the 6 bytes at the
        // string's end.
        markers.push_back({L"ParaEnd", static_cast<int>(doc.size()) - 6 - 12});
        if (!unsound) expectedBody += paragraph.substr(0, paragraph.size() - 6) + " </w:p>";
    }
    doc += "</w:body></w:document>";
    EXPECT_EQ(Rebuild(doc, markers), 1);
    const std::string rebuilt = RebuiltDocument();
    // The sizes are compared first so a mismatch prints two numbers; EXPECT_TRUE on the equality
    // keeps megabytes of text out of the failure message.
    EXPECT_EQ(rebuilt.size(), (kDeclaration + root + "<w:body>" + expectedBody + "</w:body></w:document>").size());
    EXPECT_TRUE(rebuilt == kDeclaration + root + "<w:body>" + expectedBody + "</w:body></w:document>");
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildUnderLargeRoot, ::testing::ValuesIn(kLargeRootCases),
                         testing_support::CaseName());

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

// A whole paragraph holding one run of the given text.
std::string P(const std::string& text) { return "<w:p w:rsidR=\"1\"><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// The form the rebuild writes for a whole paragraph: its bytes without "</w:p>", then " </w:p>".
std::string Copied(const std::string& paragraph) { return paragraph.substr(0, paragraph.size() - 6) + " </w:p>"; }
std::string Row(const std::string& text) { return "<w:tr w:rsidR=\"1\"><w:tc>" + P(text) + "</w:tc></w:tr>"; }
// A table start with its properties and grid, as real tables begin; a case that garbles this head
// shows it give way to a bare "<w:tbl>".
const std::string kHead = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"900\"/>"
                          "</w:tblGrid>";

// A table whose end is lost is closed after its last whole row, and a cut row's whole paragraph
// follows the table. A damaged stretch is dropped while the rows or paragraphs after it stay. A
// cut paragraph keeps its whole runs and gets " </w:p>"; one cut inside a hyperlink or before its
// first whole run is dropped. When damage took one paragraph's end and a later one's start, each
// whole part is kept.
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
        {"damage took one paragraph's end and a later one's start: the paragraphs between stay",
         before + "<w:p w:rsidR=\"1\"><w:r><w:t>lost end</w:t></w:r>" + P("middle") +
             "<w:r><w:t>lost start</w:t></w:r></w:p>" + P("after"),
         Copied(before) + "<w:p w:rsidR=\"1\"><w:r><w:t>lost end</w:t></w:r> </w:p>" + Copied(P("middle")) +
             Copied(P("after"))},
        {"paragraph cut inside a hyperlink is left out", before + "<w:p w:rsidR=\"1\"><w:hyperlink><w:r><w:t>one</w:t></w:r>",
         Copied(before)},
        {"paragraph cut before its first whole run is left out",
         before + "<w:p w:rsidR=\"1\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>on", Copied(before)},
    };
}

class RebuildDamaged : public RebuildFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(RebuildDamaged, KeepsWholeRowsAndRunsInAWellFormedBody) {
    // The damaged body follows the template's own prefix, and most cases give no closing text at
    // all, as a document cut by the end of the data would.
    const std::string document = kTemplatePrefix + "<w:body>" + GetParam().body;
    ASSERT_TRUE(WriteFileBytes(damaged + L"word/document.xml", document));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
    // Here the markers come from the scan and the collapse rather than from the test, and the two
    // run in this order before the rebuild.
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    EXPECT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    EXPECT_EQ(RebuiltDocument(), Expected(GetParam().expected));
    // Besides matching the expected bytes, the rebuilt document must parse as a whole.
    EXPECT_TRUE(IsWellFormedXmlFile(templ + L"word/document.xml"));
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildDamaged, ::testing::ValuesIn(DamagedCases()), testing_support::CaseName());

}  // namespace
