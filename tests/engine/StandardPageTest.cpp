// The Standard page as a browser reads it: one block per paragraph of the
// document, each run in its own formatting, words kept apart where the document
// separates them, and a page that a browser need not mend.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "support/PageReader.h"

using namespace scanner_test;
using testing_support::DocumentXml;
using testing_support::DrawingRoot;
using testing_support::NumberingProperties;
using testing_support::PageReading;
using testing_support::ParagraphXml;
using testing_support::RunXml;
using testing_support::TableXml;
using testing_support::TextBoxRunXml;

namespace {

// The text a block from an empty paragraph or an empty cell reads as: the no-break space in UTF-8,
// which the page must state as its encoding.
const std::string kNbsp = "\xC2\xA0";

// A run that holds several pieces of run content (texts, tabs, breaks) as written.
std::string RawRun(const std::string& content, const std::string& runProperties = "") {
    // The rPr element is written only when properties are given, so an empty runProperties makes a
    // run with no property element at all.
    return "<w:r>" + (runProperties.empty() ? "" : "<w:rPr>" + runProperties + "</w:rPr>") + content + "</w:r>";
}

struct PageCase {
    const char* name;
    std::string document;  // the whole part
    // Each block's text: bold in "**", italic in "//", underlined in "__"; a kept
    // tab is "\t", a line break "\n".
    std::vector<std::string> blocks;
    std::vector<std::vector<int>> tables = {};  // cells per row of each table
    bool centredFirst = false;                  // the first block is centred
};

// Each case gives a whole document part and the blocks, tables and centring a browser should find
// in the page written from it.
std::vector<PageCase> PageCases() {
    const std::string bold = "<w:b/>";
    // The size adds no mark to the expected text; of the heading's formatting only the bold shows.
    const std::string heading = "<w:b/><w:sz w:val=\"32\"/>";
    std::vector<PageCase> cases;
    // The three runs join with nothing added between them, so "201" and "6" read as one word, and
    // the language property adds no mark.
    cases.push_back({"a word split across two runs",
                     DocumentXml(ParagraphXml(RunXml("«____» ____________ 201") + RunXml("6", "<w:lang w:val=\"ru-RU\"/>") +
                                              RunXml(" г.", "", true))),
                     {"«____» ____________ 2016 г."}});
    cases.push_back({"a sentence holding bold, italic and both",
                     DocumentXml(ParagraphXml(RunXml("This contains ", "", true) + RunXml("BOLD", bold) +
                                              RunXml(", ", "", true) + RunXml("ITALIC", "<w:i/>") +
                                              RunXml(" and ", "", true) + RunXml("BOTH", "<w:b/><w:i/>") +
                                              RunXml(", as well as RED text.", "<w:color w:val=\"FF0000\"/>"))),
                     {"This contains **BOLD**, //ITALIC// and **//BOTH//**, as well as RED text."}});
    cases.push_back({"a plain run after a bold heading",
                     DocumentXml(ParagraphXml(RunXml("Heading", heading)) + ParagraphXml(RunXml("Body text")) +
                                 ParagraphXml(RunXml("More", heading) + RunXml(" plain", "", true))),
                     {"**Heading**", "Body text", "**More** plain"}});
    // The bold and italic here sit in the paragraph's properties, not in any run's, so no run text
    // is marked.
    cases.push_back({"a bold paragraph mark formats no run",
                     DocumentXml(ParagraphXml(RunXml("Back to normal") + RunXml(" still", "", true), " w:rsidR=\"1\"",
                                              "<w:rPr><w:b/><w:i/></w:rPr>")),
                     {"Back to normal still"}});
    cases.push_back({"underline none underlines nothing",
                     DocumentXml(ParagraphXml(RunXml("single", "<w:u w:val=\"single\"/>") +
                                              RunXml(" none", "<w:u w:val=\"none\"/>", true))),
                     {"__single__ none"}});
    // The italic inside rPrChange is the run's earlier formatting; only the bold outside it
    // counts.
    cases.push_back({"a tracked change's earlier formatting is not the run's",
                     DocumentXml(ParagraphXml(RunXml("now bold", "<w:b/><w:rPrChange w:id=\"1\" w:author=\"A\"><w:rPr><w:i/>"
                                                                 "</w:rPr></w:rPrChange>"))),
                     {"**now bold**"}});
    // Empty tables and true for centredFirst: the only block must come out centred.
    cases.push_back({"a centred paragraph of three runs",
                     DocumentXml(ParagraphXml(RunXml("one ", "", true) + RunXml("two", bold) + RunXml(" three", "", true),
                                              " w:rsidR=\"1\"", "<w:jc w:val=\"center\"/>")),
                     {"one **two** three"},
                     {},
                     true});
    // The numbering mark "-> " appears once, before the first run, not before each of the three.
    cases.push_back({"a numbered paragraph of three runs shows its mark once",
                     DocumentXml(ParagraphXml(RunXml("first ", "", true) + RunXml("second", bold) + RunXml(" third", "", true),
                                              " w:rsidR=\"1\"", NumberingProperties())),
                     {"-> first **second** third"}});
    // A tab becomes "\t"; w:br, w:cr and a page break each become "\n" within the block.
    cases.push_back({"a tab and a line break between words",
                     DocumentXml(ParagraphXml(RawRun("<w:t>Name:</w:t><w:tab/><w:t>John</w:t>")) +
                                 ParagraphXml(RawRun("<w:t>Street 1</w:t><w:br/><w:t>Town</w:t><w:cr/><w:t>Land</w:t>")) +
                                 ParagraphXml(RunXml("page") + RawRun("<w:br w:type=\"page\"/>") + RunXml("next"))),
                     {"Name:\tJohn", "Street 1\nTown\nLand", "page\nnext"}});
    // A w:tab inside w:tabs is a tab stop of the paragraph and must not add "\t" between A and B.
    cases.push_back({"tab stops of the paragraph are no tabs",
                     DocumentXml(ParagraphXml(RunXml("A") + RunXml("B"), " w:rsidR=\"1\"",
                                              "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>")),
                     {"AB"}});
    // Both the paragraph with no runs and the bare <w:p/> give a block of their own, so four
    // blocks come out, not two.
    cases.push_back({"an empty paragraph keeps its line",
                     DocumentXml(ParagraphXml(RunXml("above")) + ParagraphXml("") + "<w:p/>" + ParagraphXml(RunXml("below"))),
                     {"above", kNbsp, kNbsp, "below"}});
    // One table of one row with two cells; the first cell's two paragraphs give two blocks, so
    // three blocks but a single row of 2 cells.
    cases.push_back({"a cell of two paragraphs of several runs each",
                     DocumentXml(TableXml({{ParagraphXml(RunXml("Amount ", bold, true) + RunXml("23 835") + RunXml(" 512,64", "", true)) +
                                                ParagraphXml(RunXml("in ", "", true) + RunXml("words")),
                                            ParagraphXml(RunXml("next cell"))}})),
                     {"Amount 23 835 512,64", "in words", "next cell"},
                     {{2}}});
    // The second table's cells hold no paragraph at all, yet each still gives a block; seven
    // blocks in all, with tables of 2+2 and 2 cells.
    cases.push_back({"a table of empty cells shows its grid",
                     DocumentXml(TableXml({{ParagraphXml(""), "<w:p/>"}, {ParagraphXml(""), ParagraphXml("")}}) +
                                 ParagraphXml(RunXml("between")) + TableXml({{"", ""}})),
                     {kNbsp, kNbsp, kNbsp, kNbsp, "between", kNbsp, kNbsp},
                     {{2, 2}, {2}}});
    // The text box's runs lie inside the anchor paragraph, yet its paragraphs come after it as
    // whole blocks, and the anchor's own runs join into "Anchor text".
    cases.push_back({"a text box's paragraphs follow their anchor, each whole",
                     "<?xml version=\"1.0\"?>" + DrawingRoot() + "<w:body>" +
                         ParagraphXml(RunXml("Anchor ", "", true) +
                                      TextBoxRunXml(ParagraphXml(RunXml("Box one")) + ParagraphXml(RunXml("Box two"))) +
                                      RunXml("text")) +
                         ParagraphXml(RunXml("After")) + "</w:body></w:document>",
                     {"Anchor text", "Box one", "Box two", "After"}});
    return cases;
}

// Lets the test framework print a failing parameter by its name instead of its bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class StandardPage : public testing::TestWithParam<PageCase> {};

// Extract runs the steps of a Standard job; the page is then written and read back as a browser
// would read it.
TEST_P(StandardPage, ReadsAsTheDocumentDoes) {
    ScannerFixture f;
    f.Extract(GetParam().document);
    const CString page = f.folder.Path() + L"output.html";
    // Asserted, not expected: with no page written, the reading below has nothing to read.
    ASSERT_EQ(f.scanner->WriteHtmlPreview(page), 0);
    const PageReading reading = testing_support::ReadPage(testing_support::ReadFileBytes(page));
    // An empty fault list means a browser need not mend anything; the page's bytes are printed on
    // failure.
    EXPECT_EQ(reading.faults, std::vector<std::string>()) << testing_support::ReadFileBytes(page);
    EXPECT_TRUE(reading.statesUtf8);
    EXPECT_EQ(testing_support::BlockTexts(reading), GetParam().blocks) << testing_support::ReadFileBytes(page);
    EXPECT_EQ(reading.tables, GetParam().tables);
    // Asserted first, because blocks[0] is read on the next line.
    ASSERT_FALSE(reading.blocks.empty());
    EXPECT_EQ(reading.blocks[0].centred, GetParam().centredFirst);
}

INSTANTIATE_TEST_SUITE_P(Documents, StandardPage, testing::ValuesIn(PageCases()), testing_support::CaseName());

}  // namespace
