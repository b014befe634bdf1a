// The HTML preview written from run records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/Messages.h"
#include "support/TestSupport.h"

using testing_support::RecordingWindow;

namespace {

// A run record as the extraction leaves it for a run with run properties.
RunRecord TextRun(const std::wstring& text, const std::function<void(RunRecord&)>& change = {}) {
    // Starts from a default record and sets the fields the extraction fills; those holding "NULL"
    // are not declared as styles, so each span of such a run names only the font and the size of
    // 12, as Plain shows. The optional change runs last, so a case can override any of these
    // defaults.
    RunRecord r;
    r.m_strFont = L"Default";
    r.m_strColor = r.m_strThemeColor = r.m_strThemeShade = r.m_strHighlight = r.m_strUnderline = L"NULL";
    r.m_strLang = L"Default";
    r.m_strAlign = L"NULL";
    r.m_nSize = 12;
    r.m_strText = text;
    if (change) change(r);
    return r;
}
// A record made by MakeParagraphEnd closes the open paragraph; two in a row give a paragraph with
// no runs, which the writer keeps as "<p>&nbsp;</p>".
RunRecord End() {
    RunRecord r;
    r.MakeParagraphEnd();
    return r;
}
RunRecord Cell(const std::wstring& text, int row, int cell) {
    // The lambda captures row and cell by reference; TextRun calls it before returning, so both
    // are still in scope when it runs.
    return TextRun(text, [&](RunRecord& r) {
        r.m_bInTable = true;
        r.m_nRow = row;
        r.m_nCell = cell;
        r.m_bBold = true;  // formatting is never written inside tables
    });
}
// The end of a cell's paragraph.
RunRecord CellEnd(int row, int cell) {
    // Built from End so it keeps the paragraph-end mark, then placed in the given row and cell; a
    // cell made only of such records still shows "<p>&nbsp;</p>".
    RunRecord r = End();
    r.m_bInTable = true;
    r.m_nRow = row;
    r.m_nCell = cell;
    return r;
}
// The default argument is an empty text run, so the record writes no span of its own; the
// separator makes the writer emit kTab or "<br>" in its place, as the tabs and line breaks case
// expects.
RunRecord Separator(RunSeparator separator, RunRecord r = TextRun(L"")) {
    r.m_nSeparator = separator;
    return r;
}

// Every expected file is these two strings around the body, even with no records or a stop before
// the first record.
const std::string kOpen = "<Html><head><meta charset=\"utf-8\"></head><body>";
const std::string kClose = "</body> </html>";
// A run as TextRun makes it.
std::string Plain(const std::string& text) { return "<span style=\"font-family:Default;font-size:12pt;\">" + text + "</span>"; }
// The tab sits in a span with pre white-space so that an HTML viewer keeps it, and it carries no
// font or size.
const std::string kTab = "<span style=\"white-space:pre\">\t</span>";

// The body is compared byte for byte against the whole file, not searched for.
struct HtmlCase {
    const char* name;
    RunRecordList runs;
    std::string body;  // between the page's head and "</body> </html>"
};

// Worked cases: "00a0ff" gains a "#" while "auto", "00800G" (a non-hex digit) and "0080001" (seven
// digits) are written as stored. Only "center" exactly aligns the paragraph; "Center" is ignored.
// A cell's runs lose all styles.
std::vector<HtmlCase> HtmlCases() {
    return {
        {"no records", {}, ""},
        {"a paragraph's runs flow in one paragraph", {TextRun(L"a"), TextRun(L"b"), End(), TextRun(L"c"), End()},
         "<p>" + Plain("a") + Plain("b") + "</p><p>" + Plain("c") + "</p>"},
        {"records that end inside a paragraph still close it", {TextRun(L"Hi")}, "<p>" + Plain("Hi") + "</p>"},
        {"an empty paragraph keeps its line", {TextRun(L"a"), End(), End(), TextRun(L""), End(), TextRun(L"b"), End()},
         "<p>" + Plain("a") + "</p><p>&nbsp;</p><p>&nbsp;</p><p>" + Plain("b") + "</p>"},
        {"every style",
         {TextRun(L"T",
              [](RunRecord& r) {
                  r.m_strFont = L"Arial";
                  r.m_strColor = L"FF0000";
                  r.m_nSize = 14;
                  // Numbered puts "->" and a tab before the span, and underline becomes a <u>
                  // element inside the span, not a style declaration.
                  r.m_bBold = r.m_bItalic = r.m_bUnderline = r.m_bNumbered = true;
                  r.m_strHighlight = L"yellow";
                  r.m_strAlign = L"center";
              }),
          End()},
         "<p style=\"text-align:center;\">->\t<span style=\"font-family:Arial;color:#FF0000;font-size:14pt;"
         "font-weight:Bold;font-style:Italic;background-color:yellow;\"><u>T</u></span></p>"},
        {"values never read or empty are not declared",
         {TextRun(L"x", [](RunRecord& r) { r = RunRecord(), r.m_strText = L"x", r.m_strAlign = L"NULL"; }), End()},
         "<p>x</p>"},
        {"a colour that is not six hexadecimal digits is written as stored",
         {TextRun(L"a", [](RunRecord& r) { r.m_strColor = L"auto"; }), End(),
          TextRun(L"b", [](RunRecord& r) { r.m_strColor = L"00800G"; }), End(),
          TextRun(L"c", [](RunRecord& r) { r.m_strColor = L"0080001"; }), End(),
          TextRun(L"d", [](RunRecord& r) { r.m_strColor = L"00a0ff"; }), End()},
         "<p><span style=\"font-family:Default;color:auto;font-size:12pt;\">a</span></p>"
         "<p><span style=\"font-family:Default;color:00800G;font-size:12pt;\">b</span></p>"
         "<p><span style=\"font-family:Default;color:0080001;font-size:12pt;\">c</span></p>"
         "<p><span style=\"font-family:Default;color:#00a0ff;font-size:12pt;\">d</span></p>"},
        {"alignment other than center exactly", {TextRun(L"x", [](RunRecord& r) { r.m_strAlign = L"Center"; }), End()},
         "<p>" + Plain("x") + "</p>"},
        {"two runs of four hashes leave a line after their paragraph", {TextRun(L"####"), TextRun(L"####"), End()},
         "<p>" + Plain("####") + Plain("####") + "</p><p>&nbsp;</p>"},
        {"a run reading three hashes is text like any other", {TextRun(L"###"), TextRun(L"a"), End(), TextRun(L"b"), End()},
         "<p>" + Plain("###") + Plain("a") + "</p><p>" + Plain("b") + "</p>"},
        {"tabs and line breaks", {TextRun(L"a"), Separator(RunSeparator::Tab), TextRun(L"b"), Separator(RunSeparator::LineBreak), TextRun(L"c"), End()},
         "<p>" + Plain("a") + kTab + Plain("b") + "<br>" + Plain("c") + "</p>"},
        {"table between paragraphs",
         {TextRun(L"before"), End(), Cell(L"a", 1, 1), Cell(L"b", 1, 2), Cell(L"c", 2, 1), Cell(L"d", 2, 2), TextRun(L"after"), End()},
         "<p>" + Plain("before") +
             "</p><table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr><tr><td><p>c</p></td><td><p>d</p></td></tr></table>"
             "<p>" + Plain("after") + "</p>"},
        {"a cell's paragraphs, each of its runs, tabs and breaks, plainly",
         {Cell(L"a", 1, 1), Cell(L"b", 1, 1), CellEnd(1, 1), Separator(RunSeparator::Tab, Cell(L"", 1, 1)), Cell(L"c", 1, 1),
          Separator(RunSeparator::LineBreak, Cell(L"", 1, 1)), Cell(L"d", 1, 1), CellEnd(1, 1), CellEnd(1, 1), Cell(L"e", 2, 1), CellEnd(2, 1)},
         "<table border=1><tr><td><p>ab</p><p>" + kTab + "c<br>d</p><p>&nbsp;</p></td></tr><tr><td><p>e</p></td></tr></table>"},
        {"a table of empty cells shows its grid", {CellEnd(1, 1), CellEnd(1, 2), CellEnd(2, 1), CellEnd(2, 2)},
         "<table border=1><tr><td><p>&nbsp;</p></td><td><p>&nbsp;</p></td></tr><tr><td><p>&nbsp;</p></td><td><p>&nbsp;</p></td></tr></table>"},
        {"two tables in a row share a row number",
         {Cell(L"a", 1, 1), Cell(L"b", 1, 2), Cell(L"c", 1, 1), Cell(L"d", 2, 1)},
         "<table border=1><tr><td><p>a</p></td><td><p>b</p></td><td><p>c</p></td></tr><tr><td><p>d</p></td></tr></table>"},
        {"a paragraph left open before a table is closed first", {TextRun(L"a"), Cell(L"x", 1, 1)},
         "<p>" + Plain("a") + "</p><table border=1><tr><td><p>x</p></td></tr></table>"},
        {"entities stay, a raw less-than is escaped",
         {TextRun(L"a &amp; <script>"), End(), Cell(L"<b>", 1, 1)},
         "<p>" + Plain("a &amp; &lt;script>") + "</p><table border=1><tr><td><p>&lt;b></p></td></tr></table>"},
        {"bytes of the document come out unchanged, others as question marks",
         {TextRun(L"caf\u00C3\u00A9 \u20AC"), End()}, "<p>" + Plain("caf\xC3\xA9 ?") + "</p>"},
    };
}

class HtmlPreview : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlPreview, WritesTheRecordsAsHtml) {
    testing_support::TestApp app;
    testing_support::TempFolder folder;
    RecordingWindow window;
    CDocxXmlScanner scanner;
    // The recording window receives the progress messages, so the test can read them back after
    // the write.
    scanner.m_hProgressWnd = window.Handle();
    scanner.m_Runs = GetParam().runs;
    CString path = folder.Path() + L"output.html";
    EXPECT_EQ(scanner.WriteHtmlPreview(path), 0);
    EXPECT_EQ(testing_support::ReadFileBytes(path), kOpen + GetParam().body + kClose);
    EXPECT_EQ(window.messages.back(), (RecordingWindow::Message{WM_PROGRESS_POS, 100, 0}));
    // The record count is unchanged, so closing a paragraph the records leave open does not append
    // an end record to m_Runs.
    EXPECT_EQ(scanner.m_Runs.size(), GetParam().runs.size());
}

