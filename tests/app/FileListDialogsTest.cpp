// The shell dialogs of the file-list jobs, answered by their test hooks: what the
// callers read back from the name buffer and from the folder browser's item list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "SpecialFiles.h"
#include "TestSupport.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"

namespace {

constexpr INT_PTR kIdOk = 1;
constexpr INT_PTR kIdCancel = 2;
constexpr HRESULT kSuccess = 0;
constexpr DWORD kNameBufferSize = 26101;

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
    explicit MultipleSelection(DWORD size = kNameBufferSize) : buffer(size, L'\0') {
        dialog.m_ofn.lpstrFile = buffer.data();
        dialog.m_ofn.nMaxFile = size;
    }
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
        file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(c.chosen); });
        MultipleSelection selection;
        ASSERT_EQ(selection.dialog.DoModal(), kIdOk);
        EXPECT_EQ(selection.Names(), c.expected);
        EXPECT_EQ(selection.dialog.GetPathName(), CString(c.expected.front()));
    }
}

TEST(FileListDialogs, DialogSeesTheCallersFilterExtensionAndFlags) {
    HookReset reset;
    OPENFILENAMEW seen;
    std::vector<std::wstring> filterPieces;
    file_dialog_test::SetHook([&](const OPENFILENAMEW& ofn) {
        seen = ofn;
        for (const wchar_t* p = ofn.lpstrFilter; *p; p += std::wcslen(p) + 1) filterPieces.emplace_back(p);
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
    EXPECT_EQ(tooSmall.buffer, std::vector<wchar_t>(20, L'\0'));
    MultipleSelection justEnough(33);
    ASSERT_EQ(justEnough.dialog.DoModal(), kIdOk);
    EXPECT_EQ(justEnough.Names(), two);
    EXPECT_EQ(justEnough.dialog.m_ofn.lpstrFile, justEnough.buffer.data()) << "a choice that fits uses the caller's";

    std::vector<CString> many;
    for (int i = 0; i < 10000; ++i) many.push_back(L"/batch/damaged report " + std::to_wstring(i) + L".docx");
    file_dialog_test::SetHook([&](const OPENFILENAMEW&) { return std::optional(many); });
    MultipleSelection large;
    ASSERT_EQ(large.dialog.DoModal(), kIdOk);
    const std::vector<std::wstring> names = large.Names();
    ASSERT_EQ(names.size(), many.size());
    EXPECT_EQ(names.back(), std::wstring(many.back()));
}

// A pipe or a socket may carry a name that ends in .docx; it is never a choice.
TEST(FileListDialogs, OnlyRegularFilesAreChosen) {
    HookReset reset;
    testing_support::TempFolder folder;
    const std::string root = folder.NativePath();
    const std::string file = root + "/real.docx", fifo = root + "/pipe.docx";
    { std::ofstream(file) << "x"; }
    ASSERT_TRUE(testing_support::MakeFifo(fifo));
    const CString fileW(std::wstring(file.begin(), file.end())), fifoW(std::wstring(fifo.begin(), fifo.end()));
    const CString goneW = CString(std::wstring(root.begin(), root.end())) + L"/gone.docx";
    struct Case {
        const char* name;
        std::vector<CString> chosen;
        INT_PTR result;
        std::vector<std::wstring> names;
    };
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
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), kSuccess);
    BROWSEINFOW info;
    info.lpszTitle = L"Select folder to search file(s)";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    std::vector<wchar_t> path(520, L'\0');
    EXPECT_TRUE(SHGetPathFromIDListW(item, path.data()));
    EXPECT_EQ(std::wstring(path.data()), L"/home/user/docs");
    EXPECT_EQ(std::wstring(seen.lpszTitle), L"Select folder to search file(s)");
    EXPECT_EQ(seen.ulFlags, 0x11u);
    allocator->Free(item);
    allocator->Release();
}

TEST(FileListDialogs, FolderBrowserCancelAndUnusableAnswers) {
    HookReset reset;
    folder_browser_test::SetHook([](const BROWSEINFOW&) { return std::optional<CString>(); });
    BROWSEINFOW info;
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);

    // A path longer than the system's path limit cannot be handed back.
    folder_browser_test::SetHook([](const BROWSEINFOW&) { return std::optional(CString(L'/') + CString(L'x', 300)); });
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    std::vector<wchar_t> path(520, L'\0');
    EXPECT_FALSE(SHGetPathFromIDListW(item, path.data()));
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path.data()));
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), kSuccess);
    allocator->Free(item);

    folder_browser_test::SetAllocatorUnavailable(true);
    EXPECT_NE(SHGetMalloc(&allocator), kSuccess);
    EXPECT_EQ(allocator, nullptr);
}

}  // namespace
