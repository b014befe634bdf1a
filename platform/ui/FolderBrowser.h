#pragma once
// The shell's folder browser on Qt, under the names the program calls: get the
// shell's allocator, browse for a folder (an item list, or null when cancelled),
// turn the item list into a path, free it with the allocator. A worker thread
// may browse: the browser runs on the UI thread while the worker waits.
#include <functional>
#include <optional>

#include "platform/core/CString.h"
#include "platform/core/Types.h"

// The shell's result type: 0 for success.
using HRESULT = LONG;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// An item list names one chosen place; only the browser makes them, only the
// shell's allocator frees them.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;  // null: the whole name space
    wchar_t* pszDisplayName = nullptr;
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;  // not called here
    LPARAM lParam = 0;
    int iImage = 0;
};

// The shell's allocator: frees what the shell handed out.
class IMalloc {
public:
    virtual void Free(void* block) = 0;
    virtual unsigned long Release() = 0;

protected:
    virtual ~IMalloc() = default;
};

HRESULT SHGetMalloc(IMalloc** allocator);
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* description);
// Writes the folder's path (at most MAX_PATH characters with its ending 0) into
// path; FALSE for no item or a path that does not fit.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST itemList, wchar_t* path);

// The longest path in characters, its ending 0 included, that the system's long
// paths allow; more than any path Linux opens (PATH_MAX bytes), so a buffer this
// large takes every folder the browser can return.
constexpr DWORD UNICODE_STRING_MAX_CHARS = 32767;
// As SHGetPathFromIDListW into a buffer of size characters: the caller chooses
// how long a path it takes. TRUE when the path with its ending 0 fit; options
// (GPFIDL_DEFAULT, 0) change nothing here.
constexpr int GPFIDL_DEFAULT = 0;
BOOL SHGetPathFromIDListEx(LPCITEMIDLIST itemList, wchar_t* path, DWORD size, int options);

namespace folder_browser_test {
// Scripted answers for tests: while a hook is set, the browser shows nothing and
// asks the hook instead, on the UI thread, as the browser would run there. The
// hook returns the chosen path, or nothing for Cancel.
using Hook = std::function<std::optional<CString>(const BROWSEINFOW&)>;
void SetHook(Hook hook);
// Makes SHGetMalloc fail while set, as when the shell cannot be reached.
void SetAllocatorUnavailable(bool unavailable);
}  // namespace folder_browser_test
