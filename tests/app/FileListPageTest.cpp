// The file-list page and its two jobs, run offscreen with the file dialog, the
// folder browser and the message boxes answered by script.
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PageTestSupport.h"
#include "TracingBridge.h"
#include "app/OutputFolderName.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "app/pages/FileListFiller.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "res/ui/UiResourceIds.h"

namespace {

using testing_support::WriteFileBytes;

constexpr const wchar_t* kInvalidFile = L"Selected Docx file is not valid.";
constexpr const wchar_t* kAlreadyListed = L"already exist in the list.";
constexpr int kJobTimeoutMs = 20000;

// Answers the add job's file dialog: each run takes the next choice (nothing: Cancel).
class FileDialogScript {
public:
    FileDialogScript() {
        file_dialog_test::SetHook([this](const OPENFILENAMEW& ofn) {
            seen.push_back(ofn);
            filters.clear();
            for (const wchar_t* p = ofn.lpstrFilter; p && *p; p += std::wcslen(p) + 1) filters.emplace_back(p);
            defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
            std::optional<std::vector<CString>> choice;
            if (!choices.empty()) {
                choice = choices.front();
                choices.pop_front();
            }
            return choice;
        });
    }
    ~FileDialogScript() { file_dialog_test::SetHook(nullptr); }
    std::deque<std::optional<std::vector<CString>>> choices;
    std::vector<OPENFILENAMEW> seen;  // the name buffer and texts are gone once the job ended
    std::vector<CString> filters;     // of the last run
    CString defaultExtension;
};

// Answers the search job's folder browser the same way.
class FolderBrowserScript {
public:
    FolderBrowserScript() {
        folder_browser_test::SetHook([this](const BROWSEINFOW& info) {
            seen.push_back(info);
            std::optional<CString> choice;
            if (!choices.empty()) {
                choice = choices.front();
                choices.pop_front();
            }
            return choice;
        });
    }
    ~FolderBrowserScript() {
        folder_browser_test::SetHook(nullptr);
        folder_browser_test::SetAllocatorUnavailable(false);
    }
    std::deque<std::optional<CString>> choices;
    std::vector<BROWSEINFOW> seen;
};

class FileListPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_TRUE(m_first.Create(IDD_PARLOWEN_DIALOG));
        Click(m_first, IDC_RADIO_MULTIPLE_FILES);
        Click(m_first, IDC_BTN_NEXT);
        ASSERT_NE(m_first.m_pRecoveryModeDlg, nullptr);
        Click(*m_first.m_pRecoveryModeDlg, IDC_BTN_NEXT);
        ASSERT_NE(m_first.m_pRecoveryModeDlg->m_pAddMultipleFilesDlg, nullptr);
        ASSERT_NE(dynamic_cast<CQuorvixAddMultipleFilesDlg*>(m_first.m_pRecoveryModeDlg->m_pAddMultipleFilesDlg),
                  nullptr);
    }
    void TearDown() override {
        // A job that a failed test left waiting must end before the page goes.
        m_files.choices.clear();
        m_folders.choices.clear();
        WaitForJob();
        PageTest::TearDown();
    }

    CQuorvixAddMultipleFilesDlg& Page() {
        return *static_cast<CQuorvixAddMultipleFilesDlg*>(m_first.m_pRecoveryModeDlg->m_pAddMultipleFilesDlg);
    }
    void WaitForJob() {
        if (m_first.m_pRecoveryModeDlg && m_first.m_pRecoveryModeDlg->m_pAddMultipleFilesDlg) {
            ASSERT_TRUE(PumpEventsUntil([&] { return !Page().IsJobAlive(); }, kJobTimeoutMs));
        }
    }
    // Presses a job's button and waits until the job has run its end steps.
    void RunJob(int button) {
        Click(Page(), button);
        WaitForJob();
    }
    void AddFiles(std::optional<std::vector<CString>> choice) {
        m_files.choices.push_back(std::move(choice));
        RunJob(IDC_BTN_ADD_FILES);
    }
    void SearchFolder(std::optional<CString> folder) {
        m_folders.choices.push_back(std::move(folder));
        RunJob(IDC_BTN_SEARCH_FILES);
    }
    // Files made in the outside folder; their full paths.
    std::vector<CString> MakeFiles(std::initializer_list<const wchar_t*> names) {
        std::vector<CString> paths;
        for (const wchar_t* name : names) {
            paths.push_back(m_outside.Join(name));
            EXPECT_TRUE(WriteFileBytes(paths.back(), "PK"));
        }
        return paths;
    }
    // The outside folder as the browser gives a folder: without a trailing separator.
    CString Folder() const { return m_outside.Path().Left(m_outside.Path().GetLength() - 1); }
    std::vector<CString> Listed() {
        std::vector<CString> texts;
        for (int i = 0; i < Page().m_lstFiles.GetItemCount(); ++i) texts.push_back(Page().m_lstFiles.GetItemText(i, 0));
        return texts;
    }
    CString CountText() {
        CString text;
        Page().m_txtCountValue.GetWindowText(text);
        return text;
    }
    int BarHigh() { return static_cast<int>(Page().m_prgFiles.SendMessage(PBM_GETRANGE, FALSE, 0)); }
    int BarPos() { return Page().m_prgFiles.GetPos(); }
    void ExpectIdle(bool countShown) {
        EXPECT_EQ(Page().m_nListJobRunning.load(), 0);
        EXPECT_TRUE(Shown(Page(), IDC_BTN_NEXT));
        EXPECT_FALSE(Shown(Page(), IDC_BTN_STOP));
        EXPECT_FALSE(Shown(Page(), IDC_PROGRESS));
        EXPECT_FALSE(Shown(Page(), IDC_TXT_CURRENT_FILE));
        EXPECT_FALSE(Shown(Page(), IDC_TXT_STATUS));
        EXPECT_EQ(Shown(Page(), IDC_TXT_COUNT_CAPTION), countShown);
        EXPECT_EQ(Shown(Page(), IDC_TXT_COUNT_VALUE), countShown);
    }
    void ExpectRunning() {
        EXPECT_EQ(Page().m_nListJobRunning.load(), 1);
        EXPECT_FALSE(Shown(Page(), IDC_BTN_NEXT));
        EXPECT_TRUE(Shown(Page(), IDC_BTN_STOP));
        EXPECT_TRUE(Shown(Page(), IDC_PROGRESS));
        EXPECT_TRUE(Shown(Page(), IDC_TXT_CURRENT_FILE));
        EXPECT_TRUE(Shown(Page(), IDC_TXT_STATUS));
        EXPECT_FALSE(Shown(Page(), IDC_TXT_COUNT_CAPTION));
        EXPECT_FALSE(Shown(Page(), IDC_TXT_COUNT_VALUE));
    }
    // The duplicate notices among the boxes shown, by path.
    std::vector<CString> DuplicateNotices() {
        std::vector<CString> paths;
        for (const MessageBoxRequest& box : m_boxes.boxes) {
            CString text = box.text;
            int at = text.Find(kAlreadyListed);
            if (at > 0 && at + CString(kAlreadyListed).GetLength() == text.GetLength()) paths.push_back(text.Left(at));
        }
        return paths;
    }

    CParlowenDlg m_first;
    FileDialogScript m_files;
    FolderBrowserScript m_folders;
};

