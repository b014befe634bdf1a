// "Search files" on the file-list page over a tree of 10,000 .docx files: the time
// from the click to the idle page with every file listed. Runs offscreen with the
// folder browser answered by its test hook; the list starts empty each time, so
// every hit is compared with every file listed before it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "TestSupport.h"
#include "app/ParlowenApp.h"
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiThread.h"
#include "res/ui/UiResourceIds.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kTimeoutMs = 600000;

// 100 folders of 100 files each, named as a scanner or a mail export would name them.
void MakeTree(const CString& root) {
    for (int folder = 0; folder < kFolders; ++folder) {
        CString name;
        name.Format(L"%lsbatch %03d", root.c_str(), folder);
        CreateDirectoryW(name);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            CString path;
            path.Format(L"%ls/damaged report %05d.docx", name.c_str(), folder * kFilesPerFolder + file);
            testing_support::WriteFileBytes(path, "");
        }
    }
}

void BM_SearchTenThousandFiles(benchmark::State& state) {
    testing_support::TempFolder temp;  // the program's temp folder (work folder)
    testing_support::TempFolder tree;
    ::setenv("TMPDIR", temp.NativePath().c_str(), 1);
    MakeTree(tree.Path());

    int argc = 1;
    char name[] = "file_search_bench";
    char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScopedUiThreadBridge bridge;
    CParlowenApp app;
    SetMessageBoxHook([](const MessageBoxRequest&) { return MessageBoxAnswer{IDOK, false}; });
    CString folder = tree.Path().Left(tree.Path().GetLength() - 1);
    folder_browser_test::SetHook([&](const BROWSEINFOW&) { return std::optional<CString>(folder); });

    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<CQuorvixAddMultipleFilesDlg>(nullptr);
        page->Create(IDD_ADD_MULTIPLE_FILES, nullptr);
        page->ShowWindow(SW_SHOW);
        state.ResumeTiming();

        page->m_btnSearchFiles.Click();
        PumpEventsUntil([&] { return !page->IsJobActive(); }, kTimeoutMs);

        state.PauseTiming();
        listed = page->m_lstFiles.GetItemCount();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
    folder_browser_test::SetHook(nullptr);
    SetMessageBoxHook(nullptr);
}
BENCHMARK(BM_SearchTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
