#include "platform/ui/FileDialog.h"

#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/PathChooser.h"
#include "platform/ui/ShellDialogSupport.h"

namespace {

constexpr INT_PTR kChosen = 1;     // IDOK
constexpr INT_PTR kCancelled = 2;  // IDCANCEL

std::mutex g_hookLock;
file_dialog_test::Hook g_hook;

file_dialog_test::Hook CurrentHook() {
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_hook;
}

// The filter pairs of the system's form: "display\0pattern\0...\0\0".
std::vector<std::pair<std::wstring, std::wstring>> FilterPairs(LPCWSTR filter) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    if (!filter) return pairs;
    const wchar_t* p = filter;
    while (*p) {
        std::wstring display = p;
        p += display.size() + 1;
        std::wstring pattern = p;
        p += pattern.size() + 1;
        pairs.emplace_back(display, pattern);
        if (pattern.empty()) break;
    }
    return pairs;
}

// The process's working folder, where the system's dialog first opens.
CString CurrentFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    return ::getcwd(buffer.data(), buffer.size()) ? FromUtf8(buffer.data()) : CString();
}

CString FolderOf(const CString& path) {
    int slash = path.ReverseFind(kPathSeparator);
    if (slash < 0) return CString();
    return slash == 0 ? CString(kPathSeparatorString) : path.Left(slash);
}


// The choice in the system's layout: one path, or the folder and the names, each
// ended by a 0, the whole by another 0.
std::wstring PackChoice(const std::vector<CString>& paths, const OPENFILENAMEW& ofn) {
    std::wstring packed;
    if (paths.size() == 1 || !(ofn.Flags & OFN_ALLOWMULTISELECT)) {
        packed = paths.front();
        packed.push_back(L'\0');
    } else {
        packed = FolderOf(paths.front());
        packed.push_back(L'\0');
        for (const CString& path : paths) {
            packed += FileNameOf(path);
            packed.push_back(L'\0');
        }
    }
    packed.push_back(L'\0');
    return packed;
}

// Only a regular file (or a link to one) can be opened as a document: a pipe, a
// socket or a device that carries a matching name is no choice. A name that is
// gone by now stays, for the caller to find missing.
bool IsOtherThanFile(const CString& path) {
    struct stat st {};
    return ::stat(ToUtf8(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::optional<std::vector<CString>> RegularFilesOf(std::optional<std::vector<CString>> choice) {
    if (!choice) return choice;
    std::erase_if(*choice, [](const CString& path) { return IsOtherThanFile(path); });
    if (choice->empty()) return std::nullopt;
    return choice;
}

// The patterns of the filter's first pair ("*.docx;*.Docx"), the one shown.
std::vector<CString> FirstFilterPatterns(LPCWSTR filter) {
    std::vector<CString> patterns;
    const auto pairs = FilterPairs(filter);
    if (pairs.empty()) return patterns;
    CString all = pairs.front().second;
    for (int start = 0; start <= all.GetLength();) {
        int end = all.Find(L';', start);
        if (end < 0) end = all.GetLength();
        CString pattern = all.Mid(start, end - start);
        pattern.Trim();
        if (!pattern.IsEmpty()) patterns.push_back(pattern);
        start = end + 1;
    }
    return patterns;
}

std::optional<std::vector<CString>> AskUser(const OPENFILENAMEW& ofn) {
    PathChooserOptions options;
    const bool multiple = (ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    options.mode = multiple ? PathChooserOptions::Mode::kFiles : PathChooserOptions::Mode::kOneFile;
    options.mustExist = (ofn.Flags & OFN_FILEMUSTEXIST) != 0;
    // The system matches the filter's patterns without regard to case; pipes,
    // sockets and devices are never listed.
    options.patterns = FirstFilterPatterns(ofn.lpstrFilter);
    if (ofn.lpstrDefExt) options.defaultExtension = ofn.lpstrDefExt;
    if (ofn.lpstrTitle) options.title = ofn.lpstrTitle;
    // An initial path opens its folder; a pattern ("*.docx") is the filter's already.
    const CString initial = ofn.lpstrFile ? CString(ofn.lpstrFile) : CString();
    const int slash = initial.ReverseFind(kPathSeparator);
    if (slash >= 0) options.folder = FolderOf(initial);
    options.name = initial.Mid(slash + 1);
    if (options.folder.IsEmpty()) options.folder = CurrentFolder();
    CPathChooser chooser(options, WidgetForHandle(ofn.hwndOwner));
    if (chooser.exec() != QDialog::Accepted || chooser.Chosen().empty()) return std::nullopt;
    return chooser.Chosen();
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         HWND parent, DWORD /*structSize*/, BOOL /*vistaStyle*/)
    : m_openFileDialog(openFileDialog) {
    if (filter) {
        m_filter = filter;
        for (wchar_t& ch : m_filter)
            if (ch == L'|') ch = L'\0';
    }
    m_fileName = fileName ? fileName : L"";
    m_ownBuffer.assign(MAX_PATH, L'\0');
    std::copy_n(m_fileName.begin(), std::min<std::size_t>(m_fileName.size(), MAX_PATH - 1), m_ownBuffer.begin());
    m_ofn.hwndOwner = parent;
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.lpstrFile = m_ownBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_ownBuffer.size());
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrDefExt = defaultExtension;
}

INT_PTR CFileDialog::DoModal() {
    INT_PTR result = kCancelled;
    RunOnUiThread([&] {
        file_dialog_test::Hook hook = CurrentHook();
        std::optional<std::vector<CString>> choice = RegularFilesOf(hook ? hook(m_ofn) : AskUser(m_ofn));
        if (choice && StoreChoice(*choice)) result = kChosen;
    });
    return result;
}

// A choice larger than the caller's buffer (thousands of files) is handed over
// whole: it goes into a buffer of the dialog's own, which m_ofn then names.
BOOL CFileDialog::StoreChoice(const std::vector<CString>& paths) {
    if (paths.empty()) return FALSE;
    const std::wstring packed = PackChoice(paths, m_ofn);
    if (!m_ofn.lpstrFile || packed.size() > m_ofn.nMaxFile) {
        m_largeChoice.assign(packed.begin(), packed.end());
        m_ofn.lpstrFile = m_largeChoice.data();
        m_ofn.nMaxFile = static_cast<DWORD>(m_largeChoice.size());
        return TRUE;
    }
    std::copy(packed.begin(), packed.end(), m_ofn.lpstrFile);
    return TRUE;
}

POSITION CFileDialog::GetStartPosition() const {
    if (!m_ofn.lpstrFile || !m_ofn.lpstrFile[0]) return nullptr;
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

// A single choice is one full path; several are the folder followed by names.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const wchar_t* start = m_ofn.lpstrFile;
    const wchar_t* current = reinterpret_cast<const wchar_t*>(pos);
    if (!start || !current) return CString();
    const wchar_t* folderEnd = start + std::wcslen(start);
    bool several = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && folderEnd[1] != L'\0';
    if (!several) {
        pos = nullptr;
        return CString(start);
    }
    if (current == start) current = folderEnd + 1;
    CString name(current);
    const wchar_t* next = current + name.size() + 1;
    pos = *next ? reinterpret_cast<POSITION>(const_cast<wchar_t*>(next)) : nullptr;
    return WithTrailingSeparator(CString(start)) + name;
}

CString CFileDialog::GetPathName() const {
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
}

namespace file_dialog_test {
void SetHook(Hook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}
}  // namespace file_dialog_test
