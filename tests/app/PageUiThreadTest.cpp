// The threading rules of the window layer: a worker's sent message and its
// operations on controls run on the UI thread while the worker waits; a message
// box asked for by a worker is answered there; a window that is gone receives
// nothing; shutting the bridge down releases a waiting worker.
#include "PageTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "platform/core/Thread.h"
#include "res/ui/UiResourceIds.h"

#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A page that records where and when its handler ran.
class ProbePage : public CBCGPDialog {
public:
    ProbePage() : CBCGPDialog(IDD_RECOVERY_MODE) {}
    LRESULT OnProgressPos(WPARAM wParam, LPARAM) {
        handlerThread = QThread::currentThread();
        // Hold the worker a while: its send must not return before this ends.
        QThread::msleep(50);
        handled = static_cast<int>(wParam);
        return 7;
    }
    QThread* handlerThread = nullptr;
    std::atomic<int> handled{0};
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbePage, CBCGPDialog)
    ON_MESSAGE(WM_PROGRESS_POS, &ProbePage::OnProgressPos)
END_MESSAGE_MAP()

struct WorkerResult {
    std::atomic<bool> done{false};
    LRESULT result = 0;
    int seenByWorker = -1;
};

UINT SendFromWorker(LPVOID parameter) {
    auto* args = static_cast<std::pair<ProbePage*, WorkerResult*>*>(parameter);
    args->second->result = SendMessageW(args->first->m_hWnd, WM_PROGRESS_POS, 5, 0);
    args->second->seenByWorker = args->first->handled.load();
    args->second->done = true;
    return 0;
}

TEST_F(PageTest, WorkerSendReturnsOnlyAfterTheUiThreadRanTheHandler) {
    ProbePage page;
    ASSERT_TRUE(page.Create(IDD_RECOVERY_MODE));
    WorkerResult result;
    std::pair<ProbePage*, WorkerResult*> args{&page, &result};
    std::unique_ptr<CWinThread> thread(AfxBeginThread(SendFromWorker, &args));
    ASSERT_TRUE(PumpEventsUntil([&] { return result.done.load(); }, 10000));
    EXPECT_EQ(result.result, 7);
    EXPECT_EQ(result.seenByWorker, 5) << "the handler had ended when the send returned";
    EXPECT_EQ(page.handlerThread, QApplication::instance()->thread());
    PumpEventsUntil([&] { return thread->IsFinished(); }, 5000);
    thread->Join();
}

