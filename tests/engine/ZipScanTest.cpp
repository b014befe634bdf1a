// Where the scan finds headers, what progress it reports, and how it stops.
#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::Le16;
using testing_support::Le32;
using testing_support::OverwriteBytes;
using testing_support::PackageBuilder;
using Messages = std::vector<RecordingWindow::Message>;
using Offsets = std::vector<ULONGLONG>;

constexpr std::size_t kMiB = 1u << 20;
const std::string kLocalSignature = "PK\x03\x04";
const std::string kCentralSignature = "PK\x01\x02";

// A 30-byte local header with the fields the scan's test reads.
std::string Header(std::uint16_t version, std::uint16_t flags, std::uint32_t compressed, std::uint16_t nameLength = 0,
                   std::uint16_t extraLength = 0) {
    return kLocalSignature + Le16(version) + Le16(flags) + Le16(0) + Le32(0) + Le32(0) + Le32(compressed) +
           Le32(compressed) + Le16(nameLength) + Le16(extraLength);
}
std::string ValidHeader(std::uint32_t compressed) { return Header(20, 0, compressed); }
std::string InvalidHeader() { return Header(20, 0x8000, 0); }

struct Placement {
    std::size_t offset;
    std::string bytes;
};

std::string Zeros(std::size_t length, const std::vector<Placement>& placements) {
    std::string package(length, '\0');
    for (const Placement& p : placements) OverwriteBytes(package, p.offset, p.bytes);
    return package;
}

class ZipScanTest : public ZipFixture {
protected:
    int SalvageRecorded(const std::string& package) { return Salvage(package, m_window.Handle()); }
    RecordingWindow m_window;
};

TEST_F(ZipScanTest, PackageThatCannotBeOpenedGivesZeroAndNoMessage) {
    m_zip.m_hProgressWnd = m_window.Handle();
    EXPECT_EQ(m_zip.Unzip(m_folder.Join(L"missing.docx"), OutFolder()), 0);

    ASSERT_TRUE(testing_support::WriteFileBytes(PackagePath(), PackageBuilder::Stored("a", "a").data));
    CFile holder;
    ASSERT_TRUE(holder.Open(PackagePath(), CFile::modeRead | CFile::shareExclusive));
    EXPECT_EQ(m_zip.Unzip(PackagePath(), OutFolder()), 0);
    EXPECT_TRUE(m_window.messages.empty());
    EXPECT_TRUE(Output().empty());
}

TEST_F(ZipScanTest, PackagesTooShortForASignatureGiveNothing) {
    for (std::size_t length : {0, 1, 2, 3}) {
        SCOPED_TRACE(length);
        m_window.messages.clear();
        EXPECT_EQ(SalvageRecorded(std::string(length, 'P')), 1);
        EXPECT_TRUE(m_zip.m_HeaderOffsets.empty());
        EXPECT_EQ(m_window.messages, (Messages{Range(), Pos(0), Pos(1000)}));
    }
    EXPECT_TRUE(Output().empty());
}

// Below 1 MiB only the tail scan runs: every local signature counts, without a
// test and without skipping data, up to the first central directory signature.
TEST_F(ZipScanTest, TailRecordsEverySignatureUpToTheCentralDirectory) {
    const std::string package = Zeros(400, {{10, InvalidHeader()},
                                            {20, kLocalSignature},  // inside the header at 10
                                            {100, ValidHeader(200)},
                                            {200, kCentralSignature},
                                            {300, kLocalSignature}});
    EXPECT_EQ(SalvageRecorded(package), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{10, 20, 100, 200}));
    EXPECT_TRUE(m_zip.m_bCentralDirFound);
    // A progress point after each local signature (4 bytes on), then the extraction's
    // start, one per entry (the central directory counts as one; the first entry's 0
    // repeats the start and is not sent) and the end.
    EXPECT_EQ(m_window.messages, (Messages{Range(), Pos(PerMilleOf(14, 400)), Pos(PerMilleOf(24, 400)),
                                           Pos(PerMilleOf(104, 400)), Pos(0), Pos(250), Pos(500), Pos(750),
                                           Pos(1000)}));
}

