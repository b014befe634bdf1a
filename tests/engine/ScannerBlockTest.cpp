// The block scan and the collapse of table markers.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "platform/core/Messages.h"

using namespace scanner_test;
using testing_support::RecordingWindow;

namespace {

// One block-scan case. xml holds the bytes of document.xml, and expected holds the markers the
// scan must record for them, as kind and offset, in order.
struct ScanCase {
    const char* name;
    std::string xml;
    std::vector<Marker> expected;
};

// A body head long enough that every tag of a case lies past the first 25 bytes.
const std::string kHead = "<w:document><w:body>     ";

// In the expected offsets, each tag is recorded at its own position less a distance set by its
// kind. The distance is 0 for "<w:p" and "<w:p/>", 12 for "</w:p>", 18 for "<w:tbl" and 25 for
// "</w:tbl>".
std::vector<ScanCase> ScanCases() {
    std::vector<ScanCase> cases;
    {
        // No head comes before this paragraph, so its start tag at byte 0 is recorded at 0, since
        // a start tag's distance is zero.
        std::string xml = "<w:p w:rsidR=\"00A1\"><w:r><w:t>Hi</w:t></w:r></w:p>";
        cases.push_back({"paragraph with rsid at offset 0", xml, {{L"ParaStart", 0}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        // Attributes after the element name, such as w14:paraId, still leave the tag a paragraph
        // start.
        std::string xml = kHead + "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77\"><w:r><w:t>x</w:t></w:r></w:p>";
        cases.push_back({"paragraph with w14:paraId", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p ", 0)}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        // "<w:pPr>" shares the "<w:p" prefix but is another element, so only "<w:p>" and "</w:p>"
        // give markers.
        std::string xml = kHead + "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
        cases.push_back({"plain paragraph, and pPr is no paragraph", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p>", 0)}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        // A CR LF or a tab right after "<w:p" ends the name as a space does. A tag closed by "/>"
        // gives one ParaEmpty marker instead of a start and an end.
        std::string xml = kHead + "<w:p\r\n  w:rsidRDefault=\"00\"><w:r/></w:p><w:p\tw:x=\"1\"/>" + std::string(12, ' ');
        cases.push_back({"white space after the element name, self-closing paragraph", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p\r", 0)},
                          {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)},
                          {L"ParaEmpty", ProbeOf(xml, "<w:p\t", 0)}}});
    }
    {
        // "<w:pict/>" and "<w:proofErr/>" begin with "<w:p", but the next character carries the
        // name on, so only "<w:p/>" counts.
        std::string xml = kHead + "<w:p/><w:pict/><w:proofErr/>" + std::string(20, ' ');
        cases.push_back({"no start tag of another element; an empty paragraph of one tag", xml,
                         {{L"ParaEmpty", ProbeOf(xml, "<w:p/>", 0)}}});
    }
    {
        // Trace: "<w:tbl>" starts 6 bytes after "</w:p>", at pos+6. Its offset is pos+6−18 =
        // pos−12, the same as the paragraph end's, and at that tie ParaEnd is listed first.
        std::string xml = kHead + "<w:p w:rsidR=\"1\"><w:r/></w:p><w:tbl><w:tr><w:tc><w:p><w:r/></w:p></w:tc></w:tr></w:tbl>";
        int paraEnd = ProbeOf(xml, "</w:p>", 12);
        // The cell's paragraph is shorter than the start window: its end's probe
        // comes before its start, but the markers stand in the order of the tags.
        cases.push_back({"paragraph end directly before a table start: same offset, in kind order", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p ", 0)},
                          {L"ParaEnd", paraEnd},
                          {L"TableStart", paraEnd},
                          {L"ParaStart", ProbeOf(xml, "<w:p>", 0)},
                          {L"ParaEnd", ProbeOf(xml, "</w:p>", 12, 1)},
                          {L"TableEnd", ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    {
        // The xmlns attribute after "<w:tbl " still makes a table start, while "<w:tblPr/>" adds
        // nothing. The cell's "<w:p/>" gives a ParaEmpty between the two table markers.
        std::string xml = kHead + "<w:tbl xmlns:w14=\"urn:w14\"><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:tblPr/>" +
                          std::string(20, ' ');
        cases.push_back({"table start tag with attributes; a longer name is no table", xml,
                         {{L"TableStart", ProbeOf(xml, "<w:tbl ", 18)},
                          {L"ParaEmpty", ProbeOf(xml, "<w:p/>", 0)},
                          {L"TableEnd", ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    // Trace: "<w:p>" at byte 0 gives offset 0. "</w:p>" at 5, "<w:tbl>" at 11 and "</w:tbl>" at 18
    // each lie before their kind's distance, so their offsets would be 5−12, 11−18 and 18−25, and
    // none of them is recorded.
    cases.push_back({"tags before byte 12, 18 and 25 are not found", "<w:p></w:p><w:tbl></w:tbl>" + std::string(40, ' '),
                     {{L"ParaStart", 0}}});
    // At 11 bytes this file yields no marker at all, not even for the "<w:p>" at byte 0 that the
    // longer case above records.
    cases.push_back({"a file shorter than the start window", "<w:p></w:p>", {}});
    {
        // "</w:tbl>" fills the final 8 bytes of the file and is still found.
        std::string xml = kHead + "<w:tbl></w:tbl>";
        cases.push_back({"table tags in the last bytes of the file", xml,
                         {{L"TableStart", ProbeOf(xml, "<w:tbl>", 18)}, {L"TableEnd", ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    {
        // The cut "</w:tb" is no whole tag, so only the table start is recorded.
        std::string xml = kHead + "<w:tbl></w:tb";
        cases.push_back({"a file that ends inside a tag", xml, {{L"TableStart", ProbeOf(xml, "<w:tbl>", 18)}}});
    }
    // Upper-case "W:P" and the mixed-case "TBL" and "Tbl" match no tag, so the list stays empty.
    cases.push_back({"case matters", kHead + "<W:P w:rsidR=\"1\"></W:P><w:TBL></w:Tbl>" + std::string(30, ' '), {}});
    return cases;
}

class BlockScan : public testing::TestWithParam<ScanCase> {};

// Opens the case's bytes as document.xml and checks that the open succeeded. The scan must then
// return 1 and leave exactly the expected markers, in the expected order.
TEST_P(BlockScan, RecordsEveryTagAtItsProbeOffset) {
    ScannerFixture f;
    CDocxXmlScanner& scanner = f.Open(GetParam().xml);
    ASSERT_EQ(f.opened, 1);
    EXPECT_EQ(scanner.ScanBlockMarkers(), 1);
    EXPECT_EQ(MarkersOf(scanner), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, BlockScan, testing::ValuesIn(ScanCases()),
                         testing_support::CaseName());

// OpenDocumentXml returns 0 for a path that does not exist and for a folder, and 1 once the file
// has been written.
TEST(BlockScanFile, OpeningReportsWhetherTheFileIsOpen) {
    testing_support::TestApp app;
    testing_support::TempFolder folder;
    CDocxXmlScanner scanner;
    EXPECT_EQ(scanner.OpenDocumentXml(folder.Path() + L"word/document.xml"), 0);
    EXPECT_EQ(scanner.OpenDocumentXml(folder.Path()), 0);  // a folder is no document
    CString path = testing_support::WriteDocumentXml(folder.Path(), "<w:document/>");
    EXPECT_EQ(scanner.OpenDocumentXml(path), 1);
}

// Files of 'x' bytes hold no tag, so only progress messages appear. The scan first sends a range
// of 0 to the length in lParam and a point 0, then a point at offset 1 and at every hundredth
// offset after it.
TEST(BlockScanFile, ProgressGoesToTheWindowEveryHundredOffsets) {
    const UINT range = WM_PROGRESS_RANGE, pos = WM_PROGRESS_POS;
    struct Case {
        std::size_t length;
        std::vector<RecordingWindow::Message> expected;
    };
    // Trace for 250 bytes: points 0, 1, 101 and 201; 301 lies past the end. A 1-byte file has no
    // offset 1, so it gets point 0 only.
    const Case cases[] = {
        {0, {{range, 0, 0}, {pos, 0, 0}}},
        {1, {{range, 0, 1}, {pos, 0, 0}}},
        {2, {{range, 0, 2}, {pos, 0, 0}, {pos, 1, 0}}},
        {250, {{range, 0, 250}, {pos, 0, 0}, {pos, 1, 0}, {pos, 101, 0}, {pos, 201, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScannerFixture f;
        f.Open(std::string(c.length, 'x')).ScanBlockMarkers();
        EXPECT_EQ(f.window.messages, c.expected);
        EXPECT_TRUE(f.scanner->m_Markers.empty());
    }
}

// On a file longer than 100,000 bytes a progress point goes out only when it moves
// the bar by a thousandth of the file at least; the last point still reaches it.
TEST(BlockScanFile, ProgressOnALargeFileMovesTheBarByAThousandthAtLeast) {
    // lastPoint is the highest offset of the form 100k+1 below the length, e.g. 249901 for 250000
    // bytes.
    struct Case {
        const char* name;
        std::size_t length;
        WPARAM lastPoint;
    };
    // Each case has its own minimum move: 250 for 250000 bytes, so moves are at least 300, and 200
    // for 200000 bytes. In the second case 199901 lies only 100 past 199801, so that point can
    // only go out as the last one.
    const Case cases[] = {
        {"last point sent on its own", 250000, 249901},
        {"last point held back, then sent", 200000, 199901},
        {"over a mebibyte", 1048576 + 7, 1048501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerFixture f;
        f.Open(std::string(c.length, 'x')).ScanBlockMarkers();
        const std::vector<RecordingWindow::Message>& sent = f.window.messages;
        // The checks need the range, point 0 and at least one point past them.
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], (RecordingWindow::Message{WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(c.length)}));
        EXPECT_EQ(sent[1], (RecordingWindow::Message{WM_PROGRESS_POS, 0, 0}));
        EXPECT_EQ(sent.back(), (RecordingWindow::Message{WM_PROGRESS_POS, c.lastPoint, 0}));
        // Every move but the last covers at least a thousandth of the file, which bounds the
        // number of points after the first two.
        EXPECT_LE(sent.size(), 2u + 1000u);
        const WPARAM minimumMove = c.length / 1000;
        for (std::size_t i = 2; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].message, WM_PROGRESS_POS);
            // Every later point lies on the same 100k+1 grid as on small files.
            EXPECT_EQ(sent[i].wParam % 100, 1u) << "not a progress point: " << sent[i].wParam;
            // Only the last point may lie closer to the one before it.
            if (i + 1 < sent.size()) {
                // Each point but the last must lie at least length/1000 past the one before it;
                // for the first later point, that earlier one is point 0.
                EXPECT_GE(sent[i].wParam - sent[i - 1].wParam, minimumMove);
            }
        }
    }
}

// The scan runs once uninterrupted for reference, then again with a window hook that clears
// m_nRunning when point 201 arrives.
TEST(BlockScanFile, StopEndsTheScanAfterTheOffsetThatSawIt) {
    std::string xml;
    for (int i = 0; i < 20; ++i) xml += "<w:p w:rsidR=\"1\"><w:r/></w:p>";
    ScannerFixture whole;
    // The comma operator runs the scan first and then hands the scanned scanner to MarkersOf.
    std::vector<Marker> all = MarkersOf((whole.Open(xml).ScanBlockMarkers(), *whole.scanner));

    ScannerFixture f;
    f.window.onMessage = [&](const RecordingWindow::Message& m) {
        // The hook runs while the scan is sending point 201, so the stop is seen during the offset
        // that sent it.
        if (m.message == WM_PROGRESS_POS && m.wParam == 201) f.app.m_nRunning.store(0);
    };
    // A stopped scan still returns 1 and keeps the markers it found.
    EXPECT_EQ(f.Open(xml).ScanBlockMarkers(), 1);
    std::vector<Marker> expected;
    // Only markers at offsets up to 201 remain: the scan finishes offset 201 and then ends, and
    // point 201 is its last message.
    for (const Marker& m : all)
        if (m.second <= 201) expected.push_back(m);
    EXPECT_EQ(MarkersOf(*f.scanner), expected);
    EXPECT_EQ(f.window.messages.back(), (RecordingWindow::Message{WM_PROGRESS_POS, 201, 0}));
}

// Each group places, relative to a mark: a table start, a paragraph start, and a paragraph end
// whose six bytes run from mark−3 to mark+3, straddling the mark. A table end follows 30 bytes
// past the mark.
TEST(BlockScanFile, TagsAcrossTheReadBufferBoundsAreFoundAtTheirOffsets) {
    // Tags placed around the 1 MiB marks, where the buffered reading turns over.
    std::string xml(3 * 1024 * 1024 + 100, ' ');
    std::vector<Marker> expected;
    auto put = [&](std::size_t at, const std::string& tag, const wchar_t* kind, int distance) {
        xml.replace(at, tag.size(), tag);
        // The marker offset is the tag position less the kind's distance, the same rule the scan
        // cases use.
        expected.emplace_back(kind, static_cast<int>(at) - distance);
    };
    for (std::size_t mark : {std::size_t{1} << 20, std::size_t{2} << 20, std::size_t{3} << 20}) {
        put(mark - 40, "<w:tbl>", L"TableStart", 18);
        put(mark - 20, "<w:p w:rsidR", L"ParaStart", 0);
        put(mark - 3, "</w:p>", L"ParaEnd", 12);
        put(mark + 30, "</w:tbl>", L"TableEnd", 25);
    }
    // Offsets in a group are mark−58, mark−20, mark−15 and mark+5, all distinct, so the unstable
    // sort still gives a single order.
    std::sort(expected.begin(), expected.end(), [](const Marker& a, const Marker& b) { return a.second < b.second; });
    ScannerFixture f;
    f.Open(xml).ScanBlockMarkers();
    EXPECT_EQ(MarkersOf(*f.scanner), expected);
}

// A collapse case given as marker names only; the test assigns offsets 10, 20, 30 and so on.
struct CollapseCase {
    const char* name;
    std::vector<std::wstring> markers;
    std::vector<std::wstring> expected;
};

const std::wstring PS = L"ParaStart", PE = L"ParaEnd", TS = L"TableStart", TE = L"TableEnd";

// With no document bytes behind them, starts and ends pair like brackets. Everything between a
// TableStart and its matching TableEnd is dropped, and an unmatched start keeps every marker after
// it.
const CollapseCase kCollapseCases[] = {
    {"table between paragraphs", {PS, TS, PS, PE, TE, PS, PE}, {PS, TS, TE, PS, PE}},
    // Without the document's bytes no row of the table is whole: its start stays
    // alone and the markers after it are kept.
    {"table start without end keeps the markers after it", {TS, PS, PE}, {TS, PS, PE}},
    {"nested table is swallowed by the outer table, which keeps its own end",
     {TS, PS, PE, TS, PS, PE, TE, PS, PE, TE}, {TS, TE}},
    {"two levels of nesting, then a paragraph", {TS, TS, TS, TE, TE, PS, PE, TE, PS, PE}, {TS, TE, PS, PE}},
    {"nested table whose outer end is missing keeps the inner table and what follows", {TS, TS, PS, PE, TE, PS, PE},
     {TS, TS, TE, PS, PE}},
    {"table start in last place", {PS, PE, TS}, {PS, PE, TS}},
    {"two tables in a row", {TS, PS, PE, TE, TS, PS, PE, TE}, {TS, TE, TS, TE}},
    {"one marker", {TS}, {TS}},
    {"no markers", {}, {}},
};

class Collapse : public testing::TestWithParam<CollapseCase> {};

// The scanner is opened on no file. Its markers are filled by hand, and the progress window is set
// so the messages can be checked.
TEST_P(Collapse, PairsEveryTableStartWithItsOwnTableEnd) {
    testing_support::TestApp app;
    RecordingWindow window;
    CDocxXmlScanner scanner;
    scanner.m_hProgressWnd = window.Handle();
    int offset = 0;
    // offset += 10 gives strictly rising offsets, so the later check shows that no kept marker
    // took another's offset.
    for (const std::wstring& name : GetParam().markers) scanner.m_Markers.push_back({name, offset += 10});
    scanner.CollapseTableMarkers();
    std::vector<std::wstring> names;
    for (const BlockMarker& m : scanner.m_Markers) names.push_back(m.m_strName);
    EXPECT_EQ(names, GetParam().expected);
    // Each kept marker keeps its own offset.
    for (std::size_t i = 1; i < scanner.m_Markers.size(); ++i)
        EXPECT_LT(scanner.m_Markers[i - 1].m_nOffset, scanner.m_Markers[i].m_nOffset);
    // The collapse sets a range of 100 and sends point 0. With these short lists, no other message
    // is expected.
    const std::vector<RecordingWindow::Message> progress = {{WM_PROGRESS_RANGE, 0, 100}, {WM_PROGRESS_POS, 0, 0}};
    EXPECT_EQ(window.messages, progress);
}

INSTANTIATE_TEST_SUITE_P(Markers, Collapse, testing::ValuesIn(kCollapseCases), testing_support::CaseName());

// With m_nRunning at 0 before the call, the collapse drops nothing, not even the paragraph inside
// the table.
TEST(CollapseStopped, LeavesTheMarkersAsTheyAre) {
    testing_support::TestApp app;
    app.m_nRunning.store(0);
    CDocxXmlScanner scanner;
    for (const std::wstring& name : {TS, PS, PE, TE}) scanner.m_Markers.push_back({name, 0});
    scanner.CollapseTableMarkers();
    EXPECT_EQ(scanner.m_Markers.size(), 4u);
}

// Tables whose end is missing, in real documents: the table ends after its last
// whole row (a TableEnd 25 bytes before the end of that row's "</w:tr>"), and
// every marker after that row is kept.
struct UnclosedCase {
    // xml is a damaged document, and expected holds the scan's markers after the collapse.
    const char* name;
    std::string xml;
    std::vector<Marker> expected;
};

// Builds a paragraph holding one run of the given text, using the shared support helpers.
std::string Para(const std::string& text) { return testing_support::ParagraphXml(testing_support::RunXml(text)); }
// Builds a row with an rsid attribute and one "<w:tc>" per cell. The "</w:tr>" that closes the
// string is the row end that TableEndAfter measures from.
std::string Row(const std::vector<std::string>& cells) {
    std::string xml = "<w:tr w:rsidR=\"00A1B2C3\">";
    for (const std::string& cell : cells) xml += "<w:tc>" + cell + "</w:tc>";
    return xml + "</w:tr>";
}
// Begins with "<w:tbl>" exactly, so TableStartOf finds the table by that tag.
const std::string kTableHead = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
const std::string kBody = "<w:document><w:body>";

// The markers that the scan records for xml, in order, for the tags of the given
// names at or after from.
std::vector<Marker> ScannedFrom(const std::string& xml, std::size_t from) {
    ScannerFixture f;
    f.Open(xml).ScanBlockMarkers();
    std::vector<Marker> out;
    for (const Marker& m : MarkersOf(*f.scanner)) {
        // Adds each kind's distance back, turning the marker offset into the tag's own position
        // before comparing it with from.
        const int distance = m.first == L"ParaEnd" ? 12 : m.first == L"TableStart" ? 18 : m.first == L"TableEnd" ? 25 : 0;
        if (m.second + distance >= static_cast<int>(from)) out.push_back(m);
    }
    return out;
}
// Gives the offset for the nth "<w:tbl>"; nth 1 picks the second table in the document.
Marker TableStartOf(const std::string& xml, std::size_t nth = 0) { return {TS, ProbeOf(xml, "<w:tbl>", 18, static_cast<int>(nth))}; }
Marker TableEndAfter(const std::string& xml, const std::string& lastRow) {
    // Trace: for a row ending at byte e, the TableEnd lies at e − 25, the offset a "</w:tbl>"
    // starting right at e would get. The row is found by its first occurrence.
    return {TE, static_cast<int>(xml.find(lastRow) + lastRow.size()) - 25};
}
// Takes a by value, so the caller's list is left as it was.
std::vector<Marker> Join(std::vector<Marker> a, const std::vector<Marker>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<UnclosedCase> UnclosedCases() {
    std::vector<UnclosedCase> cases;
    // Builds two whole two-cell rows; their paragraph markers vanish inside the collapsed table.
    const std::string r1 = Row({Para("a1"), Para("a2")}), r2 = Row({Para("b1"), Para("b2")});
    {
        const std::string xml = kBody + kTableHead + r1 + r2;
        // The expected markers are only the table start and an end placed right after r2.
        cases.push_back({"cut between rows", xml, {TableStartOf(xml), TableEndAfter(xml, r2)}});
    }
    {
        // The cut row's whole cell paragraph is kept as a paragraph.
        const std::string xml = kBody + kTableHead + r1 + r2 + "<w:tr w:rsidR=\"1\"><w:tc>" + Para("c1") + "</w:tc><w:tc><w:p";
        // The markers after r2 come straight from the scan, so the cut row's whole c1 paragraph
        // follows the table end.
        cases.push_back({"cut inside a row", xml,
                         Join({TableStartOf(xml), TableEndAfter(xml, r2)}, ScannedFrom(xml, xml.find(r2) + r2.size()))});
    }
    {
        // The cut falls 40 bytes into c1's paragraph. Its start tag is recorded but no end, and
        // the table ends after r1, the last whole row.
        const std::string xml = kBody + kTableHead + r1 + "<w:tr w:rsidR=\"1\"><w:tc>" + Para("c1").substr(0, 40);
        cases.push_back({"cut inside a cell's paragraph", xml,
                         {TableStartOf(xml), TableEndAfter(xml, r1), {PS, static_cast<int>(xml.rfind("<w:p "))}}});
    }
    {
        // Garbage took the rest of the table and its end; the body goes on after it.
        const std::string after = Para("after one") + Para("after two") + kTableHead + r1 + "</w:tbl>";
        const std::string xml = kBody + kTableHead + r1 + r2 + "<w:tr><w:tc>\x1A\x9C<w:\xFF\x03garbage" + after +
                                "</w:body></w:document>";
        // paragraphs[0] to [3] are the start and end markers of the two paragraphs in after, in
        // order.
        const std::vector<Marker> paragraphs = ScannedFrom(xml, xml.find(after));
        // The table ends after r2, the two paragraphs are kept, and the second table collapses in
        // the normal way to its start and its own "</w:tbl>".
        cases.push_back({"damaged stretch inside a table, then paragraphs and a table", xml,
                         {TableStartOf(xml), TableEndAfter(xml, r2), paragraphs[0], paragraphs[1], paragraphs[2],
                          paragraphs[3], TableStartOf(xml, 1), {TE, ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    {
        // A paragraph directly in the table: its "</w:tbl>" was lost just after a row.
        const std::string xml = kBody + kTableHead + r1 + Para("body") + Para("more");
        // A paragraph follows r1 at table level, so the table ends after r1 and both paragraphs
        // keep their markers.
        cases.push_back({"a paragraph after a whole row ends the table", xml,
                         Join({TableStartOf(xml), TableEndAfter(xml, r1)}, ScannedFrom(xml, xml.find(r1) + r1.size()))});
    }
    {
        // The damage took a row's end and the next row's start: the rows after it
        // are whole again, and the table goes on to the last of them.
        const std::string r4 = Row({Para("d1")});
        // The table end after r4 shows the table running past the damaged row. The cut row after
        // r4 adds its markers from the scan.
        const std::string xml = kBody + kTableHead + r1 + "<w:tr><w:tc>" + Para("b1") + "\x1A\x1A" + Para("c1") +
                                "</w:tc></w:tr>" + r4 + "<w:tr><w:tc>" + Para("e1");
        cases.push_back({"rows whole again after a damaged row", xml,
                         Join({TableStartOf(xml), TableEndAfter(xml, r4)}, ScannedFrom(xml, xml.find(r4) + r4.size()))});
    }
    {
        // Cut inside a nested table: the outer table keeps its whole first row;
        // the nested table, after it, keeps its own whole row.
        const std::string inner1 = Row({Para("i1")});
        // In the expected list, outerRow2[0] and [1] are o2's start and end, kept between the
        // outer end and the nested table's start. The nested table ends after inner1, its only
        // whole row.
        const std::string xml = kBody + kTableHead + r1 + "<w:tr><w:tc>" + Para("o2") + kTableHead + inner1 +
                                "<w:tr><w:tc>" + Para("i2") + "</w:tc>";
        const std::vector<Marker> outerRow2 = ScannedFrom(xml, xml.find(r1) + r1.size());
        cases.push_back({"cut inside a nested table", xml,
                         Join(Join({TableStartOf(xml), TableEndAfter(xml, r1), outerRow2[0], outerRow2[1]},
                                   {TableStartOf(xml, 1), TableEndAfter(xml, inner1)}),
                              ScannedFrom(xml, xml.find(inner1) + inner1.size()))});
    }
    {
        const std::string xml = kBody + kTableHead + "<w:tr><w:tc>" + Para("only") + "</w:tc>";
        // With no whole row there is no place for an end. The start stays, and every scanned
        // marker from the first "<w:tr" on is kept, as with an unmatched start in the collapse
        // cases.
        cases.push_back({"no whole row: the start stays alone", xml, Join({TableStartOf(xml)}, ScannedFrom(xml, xml.find("<w:tr")))});
    }
    {
        // Rows of a sound table after the unclosed one are not taken for its own.
        const std::string second = kTableHead + r2 + "</w:tbl>";
        // cut[0] and cut[1] are the "cut" paragraph's markers. end[0] is the sound table's own
        // TableEnd at the first "</w:tbl>", and end[1] and end[2] belong to the "end" paragraph;
        // r2's markers inside the sound table are swallowed.
        const std::string xml = kBody + kTableHead + r1 + "<w:tr><w:tc>" + Para("cut") + second + Para("end");
        const std::vector<Marker> cut = ScannedFrom(xml, xml.find(r1) + r1.size());
        const std::vector<Marker> end = ScannedFrom(xml, xml.find("</w:tbl>"));
        cases.push_back({"a later sound table keeps its own rows", xml,
                         {TableStartOf(xml), TableEndAfter(xml, r1), cut[0], cut[1], TableStartOf(xml, 1), end[0], end[1],
                          end[2]}});
    }
    return cases;
}

class UnclosedTables : public testing::TestWithParam<UnclosedCase> {};

// Unlike the Collapse cases, this scanner is opened on the bytes. The collapse can therefore look
// for an unclosed table's last whole row.
TEST_P(UnclosedTables, EndAfterTheirLastWholeRowAndKeepWhatFollows) {
    ScannerFixture f;
    CDocxXmlScanner& scanner = f.Open(GetParam().xml);
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    EXPECT_EQ(MarkersOf(scanner), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, UnclosedTables, testing::ValuesIn(UnclosedCases()), testing_support::CaseName());

}  // namespace
