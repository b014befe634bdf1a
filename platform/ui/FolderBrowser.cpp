/*
 * Puts the shell's folder browser on Qt. SHBrowseForFolderW gets a folder from the test hook or a
 * folder chooser on the UI thread. It copies the folder's last piece into the caller's
 * display-name buffer and returns the chosen path as a 0-ended block from malloc, which stands for
 * the item list. SHGetPathFromIDListEx and SHGetPathFromIDListW copy that block back into a
 * caller's buffer, and the allocator from SHGetMalloc frees it with free. The hook and the
 * allocator switch are shared with the test functions below, guarded by a mutex and an atomic.
 */
#include "platform/ui/FolderBrowser.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <mutex>

#include "platform/core/FileSystem.h"
#include "platform/ui/PathChooser.h"
#include "platform/ui/ShellDialogSupport.h"

namespace {
constexpr HRESULT kSuccess = 0;
constexpr HRESULT kFailure = static_cast<HRESULT>(0x80004005u);  // the shell's E_FAIL
}  // namespace

namespace {

std::mutex g_hookLock;
folder_browser_test::Hook g_hook;
std::atomic<bool> g_allocatorUnavailable{false};

// Copies the hook under the lock and returns the copy, so the hook runs after the lock is released
// and a SetHook during that call does not touch the copy in use.
folder_browser_test::Hook CurrentHook() {
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_hook;
}

// An item list here is the chosen path, 0-ended, in a block of the C heap.
LPITEMIDLIST MakeItemList(const CString& path) {
    // The block holds size() + 1 characters so that the ending 0 comes along: for "/home/a", 7
    // characters, it holds 8 wchar_t.
    auto* block = static_cast<wchar_t*>(std::malloc((path.size() + 1) * sizeof(wchar_t)));
    if (!block) return nullptr;
    std::wmemcpy(block, path.c_str(), path.size() + 1);
    return reinterpret_cast<LPITEMIDLIST>(block);
}

class ShellAllocator final : public IMalloc {
public:
    void Free(void* block) override { std::free(block); }
    // Nothing is released: the allocator is a function-local static that lives until the program
    // ends.
    unsigned long Release() override { return 1; }  // one shared allocator, never destroyed
};

std::optional<CString> AskUser(const BROWSEINFOW& description) {
    PathChooserOptions options;
    options.mode = PathChooserOptions::Mode::kFolder;
    if (description.lpszTitle) options.title = description.lpszTitle;
    CPathChooser chooser(options, WidgetForHandle(description.hwndOwner));
    // Cancel and an accepted dialog with nothing chosen both give no result; when several paths
    // come back, only the first is used.
    if (chooser.exec() != QDialog::Accepted || chooser.Chosen().empty()) return std::nullopt;
    return chooser.Chosen().front();
}

}  // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
    if (!allocator) return kFailure;
    static ShellAllocator shared;
    *allocator = g_allocatorUnavailable.load() ? nullptr : &shared;
    return *allocator ? kSuccess : kFailure;
}

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* description) {
    if (!description) return nullptr;
    std::optional<CString> choice;
    // The hook or the chooser runs on the UI thread and fills choice, which is captured by
    // reference; the header's contract that the worker waits is what keeps that reference valid.
    RunOnUiThread([&] {
        folder_browser_test::Hook hook = CurrentHook();
        choice = hook ? hook(*description) : AskUser(*description);
    });
    if (!choice) return nullptr;
    if (description->pszDisplayName) {
        // The display name is the folder's last piece, as the browser shows it.
        CString name = FileNameOf(*choice);
        // At most MAX_PATH - 1 characters are copied, and the next line writes the 0 itself,
        // because wcsncpy writes no 0 when the name is longer. The caller's buffer must hold
        // MAX_PATH characters.
        std::wcsncpy(description->pszDisplayName, name.c_str(), MAX_PATH - 1);
        description->pszDisplayName[MAX_PATH - 1] = L'\0';
    }
    return MakeItemList(*choice);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST itemList, wchar_t* path) {
    // The buffer is taken to be MAX_PATH characters, so a longer folder fails here;
    // SHGetPathFromIDListEx with a larger size, up to UNICODE_STRING_MAX_CHARS, takes it.
    return SHGetPathFromIDListEx(itemList, path, MAX_PATH, GPFIDL_DEFAULT);
}

BOOL SHGetPathFromIDListEx(LPCITEMIDLIST itemList, wchar_t* path, DWORD size, int /*options*/) {
    if (!itemList || !path || size == 0) return FALSE;
    const auto* chosen = reinterpret_cast<const wchar_t*>(itemList);
    std::size_t length = std::wcslen(chosen);
    // The path and its 0 need length + 1 <= size, so with size 260 a path of up to 259 characters
    // fits. Both a path that does not fit and an empty one fail and leave path empty.
    if (length == 0 || length >= size) {
        path[0] = L'\0';
        return FALSE;
    }
    std::wmemcpy(path, chosen, length + 1);
    return TRUE;
}

namespace folder_browser_test {
void SetHook(Hook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}
void SetAllocatorUnavailable(bool unavailable) { g_allocatorUnavailable.store(unavailable); }
}  // namespace folder_browser_test
