// The block scan and the collapse of table markers.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "platform/core/Messages.h"

using namespace scanner_test;
using testing_support::RecordingWindow;

namespace {

struct ScanCase {
    const char* name;
    std::string xml;
    std::vector<Marker> expected;
};

// A body head long enough that every tag of a case lies past the first 25 bytes.
const std::string kHead = "<w:document><w:body>     ";

std::vector<ScanCase> ScanCases() {
    std::vector<ScanCase> cases;
    {
        std::string xml = "<w:p w:rsidR=\"00A1\"><w:r><w:t>Hi</w:t></w:r></w:p>";
        cases.push_back({"paragraph with rsid at offset 0", xml, {{L"ParaStart", 0}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        std::string xml = kHead + "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77\"><w:r><w:t>x</w:t></w:r></w:p>";
        cases.push_back({"paragraph with w14:paraId", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p ", 0)}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        std::string xml = kHead + "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
        cases.push_back({"plain paragraph, and pPr is no paragraph", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p>", 0)}, {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)}}});
    }
    {
        std::string xml = kHead + "<w:p\r\n  w:rsidRDefault=\"00\"><w:r/></w:p><w:p\tw:x=\"1\"/>" + std::string(12, ' ');
        cases.push_back({"white space after the element name, self-closing paragraph", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p\r", 0)},
                          {L"ParaEnd", ProbeOf(xml, "</w:p>", 12)},
                          {L"ParaStart", ProbeOf(xml, "<w:p\t", 0)}}});
    }
    {
        std::string xml = kHead + "<w:p/><w:pict/><w:proofErr/>" + std::string(20, ' ');
        cases.push_back({"no start tag of another element or of an empty paragraph", xml, {}});
    }
    {
        std::string xml = kHead + "<w:p w:rsidR=\"1\"><w:r/></w:p><w:tbl><w:tr><w:tc><w:p><w:r/></w:p></w:tc></w:tr></w:tbl>";
        int paraEnd = ProbeOf(xml, "</w:p>", 12);
        // The cell's paragraph is shorter than the start window, so its end's probe
        // comes before its start.
        cases.push_back({"paragraph end directly before a table start: same offset, in kind order", xml,
                         {{L"ParaStart", ProbeOf(xml, "<w:p ", 0)},
                          {L"ParaEnd", paraEnd},
                          {L"TableStart", paraEnd},
                          {L"ParaEnd", ProbeOf(xml, "</w:p>", 12, 1)},
                          {L"ParaStart", ProbeOf(xml, "<w:p>", 0)},
                          {L"TableEnd", ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    cases.push_back({"tags before byte 12, 18 and 25 are not found", "<w:p></w:p><w:tbl></w:tbl>" + std::string(40, ' '),
                     {{L"ParaStart", 0}}});
    cases.push_back({"a file shorter than the start window", "<w:p></w:p>", {}});
    {
        std::string xml = kHead + "<w:tbl></w:tbl>";
        cases.push_back({"table tags in the last bytes of the file", xml,
                         {{L"TableStart", ProbeOf(xml, "<w:tbl>", 18)}, {L"TableEnd", ProbeOf(xml, "</w:tbl>", 25)}}});
    }
    {
        std::string xml = kHead + "<w:tbl></w:tb";
        cases.push_back({"a file that ends inside a tag", xml, {{L"TableStart", ProbeOf(xml, "<w:tbl>", 18)}}});
    }
    cases.push_back({"case matters", kHead + "<W:P w:rsidR=\"1\"></W:P><w:TBL></w:Tbl>" + std::string(30, ' '), {}});
    return cases;
}

class BlockScan : public testing::TestWithParam<ScanCase> {};

TEST_P(BlockScan, RecordsEveryTagAtItsProbeOffset) {
    ScannerFixture f;
    CDocxXmlScanner& scanner = f.Open(GetParam().xml);
    ASSERT_EQ(f.opened, 1);
    EXPECT_EQ(scanner.ScanBlockMarkers(), 1);
    EXPECT_EQ(MarkersOf(scanner), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, BlockScan, testing::ValuesIn(ScanCases()),
                         testing_support::CaseName());

TEST(BlockScanFile, OpeningReportsWhetherTheFileIsOpen) {
    testing_support::TestApp app;
    testing_support::TempFolder folder;
    CDocxXmlScanner scanner;
    EXPECT_EQ(scanner.OpenDocumentXml(folder.Path() + L"word/document.xml"), 0);
    EXPECT_EQ(scanner.OpenDocumentXml(folder.Path()), 0);  // a folder is no document
    CString path = testing_support::WriteDocumentXml(folder.Path(), "<w:document/>");
    EXPECT_EQ(scanner.OpenDocumentXml(path), 1);
}

TEST(BlockScanFile, ProgressGoesToTheWindowEveryHundredOffsets) {
    const UINT range = WM_PROGRESS_RANGE, pos = WM_PROGRESS_POS;
    struct Case {
        std::size_t length;
        std::vector<RecordingWindow::Message> expected;
    };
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
    struct Case {
        const char* name;
        std::size_t length;
        WPARAM lastPoint;
    };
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
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], (RecordingWindow::Message{WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(c.length)}));
        EXPECT_EQ(sent[1], (RecordingWindow::Message{WM_PROGRESS_POS, 0, 0}));
        EXPECT_EQ(sent.back(), (RecordingWindow::Message{WM_PROGRESS_POS, c.lastPoint, 0}));
        EXPECT_LE(sent.size(), 2u + 1000u);
        const WPARAM minimumMove = c.length / 1000;
        for (std::size_t i = 2; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].message, WM_PROGRESS_POS);
            EXPECT_EQ(sent[i].wParam % 100, 1u) << "not a progress point: " << sent[i].wParam;
            // Only the last point may lie closer to the one before it.
            if (i + 1 < sent.size()) {
                EXPECT_GE(sent[i].wParam - sent[i - 1].wParam, minimumMove);
            }
        }
    }
}

TEST(BlockScanFile, StopEndsTheScanAfterTheOffsetThatSawIt) {
    std::string xml;
    for (int i = 0; i < 20; ++i) xml += "<w:p w:rsidR=\"1\"><w:r/></w:p>";
    ScannerFixture whole;
    std::vector<Marker> all = MarkersOf((whole.Open(xml).ScanBlockMarkers(), *whole.scanner));

    ScannerFixture f;
    f.window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && m.wParam == 201) f.app.m_nRunning.store(0);
    };
    EXPECT_EQ(f.Open(xml).ScanBlockMarkers(), 1);
    std::vector<Marker> expected;
    for (const Marker& m : all)
        if (m.second <= 201) expected.push_back(m);
    EXPECT_EQ(MarkersOf(*f.scanner), expected);
    EXPECT_EQ(f.window.messages.back(), (RecordingWindow::Message{WM_PROGRESS_POS, 201, 0}));
}

TEST(BlockScanFile, TagsAcrossTheReadBufferBoundsAreFoundAtTheirOffsets) {
    // Tags placed around the 1 MiB marks, where the buffered reading turns over.
    std::string xml(3 * 1024 * 1024 + 100, ' ');
    std::vector<Marker> expected;
    auto put = [&](std::size_t at, const std::string& tag, const wchar_t* kind, int distance) {
        xml.replace(at, tag.size(), tag);
        expected.emplace_back(kind, static_cast<int>(at) - distance);
    };
    for (std::size_t mark : {std::size_t{1} << 20, std::size_t{2} << 20, std::size_t{3} << 20}) {
        put(mark - 40, "<w:tbl>", L"TableStart", 18);
        put(mark - 20, "<w:p w:rsidR", L"ParaStart", 0);
        put(mark - 3, "</w:p>", L"ParaEnd", 12);
        put(mark + 30, "</w:tbl>", L"TableEnd", 25);
    }
    std::sort(expected.begin(), expected.end(), [](const Marker& a, const Marker& b) { return a.second < b.second; });
    ScannerFixture f;
    f.Open(xml).ScanBlockMarkers();
    EXPECT_EQ(MarkersOf(*f.scanner), expected);
}

struct CollapseCase {
    const char* name;
    std::vector<std::wstring> markers;
    std::vector<std::wstring> expected;
};

const std::wstring PS = L"ParaStart", PE = L"ParaEnd", TS = L"TableStart", TE = L"TableEnd";

const CollapseCase kCollapseCases[] = {
    {"table between paragraphs", {PS, TS, PS, PE, TE, PS, PE}, {PS, TS, TE, PS, PE}},
    {"table start without end keeps the last marker", {TS, PS, PE}, {TS, PE}},
    {"nested table is swallowed by the outer table, which keeps its own end",
     {TS, PS, PE, TS, PS, PE, TE, PS, PE, TE}, {TS, TE}},
    {"two levels of nesting, then a paragraph", {TS, TS, TS, TE, TE, PS, PE, TE, PS, PE}, {TS, TE, PS, PE}},
    {"nested table whose outer end is missing keeps the last marker", {TS, TS, PS, PE, TE, PS, PE}, {TS, PE}},
    {"table start in last place", {PS, PE, TS}, {PS, PE, TS}},
    {"two tables in a row", {TS, PS, PE, TE, TS, PS, PE, TE}, {TS, TE, TS, TE}},
    {"one marker", {TS}, {TS}},
    {"no markers", {}, {}},
};

class Collapse : public testing::TestWithParam<CollapseCase> {};

TEST_P(Collapse, PairsEveryTableStartWithItsOwnTableEnd) {
    testing_support::TestApp app;
    RecordingWindow window;
    CDocxXmlScanner scanner;
    scanner.m_hProgressWnd = window.Handle();
    int offset = 0;
    for (const std::wstring& name : GetParam().markers) scanner.m_Markers.push_back({name, offset += 10});
    scanner.CollapseTableMarkers();
    std::vector<std::wstring> names;
    for (const BlockMarker& m : scanner.m_Markers) names.push_back(m.m_strName);
    EXPECT_EQ(names, GetParam().expected);
    // Each kept marker keeps its own offset.
    for (std::size_t i = 1; i < scanner.m_Markers.size(); ++i)
        EXPECT_LT(scanner.m_Markers[i - 1].m_nOffset, scanner.m_Markers[i].m_nOffset);
    const std::vector<RecordingWindow::Message> progress = {{WM_PROGRESS_RANGE, 0, 100}, {WM_PROGRESS_POS, 0, 0}};
    EXPECT_EQ(window.messages, progress);
}

INSTANTIATE_TEST_SUITE_P(Markers, Collapse, testing::ValuesIn(kCollapseCases), testing_support::CaseName());

TEST(CollapseStopped, LeavesTheMarkersAsTheyAre) {
    testing_support::TestApp app;
    app.m_nRunning.store(0);
    CDocxXmlScanner scanner;
    for (const std::wstring& name : {TS, PS, PE, TE}) scanner.m_Markers.push_back({name, 0});
    scanner.CollapseTableMarkers();
    EXPECT_EQ(scanner.m_Markers.size(), 4u);
}

}  // namespace