TEST_F(FileListPageTest, NewPageIsEmptyIdleAndPublishesItsList) {
    EXPECT_TRUE(PageVisible(Page()));
    EXPECT_FALSE(PageVisible(*m_first.m_pRecoveryModeDlg));
    EXPECT_EQ(Page().GetTemplateId(), 130u);
    EXPECT_EQ(m_app.m_pFileList, &Page().m_lstFiles);
    EXPECT_EQ(Page().m_lstFiles.GetItemCount(), 0);
    EXPECT_EQ(Page().m_lstFiles.GetExtendedStyle() & 0x421u, 0x421u);
    EXPECT_EQ(Page().m_lstFiles.GetImageList(LVSIL_SMALL), &Page().m_imgListIcons);
    EXPECT_EQ(Page().m_imgListIcons.GetImageCount(), 1);
    ExpectIdle(false);
    for (int id : {IDC_BTN_ADD_FILES, IDC_BTN_SEARCH_FILES, IDC_BTN_REMOVE_FILES, IDC_BTN_REMOVE_ALL, IDC_BTN_LIST_HELP,
                   IDC_BTN_HOME, IDC_BTN_BACK, IDCANCEL})
        EXPECT_TRUE(Shown(Page(), id)) << id;
    EXPECT_EQ(Page().m_btnAddFiles.GetTooltip(), CString(L"Add Docx file(s) in the list."));
    EXPECT_EQ(Page().m_btnSearchFiles.GetTooltip(), CString(L"Search Docx file(s) in selected folder"));
    EXPECT_EQ(Page().m_btnRemoveFiles.GetTooltip(), CString(L"Remove selected Docx file(s) from the list"));
    EXPECT_EQ(Page().m_btnRemoveAll.GetTooltip(), CString(L"Remove all Docx file(s) from the list"));

    Click(Page(), IDC_BTN_NEXT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{kEmptyListNextNotice});
    EXPECT_EQ(Page().m_pSaveFilesDlg, nullptr);
    EXPECT_TRUE(PageVisible(Page()));
}

TEST_F(FileListPageTest, DuplicateTestFollowsEveryChangeOfTheList) {
    CBCGPListCtrl& list = Page().m_lstFiles;
    for (const wchar_t* path : {L"/d/Report.docx", L"/d/\u00C9t\u00E9.docx", L"/d/other.docx"})
        list.InsertItem(LVIF_TEXT | LVIF_IMAGE, list.GetItemCount(), path, 0, 0, 0, 0);
    struct Case {
        const wchar_t* path;
        int notInList;
    };
    auto check = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << CString(c.path).size() << " units: " << ToUtf8(c.path));
            EXPECT_EQ(Page().IsNotInList(c.path), c.notInList);
        }
    };
    // Listed means the same file: spellings of one path match, letter cases do not.
    check({{L"/d/Report.docx", 0}, {L"/D/REPORT.DOCX", 1}, {L"/d/report.docx ", 1}, {L"/d/\u00C9T\u00C9.docx", 1},
           {L"/d/\u00C9t\u00E9.DOCX", 1}, {L"/d//x/../Report.docx", 0}, {L"/d/./other.docx", 0}, {L"", 1}});
    list.DeleteItem(0);
    list.SetItemText(1, 0, L"/d/renamed.docx");
    check({{L"/d/Report.docx", 1}, {L"/d/other.docx", 1}, {L"/d/renamed.docx", 0}, {L"/d/\u00C9t\u00E9.docx", 0}});
    list.InsertItem(LVIF_TEXT, 0, L"/d/first.docx", 0, 0, 0, 0);
    list.InsertItem(LVIF_TEXT, list.GetItemCount(), L"/d/last.docx", 0, 0, 0, 0);
    check({{L"/d/first.docx", 0}, {L"/d/FIRST.docx", 1}, {L"/d/last.docx", 0}, {L"/d/renamed.docx", 0}});
    list.InsertItems(1, {L"/d/Batch-A.docx", L"/d/batch-b.docx"}, 0);
    list.InsertItems(list.GetItemCount(), {L"/d/batch-end.docx"}, 0);
    check({{L"/d/Batch-A.docx", 0}, {L"/d/batch-a.docx", 1}, {L"/d/batch-b.docx", 0}, {L"/d/batch-end.docx", 0},
           {L"/d/last.docx", 0}, {L"/d/batch-c.docx", 1}});
    list.DeleteAllItems();
    check({{L"/d/first.docx", 1}, {L"/d/last.docx", 1}});
}

