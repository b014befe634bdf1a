// The whole wizard as a user meets it: the real program (its application object,
// its start-up and every page) runs on a display, and a driver thread plays the
// user with mouse clicks and typed text. In one run of the program it repairs one
// file in Standard Mode, one in Advanced Mode and a list of three, going Home
// between them, and closes the program at the end. Each page it passes is saved
// as a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QPoint>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <thread>

#include "DamagedDocx.h"
#include "TestSupport.h"
#include "WizardDriver.h"
#include "WriterConversion.h"
#include "app/ParlowenApp.h"
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Handles.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WinMain.h"

// The program's own application object, as its main file makes it. The
// single-instance guard is taken later, once no other copy runs (see below).
CParlowenApp theApp;

namespace {
using namespace std::chrono_literals;
using testing_support::DocxContent;
using testing_support::TempFolder;

// Templates and controls the user meets.
constexpr unsigned kFirstPage = 102, kRecoveryModePage = 132, kFileListPage = 130, kPreviewPage = 131,
                   kSavePage = 129;
constexpr int kFirstSingleFile = 1000, kFirstMultipleFiles = 1001, kFirstPath = 1004, kFirstBrowse = 1009,
              kFirstHelp = 1005;
constexpr int kNext = 1008, kHome = 1031, kClose = 2;
constexpr int kStandardMode = 1011, kAdvancedMode = 1012;
constexpr int kSearchFiles = 1022;
constexpr int kSave = 1000, kSaveBrowse = 1001, kDestination = 1003, kSaveStatus = 1032;
constexpr int kPreviewStatus = 1032, kPreviewLog = 1015;
constexpr int kHelp = 1004, kAdvancedInfo = 1027;
const QString kAdvancedInfoText = QStringLiteral(
    "Select this option to scan corrupt Docx file and create new repaired Docx file(Preview is not available).");
const QPoint kMoveBy(-150, -110), kMoveBackBy(90, 60);

std::promise<void> g_eventLoopRunning;

// Runs inside the application's constructor: once its first event loop turns (the
// first page's), the driver may begin.
void SignalWhenEventLoopRuns() {
    QTimer::singleShot(0, [] { g_eventLoopRunning.set_value(); });
}
Q_COREAPP_STARTUP_FUNCTION(SignalWhenEventLoopRuns)

std::string ScreenshotFolder() {
    const char* folder = std::getenv("PARLOWEN_E2E_SCREENSHOTS");
    const std::string path = (folder && *folder) ? folder : "screenshots/end-to-end";
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

// The one sub-folder of folder (the output folder of a save), or empty.
CString OnlySubfolder(const CString& folder) {
    CString found;
    int count = 0;
    for (const std::string& entry : testing_support::ListTree(folder)) {
        if (entry.back() == '/' && entry.find('/') == entry.size() - 1) {
            found = folder + FromUtf8(entry);
            ++count;
        }
    }
    return count == 1 ? found : CString();
}

struct Inputs {
    TempFolder root;
    CString standardFile, advancedFile, listFolder;
    CString standardOut, advancedOut, listOut;

    Inputs() {
        standardFile = root.Join(L"Report.docx");
        advancedFile = root.Join(L"Thesis.docx");
        listFolder = root.Join(L"batch");
        // The destinations carry a trailing separator, as the folder browser gives none.
        standardOut = root.Join(L"out-standard/");
        advancedOut = root.Join(L"out-advanced/");
        listOut = root.Join(L"out-list/");
        for (const CString& f : {listFolder, standardOut, advancedOut, listOut}) CreateDirectoryW(f);

        DocxContent report;
        testing_support::WriteFileBytes(standardFile, testing_support::BuildDamagedDocx(report));
        DocxContent thesis;
        thesis.paragraphs = {"Chapter one", "The thesis survives the damage."};
        // Pictures enough for a log longer than its list shows.
        thesis.pictures = std::vector<int>(24, 8);
        thesis.pictures[0] = 16;
        testing_support::WriteFileBytes(advancedFile, testing_support::BuildDamagedDocx(thesis));
        for (const char* name : {"alpha", "beta", "gamma"}) {
            DocxContent item;
            item.paragraphs = {std::string("Batch file ") + name};
            testing_support::WriteFileBytes(listFolder + L"/" + FromUtf8(std::string(name) + ".docx"),
                                            testing_support::BuildDamagedDocx(item));
        }
    }
};

QString Q(const CString& text) { return QString::fromStdWString(text); }

// The preview job has ended when its status says so and Next is back.
bool WaitForPreviewEnd(e2e::WizardDriver& user) {
    return user.WaitUntil("the preview job's end", [] {
        CDialog* page = e2e::VisiblePage();
        CWnd* next = page ? page->GetDlgItem(kNext) : nullptr;
        CWnd* status = page ? page->GetDlgItem(kPreviewStatus) : nullptr;
        CString text;
        if (status) status->GetWindowText(text);
        return next && next->IsWindowVisible() && text == L"Repairing process completed successfully.";
    });
}

// The save job's thread returns just after its last box; a person's next click
// comes later than that, and so does the driver's.
void WaitForSaveThreadEnd(e2e::WizardDriver& user) {
    user.WaitUntil("the save job's thread to end", [] {
        auto* page = dynamic_cast<CQuorvixSaveFilesDlg*>(e2e::VisiblePage());
        return page && !page->IsJobAlive();
    });
}

// Help -> Help on the first page, whose modal run serves the whole program: the
// help window comes to the front, and a click on each entry of its contents, as
// the window system delivers it, shows that page while the wizard waits behind.
void ReadEveryHelpPage(e2e::WizardDriver& user) {
    const QString window = QStringLiteral("helpWindow");
    user.PickFromMenu(kFirstHelp, "Help");
    if (!user.WaitUntil("the help window in front", [&] { return user.WindowActive(window); }, 10s)) return;
    const QStringList entries = user.ListEntries(window, QStringLiteral("helpContents"));
    if (entries.size() < 2) {
        user.Fail("the help's contents hold " + std::to_string(entries.size()) + " entries");
        return;
    }
    const auto shows = [&](const QString& title) {
        return user.WaitUntil("the help page \"" + title.toStdString() + "\"", [&] {
            return user.ShownPageTitle(window, QStringLiteral("helpPage")) == title;
        }, 5s);
    };
    // The first entry's page shows at the start: it is clicked last.
    for (int row = 1; row <= entries.size(); ++row) {
        user.ClickListEntry(window, QStringLiteral("helpContents"), row % entries.size());
        if (!shows(entries[row % entries.size()])) return;
    }
    // The keys move through the contents too.
    user.PressKey(window, Qt::Key_End);
    if (!shows(entries.back())) return;
    std::this_thread::sleep_for(300ms);  // the window has drawn its page
    user.Screenshot("help-window-over-first-page");
    user.CloseWindow(window);
    user.WaitUntil("the help window to close", [&] { return !user.WindowShown(window); }, 5s);
}

// The user's part: everything a person does from the first page to Close.
void PlayTheUser(e2e::WizardDriver& user, const Inputs& in) {
    // ---- one file, Standard Mode; the file is chosen with the file dialog ----
    if (!user.WaitForPage(kFirstPage)) return;
    user.Screenshot("first-page");
    ReadEveryHelpPage(user);
    // The user moves the wizard: every page after this one appears there.
    const QPoint start = user.PagePosition();
    const QPoint moved = user.DragPage(kMoveBy);
    if (moved != start + kMoveBy) user.Fail("the first page was not moved by the drag");
    const auto expectInPlace = [&](const char* page) {
        if (user.PagePosition() != moved) user.Fail(std::string(page) + " did not appear where the wizard was moved to");
    };
    user.Click(kFirstSingleFile);
    user.Click(kFirstBrowse);
    user.WaitUntil("the file dialog", [] { return e2e::ActiveFileDialog() != nullptr; });
    std::this_thread::sleep_for(300ms);  // the dialog has drawn itself
    user.Screenshot("first-page-file-dialog");
    if (user.FileDialogName() != "*.docx") user.Fail("file dialog name: " + user.FileDialogName().toStdString());
    if (!user.ChooseInFileDialog(Q(in.standardFile))) return;
    user.Click(kNext);
    if (!user.WaitForPage(kRecoveryModePage)) return;
    expectInPlace("the recovery-mode page");
    user.Screenshot("recovery-mode-page");
    // The long tooltip of an information button, sized to its text.
    const auto [tip, tipSize] = user.ShowTooltip(kAdvancedInfo);
    user.Screenshot("recovery-mode-tooltip");
    if (tip.split('\n').join(' ') != kAdvancedInfoText) user.Fail("tooltip text: " + tip.toStdString());
    if (tipSize.width() > 400 || tip.count('\n') < 1) user.Fail("tooltip not wrapped at its width");
    user.Click(kStandardMode);
    user.Click(kNext);
    if (!user.WaitForPage(kPreviewPage)) return;
    expectInPlace("the preview page");
    if (!WaitForPreviewEnd(user)) return;
    std::this_thread::sleep_for(1500ms);  // the browser view draws the preview
    user.Screenshot("preview-page-standard");
    user.Click(kNext);
    if (!user.WaitForPage(kSavePage)) return;
    expectInPlace("the save page");
    // The preview's view may still be composing its last frame when the page
    // changes: the display shows the save page a moment later.
    std::this_thread::sleep_for(300ms);
    user.Screenshot("save-page");
    // Typed without its trailing separator: the job adds it.
    user.Type(kDestination, Q(in.standardOut.Left(in.standardOut.GetLength() - 1)));
    user.Click(kSave);
    const QString standardDone = user.AnswerMessageBox("OK", "save-page-standard-done");
    if (standardDone != "Recovery for selected file(s) has been completed successfully.")
        user.Fail("Standard save message: " + standardDone.toStdString());
    WaitForSaveThreadEnd(user);
    // Moved once more on the save page, the wizard goes Home to the new place: the
    // first page, hidden all along, comes back where the user left the wizard.
    const QPoint movedAgain = user.DragPage(kMoveBackBy);
    if (movedAgain != moved + kMoveBackBy) user.Fail("the save page was not moved by the drag");
    user.Click(kHome);

    // ---- one file, Advanced Mode; the destination is browsed for ----
    if (!user.WaitForPage(kFirstPage)) return;
    if (user.PagePosition() != movedAgain) user.Fail("the first page did not come back where the wizard was");
    user.Type(kFirstPath, Q(in.advancedFile));
    user.Click(kNext);
    if (!user.WaitForPage(kRecoveryModePage)) return;
    user.Click(kAdvancedMode);
    user.Click(kNext);
    if (!user.WaitForPage(kPreviewPage)) return;
    if (!WaitForPreviewEnd(user)) return;
    user.WaitUntil("the Advanced log's newest line in view", [&] { return user.LastRowInView(kPreviewLog); }, 5s);
    user.Screenshot("preview-page-advanced");
    user.Click(kNext);
    if (!user.WaitForPage(kSavePage)) return;
    user.Click(kSaveBrowse);
    if (!user.ChooseInFileDialog(Q(in.advancedOut))) return;
    user.WaitUntil("the browsed destination", [&] {
        CDialog* page = e2e::VisiblePage();
        CWnd* edit = page ? page->GetDlgItem(kDestination) : nullptr;
        CString text;
        if (edit) edit->GetWindowText(text);
        CString wanted = in.advancedOut;
        return text == wanted || text + L"/" == wanted || text == wanted + L"/";
    });
    user.Click(kSave);
    const QString advancedDone = user.AnswerMessageBox("OK", "save-page-advanced-done");
    if (advancedDone != "Recovery for selected file(s) has been completed successfully.")
        user.Fail("Advanced save message: " + advancedDone.toStdString());
    if (user.Text(kSaveStatus) != "Repairing process completed successfully...")
        user.Fail("Advanced save status: " + user.Text(kSaveStatus).toStdString());
    WaitForSaveThreadEnd(user);
    user.Click(kHome);

    // ---- a list of three, found by searching a folder ----
    if (!user.WaitForPage(kFirstPage)) return;
    user.Click(kFirstMultipleFiles);
    user.Click(kNext);
    if (!user.WaitForPage(kRecoveryModePage)) return;
    user.Click(kAdvancedMode);
    user.Click(kNext);
    if (!user.WaitForPage(kFileListPage)) return;
    user.Click(kSearchFiles);
    if (!user.ChooseInFileDialog(Q(in.listFolder))) return;
    user.WaitUntil("three files in the list", [] {
        CListCtrl* list = GetParlowenApp()->m_pFileList;
        return list && list->GetItemCount() == 3 && e2e::VisiblePage() &&
               e2e::VisiblePage()->GetDlgItem(kNext)->IsWindowVisible();
    });
    std::this_thread::sleep_for(300ms);  // the list has drawn its rows
    user.Screenshot("file-list-page");
    // Help -> Help opens the help in the program's own window.
    user.PickFromMenu(kHelp, "Help");
    if (user.WaitUntil("the help window", [&] { return user.WindowShown("helpWindow"); }, 10s)) {
        std::this_thread::sleep_for(300ms);  // the window has drawn its page
        user.Screenshot("help-window");
        user.CloseWindow("helpWindow");
    }
    user.Click(kNext);
    if (!user.WaitForPage(kSavePage)) return;
    user.Type(kDestination, Q(in.listOut));
    user.Click(kSave);
    const QString listDone = user.AnswerMessageBox("OK", "save-page-list-done");
    if (listDone != "Recovery for selected Docx file(s) has been completed successfully.")
        user.Fail("list save message: " + listDone.toStdString());

    // ---- Close, answered Yes, ends the program ----
    WaitForSaveThreadEnd(user);
    user.Click(kClose);
    const QString question = user.AnswerMessageBox("Yes", "close-question");
    if (question != "Do you want to close the application?") user.Fail("close question: " + question.toStdString());
}
}  // namespace

// Another copy of the program on this machine (a person's, or another build's
// test) would make this one refuse to start: wait until it has ended.
bool WaitUntilNoOtherCopyRuns(std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        HANDLE probe = CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
        const DWORD error = GetLastError();
        if (probe) CloseHandle(probe);
        if (error != ERROR_ALREADY_EXISTS) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1s);
    }
}

