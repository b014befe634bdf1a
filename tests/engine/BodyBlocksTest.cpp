// Every paragraph of the body once: empty paragraphs written as one tag, and
// paragraphs anchoring text boxes, through the Standard preview (the records and
// the page) and the Advanced rebuild (the blocks as the original has them).
#include <gtest/gtest.h>

#include <ostream>

#include "ScannerTestSupport.h"
#include "engine/XmlCheck.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace scanner_test;
using namespace testing_support;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kSection = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
const std::string kClose = "</w:body></w:document>";

std::string P(const std::string& content) { return ParagraphXml(content, " w:rsidR=\"00A1B2C3\""); }
std::string Text(const std::string& text) { return RunXml(text, "", true); }
// A paragraph as the rebuild writes it: its own bytes, its end tag written anew.
std::string Copied(const std::string& paragraph) { return paragraph.substr(0, paragraph.size() - 6) + " </w:p>"; }
const std::string kPageBreak = P("<w:r><w:br w:type=\"page\"/></w:r>");

// What the preview's records say: a text, "\n" for a line break, or "" for a paragraph end.
std::vector<std::wstring> RecordTexts(const RunRecordList& runs) {
    std::vector<std::wstring> texts;
    for (const RunRecord& r : runs) {
        texts.push_back(r.m_bParaEnd                                     ? std::wstring()
                        : r.m_nSeparator == RunSeparator::LineBreak ? std::wstring(L"\n")
                                                                         : std::wstring(r.m_strText));
    }
    return texts;
}

struct BodyCase {
    const char* name;
    std::string background;  // before the body start tag
    std::string body;
    bool whole;                            // the document ends with its last section and closing tags
    std::vector<std::wstring> records;     // the texts of the run records, "" for a paragraph end
    std::string once;                      // a text the preview page shows exactly once
    std::string rebuiltBody;               // the blocks of the rebuilt body
};
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

std::string Document(const BodyCase& c) {
    return kDeclaration + DrawingRoot() + c.background + "<w:body>" + c.body + (c.whole ? kSection + kClose : "");
}