TEST_F(FileListPageTest, AddFilesAppendsTheChosenFilesInOrder) {
    std::vector<CString> files = MakeFiles({L"x.docx", L"b.Docx", L"a.docx"});
    AddFiles(files);
    EXPECT_EQ(Listed(), files);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Page().m_lstFiles.GetItemImage(i), 0);
    EXPECT_EQ(BarHigh(), 3);
    EXPECT_EQ(BarPos(), 3);
    EXPECT_EQ(CountText(), CString(L"3"));
    ExpectIdle(true);
    EXPECT_TRUE(m_boxes.boxes.empty());

    ASSERT_EQ(m_files.seen.size(), 1u);
    const OPENFILENAMEW& ofn = m_files.seen.front();
    EXPECT_EQ(ofn.hwndOwner, nullptr);
    EXPECT_EQ(ofn.nMaxFile, 26101u);
    EXPECT_TRUE(ofn.Flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(m_files.defaultExtension, CString(L"Docx"));
    EXPECT_EQ(m_files.filters, (std::vector<CString>{L"Docx File(s) (*.Docx)", L"*.Docx"}));

    // A second run appends after the files listed already.
    std::vector<CString> more = MakeFiles({L"c.docx"});
    AddFiles(more);
    files.push_back(more.front());
    EXPECT_EQ(Listed(), files);
    EXPECT_EQ(BarHigh(), 1);
    EXPECT_EQ(CountText(), CString(L"4"));
}

TEST_F(FileListPageTest, DuplicateUnderAnotherSpellingIsNoticedUntilMutedForTheRun) {
    std::vector<CString> files = MakeFiles({L"one.docx", L"two.docx", L"three.docx"});
    AddFiles(std::vector<CString>{files[0], files[1]});

    // The same files under other names (the dialog gives one folder for all): the
    // first notice is ticked "Do not show again".
    CString oneUpper = m_outside.Join(L"link-to-one.docx");
    CString twoMixed = m_outside.Join(L"link-to-two.docx");
    ASSERT_EQ(::symlink("one.docx", ToUtf8(oneUpper).c_str()), 0);
    ASSERT_EQ(::symlink("two.docx", ToUtf8(twoMixed).c_str()), 0);
    std::vector<MessageBoxRequest> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request);
        return MessageBoxAnswer{IDOK, true};
    });
    AddFiles(std::vector<CString>{oneUpper, twoMixed, files[2]});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, oneUpper + kAlreadyListed);
    EXPECT_EQ(shown[0].caption, CString(L"Parlowen(Full) v2.0"));
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].checkBoxText, CString(L"Do not show again"));
    EXPECT_EQ(Listed(), files);

    // The next run starts unmuted; an unticked box mutes nothing.
    shown.clear();
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request);
        return MessageBoxAnswer{IDOK, false};
    });
    AddFiles(std::vector<CString>{oneUpper, twoMixed});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, twoMixed + kAlreadyListed);
    EXPECT_EQ(Listed(), files);
    EXPECT_EQ(CountText(), CString(L"3"));
}

// ---- paths as Linux users have them ----

// One folder of files, searched by the search job, chosen in the add job's dialog,
// and each listed file's output folder named as the save job names it. Paths are
// the file system's bytes, relative to the case's folder.
struct PathCase {
    const char* name;
    std::string folder;               // the folder searched and chosen in ("" for the case's own)
    std::vector<std::string> files;   // made in folder ("x/y" makes the folder x)
    std::vector<std::string> links;   // pairs: a link made in folder, and its target
    std::vector<std::string> listed;  // what both jobs list, in order
    int duplicates;                   // "already in the list" notices of both jobs
    int invalid;                      // "not valid" notices of the add job
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const PathCase kPathCases[] = {
    {"Latin1Name", "", {"caf\xE9.docx"}, {}, {"caf\xE9.docx"}, 0, 0},
    {"NameOf250Bytes", "", {std::string(245, 'n') + ".docx"}, {}, {std::string(245, 'n') + ".docx"}, 0, 0},
    {"CyrillicNameOf250Bytes", "", {Repeat("\xD0\x96", 122) + "a.docx"}, {}, {Repeat("\xD0\x96", 122) + "a.docx"}, 0, 0},
    {"FolderOf300Characters", std::string(150, 'f') + "/" + std::string(150, 'g'), {"deep.docx"}, {}, {"deep.docx"}, 0, 0},
    {"NamesDifferingInCase", "", {"Report.docx", "report.docx"}, {}, {"Report.docx", "report.docx"}, 0, 0},
    {"OneFileUnderTwoSpellings", "", {"a.docx"}, {"b.docx", "a.docx"}, {"a.docx"}, 1, 0},
    {"TextFileUnderADocxFolder", "", {"my.docx.d/notes.txt"}, {}, {}, 0, 1},
};

class FileListPathTest : public FileListPageTest, public testing::WithParamInterface<PathCase> {
protected:
    CString CaseFolder() const {
        const PathCase& c = GetParam();
        return c.folder.empty() ? Folder() : Folder() + L"/" + FromUtf8(c.folder);
    }
    void MakeCaseFiles() {
        const PathCase& c = GetParam();
        std::string made = ToUtf8(Folder());
        for (std::size_t at = 0; at < c.folder.size();) {
            at = c.folder.find('/', at + 1);
            ASSERT_EQ(::mkdir((made + "/" + c.folder.substr(0, at)).c_str(), 0700), 0);
        }
        const std::string base = ToUtf8(CaseFolder()) + "/";
        for (const std::string& file : c.files) {
            if (file.find('/') != std::string::npos) {
                ASSERT_EQ(::mkdir((base + file.substr(0, file.rfind('/'))).c_str(), 0700), 0);
            }
            ASSERT_TRUE(WriteFileBytes(FromUtf8(base + file), "PK"));
        }
        for (std::size_t i = 0; i + 1 < c.links.size(); i += 2)
            ASSERT_EQ(::symlink(c.links[i + 1].c_str(), (base + c.links[i]).c_str()), 0);
    }
    // The listed paths as the file system's bytes, relative to the case's folder.
    std::vector<std::string> ListedBytes() {
        const std::string base = ToUtf8(CaseFolder()) + "/";
        std::vector<std::string> out;
        for (const CString& path : Listed()) {
            const std::string bytes = ToUtf8(path);
            out.push_back(bytes.rfind(base, 0) == 0 ? bytes.substr(base.size()) : "outside: " + bytes);
        }
        return out;
    }
    int InvalidNotices() {
        return static_cast<int>(std::count_if(m_boxes.boxes.begin(), m_boxes.boxes.end(),
                                              [](const MessageBoxRequest& box) { return box.text.Find(kInvalidFile) >= 0; }));
    }
};

TEST_P(FileListPathTest, BothJobsListEachFileOnceWithItsOwnBytesAndItsOutputFolderFits) {
    const PathCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeCaseFiles());