INSTANTIATE_TEST_SUITE_P(Records, HtmlPreview, testing::ValuesIn(HtmlCases()), testing_support::CaseName());

// One position per record or table group, in percent of the records; a position
// the bar already shows is not sent again.
TEST(HtmlPreviewFile, ProgressPerRecordAndPerTableGroupEachPositionOnce) {
    struct Case {
        const char* name;
        RunRecordList runs;
        std::vector<WPARAM> positions;  // after the range
    };
    // Positions 0 to 100, each once: what a list of more records than percents must send.
    std::vector<WPARAM> percents;
    for (WPARAM p = 0; p <= 100; ++p) percents.push_back(p);
    RunRecordList manyRecords;
    // With 300 records many records fall on the same percent, and a percent is sent only when it
    // differs from the last one.
    for (int i = 0; i < 300; ++i) manyRecords.push_back(TextRun(L"a"));
    // Five records: position is index times 100 over 5, so "a" gives 0, End 20, and the table
    // group starting at index 2 gives 40 as one step, skipping the 60 its second record would
    // take; "b" gives 80, and the end sends 100.
    const Case cases[] = {
        {"a table group is one step", {TextRun(L"a"), End(), Cell(L"x", 1, 1), Cell(L"y", 2, 1), TextRun(L"b")},
         {0, 20, 40, 80, 100}},
        {"more records than percents", manyRecords, percents},
        {"no records", {}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestApp app;
        testing_support::TempFolder folder;
        RecordingWindow window;
        CDocxXmlScanner scanner;
        scanner.m_hProgressWnd = window.Handle();
        scanner.m_Runs = c.runs;
        EXPECT_EQ(scanner.WriteHtmlPreview(folder.Path() + L"output.html"), 0);
        // Each write first sets the range 0 to 100 before any position.
        std::vector<RecordingWindow::Message> expected = {{WM_PROGRESS_RANGE, 0, 100}};
        for (WPARAM p : c.positions) expected.push_back({WM_PROGRESS_POS, p, 0});
        EXPECT_EQ(window.messages, expected);
    }
}

// Texts far longer than the writer's buffer, escaped or not, come out exactly as
// the narrowing rule makes them, in a paragraph and in a table cell alike.
TEST(HtmlPreviewFile, LongTextsComeOutWhole) {
    // Mirrors the writer's narrowing: "<" becomes "&lt;", a code unit up to 0xFF is written as
    // that one byte and any other as "?"; ">" and "&" pass unchanged.
    auto narrowed = [](const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) {
            if (c == L'<') {
                out += "&lt;";
            } else {
                out += static_cast<std::uint32_t>(c) <= 0xFF ? static_cast<char>(c) : '?';
            }
        }
        return out;
    };
    std::wstring mixed;
    while (mixed.size() < 300000) mixed += L"ab<c\u00E9d<<\u20ACe ";
    std::wstring bytesOnly = mixed;
    // The euro sign is replaced by "f", so this text holds only code units of one byte.
    for (wchar_t& c : bytesOnly) c = static_cast<std::uint32_t>(c) <= 0xFF ? c : L'f';
    struct Case {
        const char* name;
        std::wstring text;
    };
    const Case cases[] = {
        {"only less-than signs", std::wstring(1u << 20, L'<')},
        {"no less-than sign", std::wstring(300000, L'x')},
        {"less-than signs among bytes", bytesOnly},
        {"less-than signs among wide characters", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestApp app;
        testing_support::TempFolder folder;
        CDocxXmlScanner scanner;
        // The same text goes into a styled paragraph and a plain cell, checking both paths of the
        // writer.
        scanner.m_Runs = {TextRun(c.text), End(), Cell(c.text, 1, 1)};
        CString path = folder.Path() + L"output.html";
        EXPECT_EQ(scanner.WriteHtmlPreview(path), 0);
        const std::string expected = kOpen + "<p>" + Plain(narrowed(c.text)) + "</p><table border=1><tr><td><p>" +
                                     narrowed(c.text) + "</p></td></tr></table>" + kClose;
        const std::string written = testing_support::ReadFileBytes(path);
        // Compared without printing megabytes: the first difference tells enough.
        const auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        EXPECT_TRUE(written == expected) << "sizes " << written.size() << " and " << expected.size()
                                         << ", first difference at " << (differ.first - written.begin());
    }
}

TEST(HtmlPreviewFile, StopBeforeATableRowClosesThePage) {
    testing_support::TestApp app;
    testing_support::TempFolder folder;
    RecordingWindow window;
    // Four records give positions 0, 25 and 50; position 50 belongs to the table group, so the job
    // stops after the table opens but before its first row.
    window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && m.wParam == 50) app.m_nRunning.store(0);
    };
    CDocxXmlScanner scanner;
    scanner.m_hProgressWnd = window.Handle();
    scanner.m_Runs = {TextRun(L"a"), End(), Cell(L"x", 1, 1), Cell(L"y", 2, 1)};
    CString path = folder.Path() + L"output.html";
    EXPECT_EQ(scanner.WriteHtmlPreview(path), 0);
    // The stop leaves an empty table, yet the writer still closes it and the page.
    EXPECT_EQ(testing_support::ReadFileBytes(path), kOpen + "<p>" + Plain("a") + "</p><table border=1></table>" + kClose);
}

