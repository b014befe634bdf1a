// The run extraction: formatting, texts, numbering and tables as run records.
#include <gtest/gtest.h>

#include <ostream>

#include "ScannerTestSupport.h"
#include "platform/core/Messages.h"

using namespace scanner_test;
using testing_support::DocumentXml;
using testing_support::NumberingProperties;
using testing_support::ParagraphXml;
using testing_support::RecordingWindow;
using testing_support::RunXml;
using testing_support::TableXml;

namespace {

// What a record says about its place: text, paragraph end, table, row, cell, numbering.
struct Place {
    // The run's own text; paragraph-end records carry "###", and PlacesOf shows tab and line-break
    // records as "\t" and "\n".
    std::wstring text;
    bool paraEnd = false;
    bool inTable = false;
    // Rows and cells count from 1 inside a table, as the structure cases show; they stay 0 outside
    // tables and on a default record.
    int row = 0;
    int cell = 0;
    bool numbered = false;
    // The defaulted equality compares every field, so EXPECT_EQ can compare whole vectors of
    // places, and PrintTo makes failures readable.
    bool operator==(const Place&) const = default;
};
// gtest finds this PrintTo by argument-dependent lookup. Each wide character is cast to a char,
// which affects only the failure message, never the comparison.
void PrintTo(const Place& p, std::ostream* os) {
    *os << "{\"" << std::string(p.text.begin(), p.text.end()) << "\"" << (p.paraEnd ? " end" : "")
        << (p.inTable ? " table" : "") << " r" << p.row << " c" << p.cell << (p.numbered ? " numbered" : "") << "}";
}
// Expected place of a text run outside any table. Pass numbered for the runs of a paragraph that
// has numbering properties.
Place TextRun(const std::wstring& text, bool numbered = false) { return {text, false, false, 0, 0, numbered}; }
Place Cell(const std::wstring& text, int row, int cell) { return {text, false, true, row, cell, false}; }
// The paragraph end inside a cell keeps the "###" text and also carries that cell's row and cell.
Place CellEnd(int row, int cell) { return {L"###", true, true, row, cell, false}; }
// The paragraph end outside tables: row 0, cell 0, not numbered.
const Place kEnd{L"###", true};

// A tab reads as "\t", a line break as "\n".
std::vector<Place> PlacesOf(const RunRecordList& runs) {
    std::vector<Place> out;
    for (const RunRecord& r : runs) {
        // The separator takes precedence: the record's stored text is used only when the record is
        // neither a tab nor a line break.
        const std::wstring text = r.m_nSeparator == RunSeparator::Tab         ? L"\t"
                                  : r.m_nSeparator == RunSeparator::LineBreak ? L"\n"
                                                                              : std::wstring(r.m_strText);
        // The braced order must follow Place's field order: text, paraEnd, inTable, row, cell,
        // numbered.
        out.push_back({text, r.m_bParaEnd, r.m_bInTable, r.m_nRow, r.m_nCell, r.m_bNumbered});
    }
    return out;
}

// The formatting a run record carries.
struct Format {
    // FormatOf fills these fields by position. Reordering them without changing FormatOf to match
    // can still compile while it silently swaps values of the same type.
    std::wstring font, color, themeColor, themeShade;
    // Every case expects half the w:sz value, truncated toward zero: 21 gives 10, 28 gives 14, 24
    // gives 12, and " -7pt" gives -3.
    int size;
    std::wstring highlight, underline, lang;
    bool italic, bold, underlined;
    bool operator==(const Format&) const = default;
};
void PrintTo(const Format& f, std::ostream* os) {
    // Narrows by casting each character, the same way as the Place printer.
    auto s = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    *os << "{" << s(f.font) << "," << s(f.color) << "," << s(f.themeColor) << "," << s(f.themeShade) << "," << f.size
        << "," << s(f.highlight) << "," << s(f.underline) << "," << s(f.lang) << "," << f.italic << f.bold << f.underlined
        << "}";
}
// Alignment is left out because it comes from the paragraph. The tests check m_strAlign on its
// own.
Format FormatOf(const RunRecord& r) {
    return {r.m_strFont,      r.m_strColor,     r.m_strThemeColor, r.m_strThemeShade, r.m_nSize,     r.m_strHighlight,
            r.m_strUnderline, r.m_strLang,      r.m_bItalic,       r.m_bBold,         r.m_bUnderline};
}

// runProperties is passed to RunXml as the run's property markup. expected is the Format the
// single "Hi" run must carry.
struct PropertyCase {
    const char* name;
    std::string runProperties;
    Format expected;
};

// A field the markup does not set reads "NULL", while font and language read "Default" and size
// reads 0. The damaged-quote cases pin exact values: with no quote after w:val=, the colour
// becomes the property text up to its first quote.
const PropertyCase kPropertyCases[] = {
    {"bold and an odd size", "<w:b/><w:sz w:val=\"21\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 10, L"NULL", L"NULL", L"Default", false, true, false}},
    {"every property",
     "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:i/><w:color w:val=\"FF0000\" w:themeColor=\"accent1\" "
     "w:themeShade=\"BF\"/><w:sz w:val=\"28\"/><w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/> <w:lang w:val=\"en-GB\"/>",
     {L"Arial", L"FF0000", L"accent1", L"BF", 14, L"yellow", L"single", L"en-GB", true, false, true}},
    {"underline none underlines nothing", "<w:u w:val=\"none\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"none", L"Default", false, false, false}},
    {"the formatting before a tracked change is not the run's",
     "<w:i/><w:rPrChange w:id=\"1\"><w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr></w:rPrChange>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", true, false, false}},
    {"language directly after another tag is not seen", "<w:b/><w:lang w:val=\"de-DE\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, true, false}},
    {"font only as the first attribute", "<w:rFonts w:hAnsi=\"Arial\" w:ascii=\"Arial\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, false, false}},
    {"bold and italic only self-closing without value", "<w:b w:val=\"1\"/><w:i w:val=\"true\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, false, false}},
    {"theme colour of another element", "<w:u w:val=\"single\" w:themeColor=\"accent2\"/>",
     {L"Default", L"NULL", L"accent2", L"NULL", 0, L"NULL", L"single", L"Default", false, false, true}},
    {"missing closing quote gives an empty value", "<w:b/><w:color w:val=\"FF00/>",
     {L"Default", L"", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, true, false}},
    {"no quote after the literal gives the text before the first quote",
     "<w:rFonts w:hAnsi=\"X\"/><w:color w:val=red/>",
     {L"Default", L"<w:rFonts w:hAnsi=", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, false, false}},
    {"size that is no number", "<w:sz w:val=\"big\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, false, false}},
    {"size with a sign and a tail", "<w:sz w:val=\" -7pt\"/>",
     {L"Default", L"NULL", L"NULL", L"NULL", -3, L"NULL", L"NULL", L"Default", false, false, false}},
};

// Value-parameterized suite: each PropertyCase becomes one test.
class RunPropertyBlocks : public testing::TestWithParam<PropertyCase> {};

// One paragraph with one run gives exactly a text record and a paragraph end. No paragraph
// properties are given, so alignment stays "NULL" whatever the run's properties are.
TEST_P(RunPropertyBlocks, SetTheRunsFormatting) {
    ScannerFixture f;
    f.Extract(DocumentXml(ParagraphXml(RunXml("Hi", GetParam().runProperties))));
    const RunRecordList& runs = f.scanner->m_Runs;
    ASSERT_EQ(PlacesOf(runs), (std::vector<Place>{TextRun(L"Hi"), kEnd}));
    EXPECT_EQ(FormatOf(runs[0]), GetParam().expected);
    EXPECT_EQ(runs[0].m_strAlign, L"NULL");
}

// The fourth argument is gtest's parameter-name generator, which names each instantiated test.
INSTANTIATE_TEST_SUITE_P(Blocks, RunPropertyBlocks, testing::ValuesIn(kPropertyCases), testing_support::CaseName());

// The end record does not take the bold of the run before it. Every string field, alignment and
// text included, reads "###", the size reads 9999 and no flag is set except m_bParaEnd.
TEST(RunExtraction, ParagraphEndRecordHoldsItsMarks) {
    ScannerFixture f;
    f.Extract(DocumentXml(ParagraphXml(RunXml("Hi", "<w:b/>"))));
    ASSERT_EQ(f.scanner->m_Runs.size(), 2u);
    const RunRecord& end = f.scanner->m_Runs[1];
    EXPECT_EQ(FormatOf(end), (Format{L"###", L"###", L"###", L"###", 9999, L"###", L"###", L"###", false, false, false}));
    EXPECT_EQ(end.m_strText, L"###");
    EXPECT_EQ(end.m_strAlign, L"###");
    EXPECT_TRUE(end.m_bParaEnd);
}

// Three paragraphs check that formatting resets per run and alignment resets per paragraph. Bold
// set in a paragraph mark's rPr must not reach that paragraph's runs.
TEST(RunExtraction, EachRunCarriesItsOwnFormattingOnly) {
    ScannerFixture f;
    f.Extract(DocumentXml(
        ParagraphXml(RunXml("plain") + RunXml("big", "<w:sz w:val=\"24\"/><w:b/>") + RunXml("again")) +
        ParagraphXml(RunXml("italic", "<w:i/>"), " w:rsidR=\"00A1B2C3\"", "<w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr>") +
        ParagraphXml(RunXml("after the mark"), " w:rsidR=\"00A1B2C3\"", "<w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr>")));
    const RunRecordList& runs = f.scanner->m_Runs;
    ASSERT_EQ(PlacesOf(runs), (std::vector<Place>{TextRun(L"plain"), TextRun(L"big"), TextRun(L"again"), kEnd, TextRun(L"italic"), kEnd,
                                                  TextRun(L"after the mark"), kEnd}));
    const Format plain{L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", false, false, false};
    EXPECT_EQ(FormatOf(runs[0]), plain);
    EXPECT_EQ(runs[0].m_strAlign, L"NULL");
    // w:sz 24 halves to 12. Bold is set here and must not reach "again".
    EXPECT_EQ(FormatOf(runs[1]), (Format{L"Default", L"NULL", L"NULL", L"NULL", 12, L"NULL", L"NULL", L"Default", false, true, false}));
    // Neither the run before nor the paragraph mark's properties format a run.
    EXPECT_EQ(FormatOf(runs[2]), plain);
    // Italic comes from the run. The mark's bold is ignored, but the w:jc of the same paragraph
    // gives the run its alignment.
    EXPECT_EQ(FormatOf(runs[4]), (Format{L"Default", L"NULL", L"NULL", L"NULL", 0, L"NULL", L"NULL", L"Default", true, false, false}));
    EXPECT_EQ(runs[4].m_strAlign, L"center");
    // The mark's bold and size 40 leave the run plain, and "center" from the previous paragraph
    // does not carry over.
    EXPECT_EQ(FormatOf(runs[6]), plain);
    EXPECT_EQ(runs[6].m_strAlign, L"NULL");
}

// paragraphContent goes inside one paragraph. texts lists the text records expected in order, each
// outside tables and unnumbered, before a single paragraph end.
struct TextCase {
    const char* name;
    std::string paragraphContent;
    std::vector<std::wstring> texts;
};

// RunXml's third argument is set in the preserved-text cases. Bytes are widened one by one, so the
// two UTF-8 bytes of e-acute become U+00C3 and U+00A9. A zero byte ends the text, in short and
// long texts alike. In the tab case, w:tab and w:ptab give "\t" while w:br, a page w:br and w:cr
// each give "\n"; the w:tabs stop list in pPr gives nothing.
const TextCase kTextCases[] = {
    {"preserved space", RunXml(" two", "", true), {L" two"}},
    {"a text mentioning xml:space is kept whole",
     RunXml("Doc about xml:space=\"preserve\" attr", "", true) + "<w:r><w:t>xml:space=\"preserve\">head</w:t></w:r>",
     {L"Doc about xml:space=\"preserve\" attr", L"xml:space=\"preserve\">head"}},
    {"every attribute of the start tag is left out", "<w:r><w:t a=\"1>\" xml:space='preserve'>x</w:t></w:r>", {L"x"}},
    {"empty text and empty properties give nothing", "<w:r><w:rPr></w:rPr><w:t></w:t></w:r>" + RunXml("y"), {L"y"}},
    {"entities stay as written", RunXml("a &amp; b &lt;c&gt;"), {L"a &amp; b &lt;c&gt;"}},
    {"bytes become code points of the same value", RunXml("caf\xC3\xA9"), {L"caf\u00C3\u00A9"}},
    {"widening stops at a zero byte", RunXml(std::string("a\0b", 3)), {L"a"}},
    // Texts longer than the run list keeps in its blocks are read another way.
    {"a long text", RunXml(std::string(700000, 'x')), {std::wstring(700000, L'x')}},
    {"a long preserved text", RunXml(std::string(5000, 'y'), "", true), {std::wstring(5000, L'y')}},
    {"a long text stops at a zero byte", RunXml(std::string(5000, 'z') + std::string("\0after", 6)),
     {std::wstring(5000, L'z')}},
    {"xml:space inside a long plain text", "<w:r><w:t>" + std::string(5000, 'a') + "xml:space=</w:t></w:r>",
     {std::wstring(5000, L'a') + L"xml:space="}},
    {"tabs and breaks are records of their own, tab stops are not",
     "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:tab/><w:t>t</w:t><w:br/></w:r>"
     "<w:r><w:br w:type=\"page\"/><w:cr/><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/></w:r>",
     {L"\t", L"t", L"\n", L"\n", L"\n", L"\t"}},
    {"a closing tag without opening tag gives nothing", "<w:r>stray</w:t></w:rPr><w:t>ok</w:t></w:r>", {L"ok"}},
    {"several runs in order", RunXml("one") + RunXml("two", "<w:b/>") + RunXml("three"), {L"one", L"two", L"three"}},
};

// Value-parameterized suite over the text cases.
class RunTexts : public testing::TestWithParam<TextCase> {};

// Builds the expected list from the case's texts and adds the one paragraph end that closes the
// paragraph.
TEST_P(RunTexts, AreTheBytesBetweenTheTextTags) {
    ScannerFixture f;
    f.Extract(DocumentXml(ParagraphXml(GetParam().paragraphContent)));
    std::vector<Place> expected;
    for (const std::wstring& t : GetParam().texts) expected.push_back(TextRun(t));
    expected.push_back(kEnd);
    EXPECT_EQ(PlacesOf(f.scanner->m_Runs), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, RunTexts, testing::ValuesIn(kTextCases), testing_support::CaseName());

// body goes inside DocumentXml, and expected is the complete record list in document order.
struct StructureCase {
    const char* name;
    std::string body;
    std::vector<Place> expected;
};

std::vector<StructureCase> StructureCases() {
    const std::string plainRow = "";  // a row start tag without attributes
    std::vector<StructureCase> cases;
    // Three start tags: ParagraphXml's default attributes, a w14:paraId and no attributes. All
    // three must begin a paragraph.
    cases.push_back({"paragraph start tags of every kind",
                     ParagraphXml(RunXml("rsid")) + ParagraphXml(RunXml("paraId"), " w14:paraId=\"1A2B3C4D\"") +
                         ParagraphXml(RunXml("plain text run"), ""),
                     {TextRun(L"rsid"), kEnd, TextRun(L"paraId"), kEnd, TextRun(L"plain text run"), kEnd}});
    // A self-closing paragraph has no runs, so it gives only its end record.
    cases.push_back({"self-closing paragraph before another",
                     "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1\"/>" + ParagraphXml(RunXml("x")),
                     {kEnd, TextRun(L"x"), kEnd}});
    // Numbering marks each run of its paragraph but not the paragraph's end record, and it stops
    // at the next paragraph.
    cases.push_back({"numbered paragraph then a plain one",
                     ParagraphXml(RunXml("first") + RunXml("second"), " w:rsidR=\"00A1B2C3\"", NumberingProperties()) +
                         ParagraphXml(RunXml("third")),
                     {TextRun(L"first", true), TextRun(L"second", true), kEnd, TextRun(L"third"), kEnd}});
    // An empty w:numPr leaves the run unnumbered.
    cases.push_back({"empty numbering element numbers nothing",
                     ParagraphXml(RunXml("n"), " w:rsidR=\"00A1B2C3\"", "<w:numPr></w:numPr>"), {TextRun(L"n"), kEnd}});
    // Row and cell numbers count from 1 in document order. Each cell paragraph ends with a CellEnd
    // for that cell, and the paragraph after the table is back at row 0, cell 0.
    cases.push_back({"two by two table then a paragraph",
                     TableXml({{ParagraphXml(RunXml("a")), ParagraphXml(RunXml("b"))},
                               {ParagraphXml(RunXml("c")), ParagraphXml(RunXml("d"))}}) +
                         ParagraphXml(RunXml("after")),
                     {Cell(L"a", 1, 1), CellEnd(1, 1), Cell(L"b", 1, 2), CellEnd(1, 2), Cell(L"c", 2, 1), CellEnd(2, 1),
                      Cell(L"d", 2, 2), CellEnd(2, 2), TextRun(L"after"), kEnd}});
    // Both paragraphs of one cell share (1,1). Rows with an empty attribute string still advance
    // the row count.
    cases.push_back({"rows and cell paragraphs without attributes",
                     TableXml({{ParagraphXml(RunXml("a"), "") + ParagraphXml(RunXml("b"), " w14:paraId=\"7\"")},
                               {ParagraphXml(RunXml("c"), "")}},
                              ""),
                     {Cell(L"a", 1, 1), CellEnd(1, 1), Cell(L"b", 1, 1), CellEnd(1, 1), Cell(L"c", 2, 1), CellEnd(2, 1)}});
    // The numbering of a paragraph inside a cell is not flagged, because Cell always expects
    // numbered false.
    cases.push_back({"numbering does not reach into tables",
                     ParagraphXml(RunXml("n"), " w:rsidR=\"00A1B2C3\"", NumberingProperties()) +
                         TableXml({{ParagraphXml(RunXml("t"), " w:rsidR=\"00A1B2C3\"", NumberingProperties())}}),
                     {TextRun(L"n", true), kEnd, Cell(L"t", 1, 1), CellEnd(1, 1)}});
    // The second w:tc is never closed before </w:tr>, so its paragraph gives no record at all.
    cases.push_back({"a cell start tag in last place is passed over",
                     "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("kept")) + "</w:tc><w:tc>" +
                         ParagraphXml(RunXml("lost")) + "</w:tr></w:tbl>",
                     {Cell(L"kept", 1, 1), CellEnd(1, 1)}});
    {
        // The inner one-cell table is built on its own and then spliced into an outer cell.
        std::string inner = TableXml({{ParagraphXml(RunXml("B"))}});
        std::string outer = "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("A")) +
                            "</w:tc></w:tr><w:tr w:rsidR=\"2\"><w:tc>" + inner + ParagraphXml(RunXml("C")) +
                            "</w:tc></w:tr></w:tbl>";
        // The inner table's "B" does not start its own row count. It takes the outer cell's
        // coordinates (2,1), just like "C" after it.
        cases.push_back({"nested table: its text stays in the outer cell, in document order", outer,
                         {Cell(L"A", 1, 1), CellEnd(1, 1), Cell(L"B", 2, 1), CellEnd(2, 1), Cell(L"C", 2, 1), CellEnd(2, 1)}});
        // The outer cell's text before the inner table is kept too.
        std::string around = "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("before")) + inner +
                             ParagraphXml(RunXml("after")) + "</w:tc><w:tc>" + ParagraphXml(RunXml("next")) +
                             "</w:tc></w:tr></w:tbl>" + ParagraphXml(RunXml("body"));
        // The records before, inside and after the inner table all stay at the outer (1,1), and
        // the next outer cell continues at (1,2).
        cases.push_back({"nested table inside a cell between its paragraphs", around,
                         {Cell(L"before", 1, 1), CellEnd(1, 1), Cell(L"B", 1, 1), CellEnd(1, 1), Cell(L"after", 1, 1),
                          CellEnd(1, 1), Cell(L"next", 1, 2), CellEnd(1, 2), TextRun(L"body"), kEnd}});
    }
    // No row of the table is whole (the body ends inside its first row): the
    // paragraphs after its start are read as paragraphs.
    cases.push_back({"table start without end", "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("x")) +
                                                    ParagraphXml(RunXml("y")),
                     {TextRun(L"x"), kEnd, TextRun(L"y"), kEnd}});
    return cases;
}

class DocumentStructure : public testing::TestWithParam<StructureCase> {};

// DocumentXml wraps the body, so these documents are complete.
TEST_P(DocumentStructure, GivesRecordsInDocumentOrder) {
    ScannerFixture f;
    f.Extract(DocumentXml(GetParam().body));
    EXPECT_EQ(PlacesOf(f.scanner->m_Runs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DocumentStructure, testing::ValuesIn(StructureCases()), testing_support::CaseName());

// Documents cut by the end of the data or garbled by damage: every whole row of
// a table is kept, and so are the whole runs of a cut paragraph and whatever
// follows the damage.
std::vector<StructureCase> CutCases() {
    // Builds one row whose cells each hold one paragraph with one run.
    auto row = [](const std::vector<std::string>& texts) {
        testing_support::RowXml cells;
        for (const std::string& t : texts) cells.push_back(ParagraphXml(RunXml(t)));
        return cells;
    };
    // A table of two whole rows without its "</w:tbl>".
    std::string twoRows = TableXml({row({"a", "b"}), row({"c", "d"})});
    // Removing 8 characters drops exactly "</w:tbl>", which is eight characters long, so the table
    // ends after two whole rows.
    twoRows.resize(twoRows.size() - 8);
    const std::vector<Place> rows = {Cell(L"a", 1, 1), CellEnd(1, 1), Cell(L"b", 1, 2), CellEnd(1, 2),
                                     Cell(L"c", 2, 1), CellEnd(2, 1), Cell(L"d", 2, 2), CellEnd(2, 2)};
    // Takes the first list by value, appends the second and returns the result.
    auto then = [](std::vector<Place> a, const std::vector<Place>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The document and body are opened but never closed. These bodies are passed to Extract as
    // they are, not through DocumentXml.
    const std::string head = "<w:document><w:body>" + ParagraphXml(RunXml("before"));
    const std::string cutRow = "<w:tr w:rsidR=\"00A1B2C3\"><w:tc>" + ParagraphXml(RunXml("e"));
    const std::string threeRuns = ParagraphXml(RunXml("one") + RunXml("two") + RunXml("three"));
    std::vector<StructureCase> cases;
    // Both whole rows are kept as table records even without the table's end tag.
    cases.push_back({"table cut between rows", head + twoRows, then({TextRun(L"before"), kEnd}, rows)});
    // The cut row's cell paragraph "e" comes out as a plain paragraph. The trailing paragraph
    // start, opened but never finished, adds one more bare end record.
    cases.push_back({"table cut inside a row: the whole paragraph of the cut row follows the table",
                     head + twoRows + cutRow + "</w:tc><w:tc><w:p w:rsidR=\"1\"><w:r>",
                     then(then({TextRun(L"before"), kEnd}, rows), {TextRun(L"e"), kEnd, kEnd})});
    // find("three")+2 keeps only "th" of the third run, so that run is incomplete. The third row
    // never closes, and "one" and "two" come out as plain text.
    cases.push_back({"table cut inside a cell's run",
                     head + twoRows + "<w:tr><w:tc>" + threeRuns.substr(0, threeRuns.find("three") + 2),
                     then(then({TextRun(L"before"), kEnd}, rows), {TextRun(L"one"), TextRun(L"two"), kEnd})});
    // Damaged bytes follow the cut row. "e" is still kept as a plain paragraph, and both later
    // paragraphs come out after it.
    cases.push_back({"damaged stretch inside a table, then paragraphs",
                     head + twoRows + cutRow + "\x1A\x1A<w:\x9C\xFF" + ParagraphXml(RunXml("after")) +
                         ParagraphXml(RunXml("last")) + "</w:body></w:document>",
                     then(then({TextRun(L"before"), kEnd}, rows), {TextRun(L"e"), kEnd, TextRun(L"after"), kEnd,
                                                                    TextRun(L"last"), kEnd})});
    // sizeof("<w:tbl>") counts the terminating zero, so subtracting 1 strips the 7-character start
    // tag. The remaining row and "</w:tbl>" close the first table, which makes "f" row 3.
    cases.push_back({"damaged stretch inside a table whose end survives",
                     head + twoRows + "<w:tr><w:tc>\x1A\x1A\x1A" + TableXml({row({"f"})}).substr(sizeof("<w:tbl>") - 1) +
                         ParagraphXml(RunXml("after")) + "</w:body></w:document>",
                     then(then({TextRun(L"before"), kEnd}, rows), {Cell(L"f", 3, 1), CellEnd(3, 1), TextRun(L"after"), kEnd})});
    // The same cut as in the table case, but outside any table. The whole runs "one" and "two" are
    // kept and the paragraph still ends.
    cases.push_back({"paragraph cut inside a run", head + threeRuns.substr(0, threeRuns.find("three") + 2),
                     {TextRun(L"before"), kEnd, TextRun(L"one"), TextRun(L"two"), kEnd}});
    // Cut exactly where the third run starts. The result matches the cut inside the run.
    cases.push_back({"paragraph cut between runs", head + threeRuns.substr(0, threeRuns.find("<w:r><w:t>three")),
                     {TextRun(L"before"), kEnd, TextRun(L"one"), TextRun(L"two"), kEnd}});
    // Both damaged paragraphs are still read. "lost end" is ended at the next paragraph start, and
    // the "lost start" run, which has no paragraph start, gives no record.
    cases.push_back({"damage took one paragraph's end and a later one's start",
                     head + "<w:p w:rsidR=\"1\">" + RunXml("lost end") + ParagraphXml(RunXml("middle")) +
                         RunXml("lost start") + "</w:p>" + ParagraphXml(RunXml("after")),
                     {TextRun(L"before"), kEnd, TextRun(L"lost end"), kEnd, TextRun(L"middle"), kEnd, TextRun(L"after"),
                      kEnd}});
    // A cut start tag still adds one bare paragraph end.
    cases.push_back({"paragraph cut in its start tag", head + "<w:p w:rsidR=\"00",
                     {TextRun(L"before"), kEnd, kEnd}});
    return cases;
}

class CutDocuments : public testing::TestWithParam<StructureCase> {};

// The body is passed as it stands, because the cut cases build their own document head.
TEST_P(CutDocuments, KeepEveryWholeRowAndRun) {
    ScannerFixture f;
    f.Extract(GetParam().body);
    EXPECT_EQ(PlacesOf(f.scanner->m_Runs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, CutDocuments, testing::ValuesIn(CutCases()), testing_support::CaseName());

// Runs the steps in the same order Extract would use: open, scan markers, collapse table markers,
// then ExtractRuns. Clearing the messages leaves only the extraction's own progress. With two
// paragraphs that is a range of 0 to 100, a start at 0, then 25 and 50.
TEST(RunExtraction, ReturnsACopyAndReportsProgressPerParagraph) {
    ScannerFixture f;
    f.Open(DocumentXml(ParagraphXml(RunXml("a")) + ParagraphXml(RunXml("b"))));
    f.scanner->ScanBlockMarkers();
    f.scanner->CollapseTableMarkers();
    f.window.messages.clear();
    RunRecordList copy = f.scanner->ExtractRuns();
    EXPECT_EQ(PlacesOf(copy), PlacesOf(f.scanner->m_Runs));
    EXPECT_EQ(PlacesOf(copy), (std::vector<Place>{TextRun(L"a"), kEnd, TextRun(L"b"), kEnd}));
    const std::vector<RecordingWindow::Message> expected = {
        {WM_PROGRESS_RANGE, 0, 100}, {WM_PROGRESS_POS, 0, 0}, {WM_PROGRESS_POS, 25, 0}, {WM_PROGRESS_POS, 50, 0}};
    EXPECT_EQ(f.window.messages, expected);
}

// One position per paragraph or table, in percent of the markers; a position the
// bar already shows is not sent again.
TEST(RunExtraction, ProgressPositionsAreEachSentOnce) {
    // positions lists the positions expected after the range message and the initial 0.
    struct Case {
        const char* name;
        int paragraphs;
        std::vector<WPARAM> positions;  // after the range and the start
    };
    std::vector<WPARAM> upToHalf;
    // With 300 paragraphs each whole percent from 1 to 50 is passed, and repeated positions are
    // dropped, so 1 through 50 each appear once.
    for (WPARAM p = 1; p <= 50; ++p) upToHalf.push_back(p);
    const Case cases[] = {
        {"two paragraphs", 2, {25, 50}},
        {"more paragraphs than percents", 300, upToHalf},
    };
    // Each case gets a fresh fixture, and only the messages sent by ExtractRuns are recorded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (int i = 0; i < c.paragraphs; ++i) body += ParagraphXml(RunXml("a"));
        ScannerFixture f;
        f.Open(DocumentXml(body));
        f.scanner->ScanBlockMarkers();
        f.scanner->CollapseTableMarkers();
        f.window.messages.clear();
        f.scanner->ExtractRuns();
        std::vector<RecordingWindow::Message> expected = {{WM_PROGRESS_RANGE, 0, 100}, {WM_PROGRESS_POS, 0, 0}};
        for (WPARAM p : c.positions) expected.push_back({WM_PROGRESS_POS, p, 0});
        EXPECT_EQ(f.window.messages, expected);
    }
}

// The stop is triggered when position 25 is reported, which is the first paragraph's report.
TEST(RunExtraction, StopEndsEveryLoopAndKeepsWhatWasGathered) {
    ScannerFixture f;
    f.Open(DocumentXml(ParagraphXml(RunXml("a")) + ParagraphXml(RunXml("b"))));
    f.scanner->ScanBlockMarkers();
    f.scanner->CollapseTableMarkers();
    // The callback runs while the message is recorded. Clearing m_nRunning there stops the
    // extraction partway through.
    f.window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && m.wParam == 25) f.app.m_nRunning.store(0);
    };
    f.scanner->ExtractRuns();
    // The paragraph whose progress saw the stop reads no run but still ends.
    EXPECT_EQ(PlacesOf(f.scanner->m_Runs), (std::vector<Place>{kEnd}));
    // Releasing after a stop still frees every buffer.
    f.scanner->ReleaseScanData();
    EXPECT_TRUE(f.scanner->m_Buffers.empty());
}

// Extract returns the scanner it ran, so the test can inspect the data held after a full run.
TEST(RunExtraction, ReleaseEmptiesMarkersRunsAndBuffers) {
    ScannerFixture f;
    CDocxXmlScanner& scanner = f.Extract(DocumentXml(ParagraphXml(RunXml("a", "<w:b/>"))));
    EXPECT_FALSE(scanner.m_Markers.empty());
    EXPECT_EQ(scanner.m_Buffers.size(), 3u);  // the paragraph, its run properties, its text
    scanner.ReleaseScanData();
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_TRUE(scanner.m_Runs.empty());
    EXPECT_TRUE(scanner.m_Buffers.empty());
    // A second release finds nothing left to free and leaves the buffers empty.
    scanner.ReleaseScanData();
    EXPECT_TRUE(scanner.m_Buffers.empty());
    EXPECT_TRUE(scanner.m_CurProps.m_bBold);  // the scratch records stay
}

// Destroying the scanner without ReleaseScanData must still free the buffers that Extract
// allocated.
TEST(RunExtraction, ScannerWithoutReleaseFreesItsBuffersOnDestruction) {
    // Under the address sanitizer a leak here fails the run.
    ScannerFixture f;
    f.Extract(DocumentXml(ParagraphXml(RunXml("a", "<w:b/>"))));
    EXPECT_FALSE(f.scanner->m_Buffers.empty());
    f.scanner.reset();
}

// 4000 rows with a 400-character filler in each first cell put over 1.6 MB of text in the table,
// well past the 1 MiB mark.
TEST(RunExtraction, LargeTableAcrossTheReadBuffer) {
    // Rows that step back to their start after the walk has read past a 1 MiB mark.
    std::vector<testing_support::RowXml> rows;
    const std::string filler(400, 'x');
    for (int r = 0; r < 4000; ++r) rows.push_back({ParagraphXml(RunXml(filler + std::to_string(r))), ParagraphXml(RunXml("b"))});
    ScannerFixture f;
    f.Extract(DocumentXml(TableXml(rows) + ParagraphXml(RunXml("end"))));
    const RunRecordList& runs = f.scanner->m_Runs;
    // Each row gives four records, two cell texts and two cell ends, and the closing paragraph
    // adds two more.
    ASSERT_EQ(runs.size(), 4u * 4000 + 2);
    for (int r = 0; r < 4000; ++r) {
        // Row r's records start at index 4r, and r+1 is the row number because rows count from 1.
        ASSERT_EQ(PlacesOf({runs[4 * r], runs[4 * r + 1], runs[4 * r + 2], runs[4 * r + 3]}),
                  (std::vector<Place>{Cell(std::wstring(filler.begin(), filler.end()) + std::to_wstring(r), r + 1, 1),
                                      CellEnd(r + 1, 1), Cell(L"b", r + 1, 2), CellEnd(r + 1, 2)}));
    }
    // 4 * 4000 = 16000, so the closing paragraph's records follow right after the table's.
    EXPECT_EQ(PlacesOf({runs[16000], runs[16001]}), (std::vector<Place>{TextRun(L"end"), kEnd}));
}

// A default record has empty strings, not the "NULL" and "Default" values the extraction writes.
// PlacesOf turns it into a default Place.
TEST(RunRecords, DefaultsAndCopies) {
    RunRecord record;
    EXPECT_EQ(FormatOf(record), (Format{L"", L"", L"", L"", 0, L"", L"", L"", false, false, false}));
    EXPECT_EQ(PlacesOf({record}), (std::vector<Place>{Place{}}));
    RunProperties props;
    EXPECT_TRUE(props.m_strFont.empty() && props.m_strAlign.empty() && props.m_nSize == 0 && !props.m_bNumbered);

    RunRecordList list;
    record.m_strText = L"kept";
    // push_back stores a copy: later changes to record, including MakeParagraphEnd, leave list[0]
    // as it was.
    list.push_back(record);
    record.m_strText = L"changed";
    record.MakeParagraphEnd();
    EXPECT_EQ(list[0].m_strText, L"kept");
    EXPECT_FALSE(list[0].m_bParaEnd);
}

}  // namespace

namespace {

// The list keeps records packed; every field must come back as it went in.
TEST(RunRecords, EveryFieldComesBackFromThePackedList) {
    // Six records, each exercising one kind of field: default, paragraph end, long text, non-ASCII
    // text and font, table coordinates, and formatting flags with alignment.
    std::vector<RunRecord> records(6);
    records[1].MakeParagraphEnd();
    records[2].m_strText = std::wstring(5000, L'x');  // longer than the list's text blocks take
    records[3].m_strText = L"wide \u263A text";
    records[3].m_strFont = L"Caf\u00E9";
    records[4].m_bInTable = true;
    // 70000 is more than 16 bits can hold (65535), so the row number must come back whole.
    records[4].m_nRow = 70000;
    records[4].m_nCell = 3;
    records[4].m_strText = L"cell";
    // Starts from the default record so that only the flags, size, alignment and text differ.
    records[5] = records[0];
    records[5].m_bBold = records[5].m_bItalic = records[5].m_bUnderline = records[5].m_bNumbered = true;
    records[5].m_nSize = 11;
    records[5].m_strAlign = L"center";
    records[5].m_strText = L"formatted";

    RunRecordList list;
    for (const RunRecord& r : records) list.push_back(r);
    ASSERT_EQ(list.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FormatOf(list[i]), FormatOf(records[i]));
        EXPECT_EQ(PlacesOf({list[i]}), PlacesOf({records[i]}));
        EXPECT_EQ(list[i].m_strAlign, records[i].m_strAlign);
    }

    // A copy shares the records until one of the two changes.
    const RunRecordList copy = list;
    list.push_back(records[1]);
    EXPECT_EQ(copy.size(), records.size());
    EXPECT_EQ(list.size(), records.size() + 1);
    EXPECT_EQ(PlacesOf(copy), PlacesOf({records[0], records[1], records[2], records[3], records[4], records[5]}));
}

// A 5000-character font name comes back cut to its first 1024 characters.
TEST(RunExtraction, OverlongPropertyValuesAreCut) {
    // Only damaged markup has such a value, and every later record would carry it.
    const std::string font(5000, 'F');
    ScannerFixture f;
    f.Extract(DocumentXml(ParagraphXml(RunXml("a", "<w:rFonts w:ascii=\"" + font + "\"/>") + RunXml("b"))));
    ASSERT_EQ(f.scanner->m_Runs.size(), 3u);
    EXPECT_EQ(f.scanner->m_Runs[0].m_strFont, std::wstring(1024, L'F'));
    // The next run reads "Default", so the long value does not carry over to later runs.
    EXPECT_EQ(f.scanner->m_Runs[1].m_strFont, L"Default");
}

}  // namespace
