// The preview jobs end to end on packages built in code: what the page shows, in
// order, from the start of the job to its end.
#include <QImage>
#include <QWebEngineView>

#include <filesystem>
#include <optional>
#include <tuple>

#include "app/pages/JobTexts.h"
#include "DamagedDocx.h"
#include "FileSizeLimit.h"
#include "PreviewTestSupport.h"
#include "SpecialFiles.h"
#include "platform/core/TextConversion.h"

using testing_support::TempFolder;

namespace {

using Bar = std::tuple<int, int, int>;  // range low, range high, position

const CString kRunning = kPreviewStatusRunning;
const CString kAnalyzingFile = kPreviewStatusAnalyzingFile;
const CString kExtractingImages = kPreviewStatusExtractingImages;
const CString kImagesDone = kPreviewStatusImagesDone;
const CString kScanning = kStatusScanning;
const CString kAnalyzing = kStatusAnalyzing;
const CString kCompleted = kPreviewStatusCompleted;
const CString kAborted = kStatusAborted;
const CString kLogStarts = kPreviewLogStarts;
const CString kLogImages = kPreviewLogRecoveringImages;

const std::vector<CString> kEngineStatuses = {kScanning,         kAnalyzing,       kStatusPreparing, kStatusExtracting,
                                              kStatusWriting,    kStatusVerifying, kCompleted};

std::vector<CString> Concat(std::vector<CString> a, const std::vector<CString>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool IsFrame(const QImage& image) {
    for (int i = 0; i < 200; ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, 199), QPoint(0, i), QPoint(199, i)})
            if (image.pixel(p) != 0xFF000000u) return false;
    return true;
}

}  // namespace

class PreviewJobsTest : public PreviewPageTest {
protected:
    std::vector<Bar> Bars() const {
        return Channel<Bar>([](const PreviewPageState& s) { return Bar{s.barLow, s.barHigh, s.barPos}; });
    }
    std::vector<int> Running() const { return Channel<int>([](const PreviewPageState& s) { return s.running; }); }
    std::vector<bool> StopShown() const { return Channel<bool>([](const PreviewPageState& s) { return s.stopShown; }); }
    std::vector<bool> NextShown() const { return Channel<bool>([](const PreviewPageState& s) { return s.nextShown; }); }

