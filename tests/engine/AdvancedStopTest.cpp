// Stop during each Advanced step after the salvage: the step ends at its next
// unit of work and reports failure, so that the job ends as for a failed
// rebuild, and no package is left that could pass for a whole one.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/rebuild/AdvancedStop.h"
#include "engine/scan/DocxXmlScanner.h"
#include "support/CostlyDocuments.h"
#include "support/CraftedPackages.h"
#include "support/DocumentBuilder.h"
#include "platform/core/FileSystem.h"

using namespace testing_support;

namespace {

struct StopCase {
    const char* name;
    AdvancedStep step;  // Stop is requested at this step's third ask
    PackageParts parts;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

std::vector<StopCase> StopCases() {
    std::string paragraphs;
    for (int i = 0; i < 200; ++i) paragraphs += ParagraphXml(RunXml("Paragraph " + std::to_string(i)));
    PackageParts longDocument = {{"word/document.xml", DocumentXml(paragraphs)}};
    return {
        {"the walk over the blocks", AdvancedStep::kRebuild, longDocument},
        {"the checks of a garbled table's rows", AdvancedStep::kFragmentCheck,
         {{"word/document.xml", TableWithLargeHead(4096, 200, true)}}},
        {"the plan's walk over the parts", AdvancedStep::kPlan, ChainOfCarriedParts(60, false)},
        {"the plan's reading of a large carried part", AdvancedStep::kPlan, DeeplyNestedComments(60000, 0, false)},
        {"the mending of parts that go one after the other", AdvancedStep::kMending, ChainOfCarriedParts(60, true)},
        {"the moves of the parts", AdvancedStep::kPartMoves, ChainOfCarriedParts(60, false)},
        {"the zipping", AdvancedStep::kZipping, ChainOfCarriedParts(60, false)},
    };
}

// Counts the asks of every step; requests Stop at the third ask of one.
class StopAtThirdAsk {
public:
    StopAtThirdAsk(TestApp& app, AdvancedStep step) {
        SetAdvancedStopHook([&app, step, this](AdvancedStep asking) {
            if (app.m_nRunning.load() == 0) {
                ++asksAfterStop;
            } else if (asking == step && ++asksBeforeStop == 3) {
                app.m_nRunning.store(0);
            }
        });
    }
    ~StopAtThirdAsk() { SetAdvancedStopHook({}); }
    int asksBeforeStop = 0;
    int asksAfterStop = 0;
};

// A damaged folder holding parts, a copy of the template and an output folder.
struct Folders {
    explicit Folders(const PackageParts& parts) {
        EXPECT_TRUE(CreateDirectoryW(damaged));
        EXPECT_TRUE(CreateDirectoryW(out));
        EXPECT_TRUE(WritePackageParts(damaged, parts));
        EXPECT_TRUE(CopyTemplateParts(templ));
    }
    TempFolder root;
    const CString damaged = root.Join(L"damaged/"), templ = root.Join(L"template/"), out = root.Join(L"out/");
};

// Scans the damaged document as the jobs do, rebuilds it into the template and
// zips that; the rebuild's and the zipping's results.
std::pair<int, int> RunSteps(const Folders& folders) {
    CDocxXmlScanner scanner;
    EXPECT_EQ(scanner.OpenDocumentXml(folders.damaged + L"word/document.xml"), 1);
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    const int rebuilt = scanner.RebuildDocumentXml(folders.damaged, folders.templ);
    scanner.m_File.Close();
    return {rebuilt, rebuilt == 1 ? scanner.ZipFolder(folders.out + L"package.docx", folders.templ) : 0};
}

}  // namespace

class StopDuringAdvancedStep : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopDuringAdvancedStep, EndsItAtItsNextUnitAndReportsFailure) {
    const StopCase& c = GetParam();
    {
        // Without Stop the step has far more to do than three units.
        TestApp app;
        Folders folders(c.parts);
        int asks = 0;
        SetAdvancedStopHook([&](AdvancedStep asking) { asks += asking == c.step; });
        EXPECT_EQ(RunSteps(folders), std::make_pair(1, 1));
        SetAdvancedStopHook({});
        EXPECT_GE(asks, 20);
    }
    TestApp app;
    Folders folders(c.parts);
    StopAtThirdAsk stop(app, c.step);
    const auto [rebuilt, zipped] = RunSteps(folders);
    EXPECT_EQ(stop.asksBeforeStop, 3);
    // A step or two may each ask once more on the way out; none goes on working.
    EXPECT_LE(stop.asksAfterStop, 3);
    EXPECT_EQ(rebuilt, c.step == AdvancedStep::kZipping ? 1 : 0);
    EXPECT_EQ(zipped, 0);
    EXPECT_EQ(ListTree(folders.out), std::vector<std::string>{}) << "a stopped zipping leaves no package, whole or not";
}

INSTANTIATE_TEST_SUITE_P(AdvancedStop, StopDuringAdvancedStep, ::testing::ValuesIn(StopCases()), CaseName());