    SearchFolder(CaseFolder());
    EXPECT_EQ(ListedBytes(), c.listed) << "search";
    EXPECT_EQ(static_cast<int>(DuplicateNotices().size()), c.duplicates) << "search";
    EXPECT_EQ(InvalidNotices(), 0) << "the search finds documents only";

    Page().m_lstFiles.DeleteAllItems();
    m_boxes.boxes.clear();
    std::vector<CString> chosen;
    for (const std::string& file : c.files) chosen.push_back(CaseFolder() + L"/" + FromUtf8(file));
    for (std::size_t i = 0; i < c.links.size(); i += 2) chosen.push_back(CaseFolder() + L"/" + FromUtf8(c.links[i]));
    AddFiles(chosen);
    EXPECT_EQ(ListedBytes(), c.listed) << "add";
    EXPECT_EQ(static_cast<int>(DuplicateNotices().size()), c.duplicates) << "add";
    EXPECT_EQ(InvalidNotices(), c.invalid) << "add";

    // Each listed file gets a folder of its own, named after it, the stamp whole.
    const CString destination = m_outside.Join(L"out");
    ASSERT_TRUE(CreateDirectoryW(destination));
    const CString stamp = L"(DEC-14-2026)(10-05-00-AM)";
    std::set<CString> made;
    for (const CString& path : Listed()) {
        const CString folder = CreateOutputFolder(destination, FileNameOf(path), stamp);
        ASSERT_FALSE(folder.IsEmpty()) << ToUtf8(path);
        EXPECT_TRUE(PathIsDirectoryW(folder));
        EXPECT_TRUE(made.insert(folder).second) << "two files, one folder: " << ToUtf8(folder);
        const CString leaf = FileNameOf(folder.Left(folder.GetLength() - 1));
        EXPECT_LE(ToUtf8(leaf).size(), FolderNameLimit(destination));
        const int stampAt = leaf.Find(stamp);
        ASSERT_GT(stampAt, 0) << ToUtf8(leaf);
        CString upperName = FileNameOf(path);
        upperName.MakeUpper();
        EXPECT_EQ(upperName.Find(leaf.Left(stampAt)), 0) << "a beginning of the name, cut between characters: "
                                                         << ToUtf8(leaf);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FileListPathTest, testing::ValuesIn(kPathCases), testing_support::CaseName());

TEST_F(FileListPageTest, FileDeletedMeanwhileIsNoticedAndSkipped) {
    std::vector<CString> files = MakeFiles({L"a.docx", L"gone.docx", L"b.docx"});
    ASSERT_TRUE(DeleteFileW(files[1]));
    AddFiles(files);
    EXPECT_EQ(Listed(), (std::vector<CString>{files[0], files[2]}));
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, CString(kInvalidFile));
    EXPECT_EQ(m_boxes.boxes[0].owner, Page().GetSafeHwnd());
    EXPECT_EQ(BarHigh(), 3);
    EXPECT_EQ(BarPos(), 3) << "a skipped name counts but does not move the bar";
    EXPECT_EQ(CountText(), CString(L"2"));
}

TEST_F(FileListPageTest, CancelledDialogsLeaveListAndPageUnchanged) {
    std::vector<CString> files = MakeFiles({L"a.docx"});
    AddFiles(files);

    AddFiles(std::nullopt);
    SearchFolder(std::nullopt);
    SearchFolder(m_outside.Join(L"a.docx"));  // no folder
    folder_browser_test::SetAllocatorUnavailable(true);
    Click(Page(), IDC_BTN_SEARCH_FILES);
    WaitForJob();
    EXPECT_EQ(m_folders.seen.size(), 2u) << "without the shell's allocator no browser is shown";

    EXPECT_EQ(Listed(), files);
    EXPECT_TRUE(m_boxes.boxes.empty());
    ExpectIdle(true);
    EXPECT_EQ(CountText(), CString(L"1"));
}

TEST_F(FileListPageTest, SearchListsTheMatchingFilesInWalkOrder) {
    for (const wchar_t* name : {L"a.DOCX", L"b.docx", L"c.docx.bak", L"d.doc", L".docx", L"docx"})
        ASSERT_TRUE(WriteFileBytes(m_outside.Join(name), "PK"));
    ASSERT_TRUE(CreateDirectoryW(m_outside.Join(L"b sub")));
    ASSERT_TRUE(WriteFileBytes(m_outside.Join(L"b sub/inner.docx"), "PK"));
    CString folder = Folder();

    SearchFolder(L"  " + folder + L" \t");  // white space around the path is trimmed
    std::vector<CString> expected = {folder + L"/.docx", folder + L"/a.DOCX", folder + L"/b sub/inner.docx",
                                     folder + L"/b.docx"};
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(BarHigh(), 4);
    EXPECT_EQ(CountText(), CString(L"4"));
    ExpectIdle(true);
    ASSERT_EQ(m_folders.seen.size(), 1u);
    EXPECT_EQ(m_folders.seen[0].hwndOwner, Page().GetSafeHwnd());
    EXPECT_EQ(CString(m_folders.seen[0].lpszTitle), CString(L"Select folder to search file(s)"));
    EXPECT_EQ(m_folders.seen[0].ulFlags, 0x11u);
    EXPECT_EQ(m_folders.seen[0].pidlRoot, nullptr);
    EXPECT_EQ(m_folders.seen[0].pszDisplayName, nullptr);

    // The same search again adds nothing and offers each hit as a duplicate.
    SearchFolder(folder);
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(DuplicateNotices(), expected);
    EXPECT_EQ(m_boxes.boxes.size(), expected.size());
}

TEST_F(FileListPageTest, SearchOfAFolderWithoutMatchesChangesNothing) {
    ASSERT_TRUE(WriteFileBytes(m_outside.Join(L"notes.txt"), "x"));
    SearchFolder(m_outside.Path());
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(BarHigh(), 0);
    ExpectIdle(false);
}

