// The shell dialogs of the file-list jobs, answered by their test hooks: what the
// callers read back from the name buffer and from the folder browser's item list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "SpecialFiles.h"
#include "TestSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/PathChooser.h"
#include "platform/ui/WidgetText.h"

namespace {

// kIdOk and kIdCancel are the Win32 IDOK and IDCANCEL that DoModal returns, and kSuccess is the
// S_OK that SHGetMalloc returns when it succeeds.
constexpr INT_PTR kIdOk = 1;
constexpr INT_PTR kIdCancel = 2;
constexpr HRESULT kSuccess = 0;
// The add job's name buffer size; a run must show the dialog exactly this nMaxFile.
constexpr DWORD kNameBufferSize = 26101;

// Clears all three test hooks when it goes out of scope, so a test that ends early through a
// failed ASSERT leaves no scripted answer and no unavailable allocator behind for the next test.
struct HookReset {
    ~HookReset() {
        file_dialog_test::SetHook(nullptr);
        folder_browser_test::SetHook(nullptr);
        folder_browser_test::SetAllocatorUnavailable(false);
    }
};

// The add job's dialog: its own name buffer replaces the framework's.
struct MultipleSelection {
    CFileDialog dialog{TRUE, L"Docx", L"*.Docx", OFN_ALLOWMULTISELECT, L"Docx File(s) (*.Docx)|*.Docx||"};
    std::vector<wchar_t> buffer;
    // Points the dialog's lpstrFile and nMaxFile at a zero-filled buffer owned by this struct;
    // keeping both in one object keeps the buffer alive for every DoModal and Names call.
    explicit MultipleSelection(DWORD size = kNameBufferSize) : buffer(size, L'\0') {
        dialog.m_ofn.lpstrFile = buffer.data();
        dialog.m_ofn.nMaxFile = size;
    }
    // Walks the choice with the MFC position protocol: GetNextPathName advances pos and sets it to
    // null after the last name, which ends the loop, so nothing chosen gives an empty vector.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (POSITION pos = dialog.GetStartPosition(); pos;) names.push_back(dialog.GetNextPathName(pos));
        return names;
    }
};

TEST(FileListDialogs, ChosenNamesComeBackInOrderAsFullPaths) {
    HookReset reset;
    struct Case {
        const char* name;
        std::vector<CString> chosen;
        std::vector<std::wstring> expected;
    };
    const Case kCases[] = {
        {"three in one folder", {L"/d/x.docx", L"/d/b.Docx", L"/d/a.docx"}, {L"/d/x.docx", L"/d/b.Docx", L"/d/a.docx"}},
        {"one", {L"/d/e/only.docx"}, {L"/d/e/only.docx"}},
        {"several in the root", {L"/a.docx", L"/b.docx"}, {L"/a.docx", L"/b.docx"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The hook captures the current case by reference and answers with its names; a fresh
        // MultipleSelection per case keeps one run's buffer from showing through in the next.
        file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(c.chosen); });
        MultipleSelection selection;
        ASSERT_EQ(selection.dialog.DoModal(), kIdOk);
        EXPECT_EQ(selection.Names(), c.expected);
        // GetPathName gives the first name in the order chosen, "/d/x.docx" in the first case, not
        // the alphabetically first.
        EXPECT_EQ(selection.dialog.GetPathName(), CString(c.expected.front()));
    }
}