TEST(WholeWizard, OneFileStandardOneFileAdvancedAndAListOfThree) {
    ASSERT_TRUE(WaitUntilNoOtherCopyRuns(300s)) << "another copy of the program kept running";
    InitSingleInstanceMutex();
    Inputs in;
    e2e::WizardDriver user(ScreenshotFolder());

    std::thread driver([&] {
        // The program may end before its loop ever turns (a refused start).
        std::future<void> started = g_eventLoopRunning.get_future();
        while (started.wait_for(100ms) != std::future_status::ready) {
            if (e2e::WizardDriver::ProgramEnded()) return;
        }
        PlayTheUser(user, in);
        // Whatever happened, the program must end so that the test can report.
        if (!user.Failures().empty()) user.EndProgram();
    });
    char name[] = "parlowen";
    char* argv[] = {name, nullptr};
    AfxWinMain(1, argv);
    e2e::WizardDriver::MarkProgramEnded();
    driver.join();
    for (const std::string& failure : user.Failures()) ADD_FAILURE() << failure;

    // Standard: output.html with the recovered text and the picture beside it.
    const CString standard = OnlySubfolder(in.standardOut);
    ASSERT_FALSE(standard.IsEmpty()) << "no output folder for the Standard save";
    EXPECT_EQ(standard.Find(L"REPORT.DOCX("), in.standardOut.GetLength());
    const std::string html = testing_support::ReadFileBytes(standard + L"output.html");
    EXPECT_NE(html.find("Quarterly report"), std::string::npos);
    EXPECT_NE(html.find("South"), std::string::npos);
    EXPECT_TRUE(testing_support::FileExists(standard + L"Images/image1.png"));

    // Advanced and the list: packages under the sources' own names that Writer opens.
    const CString advanced = OnlySubfolder(in.advancedOut);
    ASSERT_FALSE(advanced.IsEmpty()) << "no output folder for the Advanced save";
    std::vector<CString> packages = {advanced + L"Thesis.docx"};
    EXPECT_TRUE(testing_support::FileExists(advanced + L"Images/image2.png"));
    const auto listed = testing_support::ListTree(in.listOut);
    const std::pair<const char*, const char*> kListed[] = {{"alpha", "ALPHA.DOCX"}, {"beta", "BETA.DOCX"}, {"gamma", "GAMMA.DOCX"}};
    for (const auto& [name, folderStart] : kListed) {
        CString folder;
        for (const std::string& entry : listed) {
            const bool topFolder = entry.back() == '/' && entry.find('/') == entry.size() - 1;
            if (topFolder && entry.rfind(folderStart, 0) == 0) folder = in.listOut + FromUtf8(entry);
        }
        ASSERT_FALSE(folder.IsEmpty()) << "no output folder for " << name;
        packages.push_back(folder + FromUtf8(std::string(name) + ".docx"));
    }
    if (!testing_support::WriterIsAvailable()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    const auto texts = testing_support::ConvertToTextWithWriter(packages);
    const char* expected[] = {"The thesis survives the damage.", "Batch file alpha", "Batch file beta", "Batch file gamma"};
    for (std::size_t i = 0; i < packages.size(); ++i) {
        SCOPED_TRACE(ToUtf8(packages[i]));
        ASSERT_TRUE(texts[i].has_value()) << "Writer could not open the package";
        EXPECT_NE(texts[i]->find(expected[i]), std::string::npos) << *texts[i];
    }
}