TEST_F(FileListPageTest, StopEndsTheInsertLoopAtTheNextHitWithoutAnotherNotice) {
    // Search hits in walk order: a.docx and b.docx listed already, then c.docx and d.docx.
    for (const wchar_t* name : {L"a.docx", L"b.docx", L"c.docx", L"d.docx"})
        ASSERT_TRUE(WriteFileBytes(m_outside.Join(name), "PK"));
    AddFiles(std::vector<CString>{m_outside.Join(L"a.docx"), m_outside.Join(L"b.docx")});

    // Stop is pressed while the first duplicate notice is up: the job is running then.
    bool stopped = false;
    m_boxes.onBox = [&](const MessageBoxRequest& request) {
        if (stopped || request.text != m_outside.Join(L"a.docx") + kAlreadyListed) return;
        stopped = true;
        ExpectRunning();
        m_boxes.answers.push_back(IDYES);
        Click(Page(), IDC_BTN_STOP);
        EXPECT_EQ(Page().m_nListJobRunning.load(), 0);
        // Until the job has run its end steps the page still counts as busy.
        Click(Page(), IDC_BTN_ADD_FILES);
        Click(Page(), IDC_BTN_STOP);  // asks nothing once the stop was requested
    };
    SearchFolder(Folder());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Listed(), (std::vector<CString>{m_outside.Join(L"a.docx"), m_outside.Join(L"b.docx")}));
    EXPECT_EQ(DuplicateNotices(), std::vector<CString>{m_outside.Join(L"a.docx")})
        << "a listed file after the stop gets no notice";
    EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{m_outside.Join(L"a.docx") + kAlreadyListed, kStopQuestionText,
                                                     kPleaseWaitText}));
    EXPECT_EQ(m_files.seen.size(), 1u) << "no second job started";
    ExpectIdle(true);
}

TEST_F(FileListPageTest, StopAnsweredNoChangesNothing) {
    std::vector<CString> files = MakeFiles({L"a.docx", L"b.docx"});
    AddFiles(std::vector<CString>{files[0]});
    m_boxes.onBox = [&](const MessageBoxRequest& request) {
        if (request.text != files[0] + kAlreadyListed) return;
        m_boxes.answers.push_back(IDNO);
        Click(Page(), IDC_BTN_STOP);
        EXPECT_EQ(Page().m_nListJobRunning.load(), 1);
    };
    AddFiles(files);
    EXPECT_EQ(Listed(), files);
    ExpectIdle(true);
}

// Holds a worker at the first operation it carries to the UI thread once hold()
// is true, until Release(); the UI thread runs on meanwhile, so a test can open a
// box while the job is at a known step and free to go on.
class GatedBridge : public CUiThreadBridge {
public:
    explicit GatedBridge(std::function<bool()> hold) : m_inner(UiThreadBridge()), m_hold(std::move(hold)) {
        InstallUiThreadBridge(this);
    }
    ~GatedBridge() override {
        Release();
        InstallUiThreadBridge(m_inner);
    }
    GatedBridge(const GatedBridge&) = delete;
    GatedBridge& operator=(const GatedBridge&) = delete;

    bool IsUiThread() const override { return m_inner->IsUiThread(); }
    void RunBlocking(const std::function<void()>& work) override {
        if (!m_inner->IsUiThread() && !m_released.load() && m_hold()) {
            m_held.store(true);
            while (!m_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_inner->RunBlocking(work);
    }
    void Post(std::function<void()> work) override { m_inner->Post(std::move(work)); }
    void PostQuit() override { m_inner->PostQuit(); }

    bool Held() const { return m_held.load(); }
    void Release() { m_released.store(true); }

private:
    CUiThreadBridge* m_inner;
    std::function<bool()> m_hold;
    std::atomic<bool> m_held{false}, m_released{false};
};

struct QuestionOverNoticeCase {
    const char* name;
    int answer;
    bool askedAfterTheWalk;  // else as the job shows its running state, before the walk
    bool noticeShown;        // the notice that waited behind the question
    bool secondFileListed;
};

void PrintTo(const QuestionOverNoticeCase& c, std::ostream* os) { *os << c.name; }

class StopQuestionAndNotice : public FileListPageTest,
                              public ::testing::WithParamInterface<QuestionOverNoticeCase> {};

// Stop is pressed while the search runs, and its question stays open while the
// job meets a file already listed: the job's notice waits until the question has
// closed and never opens over it; after Yes it does not open at all.
TEST_P(StopQuestionAndNotice, TheJobsNoticeWaitsUntilTheQuestionHasClosed) {
    const QuestionOverNoticeCase& c = GetParam();
    const std::vector<CString> files = MakeFiles({L"a.docx", L"b.docx"});
    AddFiles(std::vector<CString>{files[0]});
    CQuorvixAddMultipleFilesDlg* page = &Page();
    // The hold is judged on the job's thread, which alone fills the hits.
    GatedBridge gate([page, &c] {
        return page->m_nListJobRunning.load() == 1 && (!c.askedAfterTheWalk || page->m_arrFoundFiles.GetSize() == 2);
    });

    bool questionOpen = false, noticeShown = false, noticeOverQuestion = false, noticeWaited = false;
    m_boxes.onBox = [&](const MessageBoxRequest& request) {
        if (request.text == kStopQuestionText) {
            questionOpen = true;
            gate.Release();  // the job goes on while the user thinks it over
            noticeWaited = PumpEventsUntil([&] { return WaitingBoxCount() == 1 || noticeShown; }, kJobTimeoutMs) &&
                           !noticeShown;
            questionOpen = false;
        } else if (request.text == files[0] + kAlreadyListed) {
            noticeShown = true;
            noticeOverQuestion = questionOpen;
        }
    };
    m_folders.choices.push_back(Folder());
    Click(Page(), IDC_BTN_SEARCH_FILES);
    ASSERT_TRUE(PumpEventsUntil([&] { return gate.Held(); }, kJobTimeoutMs));
    m_boxes.answers.push_back(c.answer);
    Page().OnBnClickedStop();
    WaitForJob();

    EXPECT_TRUE(noticeWaited);
    EXPECT_EQ(noticeShown, c.noticeShown);
    EXPECT_FALSE(noticeOverQuestion);
    EXPECT_EQ(m_boxes.Texts(), c.noticeShown ? (std::vector<CString>{kStopQuestionText, files[0] + kAlreadyListed})
                                             : std::vector<CString>{kStopQuestionText});
    EXPECT_EQ(Listed(), c.secondFileListed ? files : std::vector<CString>{files[0]});
    EXPECT_EQ(WaitingBoxCount(), 0);
    ExpectIdle(true);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StopQuestionAndNotice,
    ::testing::Values(QuestionOverNoticeCase{"No", IDNO, false, true, true},
                      QuestionOverNoticeCase{"Yes", IDYES, false, false, false},
                      QuestionOverNoticeCase{"YesAfterTheWalk", IDYES, true, false, false}),
    testing_support::CaseName());

TEST_F(FileListPageTest, StopDuringALongWalkAddsNothing) {
    for (int folder = 0; folder < 200; ++folder) {
        CString name;
        name.Format(L"f%03d", folder);
        ASSERT_TRUE(CreateDirectoryW(m_outside.Join(name)));
        for (int file = 0; file < 10; ++file) {
            CString path;
            path.Format(L"%ls/%02d.docx", name.c_str(), file);
            ASSERT_TRUE(WriteFileBytes(m_outside.Join(path), ""));
        }
    }
    // Stop as soon as the job shows its Stop button, before or during the walk.
    struct StopWhenShown : QObject {
        std::function<void()> stop;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show && stop) std::exchange(stop, nullptr)();
            return false;
        }
    } filter;
    filter.stop = [&] {
        m_boxes.answers.push_back(IDYES);
        Page().OnBnClickedStop();
    };
    Control(Page(), IDC_BTN_STOP)->installEventFilter(&filter);
    SearchFolder(m_outside.Path());
    Control(Page(), IDC_BTN_STOP)->removeEventFilter(&filter);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{kStopQuestionText});
    ExpectIdle(false);
}