TEST_F(ZipScanTest, CentralDirectoryAtTheStartEndsTheScan) {
    EXPECT_EQ(SalvageRecorded(Zeros(100, {{0, kCentralSignature}, {50, ValidHeader(0)}})), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{0}));
}

// Progress points stand at multiples of 10,000 reached byte by byte; a signature's
// own report replaces the point it lands on, and a central directory signature on
// a point would report it a second time, which the bar already shows.
TEST_F(ZipScanTest, TailProgressPoints) {
    const std::size_t length = 25000;
    EXPECT_EQ(SalvageRecorded(Zeros(length, {{9996, kLocalSignature}, {20000, kCentralSignature}})), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{9996, 20000}));
    EXPECT_EQ(m_window.messages,
              (Messages{Range(), Pos(PerMilleOf(10000, length)), Pos(PerMilleOf(20000, length)), Pos(0),
                        Pos(500), Pos(1000)}));
}

struct WindowCase {
    const char* name;
    std::size_t length;
    std::vector<Placement> placements;
    Offsets expected;
};

const WindowCase kWindowCases[] = {
    {"NoSignature", kMiB, {}, {}},
    // An empty entry among the window's last positions is found again by the next
    // scan, which begins 30 bytes before the point where the window stopped.
    {"EmptyEntryAtLastTestedPositionIsRecordedTwice", kMiB, {{1048545, ValidHeader(0)}}, {1048545, 1048545}},
    {"FirstUntestedPositionIsLeftToTheTail", kMiB, {{1048546, InvalidHeader()}}, {1048546}},
    {"LastPositionOfTheTail", kMiB, {{1048572, kLocalSignature}}, {1048572}},
    {"CentralDirectoryInAWindowEndsTheScan",
     kMiB,
     {{524288, kCentralSignature}, {600000, ValidHeader(0)}, {1048560, kLocalSignature}},
     {524288}},
    {"InvalidHeaderIsSteppedOverByItsLength",
     kMiB,
     {{100, InvalidHeader()}, {110, kLocalSignature}, {130, kLocalSignature}},
     {130}},
    // The data is skipped by the compressed size alone, not the name or the extra field.
    {"ValidHeaderSkipsItsData",
     kMiB,
     {{1000, Header(20, 0, 50, 10, 4)}, {1040, kLocalSignature}, {1080, kLocalSignature}},
     {1000, 1080}},
    // A header that passes the test has its data skipped, so the probe 40 bytes on
    // is found only behind a header that fails it.
    {"HeaderFieldsReadAsSigned16Bit",
     kMiB,
     {{1000, Header(20, 0, 100, 1024)},
      {1040, kLocalSignature},
      {2000, Header(20, 0, 100, 1025)},
      {2040, kLocalSignature},
      {3000, Header(20, 0, 100, 0x8000)},
      {3040, kLocalSignature},
      {4000, Header(0x8000, 0, 100)},
      {4040, kLocalSignature},
      {5000, Header(20, 0, 100, 0, 0x8000)},
      {5040, kLocalSignature},
      {6000, Header(20, 0x7FFF, 100)},
      {6040, kLocalSignature},
      {7000, Header(20, 0x8000, 100)},
      {7040, kLocalSignature}},
     {1000, 2040, 3000, 4040, 5040, 6000, 7040}},
    // An entry that reaches past the window's end makes the scan jump whole windows;
    // the next window begins 30 bytes before the jump's target, inside the data.
    {"JumpOverALargeEntry",
     3 * kMiB,
     {{100, ValidHeader(2000000)}, {500000, kLocalSignature}, {kMiB - 20, kLocalSignature}, {kMiB + 40, kLocalSignature}},
     {100, kMiB - 20, kMiB + 40}},
    {"JumpPastTheEndEndsTheScan",
     3 * kMiB,
     {{100, ValidHeader(0xFFFFFFF0)}, {2 * kMiB, kLocalSignature}, {3 * kMiB - 10, kLocalSignature}},
     {100}},
    {"HeaderAcrossTheWindowEdgeIsFoundByTheNextWindow",
     2 * kMiB + 100,
     {{kMiB - 10, ValidHeader(5)}, {kMiB + 25, kLocalSignature}, {2 * kMiB + 50, kLocalSignature}},
     {kMiB - 10, kMiB + 25, 2 * kMiB + 50}},
};

