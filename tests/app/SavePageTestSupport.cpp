/*
 * Provides the fixture behind the save page tests. SetUp makes or reuses one offscreen
 * QApplication, installs a UI-thread bridge, a message-box hook that records each box in m_boxes
 * and answers it, and a clock fixed at one moment. TearDown undoes these steps in reverse: it
 * waits for any job, drops the page and the file list, clears the hooks, then drops the bridge.
 * The helpers open the page, type a destination and press Save, wait for the job's thread by
 * pumping events, and make damaged files, folders and a file list under the test's own temp
 * folder.
 */
#include "SavePageTestSupport.h"

#include <QCoreApplication>

#include "platform/core/FileSystem.h"
#include "platform/ui/FolderBrowser.h"

namespace save_test {

QApplication* EnsureApplication() {
    // An existing QApplication is reused, since Qt allows only one per process.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    // Offscreen is chosen only when the environment has not already named a platform.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// mktime reads the fields as local time. tm_year counts from 1900 and tm_mon from 0, so 2021 -
// 1900 and 2 give March 2021. tm_isdst -1 lets mktime work out daylight saving, so the result is
// 10:15:30 on 5 March local time.
std::time_t FixedSaveTime() {
    std::tm t{};
    t.tm_year = 2021 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 10;
    t.tm_min = 15;
    t.tm_sec = 30;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void SavePageTest::SetUp() {
    PrivateTempTest::SetUp();
    EnsureApplication();
    m_bridge = std::make_unique<ScopedUiThreadBridge>();
    // Each box is recorded with its owner, text and type. Only Yes/No boxes get m_questionAnswer;
    // all others get IDOK. For example, MB_YESNO | MB_ICONQUESTION masked with MB_TYPEMASK gives
    // MB_YESNO.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        m_boxes.push_back({request.owner, request.text, request.type});
        MessageBoxAnswer answer;
        answer.result = ((request.type & MB_TYPEMASK) == MB_YESNO) ? m_questionAnswer : IDOK;
        return answer;
    });
    const std::time_t fixed = FixedSaveTime();
    SetSaveClockForTesting([fixed] { return fixed; });
}

void SavePageTest::TearDown() {
    // The wait comes before the page is destroyed, so a job thread still running is not left with
    // a dead page.
    if (m_page) WaitForJobEnd();
    m_page.reset();
    m_fileList.reset();
    // The hooks are cleared only after the page is gone, so a box or browse the page raises while
    // closing still reaches them.
    SetSaveClockForTesting({});
    folder_browser_test::SetHook({});
    SetMessageBoxHook({});
    m_bridge.reset();
    PrivateTempTest::TearDown();
}

CQuorvixSaveFilesDlg& SavePageTest::OpenPage(CWnd* parent) {
    return OpenPage(std::make_unique<CQuorvixSaveFilesDlg>(parent), parent);
}

// The page is kept in m_page before Create, so TearDown destroys it even if a later step fails.
CQuorvixSaveFilesDlg& SavePageTest::OpenPage(std::unique_ptr<CQuorvixSaveFilesDlg> page, CWnd* parent) {
    m_page = std::move(page);
    m_page->Create(CQuorvixSaveFilesDlg::IDD, parent);
    m_page->ShowWindow(SW_SHOW);
    return *m_page;
}

void SavePageTest::PressSave(const CString& destination) {
    m_page->m_editDestination.SetWindowText(destination);
    m_page->m_btnSave.Click();
}

void SavePageTest::SaveInto(const CString& destination) {
    PressSave(destination);
    EXPECT_TRUE(WaitForJobEnd());
}

bool SavePageTest::WaitForJobEnd(int timeoutMs) {
    // Events are pumped so the UI-thread work posted by the job runs while waiting; the result is
    // false if the job is still alive after timeoutMs.
    return PumpEventsUntil([this] { return !m_page->IsJobAlive(); }, timeoutMs);
}

void SavePageTest::SetFileList(const std::vector<CString>& paths) {
    m_fileList = std::make_unique<FileListHolder>();
    // 130 is the same dialog id the holder's constructor passes to CBCGPDialog.
    m_fileList->Create(130, nullptr);
    for (std::size_t i = 0; i < paths.size(); ++i)
        m_fileList->m_lstFiles.InsertItem(static_cast<int>(i), paths[i]);
    // The application reads the list through this pointer, so the holder must outlive any job;
    // TearDown resets it only after the page.
    m_app.m_pFileList = &m_fileList->m_lstFiles;
    m_app.m_nFileMode = 2;
}

CString SavePageTest::WriteDamaged(const CString& name, const testing_support::DocxContent& content) {
    const CString path = m_temp.Path() + name;
    testing_support::WriteFileBytes(path, testing_support::BuildDamagedDocx(content));
    return path;
}

CString SavePageTest::MakeFolder(const CString& name) {
    const CString path = m_temp.Path() + name;
    CreateDirectoryW(path);
    return path;
}

CString SavePageTest::StatusText() {
    CString text;
    m_page->m_txtStatus.GetWindowText(text);
    return text;
}

}  // namespace save_test