TEST_F(FileListPageTest, EveryGuardedButtonAnswersBusyWhileAJobRuns) {
    std::vector<CString> files = MakeFiles({L"a.docx", L"b.docx"});
    AddFiles(std::vector<CString>{files[0]});
    const int guarded[] = {IDC_BTN_HOME,         IDC_BTN_BACK,         IDCANCEL,          IDC_BTN_LIST_CAPTION_CLOSE,
                           IDC_BTN_ADD_FILES,    IDC_BTN_SEARCH_FILES, IDC_BTN_REMOVE_FILES, IDC_BTN_REMOVE_ALL};
    bool checked = false;
    m_boxes.onBox = [&](const MessageBoxRequest& request) {
        if (checked || request.text != files[0] + kAlreadyListed) return;
        checked = true;
        ExpectRunning();
        for (int id : guarded) {
            SCOPED_TRACE(id);
            std::size_t before = m_boxes.boxes.size();
            Click(Page(), id);
            ASSERT_EQ(m_boxes.boxes.size(), before + 1);
            EXPECT_EQ(m_boxes.boxes.back().text, CString(kPleaseWaitText));
            EXPECT_EQ(m_boxes.boxes.back().owner, Page().GetSafeHwnd());
        }
        // Help still works: its menu opens (and is dismissed here).
        std::size_t menusBefore = m_menus.shown.size();
        Click(Page(), IDC_BTN_LIST_HELP);
        EXPECT_EQ(m_menus.shown.size(), menusBefore + 1);
    };
    AddFiles(files);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(PageVisible(Page())) << "no guarded button acted";
    EXPECT_EQ(Listed(), files);
    ExpectIdle(true);
}

TEST_F(FileListPageTest, RemoveFilesDeletesExactlyTheSelectedItems) {
    Click(Page(), IDC_BTN_REMOVE_FILES);
    std::vector<CString> files = MakeFiles({L"0.docx", L"1.docx", L"2.docx", L"3.docx", L"4.docx"});
    AddFiles(files);
    Click(Page(), IDC_BTN_REMOVE_FILES);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{kNothingToRemoveNotice, kNothingSelectedNotice}));

    for (int item : {0, 2, 4}) Page().m_lstFiles.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    Click(Page(), IDC_BTN_REMOVE_FILES);
    EXPECT_EQ(Listed(), (std::vector<CString>{files[1], files[3]}));
    EXPECT_EQ(CountText(), CString(L"2"));
    ExpectIdle(true);

    for (int item : {0, 1}) Page().m_lstFiles.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    Click(Page(), IDC_BTN_REMOVE_FILES);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(CountText(), CString());
    ExpectIdle(false);
    EXPECT_EQ(m_boxes.boxes.size(), 2u);
}

TEST_F(FileListPageTest, RemoveAllEmptiesTheListAndTheHitList) {
    Click(Page(), IDC_BTN_REMOVE_ALL);
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{kNothingToRemoveAllNotice});
    ASSERT_TRUE(WriteFileBytes(m_outside.Join(L"a.docx"), "PK"));
    SearchFolder(m_outside.Path());
    ASSERT_EQ(Listed().size(), 1u);
    ASSERT_EQ(Page().m_arrFoundFiles.GetSize(), 1);
    Click(Page(), IDC_BTN_REMOVE_ALL);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Page().m_arrFoundFiles.GetSize(), 0);
    EXPECT_EQ(CountText(), CString());
    ExpectIdle(false);
    EXPECT_EQ(m_boxes.boxes.size(), 1u);
}

// ---- thousands of files: the list is filled in batches ----

