// Start-up: the single-instance guard across processes, the refusal of a second
// copy, the first page's run inside InitInstance, the help file and exit.
#include "PageTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "platform/core/Handles.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/Shell.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name of this test run's own, so that parallel tests and a running copy of the
// program never meet.
CString UniqueMutexName() {
    CString name;
    name.Format(L"Global\\{PARLOWEN_TEST_%d}", static_cast<int>(::getpid()));
    return name;
}

// The first copy, in a child process: holds the lock of the mutex named name (as
// CreateMutexW takes it) until told to end. After fork only system calls run, so
// that no lock held by another thread of the parent can block the child.
struct FirstCopy {
    explicit FirstCopy(const CString& name) : m_lockFile(ToUtf8(MutexLockFilePath(name))) {
        if (::pipe(m_ready) != 0 || ::pipe(m_release) != 0) return;
        m_pid = ::fork();
        if (m_pid != 0) return;
        const char* path = m_lockFile.c_str();
        int fd = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(m_ready[1], &ok, 1);
        char go;
        (void)!::read(m_release[0], &go, 1);
        ::_exit(0);
    }
    // True once the child holds the lock.
    bool Started() {
        char ok = 0;
        return m_pid > 0 && ::read(m_ready[0], &ok, 1) == 1 && ok == 'y';
    }
    // Ends the child; true when it ended normally.
    bool End() {
        if (m_pid <= 0) return false;
        char go = 'g';
        (void)!::write(m_release[1], &go, 1);
        int status = -1;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~FirstCopy() {
        End();
        for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
            if (fd >= 0) ::close(fd);
        ::unlink(m_lockFile.c_str());
    }
    std::string m_lockFile;
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST(StartUpMutex, ASecondHolderIsToldTheMutexExistsUntilTheFirstEnds) {
    CString name = UniqueMutexName();
    FirstCopy first(name);
    ASSERT_TRUE(first.Started());

    HANDLE second = CreateMutexW(nullptr, FALSE, name);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);

    EXPECT_TRUE(first.End());
    HANDLE third = CreateMutexW(nullptr, FALSE, name);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "after the first copy ended a new start is accepted";
    CloseHandle(third);
}

TEST(StartUpMutex, LockFileNameStaysInTmp) {
    EXPECT_EQ(MutexLockFilePath(L"Global\\{PARLOWENV2.0_EXE_RUNNING}"),
              CString(L"/tmp/Global-{PARLOWENV2.0_EXE_RUNNING}.lock"));
    EXPECT_EQ(MutexLockFilePath(L"../x/y"), CString(L"/tmp/..-x-y.lock")) << "no separator survives";
}

class StartUpTest : public PageTest {
protected:
    void TearDown() override {
        g_singleInstanceMutexError = ERROR_SUCCESS;
        SetShellExecuteHook(nullptr);
        PageTest::TearDown();
    }
};

TEST_F(StartUpTest, ASecondCopyIsRefusedWithoutAPageWhileTheFirstRuns) {
    // The first copy: another process that took the guard and keeps running.
    CString name = UniqueMutexName();
    FirstCopy first(name);
    ASSERT_TRUE(first.Started());

    InitSingleInstanceMutex(name);
    EXPECT_EQ(g_singleInstanceMutexError, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_app.InitInstance(), FALSE);
    EXPECT_TRUE(first.End()) << "the running copy was not disturbed";
    CloseSingleInstanceMutex();
    EXPECT_EQ(g_singleInstanceMutex, nullptr);

    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(L"Another instance of application is already running"));
    EXPECT_EQ(m_boxes.boxes[0].caption, CString(L"Parlowen(Full) v2.0"));
    EXPECT_EQ(m_boxes.boxes[0].type, 0x40u);
    EXPECT_EQ(m_boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(CDialog::GetInnermostModalDialog(), nullptr);
    EXPECT_EQ(m_app.m_strRegistryKey, CString(L"ParlowenFullv2.0"));
    EXPECT_EQ(m_app.ExitInstance(), 0);
}

TEST_F(StartUpTest, OtherMutexFailuresRunNormallyAndAQuitEndsTheRun) {
    g_singleInstanceMutexError = ERROR_ACCESS_DENIED;
    CWnd* mainWindow = nullptr;
    bool firstPageShown = false;
    m_boxes.answers = {IDYES};
    QTimer::singleShot(0, [&] {
        mainWindow = m_app.m_pMainWnd;
        auto* page = dynamic_cast<CParlowenDlg*>(CDialog::GetInnermostModalDialog());
        firstPageShown = page && page == mainWindow && PageVisible(*page);
        if (page) Click(*page, IDCANCEL);
    });
    EXPECT_EQ(m_app.InitInstance(), FALSE);
    EXPECT_TRUE(firstPageShown);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(L"Do you want to close the application?"));
}

TEST_F(StartUpTest, HelpFileBesideTheProgramIsOpenedOrReportedMissing) {
    std::vector<std::pair<CString, CString>> opened;
    SetShellExecuteHook([&](const CString& verb, const CString& file) -> std::intptr_t {
        opened.emplace_back(verb, file);
        return 42;
    });
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(nullptr), program, MAX_PATH), 0u);
    CString folder(program);
    folder = folder.Left(folder.ReverseFind(L'/') + 1);
    CString help = folder + L"Parlowen.chm";
    ASSERT_FALSE(testing_support::FileExists(help)) << "no help file beside the test program";

    m_app.OpenHelpFile();
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(L"Parlowen help file not found, please re-install the software."));
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(testing_support::WriteFileBytes(help, "ITSF"));
    m_app.OpenHelpFile();
    DeleteFileW(help);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, CString(L"open"));
    EXPECT_EQ(opened[0].second, help);
    EXPECT_EQ(m_boxes.boxes.size(), 1u);
}

}  // namespace
