// Faults injected into the save jobs as a full disk gives them (every write past a
// few kilobytes fails, from a chosen step of one file on), sources that are no
// regular files, and Stop: no failed or stopped file ends as a success, none leaves
// a partial output, and nothing of it reaches the next file of a list.
#include <gtest/gtest.h>

#include <optional>

#include "app/pages/JobTexts.h"
#include "FileSizeLimit.h"
#include "SavePageTestSupport.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "TracingBridge.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using save_test::kListStamp;
using testing_support::DocxContent;
using testing_support::FileExists;
using testing_support::ListTree;
using testing_support::ReadFileBytes;

namespace {
constexpr const wchar_t* kAborted = kStatusAborted;
constexpr const wchar_t* kWithErrorsStatus = kSaveStatusCompletedWithErrors;
constexpr const wchar_t* kInvalidSource = kInvalidSourceText;
constexpr const wchar_t* kStopQuestion = kStopQuestionText;
// Small enough that the template package (over 6 KB), a rebuilt document, a
// package and an HTML page of the test document cannot be written whole.
constexpr rlim_t kWriteCapBytes = 2048;

CString PartialMessage(int saved, int total, const std::vector<CString>& failed) {
    CString text;
    text.Format(kSavePartialListFormat, saved, total);
    text += CString(L"\n") + kSaveNothingSavedHeading;
    for (const CString& path : failed) text += L"\n" + path;
    return text;
}

// A document long enough that its HTML page passes the write cap.
DocxContent LongDocument(const char* first) {
    DocxContent content;
    content.paragraphs = {first};
    for (int i = 0; i < 200; ++i) content.paragraphs.push_back("Line " + std::to_string(i) + " of the minutes, kept whole.");
    return content;
}

class SaveFailuresTest : public save_test::SavePageTest {
protected:
    // From the step whose status is `trigger` (null: from the start of the file) of
    // the file at failingSource, every write past the cap fails, until the status
    // changes again: only the one step after it meets the full disk.
    void InjectWriteCap(const CString& failingSource, const wchar_t* trigger) {
        m_tracing.emplace([this, failingSource, trigger] {
            if (!m_page) return;
            CString current;
            m_page->m_txtCurrentFile.GetWindowText(current);
            const bool onFailingFile = m_page->m_txtCurrentFile.IsWindowVisible() && current.Find(failingSource) >= 0;
            if (m_cap && (!onFailingFile || StatusText() != m_capStatus)) m_cap.reset();
            if (onFailingFile && !m_capUsed && (trigger == nullptr || StatusText() == trigger)) {
                m_capStatus = StatusText();
                m_cap.emplace(kWriteCapBytes);
                m_capUsed = true;
            }
        });
    }
    void StopAt(const wchar_t* status) {
        m_tracing.emplace([this, status] {
            if (m_page && !m_stopped && StatusText() == status && m_app.m_nRunning.load() == 1) {
                m_stopped = true;
                m_page->m_btnStop.SendMessage(BM_CLICK);
            }
        });
    }
    void TearDown() override {
        m_tracing.reset();
        m_cap.reset();
        save_test::SavePageTest::TearDown();
    }
    std::vector<CString> BoxTexts() const {
        std::vector<CString> texts;
        for (const Box& box : m_boxes) texts.push_back(box.text);
        return texts;
    }
    void ExpectIdle() {
        EXPECT_EQ(m_app.m_nRunning.load(), 0);
        EXPECT_TRUE(IsShown(m_page->m_btnSave));
        EXPECT_FALSE(IsShown(m_page->m_btnStop));
        EXPECT_TRUE(m_page->m_editDestination.IsWindowEnabled());
        EXPECT_FALSE(FileExists(WorkFolder())) << "the work folder is cleaned";
    }

    std::optional<TracingBridge> m_tracing;
    std::optional<testing_support::FileSizeLimit> m_cap;
    CString m_capStatus;
    bool m_capUsed = false;
    bool m_stopped = false;
};

struct FaultCase {
    const char* name;
    int mode;
    const wchar_t* trigger;  // the status after which writes fail; null: from the file's start
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kFaults[] = {
    {"StandardWriter", 1, kSaveStatusCreatingOutput},
    {"AdvancedRebuild", 2, kStatusPreparing},
    {"AdvancedZip", 2, kStatusWriting},
    // The unzip step cannot write what it extracts.
    {"StandardUnzip", 1, nullptr},
    {"AdvancedUnzip", 2, nullptr},
};

class SaveFault : public SaveFailuresTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SaveFault, SingleFileEndsAbortedWithNothingLeft) {
    const FaultCase& c = GetParam();
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = c.mode;
    m_app.m_strSourceFile = WriteDamaged(L"Report.docx", LongDocument("Minutes"));
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    InjectWriteCap(m_app.m_strSourceFile, c.trigger);

    SaveInto(destination);

    EXPECT_TRUE(m_capUsed);
    EXPECT_EQ(StatusText(), CString(kAborted));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kAborted});
    EXPECT_TRUE(ListTree(destination).empty()) << "no partial output under the normal name";
    ExpectIdle();
}