// A job over thousands of files as a user meets them: some listed already (under
// another spelling), some gone by the time the job comes to them, Stop perhaps pressed
// while the list fills. However the files are batched, the list, the bar, the
// count and the notices are those of the files taken one by one, and every step
// of the job shows a list that is a beginning of the final one.
struct FillCase {
    const char* name;
    int button;          // the job: IDC_BTN_ADD_FILES or IDC_BTN_SEARCH_FILES
    int files;           // the candidates, named in the order the job meets them
    int listedEvery;     // every n-th is listed before the job, spelt another way (0: none)
    int goneEvery;       // every n-th is gone when the job comes to it (0: none)
    bool muteFirst;      // every duplicate notice is answered with "Do not show again" ticked
    bool stopOnceGrown;  // Stop, answered Yes, as soon as the list shows a file of this job
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

bool Every(int n, int k) { return n > 0 && k % n == 0; }

// The list of the files taken one by one, the bar's position once each row is
// listed (0 for the rows listed before the job), and the notices in order.
struct FillOutcome {
    std::vector<CString> listed;
    std::vector<int> positions;
    std::vector<CString> notices;
};

// stopAfter: the number of this job's files listed when Stop was confirmed.
FillOutcome TakenOneByOne(const FillCase& c, const std::vector<CString>& candidates,
                          const std::vector<CString>& before, std::optional<std::size_t> stopAfter) {
    FillOutcome out{before, std::vector<int>(before.size(), 0), {}};
    bool muted = false;
    std::size_t added = 0;
    for (int k = 1; k <= c.files; ++k) {
        const CString& path = candidates[static_cast<std::size_t>(k - 1)];
        if (stopAfter && added == *stopAfter) break;  // no file and no notice after the stop
        if (Every(c.listedEvery, k)) {
            if (!muted) out.notices.push_back(path + kAlreadyListed);
            muted = muted || c.muteFirst;
        } else if (Every(c.goneEvery, k)) {
            out.notices.push_back(c.button == IDC_BTN_ADD_FILES ? CString(kInvalidFile) : path + kInvalidFile);
        } else {
            out.listed.push_back(path);
            out.positions.push_back(k);
            ++added;
        }
    }
    return out;
}

class FileListFillTest : public FileListPageTest, public testing::WithParamInterface<FillCase> {};

// Counts the calls a job posts to the UI thread, beside the ones it waits for.
class PostCountingBridge : public TracingBridge {
public:
    using TracingBridge::TracingBridge;
    void Post(std::function<void()> work) override {
        ++posts;
        TracingBridge::Post(std::move(work));
    }
    std::atomic<long> posts{0};
};

// A job's own steps besides its hand-overs of files: the dialog, the running and
// idle states, the bar's range, one look at the list.
constexpr long kJobStepCalls = 40;

TEST_P(FileListFillTest, ListIsThatOfTheFilesTakenOneByOne) {
    const FillCase& c = GetParam();
    std::vector<CString> candidates, before;
    for (int k = 1; k <= c.files; ++k) {
        CString name;
        name.Format(L"f%05d.docx", k);
        candidates.push_back(m_outside.Join(name));
        // The search walks files that exist; the gone ones are deleted after its walk.
        if (c.button == IDC_BTN_SEARCH_FILES || !Every(c.goneEvery, k)) {
            ASSERT_TRUE(WriteFileBytes(candidates.back(), ""));
        }
        if (Every(c.listedEvery, k)) before.push_back(m_outside.Path() + L"./" + name);
    }
    Page().m_lstFiles.InsertItems(0, before, 0);
    const FillOutcome whole = TakenOneByOne(c, candidates, before, std::nullopt);

    // A notice about the k-th file comes with every file before it listed.
    std::map<CString, int> numberOf;
    for (std::size_t i = 0; i < candidates.size(); ++i) numberOf[candidates[i]] = static_cast<int>(i) + 1;
    const auto listedBefore = [&](int k) {
        return before.size() + static_cast<std::size_t>(std::count_if(whole.positions.begin(), whole.positions.end(),
                                                                      [k](int p) { return p > 0 && p < k; }));
    };
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        m_boxes.boxes.push_back(request);
        for (const CString suffix : {kAlreadyListed, kInvalidFile}) {
            const int at = request.text.GetLength() - suffix.GetLength();
            auto named = at > 0 && request.text.Mid(at) == suffix ? numberOf.find(request.text.Left(at)) : numberOf.end();
            if (named == numberOf.end()) continue;
            EXPECT_EQ(static_cast<std::size_t>(Page().m_lstFiles.GetItemCount()), listedBefore(named->second))
                << "when the notice about file " << named->second << " is shown";
        }
        return MessageBoxAnswer{(request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK, c.muteFirst};
    });
    long calls = 0;
    bool goneDeleted = false;
    std::optional<std::size_t> stopAfter;
    PostCountingBridge tracing([&] {
        ++calls;
        if (Page().m_nListJobRunning.load() != 1) return;
        if (c.button == IDC_BTN_SEARCH_FILES && !goneDeleted && Page().m_arrFoundFiles.GetSize() == c.files) {
            goneDeleted = true;
            for (int k = c.goneEvery; k > 0 && k <= c.files; k += c.goneEvery)
                ASSERT_TRUE(DeleteFileW(candidates[static_cast<std::size_t>(k - 1)]));
        }
        const std::vector<CString> now = Page().m_lstFiles.GetColumnTexts(0);
        ASSERT_LE(now.size(), whole.listed.size());
        EXPECT_TRUE(std::equal(now.begin(), now.end(), whole.listed.begin())) << "rows in the order taken";
        EXPECT_EQ(BarPos(), now.empty() ? 0 : whole.positions[now.size() - 1]) << "the bar at the last row listed";
        if (c.stopOnceGrown && !stopAfter && now.size() > before.size()) {
            stopAfter = now.size() - before.size();
            Click(Page(), IDC_BTN_STOP);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    if (c.button == IDC_BTN_ADD_FILES)
        AddFiles(candidates);
    else
        SearchFolder(Folder());
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    const FillOutcome expected = TakenOneByOne(c, candidates, before, stopAfter);
    if (c.stopOnceGrown) {
        ASSERT_TRUE(stopAfter.has_value());
        EXPECT_LT(expected.listed.size(), whole.listed.size()) << "Stop came while the list was filling";
    }
    EXPECT_EQ(Page().m_lstFiles.GetColumnTexts(0), expected.listed);
    std::vector<CString> notices = m_boxes.Texts();
    std::erase(notices, CString(kStopQuestionText));
    EXPECT_EQ(notices, expected.notices);
    EXPECT_EQ(BarHigh(), c.files);
    EXPECT_EQ(BarPos(), expected.positions.empty() ? 0 : expected.positions.back());
    EXPECT_EQ(CountText(), std::to_wstring(expected.listed.size()));
    ExpectIdle(!expected.listed.empty());
    // One call per file would be thousands; a batch is handed over at most every
    // few dozen milliseconds, and a notice shows what came before it first.
    const long handOvers = 2 + static_cast<long>(tookMs / CFileListFiller::kHandOverInterval.count());
    EXPECT_LE(calls + tracing.posts.load(), kJobStepCalls + 3 * static_cast<long>(notices.size()) + 2 * handOvers);
}

const FillCase kFillCases[] = {
    {"add 3000 new files", IDC_BTN_ADD_FILES, 3000, 0, 0, false, false},
    {"search 3000, every 10th listed, muted at the first notice", IDC_BTN_SEARCH_FILES, 3000, 10, 0, true, false},
    {"add 1500, every 250th listed, each noticed", IDC_BTN_ADD_FILES, 1500, 250, 0, false, false},
    {"add 1500, every 300th gone", IDC_BTN_ADD_FILES, 1500, 0, 300, false, false},
    {"search 1500, every 7th listed and every 400th gone, muted", IDC_BTN_SEARCH_FILES, 1500, 7, 400, true, false},
    {"search 3000 stopped once the list grows", IDC_BTN_SEARCH_FILES, 3000, 500, 0, false, true},
    {"add 3000 stopped once the list grows", IDC_BTN_ADD_FILES, 3000, 500, 0, false, true},
};
INSTANTIATE_TEST_SUITE_P(Batches, FileListFillTest, testing::ValuesIn(kFillCases), testing_support::CaseName());

// Screenshots of the page while a search of 10,000 files fills its list and once it
// has, for a person to look at. Taken only when asked for, under a real X server:
//
//   PARLOWEN_SCREENSHOT_DIR=$PWD/build/screenshots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/app_tests --gtest_filter='FileListScreenshot*'
//   (one command line)
class FileListScreenshotTest : public FileListPageTest {
protected:
    void SetUp() override {
        m_folder = qEnvironmentVariable("PARLOWEN_SCREENSHOT_DIR");
        if (m_folder.isEmpty()) GTEST_SKIP() << "set PARLOWEN_SCREENSHOT_DIR to take the screenshots";
        QDir().mkpath(m_folder);
        FileListPageTest::SetUp();
    }
    // The screen's picture of the page where there is a screen, else the page's own drawing.
    void Save(const QString& name) {
        QWidget* window = Page().GetWidget();
        QPixmap shot;
        QScreen* screen = window->screen();
        if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
            shot = screen->grabWindow(window->winId());
        if (shot.isNull()) shot = window->grab();
        const QString path = m_folder + QLatin1Char('/') + name;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        EXPECT_EQ(shot.size(), QSize(780, 487));
    }

    QString m_folder;
};

TEST_F(FileListScreenshotTest, WhileAndAfterASearchOf10000Files) {
    for (int folder = 0; folder < 100; ++folder) {
        CString name;
        name.Format(L"Scans %02d", folder);
        ASSERT_TRUE(CreateDirectoryW(m_outside.Join(name)));
        for (int file = 0; file < 100; ++file) {
            CString path;
            path.Format(L"%ls/Damaged report %05d.docx", name.c_str(), folder * 100 + file);
            ASSERT_TRUE(WriteFileBytes(m_outside.Join(path), ""));
        }
    }
    // One file is listed already: its notice, a third of the way through, holds
    // the job while the page is pictured.
    const CString listed = m_outside.Join(L"Scans 30/Damaged report 03000.docx");
    Page().m_lstFiles.InsertItem(0, listed, 0);
    bool shotWhileFilling = false;
    m_boxes.onBox = [&](const MessageBoxRequest& request) {
        if (shotWhileFilling || request.text != listed + kAlreadyListed) return;
        shotWhileFilling = true;
        Pump(300);  // the bar and the list's scroll get their frame
        Save(QStringLiteral("file-list-filling.png"));
    };
    SearchFolder(Folder());
    EXPECT_TRUE(shotWhileFilling);
    EXPECT_EQ(CountText(), CString(L"10000"));
    Pump(500);  // the list's last layout and scroll, then a frame
    Save(QStringLiteral("file-list-after-search.png"));
}

// The save page's stand-in, while this page itself stays real.
struct StandInSavePage {
    StandInSavePage() {
        OverrideSuccessorPage(129, [](CWnd* parent) -> CWizardPage* { return new StandInLaterPage(parent, 129, 3, 0); });
    }
    ~StandInSavePage() { OverrideSuccessorPage(129, nullptr); }
};

TEST_F(FileListPageTest, NextOpensTheSavePageAndBackThenNextGivesAnEmptyList) {
    StandInSavePage standIn;
    std::vector<CString> files = MakeFiles({L"a.docx"});
    AddFiles(files);
    Click(Page(), IDC_BTN_NEXT);
    CWizardPage* save = Page().m_pSaveFilesDlg;
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetTemplateId(), 129u);
    EXPECT_EQ(save->GetParent(), &Page());
    EXPECT_TRUE(PageVisible(*save));
    EXPECT_FALSE(PageVisible(Page()));
    EXPECT_EQ(m_app.m_pFileList, &Page().m_lstFiles);

    // A second Next replaces the save page object.
    save->ShowWindow(SW_HIDE);
    Page().ShowWindow(SW_SHOW);
    int destroyedBefore = StandInLaterPage::destroyed;
    Click(Page(), IDC_BTN_NEXT);
    ASSERT_NE(Page().m_pSaveFilesDlg, nullptr);
    EXPECT_EQ(StandInLaterPage::destroyed, destroyedBefore + 1);
    save = Page().m_pSaveFilesDlg;

    // Back on the save page shows this page with the same list.
    Click(*save, IDC_BTN_BACK);
    EXPECT_TRUE(PageVisible(Page()));
    EXPECT_EQ(Listed(), files);

    // Back to the recovery-mode page and Next again: a new, empty file list.
    Click(Page(), IDC_BTN_BACK);
    ASSERT_TRUE(PageVisible(*m_first.m_pRecoveryModeDlg));
    Click(*m_first.m_pRecoveryModeDlg, IDC_BTN_NEXT);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(m_app.m_pFileList, &Page().m_lstFiles);
    ExpectIdle(false);
}

}  // namespace