    // The ends every job shares: Stop hidden, Next shown, the flag down, no scanner
    // left, nothing of the trial output left in the work folder.
    void ExpectEnded(const CString& finalStatus) {
        const PreviewPageState end = Snapshot();
        EXPECT_EQ(end.status, finalStatus);
        EXPECT_TRUE(end.statusShown);
        EXPECT_FALSE(end.stopShown);
        EXPECT_TRUE(end.nextShown);
        EXPECT_EQ(end.running, 0);
        EXPECT_EQ(m_page->m_pScanner, nullptr);
        EXPECT_FALSE(WorkFolderExists());
        EXPECT_EQ(Running(), (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(StopShown(), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(NextShown(), (std::vector<bool>{true, false, true}));
    }

    // Items Image1..ImageN with images 0..N-1: 200 x 200, framed, white shown as
    // the list's background; each thumbnail shows its own picture.
    void ExpectThumbnails(int count) {
        std::vector<CString> captions;
        for (int k = 1; k <= count; ++k) captions.push_back(CString(L"Image") + CString(std::to_wstring(k)));
        EXPECT_EQ(ThumbnailCaptions(), captions);
        ASSERT_EQ(m_page->m_imgThumbnails.GetImageCount(), count);
        if (count > 0) {
            EXPECT_EQ(m_page->m_lstImages.GetImageList(LVSIL_NORMAL), &m_page->m_imgThumbnails);
        }
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(m_page->m_lstImages.GetItemImage(k), k);
            const QImage image = m_page->m_imgThumbnails.GetImage(k);
            ASSERT_EQ(image.size(), QSize(200, 200));
            EXPECT_TRUE(IsFrame(image));
            const CString file = FileNameOf(m_app.m_arrImageFiles.GetAt(k));
            if (file == L"image1.png") {
                EXPECT_EQ(image.pixel(100, 100), 0xFFCC2020u);
            } else if (file == L"image2.jpeg") {
                EXPECT_NEAR(qBlue(image.pixel(100, 100)), 0xC0, 8);
                EXPECT_EQ(qAlpha(image.pixel(100, 100)), 255);
            } else if (file == L"broken.png") {
                // The stand-in: grey, not white, so it shows.
                EXPECT_EQ(image.pixel(100, 40), 0xFFD4D4D4u);
            } else {
                ASSERT_EQ(file, L"image3.png");
                EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0) << "white is the list's background";
                EXPECT_EQ(image.pixel(100, 100), 0xFF000000u) << "the dot stays";
            }
        }
    }
};

TEST_F(PreviewJobsTest, StandardJobWithThreePictures) {
    Open(1, BuildDamagedPackage(ThreePictures()));
    WaitForJob();

    EXPECT_EQ(Statuses(), Concat({kRunning, kAnalyzingFile, kExtractingImages, kImagesDone}, kEngineStatuses));
    ExpectEnded(kCompleted);
    // The unzip step's two runs, then the image loop's percentage bar.
    ASSERT_GE(m_page->progressMessages.size(), 2u);
    EXPECT_EQ(m_page->progressMessages.front(), (ProgressMessage{WM_PROGRESS_RANGE, 0, 1000}));
    EXPECT_TRUE(ContainsInOrder(Bars(), {Bar{0, 100, 0}, Bar{0, 100, 1}, Bar{0, 100, 2}, Bar{0, 100, 100}}));
    EXPECT_FALSE(Snapshot().barShown);
    EXPECT_EQ(Snapshot().barPos, 0);
    ExpectThumbnails(3);

    // The recovered text and table stay in the view after the work folder went.
    EXPECT_EQ(m_page->m_lstLog.IsWindowVisible(), FALSE);
    ASSERT_NE(m_page->m_Browser.View(), nullptr);
    const QString text = BrowserText();
    for (const char* expected : {"Quarterly report", "North", "1200", "South", "950", "Gr\xC3\xBC\xC3\x9F" "e aus dem Keller"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// The work folder is named after the document; a name that is not UTF-8 must
// still lead the view to the preview written there.
TEST_F(PreviewJobsTest, StandardJobOnANameThatIsNotUtf8ShowsItsText) {
    const CString name = FromUtf8("caf\xE9.docx");
    Open(1, BuildDamagedPackage(ThreePictures()), name.c_str());
    WaitForJob();

    ExpectEnded(kCompleted);
    ExpectThumbnails(3);
    ASSERT_NE(m_page->m_Browser.View(), nullptr);
    const QString text = BrowserText();
    EXPECT_TRUE(text.contains(QStringLiteral("Quarterly report"))) << text.toStdString();
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(PreviewJobsTest, AdvancedJobWithThreePictures) {
    Open(2, BuildDamagedPackage(ThreePictures()));
    WaitForJob();

    EXPECT_EQ(Statuses(), Concat({kRunning, kAnalyzingFile, kExtractingImages, kImagesDone}, kEngineStatuses));
    ExpectEnded(kCompleted);
    EXPECT_EQ(LogLines(), (std::vector<CString>{kLogStarts, kLogImages, L"Image1 recovered...", L"Image2 recovered...",
                                                L"Image3 recovered...", kCompleted}));
    EXPECT_TRUE(ContainsInOrder(Bars(), {Bar{0, 3, 0}, Bar{0, 3, 1}, Bar{0, 3, 2}, Bar{0, 3, 3}}));
    EXPECT_FALSE(Snapshot().barShown);
    ExpectThumbnails(3);
    EXPECT_EQ(m_page->m_Browser.View(), nullptr);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(PreviewJobsTest, APictureThatCannotBeReadGetsAStandIn) {
    std::vector<PackagePicture> pictures = ThreePictures();
    pictures[1] = {"broken.png", "\x89PNG not really"};
    Open(2, BuildDamagedPackage(pictures));
    WaitForJob();
    ExpectEnded(kCompleted);
    // Item k keeps image k: the unreadable picture's item shows the stand-in.
    ExpectThumbnails(3);
    EXPECT_EQ(LogLines(), (std::vector<CString>{kLogStarts, kLogImages, L"Image1 recovered...", L"Image2 recovered...",
                                                L"Image3 recovered...", kCompleted}));
}

TEST_F(PreviewJobsTest, StandardJobWithoutPictures) {
    Open(1, BuildDamagedPackage({}));
    WaitForJob();
    EXPECT_EQ(Statuses(), Concat({kRunning, kAnalyzingFile, kExtractingImages, kImagesDone}, kEngineStatuses));
    ExpectEnded(kCompleted);
    // No range was set for the pictures: position 100 of the unzip step's 1000.
    EXPECT_TRUE(ContainsInOrder(Bars(), {Bar{0, 1000, 1000}, Bar{0, 1000, 100}}));
    ExpectThumbnails(0);
    EXPECT_TRUE(BrowserText().contains(QStringLiteral("Quarterly report")));
}

TEST_F(PreviewJobsTest, AdvancedJobWithoutPictures) {
    Open(2, BuildDamagedPackage({}));
    std::optional<Bar> atScanning;
    m_onState = [&](const PreviewPageState& state) {
        if (state.status == kScanning && !atScanning) atScanning = Bar{state.barLow, state.barHigh, state.barPos};
    };
    WaitForJob();
    // The bar stays full from the unzip step until the engine sets its own range.
    EXPECT_EQ(atScanning, (Bar{0, 1000, 1000}));
    EXPECT_EQ(Statuses(), Concat({kRunning, kAnalyzingFile, kExtractingImages}, kEngineStatuses));
    ExpectEnded(kCompleted);
    EXPECT_EQ(LogLines(), (std::vector<CString>{kLogStarts, kLogImages, kCompleted}));
    ExpectThumbnails(0);
}

// The pictures are shown as recovered only because a save keeps them: the end
// says that they alone were recovered. Without them the job is aborted.
TEST_F(PreviewJobsTest, WithoutTheDocumentPartOnlyThePicturesAreRecovered) {
    const CString imagesOnly = kStatusImagesOnly;
    for (int mode : {1, 2}) {
        for (bool withPictures : {true, false}) {
            SCOPED_TRACE(std::string(mode == 1 ? "Standard" : "Advanced") + (withPictures ? " with" : " without"));
            Open(mode, BuildDamagedPackage(withPictures ? ThreePictures() : std::vector<PackagePicture>{}, false));
            WaitForJob();
            const CString end = withPictures ? imagesOnly : kAborted;
            if (mode == 1 || withPictures) {
                EXPECT_EQ(Statuses(), (std::vector<CString>{kRunning, kAnalyzingFile, kExtractingImages, kImagesDone,
                                                            kScanning, end}));
            }
            ExpectEnded(end);
            EXPECT_FALSE(Snapshot().barShown);
            ExpectThumbnails(withPictures ? 3 : 0);
            if (mode == 2) {
                std::vector<CString> log{kLogStarts, kLogImages};
                if (withPictures) {
                    for (const wchar_t* line : {L"Image1 recovered...", L"Image2 recovered...", L"Image3 recovered..."})
                        log.push_back(line);
                    log.push_back(imagesOnly);
                }
                EXPECT_EQ(LogLines(), log);
            }
            ClosePage();
        }
    }
}

TEST_F(PreviewJobsTest, WhenTheExtractionFolderCannotBeMade) {
    // A work folder so deep that a folder named after the document no longer fits
    // in a path: the unzip step finds no folder to extract into.
    std::string deep = m_temp.NativePath();
    while (deep.size() < 3880) deep += "/" + std::string(std::min<std::size_t>(200, 3880 - deep.size()), 'd');
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    ::setenv("TMPDIR", deep.c_str(), 1);
    const CString workFolder = FromUtf8(deep + "/sRecDocxTmp/");
    const std::wstring name = std::wstring(245, L'n') + L".docx";

    Open(1, BuildDamagedPackage(ThreePictures()), name.c_str());
    WaitForJob();
    // Standard: the job says so instead of ending silently.
    EXPECT_EQ(Statuses(), (std::vector<CString>{kRunning, kAnalyzingFile, kAborted}));
    ExpectEnded(kAborted);
    EXPECT_FALSE(Snapshot().barShown);
    EXPECT_FALSE(PathFileExistsW(workFolder));
    ClosePage();

    Open(2, BuildDamagedPackage(ThreePictures()), name.c_str());
    WaitForJob();
    EXPECT_EQ(LogLines(), (std::vector<CString>{kLogStarts, kLogImages,
                                                kPreviewLogNoData}));
    const PreviewPageState end = Snapshot();
    EXPECT_FALSE(end.statusShown);
    EXPECT_FALSE(end.stopShown);
    EXPECT_TRUE(end.nextShown);
    EXPECT_EQ(end.thumbnails, 0);
    EXPECT_EQ(Running(), (std::vector<int>{0, 1, 0}));
    EXPECT_FALSE(PathFileExistsW(workFolder));
}

// A FIFO would block the unzip for ever and a socket cannot be read: both are
// refused as a missing file is, before the page turns busy.
TEST_F(PreviewJobsTest, ASourceThatIsMissingOrNoRegularFileIsRefusedAndNothingStarts) {
    const CString fifo = m_sources.Join(L"pipe.docx");
    const CString socketPath = m_sources.Join(L"socket.docx");
    ASSERT_TRUE(testing_support::MakeFifo(ToUtf8(fifo)));
    testing_support::BoundSocket socket(ToUtf8(socketPath));
    ASSERT_TRUE(socket.IsBound());
    for (const CString& source : {m_sources.Join(L"Gone.docx"), fifo, socketPath})
    for (int mode : {1, 2}) {
        SCOPED_TRACE(ToUtf8(source) + (mode == 1 ? " Standard" : " Advanced"));
        m_boxes.boxes.clear();
        OpenOn(mode, source);
        WaitForJob();
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, kInvalidSourceText);
        EXPECT_EQ(m_boxes.boxes[0].caption, L"Parlowen(Full) v2.0");
        EXPECT_EQ(m_boxes.boxes[0].type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(m_boxes.boxes[0].owner, m_page->GetSafeHwnd());
        const PreviewPageState end = Snapshot();
        EXPECT_FALSE(end.statusShown);
        EXPECT_FALSE(end.stopShown);
        EXPECT_TRUE(end.nextShown);
        EXPECT_FALSE(end.barShown);
        EXPECT_TRUE(Always(m_trace, [](const PreviewPageState& s) { return s.running == 0 && !s.stopShown; }));
        EXPECT_EQ(end.logLines, 0);
        EXPECT_EQ(end.thumbnails, 0);
        EXPECT_FALSE(WorkFolderExists());
        ClosePage();
    }
}

// Next shows while the job's thread is still returning; Next must not open the
// save page, whose set-up cleans the work folder, before the thread has ended.
TEST_F(PreviewJobsTest, NextWhileTheJobIsEndingOnlyAsksToWait) {
    StandInSuccessors standIns;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.boxes.clear();
        bool pressed = false, hidden = false;
        Open(mode, BuildDamagedPackage({}));
        m_onState = [&](const PreviewPageState& state) {
            hidden = hidden || !state.nextShown;
            if (!pressed && hidden && state.nextShown && m_page->IsJobAlive()) {
                pressed = true;
                Click(*m_page, IDC_BTN_NEXT);
            }
        };
        WaitForJob();
        ASSERT_TRUE(pressed);
        EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{kPleaseWaitText});
        EXPECT_EQ(m_page->m_pSaveFilesDlg, nullptr);
        ExpectEnded(kCompleted);
        // Once the job has ended, Next goes on.
        Click(*m_page, IDC_BTN_NEXT);
        ASSERT_NE(m_page->m_pSaveFilesDlg, nullptr);
        EXPECT_TRUE(PageVisible(*m_page->m_pSaveFilesDlg));
        delete m_page->m_pSaveFilesDlg;
        m_page->m_pSaveFilesDlg = nullptr;
        m_onState = nullptr;
        ClosePage();
    }
}

// A full disk (every write past a few kilobytes fails) from the step before the
// engine writes: the job ends aborted and leaves nothing in the work folder.
TEST_F(PreviewJobsTest, AWriteFailureInAnyStepEndsTheJobAsAborted) {
    const struct {
        const char* name;
        int mode;
        CString trigger;  // the status after which writes fail
    } cases[] = {
        {"StandardWriter", 1, kStatusVerifying},
        {"AdvancedRebuild", 2, kStatusExtracting},
        {"AdvancedZip", 2, kStatusVerifying},
        // From the start: the unzip step cannot write what it extracts.
        {"StandardUnzip", 1, kRunning},
        {"AdvancedUnzip", 2, kRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing_support::FileSizeLimit> cap;
        CString capStatus;
        bool used = false;
        Open(c.mode, BuildDamagedPackage({}));
        m_onState = [&](const PreviewPageState& state) {
            if (cap && state.status != capStatus) cap.reset();
            if (!used && state.status == c.trigger) {
                used = true;
                capStatus = state.status;
                cap.emplace(256);  // below any page, part or package the job writes
            }
        };
        WaitForJob();
        cap.reset();
        EXPECT_TRUE(used);
        EXPECT_EQ(Statuses().back(), kAborted);
        ExpectEnded(kAborted);
        m_onState = nullptr;
        ClosePage();
    }
}

TEST_F(PreviewJobsTest, StopDuringTheUnzipStepLeavesNothingToScan) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.boxes.clear();
        bool stopped = false;
        Open(mode, BuildDamagedPackage(ThreePictures()));
        m_page->onProgressMessage = [&](const ProgressMessage&) {
            if (!stopped) {
                stopped = true;
                PressStop();
            }
        };
        WaitForJob();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{kStopQuestionText}));
        ExpectEnded(kAborted);
        ExpectThumbnails(0);
        if (mode == 2) {
            EXPECT_EQ(LogLines(), (std::vector<CString>{kLogStarts, kLogImages}));
        }
        ClosePage();
    }
}

TEST_F(PreviewJobsTest, StopDuringTheImageLoopEndsTheJobAsAborted) {
    // The Standard loop makes every thumbnail; the Advanced loop ends before the next.
    const struct {
        int mode;
        int thumbnails;
        std::vector<CString> log;
    } cases[] = {
        {1, 3, {}},
        {2, 1, {kLogStarts, kLogImages, L"Image1 recovered..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == 1 ? "Standard" : "Advanced");
        m_boxes.boxes.clear();
        bool stopped = false;
        Open(c.mode, BuildDamagedPackage(ThreePictures()));
        m_onState = [&](const PreviewPageState& state) {
            if (!stopped && state.thumbnails == 1) {
                stopped = true;
                PressStop();
            }
        };
        WaitForJob();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(Statuses(), (std::vector<CString>{kRunning, kAnalyzingFile, kExtractingImages, kImagesDone, kAborted}));
        ExpectEnded(kAborted);
        ExpectThumbnails(c.thumbnails);
        EXPECT_EQ(LogLines(), c.log);
        if (c.mode == 2) {
            EXPECT_TRUE(ContainsInOrder(Bars(), {Bar{0, 3, 0}, Bar{0, 3, 3}}));
        } else {
            // No please-wait page is left turning over an aborted job.
            ASSERT_NE(m_page->m_Browser.View(), nullptr);
            EXPECT_EQ(m_page->m_Browser.View()->url().fileName(), QStringLiteral("empty.html"));
        }
        m_onState = nullptr;
        ClosePage();
    }
}

TEST_F(PreviewJobsTest, LeavingIsRefusedUntilTheJobHasEndedEvenAfterStop) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.boxes.clear();
        bool triedWhileRunning = false, stopped = false;
        Open(mode, BuildDamagedPackage(ThreePictures()));
        m_onState = [&](const PreviewPageState& state) {
            if (!triedWhileRunning && state.status == kScanning) {
                triedWhileRunning = true;
                for (int id : {IDC_BTN_BACK, IDC_BTN_HOME, IDCANCEL}) Click(*m_page, id);
            }
            if (!stopped && state.status == kAnalyzing) {
                stopped = true;
                PressStop();
                // The flag is down, but the job still runs its remaining steps.
                Click(*m_page, IDC_BTN_BACK);
            }
        };
        WaitForJob();
        ASSERT_TRUE(stopped);
        const CString wait = kPleaseWaitText;
        EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{wait, wait, wait, kStopQuestionText, wait}));
        EXPECT_TRUE(PageVisible(*m_page));
        // The engine's loops ended early: what they left is no preview.
        EXPECT_TRUE(ContainsInOrder(Statuses(), {kScanning, kAnalyzing, kAborted}));
        ExpectEnded(kAborted);
        m_onState = nullptr;
        ClosePage();
    }
}