TEST(HtmlPreviewFile, StoppedBeforeTheFirstRecordStillWritesAWholePage) {
    testing_support::TestApp app;
    // Cleared before the write, so no record is written, yet the page's head and close still are.
    app.m_nRunning.store(0);
    testing_support::TempFolder folder;
    CDocxXmlScanner scanner;
    scanner.m_Runs = {TextRun(L"a"), End()};
    CString path = folder.Path() + L"output.html";
    EXPECT_EQ(scanner.WriteHtmlPreview(path), 0);
    EXPECT_EQ(testing_support::ReadFileBytes(path), kOpen + kClose);
}

TEST(HtmlPreviewFile, NoFileMeansNothingWrittenAndTheCallerCanTell) {
    testing_support::TestApp app;
    testing_support::TempFolder folder;
    RecordingWindow window;
    CDocxXmlScanner scanner;
    scanner.m_hProgressWnd = window.Handle();
    scanner.m_Runs = {TextRun(L"a")};
    // The folder does not exist, so the file cannot be created.
    CString path = folder.Path() + L"missing/output.html";
    EXPECT_NE(scanner.WriteHtmlPreview(path), 0);
    EXPECT_FALSE(testing_support::FileExists(path));
    // The range and a position of 0 are sent before opening fails; 100 is never sent.
    const std::vector<RecordingWindow::Message> expected = {{WM_PROGRESS_RANGE, 0, 100}, {WM_PROGRESS_POS, 0, 0}};
    EXPECT_EQ(window.messages, expected);
}

TEST(HtmlPreviewFile, AFullDiskIsReported) {
    testing_support::TestApp app;
    // Writes to /dev/full fail with a full disk, so the nonzero result checks that a failed write
    // is reported; without that device the test is skipped.
    if (!testing_support::FileExists(L"/dev/full")) GTEST_SKIP() << "no /dev/full";
    CDocxXmlScanner scanner;
    scanner.m_Runs = {TextRun(L"a"), End()};
    EXPECT_NE(scanner.WriteHtmlPreview(L"/dev/full"), 0);
}

}  // namespace
