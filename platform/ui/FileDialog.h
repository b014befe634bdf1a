#pragma once
// The framework's open-file dialog on Qt. Callers see the system's contract: the
// chosen names come back in the name buffer of m_ofn (one full path, or with
// OFN_ALLOWMULTISELECT the folder followed by each name, every piece ended by a
// 0 and the whole by another 0), and GetNextPathName walks them. A worker thread
// may call DoModal: the dialog runs on the UI thread while the worker waits.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Types.h"

using INT_PTR = std::intptr_t;

constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// The part of the system's dialog description that the program reads or sets.
struct OPENFILENAMEW {
    HWND hwndOwner = nullptr;
    LPCWSTR lpstrFilter = nullptr;  // pairs of display text and pattern, each 0-ended
    wchar_t* lpstrFile = nullptr;   // the name buffer: initial name in, chosen names out
    DWORD nMaxFile = 0;             // its size in characters
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    LPCWSTR lpstrDefExt = nullptr;
};

// Where GetNextPathName stands in the name buffer; null once the last name was given.
using POSITION = struct PositionTag*;

class CFileDialog {
public:
    // filter: the framework's form, "Display|pattern|...|" ended by a second "|".
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY, LPCWSTR filter = nullptr, HWND parent = nullptr,
                DWORD structSize = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK (1) when names were chosen, else IDCANCEL (2). A choice that does not fit
    // into the caller's name buffer comes back whole in a buffer of the dialog's
    // own: m_ofn.lpstrFile and nMaxFile then name that one.
    virtual INT_PTR DoModal();

    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;
    CString GetPathName() const;  // the first chosen path

    OPENFILENAMEW m_ofn;

private:
    BOOL m_openFileDialog;
    std::wstring m_filter;     // the system's form: '|' turned into 0
    std::wstring m_fileName;   // the initial name, until a caller brings its own buffer
    std::vector<wchar_t> m_ownBuffer;
    std::vector<wchar_t> m_largeChoice;

    BOOL StoreChoice(const std::vector<CString>& paths);
};

namespace file_dialog_test {
// Scripted answers for tests: while a hook is set, DoModal shows nothing and asks
// the hook instead, on the UI thread, as the dialog would run there. The hook
// returns the chosen full paths (several share one folder, as a dialog's choice
// does), or nothing for Cancel.
using Hook = std::function<std::optional<std::vector<CString>>(const OPENFILENAMEW&)>;
void SetHook(Hook hook);
}  // namespace file_dialog_test