TEST(FileListDialogs, DialogSeesTheCallersFilterExtensionAndFlags) {
    HookReset reset;
    OPENFILENAMEW seen;
    std::vector<std::wstring> filterPieces;
    file_dialog_test::SetHook([&](const OPENFILENAMEW& ofn) {
        seen = ofn;
        // The filter arrives as zero-ended pieces closed by an empty one; the framework's
        // "|"-separated text must yield exactly a description and a pattern, with the trailing
        // "||" adding no third piece.
        for (const wchar_t* p = ofn.lpstrFilter; *p; p += std::wcslen(p) + 1) filterPieces.emplace_back(p);
        // An empty optional plays the user pressing Cancel, so DoModal returns kIdCancel.
        return std::optional<std::vector<CString>>();
    });
    MultipleSelection selection;
    EXPECT_EQ(selection.dialog.DoModal(), kIdCancel);
    EXPECT_EQ(filterPieces, (std::vector<std::wstring>{L"Docx File(s) (*.Docx)", L"*.Docx"}));
    EXPECT_EQ(std::wstring(seen.lpstrDefExt), L"Docx");
    EXPECT_TRUE(seen.Flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(seen.hwndOwner, nullptr);
    EXPECT_EQ(seen.nMaxFile, kNameBufferSize);
    EXPECT_EQ(selection.dialog.GetStartPosition(), nullptr);  // the empty buffer names nothing
}

// Thousands of chosen files do not fit the caller's buffer; the choice still comes
// back whole, in the dialog's own buffer, and the caller's is left as it was.
TEST(FileListDialogs, ChoiceLargerThanTheBufferComesBackWhole) {
    HookReset reset;
    const std::vector<std::wstring> two{L"/folder/first.docx", L"/folder/second.docx"};
    file_dialog_test::SetHook([](const OPENFILENAMEW&) {
        return std::optional(std::vector<CString>{L"/folder/first.docx", L"/folder/second.docx"});
    });
    MultipleSelection tooSmall(20);  // "/folder", two names and three 0s need 33
    ASSERT_EQ(tooSmall.dialog.DoModal(), kIdOk);
    EXPECT_EQ(tooSmall.Names(), two);
    // The caller's 20-character buffer is still all zeros: the oversized choice went to the
    // dialog's own buffer, which Names read above.
    EXPECT_EQ(tooSmall.buffer, std::vector<wchar_t>(20, L'\0'));
    MultipleSelection justEnough(33);
    ASSERT_EQ(justEnough.dialog.DoModal(), kIdOk);
    EXPECT_EQ(justEnough.Names(), two);
    EXPECT_EQ(justEnough.dialog.m_ofn.lpstrFile, justEnough.buffer.data()) << "a choice that fits uses the caller's";

    std::vector<CString> many;
    // Each name is at least 21 characters even without its folder ("damaged report 0.docx"), so
    // 10000 of them need over 200000 characters against the 26101 of the default buffer.
    for (int i = 0; i < 10000; ++i) many.push_back(L"/batch/damaged report " + std::to_wstring(i) + L".docx");
    file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(many); });
    MultipleSelection large;
    ASSERT_EQ(large.dialog.DoModal(), kIdOk);
    const std::vector<std::wstring> names = large.Names();
    ASSERT_EQ(names.size(), many.size());
    // The count and the last name together show the choice was not cut short at its end.
    EXPECT_EQ(names.back(), std::wstring(many.back()));
}

// A pipe or a socket may carry a name that ends in .docx; it is never a choice.
TEST(FileListDialogs, OnlyRegularFilesAreChosen) {
    HookReset reset;
    testing_support::TempFolder folder;
    const std::string root = folder.NativePath();
    const std::string file = root + "/real.docx", fifo = root + "/pipe.docx";
    { std::ofstream(file) << "x"; }
    // A FIFO with a .docx name; it exists but is not a regular file, so the dialog must drop it.
    ASSERT_TRUE(testing_support::MakeFifo(fifo));
    const CString fileW(std::wstring(file.begin(), file.end())), fifoW(std::wstring(fifo.begin(), fifo.end()));
    // This name is never created, so it stands for a file removed between the choice and the
    // return.
    const CString goneW = CString(std::wstring(root.begin(), root.end())) + L"/gone.docx";
    struct Case {
        const char* name;
        std::vector<CString> chosen;
        INT_PTR result;
        std::vector<std::wstring> names;
    };
    // When dropping the pipe leaves nothing, the run counts as cancelled; a name that no longer
    // exists is not judged here and passes through for the caller's own check.
    const Case cases[] = {
        {"a file and a pipe", {fileW, fifoW}, kIdOk, {fileW}},
        {"a pipe alone", {fifoW}, kIdCancel, {}},
        {"a file gone meanwhile stays for the caller to find", {goneW}, kIdOk, {goneW}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(c.chosen); });
        MultipleSelection selection;
        EXPECT_EQ(selection.dialog.DoModal(), c.result);
        EXPECT_EQ(selection.Names(), c.names);
    }
}

TEST(FileListDialogs, FolderBrowserReturnsThePathThroughTheItemList) {
    HookReset reset;
    BROWSEINFOW seen;
    folder_browser_test::SetHook([&](const BROWSEINFOW& info) {
        seen = info;
        return std::optional<CString>(L"/home/user/docs");
    });
    // The allocator is fetched first because the item list that SHBrowseForFolderW returns must be
    // freed through it at the end.
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), kSuccess);
    BROWSEINFOW info;
    info.lpszTitle = L"Select folder to search file(s)";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    std::vector<wchar_t> path(520, L'\0');
    // SHGetPathFromIDListW assumes a buffer of MAX_PATH characters; 520 leaves room to spare.
    EXPECT_TRUE(SHGetPathFromIDListW(item, path.data()));
    EXPECT_EQ(std::wstring(path.data()), L"/home/user/docs");
    EXPECT_EQ(std::wstring(seen.lpszTitle), L"Select folder to search file(s)");
    // 0x11 is BIF_RETURNONLYFSDIRS (0x1) with BIF_EDITBOX (0x10), the flags set above, so the hook
    // sees the caller's flags unchanged.
    EXPECT_EQ(seen.ulFlags, 0x11u);
    allocator->Free(item);
    allocator->Release();
}