class ZipWindowTest : public ZipScanTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ZipWindowTest, RecordsTheOffsetsOfItsRules) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(SalvageRecorded(Zeros(c.length, c.placements)), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One window tests positions 0 to 1,048,545 and reports the progress points among
// them; the tail (from 1,048,516) holds no further point.
TEST_F(ZipScanTest, ProgressOfAOneMebibytePackage) {
    EXPECT_EQ(SalvageRecorded(std::string(kMiB, '\0')), 1);
    Messages expected{Range()};
    for (std::size_t point = 10000; point <= 1048546; point += 10000) expected.push_back(Pos(PerMilleOf(point, kMiB)));
    expected.push_back(Pos(0));
    expected.push_back(Pos(1000));
    EXPECT_EQ(m_window.messages, expected);
}

TEST_F(ZipScanTest, ProgressAfterHeadersInAWindow) {
    const std::size_t length = kMiB;
    EXPECT_EQ(SalvageRecorded(Zeros(length, {{9990, ValidHeader(0)}, {30000, InvalidHeader()}, {50000, ValidHeader(2 * kMiB)}})), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{9990, 50000}));
    // The valid empty entry at 9,990 moves the scan to 10,020, past the point 10,000;
    // a header met on a point reports the point, then its own new position (at 30,030
    // the same per-mille as the point, so not sent again).
    const Messages expected{Range(),
                            Pos(PerMilleOf(10020, length)),
                            Pos(PerMilleOf(20000, length)),
                            Pos(PerMilleOf(30000, length)),
                            Pos(PerMilleOf(40000, length)),
                            Pos(PerMilleOf(50000, length)),
                            Pos(PerMilleOf(2 * kMiB, length)),  // the jump's target, past the end
                            Pos(0),
                            Pos(500),
                            Pos(1000)};
    EXPECT_EQ(m_window.messages, expected);
}

TEST_F(ZipScanTest, StopBeforeTheScanExtractsNothing) {
    PackageBuilder b;
    b.AddStored("a.txt", "a");
    m_app.m_nRunning.store(0);
    EXPECT_EQ(SalvageRecorded(b.Build().bytes), 1);
    EXPECT_TRUE(m_zip.m_HeaderOffsets.empty());
    EXPECT_EQ(m_window.messages, (Messages{Range(), Pos(0), Pos(1000)}));
    EXPECT_TRUE(Output().empty());
}

TEST_F(ZipScanTest, StopDuringTheTailScan) {
    PackageBuilder b;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) b.AddDeflated(name, name);
    const testing_support::BuiltPackage package = b.Build();
    int reports = 0;
    m_window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && ++reports == 2) m_app.m_nRunning.store(0);
    };
    EXPECT_EQ(SalvageRecorded(package.bytes), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{package.localHeaderOffsets[0], package.localHeaderOffsets[1]}));
    const std::size_t length = package.bytes.size();
    EXPECT_EQ(m_window.messages, (Messages{Range(), Pos(PerMilleOf(package.localHeaderOffsets[0] + 4, length)),
                                           Pos(PerMilleOf(package.localHeaderOffsets[1] + 4, length)), Pos(0),
                                           Pos(1000)}));
    EXPECT_TRUE(Output().empty());
}

TEST_F(ZipScanTest, StopDuringTheWindowScan) {
    const std::string package = Zeros(3 * kMiB, {{5000, InvalidHeader()}, {2 * kMiB, kLocalSignature}});
    m_window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && m.wParam == PerMilleOf(10000, package.size())) m_app.m_nRunning.store(0);
    };
    EXPECT_EQ(SalvageRecorded(package), 1);
    EXPECT_TRUE(m_zip.m_HeaderOffsets.empty());  // a header that fails the test is not recorded
    EXPECT_EQ(m_window.messages, (Messages{Range(), Pos(PerMilleOf(5030, package.size())),
                                           Pos(PerMilleOf(10000, package.size())), Pos(0), Pos(1000)}));
}