namespace {

using testing_support::DocumentKind;

struct NothingRecoveredCase {
    const char* name;
    int mode;
    DocumentKind kind;
    bool succeeds;
};

void PrintTo(const NothingRecoveredCase& c, std::ostream* os) { *os << c.name; }

class PreviewOfNothingRecovered : public PreviewJobsTest,
                                  public ::testing::WithParamInterface<NothingRecoveredCase> {};

TEST_P(PreviewOfNothingRecovered, FailsUnlessTheDocumentHasNoContentItself) {
    const NothingRecoveredCase& c = GetParam();
    testing_support::DocxContent content = testing_support::ContentOf(c.kind);
    content.pictures = {};
    Open(c.mode, testing_support::BuildDamagedDocx(content));
    WaitForJob();
    ExpectEnded(c.succeeds ? kCompleted : kAborted);
    EXPECT_TRUE(m_boxes.boxes.empty());
    if (c.mode == 1) {
        ASSERT_NE(m_page->m_Browser.View(), nullptr);
        EXPECT_EQ(m_page->m_Browser.View()->url().fileName(),
                  c.succeeds ? QStringLiteral("output.html") : QStringLiteral("empty.html"));
    } else if (c.succeeds) {
        EXPECT_EQ(LogLines().back(), kCompleted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PreviewOfNothingRecovered,
    ::testing::Values(NothingRecoveredCase{"StandardRandomBytes", 1, DocumentKind::Random, false},
                      NothingRecoveredCase{"AdvancedRandomBytes", 2, DocumentKind::Random, false},
                      NothingRecoveredCase{"StandardEmptyDocument", 1, DocumentKind::Empty, true},
                      NothingRecoveredCase{"AdvancedEmptyDocument", 2, DocumentKind::Empty, true},
                      NothingRecoveredCase{"StandardWordlessParagraphs", 1, DocumentKind::Wordless, true},
                      NothingRecoveredCase{"AdvancedWordlessParagraphs", 2, DocumentKind::Wordless, true},
                      NothingRecoveredCase{"StandardLoneParagraphStart", 1, DocumentKind::LoneParagraphStart, false},
                      NothingRecoveredCase{"AdvancedLoneParagraphStart", 2, DocumentKind::LoneParagraphStart, false},
                      NothingRecoveredCase{"StandardOtherPrefix", 1, DocumentKind::OtherPrefix, false},
                      NothingRecoveredCase{"AdvancedOtherPrefix", 2, DocumentKind::OtherPrefix, false},
                      NothingRecoveredCase{"StandardDefaultNamespace", 1, DocumentKind::DefaultNamespace, false},
                      NothingRecoveredCase{"AdvancedDefaultNamespace", 2, DocumentKind::DefaultNamespace, false},
                      NothingRecoveredCase{"StandardTableTagWithAttributes", 1, DocumentKind::TableTagWithAttributes, true},
                      NothingRecoveredCase{"AdvancedTableTagWithAttributes", 2, DocumentKind::TableTagWithAttributes, true}),
    testing_support::CaseName());

// Loads given to the view wait unstarted for as long as it lives.
struct HeldViewLoads {
    HeldViewLoads() { SimpleBrowser::HoldLoads(true); }
    ~HeldViewLoads() { SimpleBrowser::HoldLoads(false); }
};

CString PreviewFile(const CString& workFolder) { return workFolder + L"Report.docx/" + kHtmlOutputName; }

}  // namespace

TEST_F(PreviewJobsTest, NextIsOfferedWhileTheViewLoadsAndTheFilesStayUntilItHasLoaded) {
    std::optional<HeldViewLoads> held(std::in_place);
    Open(1, BuildDamagedPackage(ThreePictures()));
    WaitForJobThread();
    Pump(100);

    const PreviewPageState end = Snapshot();
    EXPECT_TRUE(end.nextShown);
    EXPECT_FALSE(end.stopShown);
    EXPECT_EQ(end.running, 0);
    EXPECT_EQ(end.status, kCompleted);
    EXPECT_TRUE(PathFileExistsW(PreviewFile(WorkFolder()))) << "the view has not read the preview yet";

    held.reset();
    WaitForJob();
    EXPECT_FALSE(WorkFolderExists());
    EXPECT_TRUE(BrowserText().contains(QStringLiteral("Quarterly report")));
    ExpectEnded(kCompleted);
}

// Leaving the page cleans the work folder at once; the view's late end of loading
// must not clean it again, when a later page's job may own it.
TEST_F(PreviewJobsTest, AViewThatEndsLoadingAfterThePageWasLeftLeavesTheWorkFolderAlone) {
    std::optional<HeldViewLoads> held(std::in_place);
    Open(1, BuildDamagedPackage({}));
    WaitForJobThread();
    EXPECT_TRUE(PathFileExistsW(PreviewFile(WorkFolder())));

    Click(*m_page, IDC_BTN_HOME);
    EXPECT_FALSE(WorkFolderExists()) << "Home cleans the work folder";
    // A later job's file.
    const CString laterFile = m_app.GetTempWorkFolder() + L"later.txt";
    ASSERT_TRUE(testing_support::WriteFileBytes(laterFile, "owned by a later job"));

    held.reset();
    bool loaded = false;
    m_page->m_Browser.WhenLoaded([&loaded] { loaded = true; });
    ASSERT_TRUE(PumpEventsUntil([&loaded] { return loaded; }, 60000));
    Pump(50);
    EXPECT_TRUE(PathFileExistsW(laterFile));
}

// A job that ends while "Do you want to stop the running process?" is open closes
// the question as if No was pressed; the user's Yes after that changes nothing.
TEST_F(PreviewJobsTest, TheStopQuestionClosesWhenTheJobEndsFirst) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.boxes.clear();
        bool dismissed = false, jobEndedFirst = false;
        m_boxes.onBox = [&](const MessageBoxRequest& request) {
            if (request.text != kStopQuestionText) return;
            // The user thinks it over while the job runs on to its end.
            dismissed = PumpEventsUntil([&request] { return request.IsDismissed(); }, 60000);
            jobEndedFirst = m_app.m_nRunning.load() == 0;
        };
        m_boxes.answers.push_back(IDYES);
        Open(mode, BuildDamagedPackage(ThreePictures()));
        ASSERT_TRUE(PumpEventsUntil([this] { return m_app.m_nRunning.load() == 1; }, 60000));
        Click(*m_page, IDC_BTN_STOP);
        WaitForJob();

        EXPECT_TRUE(dismissed);
        EXPECT_TRUE(jobEndedFirst);
        EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{kStopQuestionText}));
        ExpectEnded(kCompleted);
        m_boxes.onBox = nullptr;
        ClosePage();
    }
}