TEST(FileListDialogs, FolderBrowserCancelAndUnusableAnswers) {
    HookReset reset;
    folder_browser_test::SetHook([](const BROWSEINFOW&) { return std::optional<CString>(); });
    BROWSEINFOW info;
    // A hook that returns no path plays Cancel: the browser gives a null item list, with nothing
    // to free.
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);

    // A path longer than MAX_PATH does not fit the short buffer; a caller that
    // brings a buffer of the long-path size gets it whole.
    const CString longPath = CString(L'/') + CString(L'x', 300);
    folder_browser_test::SetHook([&](const BROWSEINFOW&) { return std::optional(longPath); });
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    std::vector<wchar_t> path(520, L'\0');
    // The plain call assumes a MAX_PATH buffer and fails for the 301-character path, even though
    // this buffer holds 520.
    EXPECT_FALSE(SHGetPathFromIDListW(item, path.data()));
    EXPECT_FALSE(SHGetPathFromIDListEx(item, path.data(), 301, GPFIDL_DEFAULT)) << "no room for the ending 0";
    // 302 is the 301 characters of longPath plus the ending 0, the smallest size that succeeds.
    EXPECT_TRUE(SHGetPathFromIDListEx(item, path.data(), 302, GPFIDL_DEFAULT));
    EXPECT_EQ(CString(path.data()), longPath);
    // A null item list yields no path.
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path.data()));
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), kSuccess);
    allocator->Free(item);

    // With the allocator made unavailable, SHGetMalloc fails and also sets its out parameter to
    // null rather than leaving the pointer from the earlier call in place.
    folder_browser_test::SetAllocatorUnavailable(true);
    EXPECT_NE(SHGetMalloc(&allocator), kSuccess);
    EXPECT_EQ(allocator, nullptr);
}

}  // namespace

// ---- the chooser behind both dialogs ----

namespace {

// The cases pin the matcher down: an upper-case non-ASCII letter does not match its lower-case
// form, so only ASCII letters ignore case; "*" may match nothing, as the empty name shows; and
// "*X*X*" must find two X's, which "aXb" lacks.
TEST(PathChooser, NamePatternsMatchWithoutRegardToCase) {
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    const Case kCases[] = {
        {L"a.docx", L"*.Docx", true},    {L"A.DOCX", L"*.docx", true},       {L"a.docx.bak", L"*.docx", false},
        {L"mydocx", L"*.docx", false},   {L"x.docx", L"?.docx", true},       {L"xy.docx", L"?.docx", false},
        {L"a.b.docx", L"*.*", true},     {L"", L"*", true},                  {L"\u00C4.docx", L"\u00E4.docx", false},
        {L"aXbXc", L"*X*X*", true},      {L"aXb", L"*X*X*", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.name) << " ~ " << ToUtf8(c.pattern));
        EXPECT_EQ(MatchesNamePattern(c.name, c.pattern), c.matches);
    }
}

// A folder as Linux users fill it: the toolkit's own dialog would list none of the
// names that are not UTF-8.
struct ChooserFolder {
    // Holds a name with a Latin-1 byte, a 250-byte name (245 plus ".docx"), two names differing
    // only in case, a text file, a hidden document, and a folder with ".docx" inside its name that
    // holds one folder with a non-UTF-8 name.
    testing_support::TempFolder temp;
    const std::string latin1 = "caf\xE9.docx";
    const std::string longName = std::string(245, 'n') + ".docx";
    ChooserFolder() {
        for (const std::string& name : {latin1, longName, std::string("Report.docx"), std::string("report.docx"),
                                        std::string("notes.txt"), std::string(".hidden.docx")})
            EXPECT_TRUE(testing_support::WriteFileBytes(temp.Path() + FromUtf8(name), "PK"));
        EXPECT_TRUE(CreateDirectoryW(temp.Join(L"my.docx.d")));
        EXPECT_TRUE(CreateDirectoryW(temp.Join(L"my.docx.d/") + FromUtf8("\xE9t\xE9")));
    }
    // Path() ends with a separator; dropping that last character gives the folder in the form the
    // chooser's options take.
    CString Folder() const { return temp.Path().Left(temp.Path().GetLength() - 1); }
};