TEST_P(SaveFault, ListGoesOnAndTheNextFileIsClean) {
    const FaultCase& c = GetParam();
    m_app.m_nRecoveryMode = c.mode;
    MakeFolder(L"a");
    MakeFolder(L"b");
    DocxContent failing = LongDocument("From the first folder");
    failing.pictures = {8, 12};
    DocxContent next;
    next.paragraphs = {"From the second folder"};
    next.pictures = {};
    const CString failingSource = WriteDamaged(L"a/Report.docx", failing);
    SetFileList({failingSource, WriteDamaged(L"b/Report.docx", next)});
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    InjectWriteCap(failingSource, c.trigger);

    SaveInto(destination);

    EXPECT_TRUE(m_capUsed);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{PartialMessage(1, 2, {failingSource})});
    EXPECT_EQ(StatusText(), CString(kWithErrorsStatus));
    // Only the second file's folder stands, and nothing of the first is in it.
    const std::string folder = "REPORT.DOCX" + ToUtf8(kListStamp) + "/";
    const std::string output = c.mode == 1 ? "output.html" : "Report.docx";
    EXPECT_EQ(ListTree(destination), (std::vector<std::string>{folder, folder + "Images/", folder + output}));
    const std::string written = ReadFileBytes(destination + L"/" + FromUtf8(folder + output));
    if (c.mode == 1) {
        EXPECT_NE(written.find("From the second folder"), std::string::npos);
        EXPECT_EQ(written.find("From the first folder"), std::string::npos);
    } else {
        EXPECT_EQ(written.find("word/media/"), std::string::npos) << "the first file's pictures reached the package";
    }
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, ::testing::ValuesIn(kFaults),
                         testing_support::CaseName());

TEST_F(SaveFailuresTest, AListInWhichNoFileWasWrittenEndsAborted) {
    m_app.m_nRecoveryMode = 2;
    DocxContent broken;
    broken.withoutDocument = true;
    broken.pictures = {};  // with pictures, those would be saved
    SetFileList({WriteDamaged(L"one.docx", broken), WriteDamaged(L"two.docx", broken)});
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    SaveInto(destination);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kAborted});
    EXPECT_EQ(StatusText(), CString(kAborted));
    EXPECT_TRUE(ListTree(destination).empty());
    ExpectIdle();
}

// ---- sources that are no regular files ----

TEST_F(SaveFailuresTest, AFifoOrSocketAsTheSingleSourceIsRefusedBeforeAnythingStarts) {
    const CString fifo = m_temp.Path() + L"pipe.docx";
    ASSERT_TRUE(testing_support::MakeFifo(ToUtf8(fifo)));
    testing_support::BoundSocket socket(ToUtf8(m_temp.Path() + L"socket.docx"));
    ASSERT_TRUE(socket.IsBound());
    m_app.m_nFileMode = 1;
    m_app.m_nRecoveryMode = 1;
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    for (const CString& source : {fifo, m_temp.Path() + L"socket.docx"}) {
        SCOPED_TRACE(ToUtf8(source));
        m_boxes.clear();
        m_app.m_strSourceFile = source;
        SaveInto(destination);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kInvalidSource});
        EXPECT_TRUE(ListTree(destination).empty());
        EXPECT_FALSE(IsShown(m_page->m_txtStatus)) << "the page never turned busy";
        ExpectIdle();
    }
}

TEST_F(SaveFailuresTest, AFifoOrSocketInAListFailsWithoutBlockingTheOthers) {
    m_app.m_nRecoveryMode = 1;
    const CString fifo = m_temp.Path() + L"pipe.docx";
    const CString socketPath = m_temp.Path() + L"socket.docx";
    ASSERT_TRUE(testing_support::MakeFifo(ToUtf8(fifo)));
    testing_support::BoundSocket socket(ToUtf8(socketPath));
    ASSERT_TRUE(socket.IsBound());
    SetFileList({fifo, WriteDamaged(L"good.docx"), socketPath});
    const CString destination = MakeFolder(L"Out");
    OpenPage();
    m_page->m_chkSaveImages.SetCheck(BST_UNCHECKED);

    SaveInto(destination);

    EXPECT_EQ(BoxTexts(), std::vector<CString>{PartialMessage(1, 3, {fifo, socketPath})});
    const std::string folder = "GOOD.DOCX" + ToUtf8(kListStamp) + "/";
    EXPECT_EQ(ListTree(destination), (std::vector<std::string>{folder, folder + "output.html"}));
    ExpectIdle();
}

// ---- Stop ----

TEST_F(SaveFailuresTest, StopDuringASingleSaveSaysSoAndLeavesNoPartialOutput) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "Standard" : "Advanced");
        m_boxes.clear();
        m_stopped = false;
        m_app.m_nFileMode = 1;
        m_app.m_nRecoveryMode = mode;
        m_app.m_strSourceFile = WriteDamaged(L"Report.docx", LongDocument("Minutes"));
        const CString destination = MakeFolder(mode == 1 ? L"OutStandard" : L"OutAdvanced");
        if (!m_page) OpenPage();
        StopAt(kStatusAnalyzing);

        SaveInto(destination);

        EXPECT_TRUE(m_stopped);
        EXPECT_EQ(BoxTexts(), (std::vector<CString>{kStopQuestion, kAborted}));
        EXPECT_EQ(StatusText(), CString(kAborted));
        EXPECT_TRUE(ListTree(destination).empty());
        ExpectIdle();
    }
}

}  // namespace
