// The file-list page's two ways of filling its list, each from the click to the
// idle page with every file listed:
//   "Search files" over a tree of n .docx files (100 folders' worth per 10,000),
//   "Add files" with n files chosen at once in the file dialog.
// Both run offscreen with the shell dialogs answered by their test hooks; the list
// starts empty each time, so every file is tested against every file listed
// before it. Goals: 10,000 files in at most 1 s, and 40,000 in at most 4.5 times
// the time of 10,000, on an idle machine and on a busy one alike (the jobs hand
// files to the list in batches, so the cost of a trip to the UI thread under load
// is paid a few dozen times a second, not per file).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/file_search_bench
// Busy: the same beside a load, e.g. one busy shell loop per core:
//   for i in $(seq 8); do timeout 120 sh -c 'while :; do :; done' & done
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "app/ParlowenApp.h"
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiThread.h"
#include "res/ui/UiResourceIds.h"

namespace {

constexpr int kFilesPerFolder = 100;
constexpr int kTimeoutMs = 600000;

// Folders of 100 files each, named as a scanner or a mail export would name them.
std::vector<CString> MakeTree(const CString& root, int files) {
    std::vector<CString> paths;
    for (int folder = 0; folder * kFilesPerFolder < files; ++folder) {
        CString name;
        name.Format(L"%lsbatch %03d", root.c_str(), folder);
        CreateDirectoryW(name);
        for (int file = 0; file < kFilesPerFolder && folder * kFilesPerFolder + file < files; ++file) {
            CString path;
            path.Format(L"%ls/damaged report %05d.docx", name.c_str(), folder * kFilesPerFolder + file);
            testing_support::WriteFileBytes(path, "");
            paths.push_back(path);
        }
    }
    return paths;
}

// One program, one temp folder and one tree per size for every benchmark.
struct Fixture {
    testing_support::TempFolder temp;  // the program's temp folder (work folder)
    std::map<int, std::unique_ptr<testing_support::TempFolder>> trees;
    std::map<int, std::vector<CString>> files;
    std::unique_ptr<CParlowenApp> app;
    std::unique_ptr<ScopedUiThreadBridge> bridge;

    Fixture() {
        ::setenv("TMPDIR", temp.NativePath().c_str(), 1);
        app = std::make_unique<CParlowenApp>();
        bridge = std::make_unique<ScopedUiThreadBridge>();
        SetMessageBoxHook([](const MessageBoxRequest&) { return MessageBoxAnswer{IDOK, false}; });
    }
    // The folder (no trailing separator) of a tree of n files.
    CString Tree(int n) {
        auto& tree = trees[n];
        if (!tree) {
            tree = std::make_unique<testing_support::TempFolder>();
            files[n] = MakeTree(tree->Path(), n);
        }
        return tree->Path().Left(tree->Path().GetLength() - 1);
    }
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// Opens the page, presses the button and times the job to the idle page.
template <class Press>
void RunListJob(benchmark::State& state, Press press) {
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<CQuorvixAddMultipleFilesDlg>(nullptr);
        page->Create(IDD_ADD_MULTIPLE_FILES, nullptr);
        page->ShowWindow(SW_SHOW);
        state.ResumeTiming();

        press(*page);
        PumpEventsUntil([&] { return !page->IsJobAlive(); }, kTimeoutMs);

        state.PauseTiming();
        listed = page->m_lstFiles.GetItemCount();
        page.reset();
        PumpEventsUntil([] { return false; }, 5);
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
    if (listed != state.range(0)) state.SkipWithError("not every file was listed");
}

void BM_SearchFiles(benchmark::State& state) {
    Fixture& f = TheFixture();
    const CString folder = f.Tree(static_cast<int>(state.range(0)));
    folder_browser_test::SetHook([&](const BROWSEINFOW&) { return std::optional<CString>(folder); });
    RunListJob(state, [](CQuorvixAddMultipleFilesDlg& page) { page.m_btnSearchFiles.Click(); });
    folder_browser_test::SetHook(nullptr);
}

void BM_AddChosenFiles(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int n = static_cast<int>(state.range(0));
    f.Tree(n);
    const std::vector<CString>& chosen = f.files[n];
    // The dialog's choice shares one folder: a folder of the tree at a time would
    // be as the user picks; all of them from one folder is the largest choice.
    std::vector<CString> oneFolder;
    testing_support::TempFolder flat;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        CString path;
        path.Format(L"%lsdamaged report %05zu.docx", flat.Path().c_str(), i);
        testing_support::WriteFileBytes(path, "");
        oneFolder.push_back(path);
    }
    file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(oneFolder); });
    RunListJob(state, [](CQuorvixAddMultipleFilesDlg& page) { page.m_btnAddFiles.Click(); });
    file_dialog_test::SetHook(nullptr);
}

}  // namespace

BENCHMARK(BM_SearchFiles)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AddChosenFiles)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