// The entry that has begun is finished; no further entry is begun.
TEST_F(ZipScanTest, StopDuringTheExtraction) {
    PackageBuilder b;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) b.AddStored(name, name);
    std::size_t index = 0;
    // Messages: the range, one per header (4), the extraction's start (which entry 0's
    // position repeats, so it is not sent again), entry 1.
    m_window.onMessage = [&](const RecordingWindow::Message&) {
        if (++index == 7) m_app.m_nRunning.store(0);
    };
    EXPECT_EQ(SalvageRecorded(b.Build().bytes), 1);
    EXPECT_EQ(Output(), (std::map<std::string, std::string>{{"a.txt", "a.txt"}, {"b.txt", "b.txt"}}));
    ASSERT_EQ(m_window.messages.size(), 8u);
    EXPECT_EQ(m_window.messages[5], Pos(0));
    EXPECT_EQ(m_window.messages[6], Pos(200));
    EXPECT_EQ(m_window.messages[7], Pos(1000));
}

TEST_F(ZipScanTest, TwoCallsOnOneObject) {
    PackageBuilder first;
    first.AddStored("first.txt", "1");
    first.AddStored("shared.txt", "from the first");
    PackageBuilder second;
    second.AddDeflated("second.xml", "2222222222222222222222");
    const testing_support::BuiltPackage secondPackage = second.Build();

    EXPECT_EQ(Salvage(first.Build().bytes), 1);
    const CString secondPath = m_folder.Join(L"second.docx");
    const CString secondOut = m_folder.Join(L"second/");
    ASSERT_TRUE(testing_support::WriteFileBytes(secondPath, secondPackage.bytes));
    _wmkdir(m_folder.Join(L"second"));
    EXPECT_EQ(m_zip.Unzip(secondPath, secondOut), 1);

    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{0, secondPackage.centralDirectoryOffset}));
    EXPECT_EQ(ReadTree(secondOut), (std::map<std::string, std::string>{{"second.xml", "2222222222222222222222"}}));
    EXPECT_EQ(Output().size(), 2u);
}

// A Stop met in the last window leaves the tail unscanned.
TEST_F(ZipScanTest, StopInTheLastWindowSkipsTheTail) {
    const std::string package = Zeros(kMiB + 200, {{kMiB + 100, kLocalSignature}});
    const WPARAM lastPoint = PerMilleOf(1040000, package.size());
    m_window.onMessage = [&](const RecordingWindow::Message& m) {
        if (m.message == WM_PROGRESS_POS && m.wParam == lastPoint) m_app.m_nRunning.store(0);
    };
    EXPECT_EQ(SalvageRecorded(package), 1);
    EXPECT_TRUE(m_zip.m_HeaderOffsets.empty());
    m_app.m_nRunning.store(1);
    m_window.onMessage = nullptr;
    EXPECT_EQ(SalvageRecorded(package), 1);
    EXPECT_EQ(m_zip.m_HeaderOffsets, (Offsets{kMiB + 100}));
}

// The scanned range: from m_nScanStart (0 when past the end) to m_nScanEnd (the end
// of the file when 0, not above the start, or past the end).
TEST_F(ZipScanTest, ScanRangeMembers) {
    const std::string package =
        Zeros(400, {{50, kLocalSignature}, {150, kLocalSignature}, {250, kLocalSignature}, {350, kLocalSignature}});
    struct Case {
        ULONGLONG start, end;
        Offsets expected;
    };
    const Case cases[] = {
        {100, 300, {150, 250}}, {100, 0, {150, 250, 350}}, {500, 200, {50, 150}},
        {300, 200, {350}},      {0, 1000, {50, 150, 250, 350}}, {0, 253, {50, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        m_zip.m_nScanStart = c.start;
        m_zip.m_nScanEnd = c.end;
        EXPECT_EQ(Salvage(package), 1);
        EXPECT_EQ(m_zip.m_HeaderOffsets, c.expected);
    }
}

}  // namespace
}  // namespace zip_tests