TEST_F(PageTest, WorkerOperationsOnControlsRunOnTheUiThread) {
    CParlowenDlg page;
    ASSERT_TRUE(page.Create(IDD_PARLOWEN_DIALOG));
    std::atomic<bool> done{false};
    CString readBack;
    int check = -1;
    std::thread worker([&] {
        page.m_editFilePath.SetWindowText(L"from the worker");
        page.m_editFilePath.GetWindowText(readBack);
        page.m_btnBrowse.ShowWindow(SW_HIDE);
        page.m_radioSingleFile.SetCheck(BST_UNCHECKED);
        check = page.m_radioSingleFile.GetCheck();
        done = true;
    });
    ASSERT_TRUE(PumpEventsUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(readBack, CString(L"from the worker"));
    EXPECT_EQ(check, 0);
    EXPECT_FALSE(Shown(page, IDC_BTN_BROWSE));
    EXPECT_FALSE(Checked(page, IDC_RADIO_SINGLE_FILE));
}

TEST_F(PageTest, WorkerMessageBoxIsAnsweredOnTheUiThread) {
    CParlowenDlg page;
    ASSERT_TRUE(page.Create(IDD_PARLOWEN_DIALOG));
    QThread* boxThread = nullptr;
    m_boxes.onBox = [&](const MessageBoxRequest&) { boxThread = QThread::currentThread(); };
    m_boxes.answers = {IDYES};
    std::atomic<int> answer{0};
    std::thread worker([&] {
        answer = BCGPMessageBox(page.m_hWnd, L"Question?", L"Parlowen(Full) v2.0", MB_YESNO | MB_ICONQUESTION);
    });
    ASSERT_TRUE(PumpEventsUntil([&] { return answer.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(answer.load(), IDYES);
    EXPECT_EQ(boxThread, QApplication::instance()->thread());
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].owner, page.m_hWnd);
}

TEST_F(PageTest, OperationsOnAWindowThatIsGoneDoNothing) {
    CParlowenDlg page;
    ASSERT_TRUE(page.Create(IDD_PARLOWEN_DIALOG));
    HWND handle = page.m_hWnd;
    HWND edit = page.m_editFilePath.m_hWnd;
    page.DestroyWindow();
    Pump();
    std::atomic<bool> done{false};
    LRESULT sent = -1;
    CString text = L"unchanged";
    std::thread worker([&] {
        sent = SendMessageW(handle, WM_PROGRESS_POS, 1, 0) + SendMessageW(edit, WM_SETTEXT, 0, 0);
        page.m_editFilePath.SetWindowText(L"x");
        page.m_editFilePath.GetWindowText(text);
        done = true;
    });
    ASSERT_TRUE(PumpEventsUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(PageTest, ShuttingTheBridgeDownReleasesAWaitingWorker) {
    ProbePage page;
    ASSERT_TRUE(page.Create(IDD_RECOVERY_MODE));
    std::atomic<bool> done{false};
    LRESULT result = -1;
    std::thread worker([&] {
        result = SendMessageW(page.m_hWnd, WM_PROGRESS_POS, 3, 0);
        done = true;
    });
    // The UI thread does not serve the worker (as at the end of the program) ...
    QThread::msleep(50);
    EXPECT_FALSE(done.load());
    ShutDownUiThreadBridge();
    worker.join();  // ... and the shut-down lets it go without running the handler.
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result, 0);
    Pump();
    EXPECT_EQ(page.handled.load(), 0);
    InstallQtUiThreadBridge();
}

}  // namespace

// The real boxes, no hook: a question asked only while a job runs closes by
// itself, answered No, once the job has ended, before the job's own notice shows.
TEST_F(PageTest, ARealBoxWhoseReasonWentClosesAsNoBeforeTheNextBox) {
    SetMessageBoxHook(nullptr);
    CParlowenDlg page;
    ASSERT_TRUE(page.Create(IDD_PARLOWEN_DIALOG));
    const QString question = QStringLiteral("Stop?"), notice = QStringLiteral("Done.");
    auto visibleBox = [](const QString& text) -> QMessageBox* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->text() == text) return box;
        }
        return nullptr;
    };
    std::atomic<bool> questionShown{false}, workerDone{false};
    std::atomic<int> running{1};
    bool noticeShown = false, questionUnderNotice = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (visibleBox(question)) questionShown = true;
        if (QMessageBox* box = visibleBox(notice)) {
            noticeShown = true;
            questionUnderNotice = visibleBox(question) != nullptr;
            box->accept();
        }
    });
    watcher.start(5);
    std::thread worker([&] {
        while (!questionShown.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        running = 0;  // the job's last step, then its notice
        BCGPMessageBox(page.m_hWnd, L"Done.", L"Parlowen(Full) v2.0", MB_OK | MB_ICONINFORMATION);
        workerDone = true;
    });
    const int answer = BCGPMessageBoxWhile(page.m_hWnd, L"Stop?", L"Parlowen(Full) v2.0", MB_YESNO | MB_ICONQUESTION,
                                           [&] { return running.load() == 1; });
    EXPECT_TRUE(PumpEventsUntil([&] { return workerDone.load(); }, 20000));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(noticeShown);
    EXPECT_FALSE(questionUnderNotice);
    EXPECT_EQ(visibleBox(question), nullptr);
}