std::vector<BodyCase> BodyCases() {
    const std::string anchor = P(Text("Anchor ") + TextBoxRunXml(P(Text("Datum plane"))) + Text(" after"));
    const std::string boxed = P(Text("Sidebar") + TextBoxRunXml(P(Text("Box one")) + P(Text("Box two")) +
                                                                TableXml({{P(Text("Cell"))}})));
    const std::string cutBox = P(Text("Anchor") + TextBoxRunXml(P(Text("Box one")) + P(Text("Box two"))));
    const std::string cut = cutBox.substr(0, cutBox.find("Box two") + 3);
    const std::string anchorOnly = "<w:p w:rsidR=\"00A1B2C3\">" + Text("Anchor");
    // "<w:p></w:p>" is shorter than the start window: its end's probe comes before its start.
    const std::string shortBoxed = P(Text("Anchor ") + TextBoxRunXml("<w:p></w:p>" + P(Text("Boxed"))) + Text(" after"));
    return {
        {"self-closing paragraph between two paragraphs", "",
         P(Text("one")) + "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"/>" + P(Text("two")), true,
         {L"one", L"", L"", L"two", L""}, "two",
         Copied(P(Text("one"))) + "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"/>" + Copied(P(Text("two")))},
        {"self-closing paragraphs after a page break, one of them last", "",
         P(Text("one")) + kPageBreak + "<w:p/>" + kPageBreak + "<w:p\tw:rsidR=\"1\" />", true,
         {L"one", L"", L"\n", L"", L"", L"\n", L"", L""}, "one",
         Copied(P(Text("one"))) + Copied(kPageBreak) + "<w:p/>" + Copied(kPageBreak) + "<w:p\tw:rsidR=\"1\" />"},
        {"paragraph anchoring a drawing text box with its fallback", "", anchor + P(Text("Next")), true,
         {L"Anchor ", L" after", L"", L"Datum plane", L"", L"Next", L""}, "Datum plane",
         Copied(anchor) + Copied(P(Text("Next")))},
        {"text box holding two paragraphs and a table", "", boxed + "<w:p/>", true,
         {L"Sidebar", L"", L"Box one", L"", L"Box two", L"", L"Cell", L"", L""}, "Box two", Copied(boxed) + "<w:p/>"},
        {"text box anchored in a table cell", "", TableXml({{P(Text("Cell ") + TextBoxRunXml(P(Text("Boxed cell"))))}}) +
                                                       P(Text("After")), true,
         {L"Cell ", L"", L"Boxed cell", L"", L"After", L""}, "Boxed cell",
         TableXml({{P(Text("Cell ") + TextBoxRunXml(P(Text("Boxed cell"))))}}) + Copied(P(Text("After")))},
        // The anchor's whole runs before the box, then the box's whole paragraph:
        // nothing is written twice, and nothing after the cut is read.
        {"text box cut by the end of the data", "", P(Text("Before")) + cut, false,
         {L"Before", L"", L"Anchor", L"", L"Box one", L"", L""}, "Box one",
         Copied(P(Text("Before"))) + anchorOnly + " </w:p>" + Copied(P(Text("Box one")))},
        {"text box whose first paragraph is shorter than the start window", "", shortBoxed + P(Text("Next")), true,
         {L"Anchor ", L" after", L"", L"", L"Boxed", L"", L"Next", L""}, "Anchor ",
         Copied(shortBoxed) + Copied(P(Text("Next")))},
        {"page background", "<w:background w:color=\"FFFF00\"><v:background id=\"_x0000_s1025\" o:bwmode=\"white\" "
                            "fillcolor=\"yellow\"/></w:background>",
         P(Text("Coloured page")), true, {L"Coloured page", L""}, "Coloured page", Copied(P(Text("Coloured page")))},
    };
}

class BodyBlocks : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyBlocks, ShowEveryTextOnceInThePreview) {
    const BodyCase& c = GetParam();
    ScannerFixture f;
    CDocxXmlScanner& scanner = f.Extract(Document(c));
    EXPECT_EQ(RecordTexts(scanner.m_Runs), c.records);
    const CString page = f.folder.Join(L"preview.html");
    ASSERT_EQ(scanner.WriteHtmlPreview(page), 0);
    const std::string html = ReadFileBytes(page);
    const std::size_t first = html.find(c.once);
    ASSERT_NE(first, std::string::npos) << html;
    EXPECT_EQ(html.find(c.once, first + 1), std::string::npos) << html;
}

TEST_P(BodyBlocks, KeepEveryBlockAsItStandsInTheRebuild) {
    const BodyCase& c = GetParam();
    TestApp app;
    TempFolder root;
    const CString damaged = root.Join(L"damaged/"), templ = root.Join(L"template/");
    ASSERT_TRUE(CreateDirectoryW(damaged) && CreateDirectoryW(templ));
    WriteDocumentXml(templ, kDeclaration + DrawingRoot() + "<w:body><w:p/>" + kSection + kClose);
    const CString path = WriteDocumentXml(damaged, Document(c));
    CDocxXmlScanner scanner;
    ASSERT_EQ(scanner.OpenDocumentXml(path), 1);
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    ASSERT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    const CString rebuilt = templ + L"word/document.xml";
    EXPECT_EQ(ReadFileBytes(rebuilt), kDeclaration + DrawingRoot() + c.background + "<w:body>" + c.rebuiltBody +
                                          (c.whole ? kSection : "") + kClose);
    EXPECT_TRUE(IsWellFormedXmlFile(rebuilt));
}

INSTANTIATE_TEST_SUITE_P(Documents, BodyBlocks, testing::ValuesIn(BodyCases()), CaseName());

}  // namespace
