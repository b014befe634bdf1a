// Telling a document without content of its own from one whose content was lost,
// and a recovered page that shows something from a blank one: the whole-part
// test, what a page of runs or a rebuilt part shows, and both chains over cut
// documents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DamagedDocx.h"
#include "ScannerTestSupport.h"
#include "DocumentBuilder.h"
#include "TestSupport.h"
#include "engine/DocumentPart.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

const std::string kOtherNamespaceRoot =
    "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:not-wordprocessing\"><w:body/></w:document>";

struct WholeCase {
    const char* name;
    std::string bytes;
    bool whole;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class WholeDocumentPart : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeDocumentPart, IsWellFormedWithADocumentRootAndABody) {
    const WholeCase& c = GetParam();
    TempFolder folder;
    const CString path = WriteDocumentXml(folder.Path(), c.bytes);
    EXPECT_EQ(IsWholeDocumentPart(path), c.whole);
    // With content recovered the part is not read at all.
    EXPECT_TRUE(HasRecoveredContent(true, folder.Join(L"missing.xml")));
    EXPECT_EQ(HasRecoveredContent(false, path), c.whole);
}

const std::string kSample = DocumentXml(ParagraphXml(RunXml("Kept words")));

INSTANTIATE_TEST_SUITE_P(
    Parts, WholeDocumentPart,
    ::testing::Values(WholeCase{"WithContent", kSample, true},
                      WholeCase{"EmptyBody", DocumentXml(""), true},
                      WholeCase{"CutShort", kSample.substr(0, kSample.size() / 2), false},
                      WholeCase{"RandomBytes", RandomBytes(8000, 23), false},
                      WholeCase{"Empty", "", false},
                      WholeCase{"RootInAnotherNamespace", kOtherNamespaceRoot, false},
                      WholeCase{"NoBody",
                                "<?xml version=\"1.0\"?><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                                false},
                      WholeCase{"DocumentTypeDeclaration", "<!DOCTYPE x []>" + DocumentXml(""), false}),
    CaseName());

TEST(WholeDocumentPartFile, AMissingPartIsNotWhole) {
    TempFolder folder;
    EXPECT_FALSE(IsWholeDocumentPart(DocumentPartPath(folder.Path())));
    EXPECT_EQ(DocumentPartPath(L"/x/"), CString(L"/x/word/document.xml"));
}

// The rebuild counts the paragraphs and tables it wrote, not those it found: a
// block that is not well-formed is left out and not counted.
TEST(RebuiltBlockCount, CountsOnlyTheBlocksWritten) {
    const std::string good = ParagraphXml(RunXml("One")) + TableXml({{ParagraphXml(RunXml("Cell"))}}) +
                             ParagraphXml(RunXml("Two"));
    const std::string garbled = ParagraphXml("<w:r><w:t>bad</w:x></w:r>");
    const struct {
        const char* name;
        std::string body;
        std::size_t written;
    } cases[] = {
        {"AllSound", good, 3},
        {"OneGarbled", good + garbled, 3},
        {"NoBlocks", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;  // a running job: the scan reads the whole document
        TempFolder root;
        for (const char* sub : {"damaged", "damaged/word", "template", "template/word"})
            ASSERT_EQ(::mkdir((root.NativePath() + "/" + sub).c_str(), 0755), 0);
        const CString damaged = root.Join(L"damaged/"), templ = root.Join(L"template/");
        WriteDocumentXml(templ, DocumentXml(""));
        WriteDocumentXml(damaged, DocumentXml(c.body));
        CDocxXmlScanner scanner;
        ASSERT_EQ(scanner.OpenDocumentXml(DocumentPartPath(damaged)), 1);
        ASSERT_EQ(scanner.ScanBlockMarkers(), 1);
        scanner.CollapseTableMarkers();
        ASSERT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
        EXPECT_EQ(scanner.m_nRebuiltBlocks, c.written);
    }
}

// ---- what a recovered page shows ----

std::string WithDrawingNamespace(std::string xml) {
    const std::string root = "<w:document";
    xml.insert(xml.find(root) + root.size(),
               " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"");
    return xml;
}

struct ShownCase {
    const char* name;
    std::string body;
    bool shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class PartShows : public ::testing::TestWithParam<ShownCase> {};

TEST_P(PartShows, OnlyTextPicturesAndTablesCount) {
    const ShownCase& c = GetParam();
    TempFolder folder;
    EXPECT_EQ(PartShowsContent(WriteDocumentXml(folder.Path(), WithDrawingNamespace(DocumentXml(c.body)))), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PartShows,
    ::testing::Values(ShownCase{"Text", ParagraphXml("") + ParagraphXml(RunXml("Kept")), true},
                      ShownCase{"BlankText", ParagraphXml(RunXml(" \t ", "", true)), false},
                      ShownCase{"BareParagraphs", ParagraphXml("") + ParagraphXml("<w:r/>") + ParagraphXml(""), false},
                      ShownCase{"EmptyTable", TableXml({{ParagraphXml("")}}), true},
                      ShownCase{"Picture", ParagraphXml(PictureRunXml("rId5")), true},
                      ShownCase{"Symbol", ParagraphXml("<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>"), true},
                      ShownCase{"TextOutsideTextElements", ParagraphXml("<w:r>Loose</w:r>"), false}),
    CaseName());

TEST(PartShowsFile, AMissingOrForeignPartShowsNothingAndAStrictOneIsRead) {
    TempFolder folder;
    EXPECT_FALSE(PartShowsContent(DocumentPartPath(folder.Path())));
    const std::string foreign = "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:other\"><w:body><w:p><w:r>"
                                "<w:t>Words</w:t></w:r></w:p></w:body></w:document>";
    EXPECT_FALSE(PartShowsContent(WriteDocumentXml(folder.Path(), foreign)));
    const std::string strict = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
                               "<w:body><w:p><w:r><w:t>Words</w:t></w:r></w:p></w:body></w:document>";
    const CString strictPath = WriteDocumentXml(folder.Path(), strict);
    EXPECT_TRUE(PartShowsContent(strictPath));
    EXPECT_TRUE(IsWholeDocumentPart(strictPath));
}

// Both chains over a document cut by the damage: what they keep must show
// something, or the document must be whole, for the repair to succeed.
struct CutCase {
    const char* name;
    std::string body;     // what stands before the cut
    std::string cut;      // the bytes the damage left after it; empty: the part is whole
    bool standard;        // recovered by each chain
    bool advanced;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class RecoveredContent : public ::testing::TestWithParam<CutCase> {};

std::string DocumentOf(const CutCase& c) {
    if (c.cut.empty()) return DocumentXml(c.body);
    const std::string mark = "<!--cut-->";
    const std::string whole = DocumentXml(c.body + mark);
    return whole.substr(0, whole.find(mark)) + c.cut;
}

TEST_P(RecoveredContent, NeedsSomethingToSeeUnlessThePartIsWhole) {
    const CutCase& c = GetParam();
    const std::string document = DocumentOf(c);
    {
        SCOPED_TRACE("Standard");
        scanner_test::ScannerFixture standard;
        CDocxXmlScanner& scanner = standard.Extract(document);
        ASSERT_EQ(standard.opened, 1);
        EXPECT_EQ(HasRecoveredContent(RunsShowContent(scanner.m_Runs), standard.path), c.standard);
    }
    {
        SCOPED_TRACE("Advanced");
        TestApp app;
        TempFolder root;
        for (const char* sub : {"damaged", "damaged/word", "template", "template/word"})
            ASSERT_EQ(::mkdir((root.NativePath() + "/" + sub).c_str(), 0755), 0);
        const CString damaged = root.Join(L"damaged/"), templ = root.Join(L"template/");
        WriteDocumentXml(templ, DocumentXml(""));
        const CString part = WriteDocumentXml(damaged, document);
        CDocxXmlScanner scanner;
        ASSERT_EQ(scanner.OpenDocumentXml(part), 1);
        ASSERT_EQ(scanner.ScanBlockMarkers(), 1);
        scanner.CollapseTableMarkers();
        ASSERT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
        EXPECT_EQ(HasRecoveredContent(PartShowsContent(DocumentPartPath(templ)), part), c.advanced);
    }
}

const std::string kLoneStart = "<w:p w:rsidR=\"00A1B2C3\">";

INSTANTIATE_TEST_SUITE_P(
    Documents, RecoveredContent,
    ::testing::Values(CutCase{"LoneParagraphStart", "", kLoneStart, false, false},
                      CutCase{"BareParagraphsThenALoneStart", ParagraphXml("") + ParagraphXml(""), kLoneStart, false, false},
                      CutCase{"BlankTextThenALoneStart", ParagraphXml(RunXml("   ", "", true)), kLoneStart, false, false},
                      CutCase{"TextThenALoneStart", ParagraphXml(RunXml("Kept")), kLoneStart, true, true},
                      // A table shows its grid on the page and in the rebuild, also without a text in it.
                      CutCase{"EmptyTableThenALoneStart", TableXml({{ParagraphXml("")}}), kLoneStart, true, true},
                      CutCase{"TableWithTextThenALoneStart", TableXml({{ParagraphXml(RunXml("1"))}}), kLoneStart, true, true},
                      CutCase{"WholeWithBareParagraphs", ParagraphXml("") + ParagraphXml(""), "", true, true}),
    CaseName());

}  // namespace
