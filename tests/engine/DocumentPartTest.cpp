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
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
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
    // With content recovered the part is not read at all; without, a part that is
    // not whole never passes for the document's own blank.
    for (const RepairOutput output : {RepairOutput::kStandardPage, RepairOutput::kAdvancedPackage}) {
        EXPECT_TRUE(HasRecoveredContent(true, folder.Join(L"missing.xml"), output));
        if (!c.whole) {
            EXPECT_FALSE(HasRecoveredContent(false, path, output));
        }
    }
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

std::string WithRootNamespace(std::string xml, const std::string& declaration) {
    const std::string root = "<w:document";
    xml.insert(xml.find(root) + root.size(), " " + declaration);
    return xml;
}
std::string WithDrawingNamespace(const std::string& xml) {
    return WithRootNamespace(xml, "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"");
}
std::string WithMathNamespace(const std::string& xml) {
    return WithRootNamespace(xml, "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"");
}
// An equation whose only text is its own.
const std::string kEquation = "<m:oMath><m:r><m:t>x=2</m:t></m:r></m:oMath>";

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

// A blank output of a whole part: the document's own only when the part holds
// nothing that the output shows, read by namespace whatever the prefixes.
struct BlankOutputCase {
    const char* name;
    std::string document;
    bool standardPage;     // a blank Standard page is a success
    bool advancedPackage;  // a blank Advanced package is a success
};

void PrintTo(const BlankOutputCase& c, std::ostream* os) { *os << c.name; }

class BlankOutput : public ::testing::TestWithParam<BlankOutputCase> {};

TEST_P(BlankOutput, SucceedsOnlyWhenThePartHoldsNothingThatOutputShows) {
    const BlankOutputCase& c = GetParam();
    TempFolder folder;
    const CString path = WriteDocumentXml(folder.Path(), c.document);
    EXPECT_EQ(HasRecoveredContent(false, path, RepairOutput::kStandardPage), c.standardPage);
    EXPECT_EQ(HasRecoveredContent(false, path, RepairOutput::kAdvancedPackage), c.advancedPackage);
}

const std::string kInvisibleText = "\xC2\xA0&#x200B;&#160;\xE2\x80\x8B\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Parts, BlankOutput,
    ::testing::Values(
        BlankOutputCase{"EmptyBody", DocumentXml(""), true, true},
        BlankOutputCase{"Text", kSample, false, false},
        BlankOutputCase{"TextUnderThePrefixNs0", WithMainPrefix(kSample, "ns0"), false, false},
        BlankOutputCase{"TextUnderTheDefaultNamespace", WithMainPrefix(kSample, ""), false, false},
        // The pictures go to the thumbnails, not to the page.
        BlankOutputCase{"PictureAlone", WithDrawingNamespace(DocumentXml(ParagraphXml(PictureRunXml("rId5")))), true,
                        false},
        BlankOutputCase{"EmptyTable", DocumentXml(TableXml({{ParagraphXml("")}})), true, false},
        BlankOutputCase{"EquationAlone", WithMathNamespace(DocumentXml(ParagraphXml(kEquation))), false, false},
        BlankOutputCase{"InvisibleText", DocumentXml(ParagraphXml(RunXml(kInvisibleText, "", true))), true, true}),
    CaseName());

// Both chains over a document cut by the damage: what they keep must show
// something, or the document must be whole, for the repair to succeed.
struct CutCase {
    const char* name;
    std::string body;     // what stands before the cut
    std::string cut;      // the bytes the damage left after it; empty: the part is whole
    bool standard;        // recovered by each chain
    bool advanced;
    std::string (*rewrite)(const std::string&) = nullptr;  // applied to the whole part, when given
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class RecoveredContent : public ::testing::TestWithParam<CutCase> {};

std::string DocumentOf(const CutCase& c) {
    const std::string mark = "<!--cut-->";
    std::string whole = DocumentXml(c.body + (c.cut.empty() ? "" : mark));
    if (c.rewrite) whole = c.rewrite(whole);
    return c.cut.empty() ? whole : whole.substr(0, whole.find(mark)) + c.cut;
}

TEST_P(RecoveredContent, NeedsSomethingToSeeUnlessThePartIsWhole) {
    const CutCase& c = GetParam();
    const std::string document = DocumentOf(c);
    {
        SCOPED_TRACE("Standard");
        scanner_test::ScannerFixture standard;
        CDocxXmlScanner& scanner = standard.Extract(document);
        ASSERT_EQ(standard.opened, 1);
        EXPECT_EQ(HasRecoveredContent(RunsShowContent(scanner.m_Runs), standard.path, RepairOutput::kStandardPage), c.standard);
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
        EXPECT_EQ(HasRecoveredContent(PartShowsContent(DocumentPartPath(templ)), part, RepairOutput::kAdvancedPackage), c.advanced);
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
                      CutCase{"WholeWithBareParagraphs", ParagraphXml("") + ParagraphXml(""), "", true, true},
                      CutCase{"InvisibleTextThenALoneStart", ParagraphXml(RunXml(kInvisibleText, "", true)), kLoneStart,
                              false, false},
                      // The Standard page shows no equation; the rebuilt body does.
                      CutCase{"EquationThenALoneStart", ParagraphXml(kEquation), kLoneStart, false, true,
                              WithMathNamespace},
                      CutCase{"WholeUnderThePrefixNs0", ParagraphXml(RunXml("Kept")), "", false, false,
                              [](const std::string& xml) { return WithMainPrefix(xml, "ns0"); }},
                      CutCase{"WholeUnderTheDefaultNamespace", ParagraphXml(RunXml("Kept")), "", false, false,
                              [](const std::string& xml) { return WithMainPrefix(xml, ""); }},
                      CutCase{"WholeTableOfEmptyCellsWithAttributesOnItsStartTag",
                              TableXml({{ParagraphXml("")}}).replace(0, 7, "<w:tbl xmlns:w14=\"urn:w14\">"), "", true,
                              true}),
    CaseName());

}  // namespace