TEST(PathChooser, ListsFoldersThenMatchingFilesWithTheirOwnBytes) {
    ChooserFolder folder;
    PathChooserOptions options;
    options.mode = PathChooserOptions::Mode::kFiles;
    options.patterns = {L"*.Docx"};
    options.folder = folder.Folder();
    CPathChooser chooser(options, nullptr);
    std::vector<std::string> listed;
    for (const CString& name : chooser.ListedNames()) listed.push_back(ToUtf8(name));
    // Folders come first, then files in byte order with case counting: "Report.docx" (R is 0x52)
    // precedes the Latin-1 name ("c"), the long name ("n") and "report.docx" ("r"); "notes.txt"
    // fails the pattern and ".hidden.docx" is not listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"my.docx.d", "Report.docx", folder.latin1, folder.longName,
                                                "report.docx"}));

    // SelectNames and accept stand in for the user's clicks; Chosen returns full paths in the
    // order selected, each being the folder with its separator followed by the name's own bytes.
    chooser.SelectNames({FromUtf8(folder.latin1), L"report.docx"});
    chooser.accept();
    ASSERT_EQ(chooser.result(), QDialog::Accepted);
    ASSERT_EQ(chooser.Chosen().size(), 2u);
    EXPECT_EQ(ToUtf8(chooser.Chosen()[0]), ToUtf8(folder.temp.Path()) + folder.latin1);
    EXPECT_EQ(ToUtf8(chooser.Chosen()[1]), ToUtf8(folder.temp.Path()) + "report.docx");
}

TEST(PathChooser, FolderModeReturnsFoldersOfAnyNameAndLength) {
    ChooserFolder folder;
    // deep is 150 characters below the temp folder, and the 150-character folder inside it carries
    // the full path past the 300 characters asserted below.
    const CString deep = folder.temp.Join(CString(L'l', 150));
    ASSERT_TRUE(CreateDirectoryW(deep));
    ASSERT_TRUE(CreateDirectoryW(deep + L"/" + CString(L'm', 150)));
    PathChooserOptions options;
    options.mode = PathChooserOptions::Mode::kFolder;
    options.folder = folder.temp.Join(L"my.docx.d");
    CPathChooser chooser(options, nullptr);
    ASSERT_EQ(chooser.ListedNames(), std::vector<CString>{FromUtf8("\xE9t\xE9")}) << "folders only";
    chooser.SelectNames({FromUtf8("\xE9t\xE9")});
    chooser.accept();
    ASSERT_EQ(chooser.Chosen().size(), 1u);
    EXPECT_EQ(ToUtf8(chooser.Chosen()[0]), ToUtf8(folder.temp.Join(L"my.docx.d/")) + "\xE9t\xE9");

    // A folder typed whole, 300 characters and more, as the user may type one.
    CPathChooser typed(options, nullptr);
    // The name field is found by its object name; setModified(true) marks its text as edited, as
    // typing would, before accept reads it.
    QLineEdit* name = typed.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    const CString longFolder = deep + L"/" + CString(L'm', 150);
    ASSERT_GT(longFolder.GetLength(), 300);
    name->setText(ToQString(longFolder));
    name->setModified(true);
    typed.accept();
    EXPECT_EQ(typed.Chosen(), std::vector<CString>{longFolder});
}

// The file dialog itself, answered as a user would answer it: the Latin-1 name
// chosen in the list comes back through the name buffer with its bytes.
TEST(PathChooser, FileDialogHandsTheChosenBytesToItsCaller) {
    HookReset reset;
    ChooserFolder folder;
    // Answered once it shows.
    QTimer answer;
    int ticks = 0;
    // DoModal below runs its own event loop until the chooser closes, so this timer, firing every
    // 10 ms inside that loop, is what finds the visible chooser and answers it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* chooser = dynamic_cast<CPathChooser*>(window);
            if (!chooser || !chooser->isVisible()) continue;
            answer.stop();
            EXPECT_EQ(chooser->CurrentFolder(), folder.temp.Path());
            chooser->SelectNames({FromUtf8(folder.latin1)});
            chooser->accept();
            return;
        }
        // After 500 ticks, about five seconds, the timer stops rather than poll for ever when no
        // chooser shows.
        if (++ticks > 500) answer.stop();
    });
    answer.start(10);
    const CString initial = folder.temp.Path() + L"*.docx";
    CFileDialog dialog(TRUE, L"docx", initial.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L".Docx Files (*.docx)|*.docx||");
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    // The name must come back byte for byte, the Latin-1 byte included, through the name buffer.
    EXPECT_EQ(ToUtf8(dialog.GetPathName()), ToUtf8(folder.temp.Path()) + folder.latin1);
}

}  // namespace
