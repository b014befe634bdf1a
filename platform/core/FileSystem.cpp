/*
 * Maps the system-style file calls onto POSIX; wide paths become UTF-8 at each entry point. The
 * calls that test, remove or move a name strip trailing separators and use lstat, so a link is
 * seen as itself. Removal and copying go through two local helpers: RemoveTreeNative walks
 * depth-first and unlinks anything that is not a real folder. CopyFileNative streams a regular
 * file in 64 KiB blocks and deletes the partial target on failure. CFileFind reads the whole
 * matching listing into a sorted vector at FindFile; FindNextFile then steps a cursor through it,
 * and the getters read the entry under the cursor.
 */
#include "platform/core/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/File.h"
#include "platform/core/TextConversion.h"

namespace {
// A null path is never handed to ToUtf8; it yields an empty native path.
std::string Native(LPCWSTR path) { return path ? ToUtf8(path) : std::string(); }

// Native path without trailing separators, so that lstat sees a link as a link.
std::string NativeNoTrailing(LPCWSTR path) {
    std::string p = Native(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool RemoveTreeNative(const std::string& path) {
    struct stat st {};
    // A name that is already gone counts as removed; any other lstat failure is reported as a
    // failure.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    // lstat does not follow links, so a link to a folder is unlinked here and its target is never
    // entered.
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    bool ok = true;
    // If the folder cannot be opened, its contents stay, and the rmdir below fails on the
    // non-empty folder.
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // Removal goes on past a failed child; ok stands on the right of && so the recursive
            // call is never skipped by short-circuiting.
            ok = RemoveTreeNative(path + "/" + name) && ok;
        }
        ::closedir(dir);
    }
    // The folder goes last, after its children, since rmdir refuses a non-empty folder.
    return ::rmdir(path.c_str()) == 0 && ok;
}

bool CopyFileNative(const std::string& source, const std::string& target, bool failIfExists) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // Only a regular file is copied; fstat checks the very file that was opened and will be read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_TRUNC empties an existing target; with failIfExists, O_EXCL makes open fail when any name
    // already stands at target.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The target gets the source's permission bits, subject to umask; the 0777 mask drops set-id
    // and sticky bits.
    int out = ::open(target.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried, not taken for the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // write may take fewer bytes than asked, so writing resumes at done until all n bytes of
        // this block are out; a zero or failing write ends the copy.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // A failed close also counts as a failed copy.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    // Reached only after open created or emptied target, so an existing file refused by O_EXCL is
    // never deleted here.
    if (!ok) ::unlink(target.c_str());
    return ok;
}
}  // namespace

BOOL CreateDirectoryW(LPCWSTR path, void*) { return ::mkdir(Native(path).c_str(), 0777) == 0; }

int _wmkdir(LPCWSTR path) { return ::mkdir(Native(path).c_str(), 0777) == 0 ? 0 : -1; }

BOOL RemoveDirectoryW(LPCWSTR path) { return ::rmdir(NativeNoTrailing(path).c_str()) == 0; }

BOOL DeleteFileW(LPCWSTR path) {
    std::string p = NativeNoTrailing(path);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
    return ::unlink(p.c_str()) == 0;
}

BOOL MoveFileW(LPCWSTR source, LPCWSTR target) {
    std::string s = NativeNoTrailing(source), t = NativeNoTrailing(target);
    struct stat st {};
    // Any name at target, even a dangling link, makes the move fail, since rename would replace
    // it.
    if (::lstat(t.c_str(), &st) == 0) return FALSE;  // never replaces, as the system's move
    if (::rename(s.c_str(), t.c_str()) == 0) return TRUE;
    // Only EXDEV falls back to copying, and only for a regular file; a folder or link on another
    // file system gives FALSE.
    if (errno != EXDEV || ::lstat(s.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
    // The source is unlinked only after the copy succeeded; if that unlink fails, the copy stays
    // at target and FALSE is returned.
    return CopyFileNative(s, t, true) && ::unlink(s.c_str()) == 0;
}

BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists) {
    return CopyFileNative(Native(source), Native(target), failIfExists != FALSE);
}

int _waccess(LPCWSTR path, int mode) { return ::access(Native(path).c_str(), mode) == 0 ? 0 : -1; }

BOOL PathIsDirectoryW(LPCWSTR path) {
    struct stat st {};
    return ::lstat(NativeNoTrailing(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

BOOL PathFileExistsW(LPCWSTR path) {
    struct stat st {};
    return ::lstat(NativeNoTrailing(path).c_str(), &st) == 0;
}

BOOL RemoveTree(LPCWSTR path) {
    std::string p = NativeNoTrailing(path);
    // The empty path and the root are refused outright; a path of only separators reduces to "/"
    // and is refused too.
    if (p.empty() || p == "/") return FALSE;
    return RemoveTreeNative(p);
}

namespace {
bool IsOwnRealFolderNative(const std::string& folder) {
    struct stat st {};
    // lstat makes a link to a folder fail, and the real-user-ID check refuses a folder another
    // user made at that name.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}
}  // namespace

CString GetTempPathW() {
    std::string base = "/tmp";
    // An unset or empty TMPDIR falls back to /tmp.
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) base = tmpdir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A TMPDIR of the user's own is private already; a shared one such as /tmp gets
    // a folder of the user's own inside it.
    if (base != "/tmp" && IsOwnRealFolderNative(base)) return FromUtf8(base + "/");
    // Base "/" contributes an empty prefix, so the path does not start with "//".
    std::string folder = (base == "/" ? std::string() : base) + "/parlowen-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // Empty when mkdir failed or the name is a link, a file or another user's folder.
    if (!IsOwnRealFolderNative(folder)) return CString();
    return FromUtf8(folder + "/");
}

CString WithTrailingSeparator(CString folder) {
    // Example: "a/b" becomes "a/b/"; "a/b/" stays as it is.
    if (!folder.IsEmpty() && folder.back() != kPathSeparator) folder += kPathSeparator;
    return folder;
}

CString FileNameOf(const CString& path) {
    const int last = path.ReverseFind(kPathSeparator);
    // Example: "dir/x.docx" gives "x.docx"; "x.docx", with no separator, gives the empty string.
    return last < 0 ? CString() : path.Mid(last + 1);
}

// CFileFind

BOOL CFileFind::FindFile(LPCWSTR pattern) {
    // Drops the earlier search and its cursor, so each search starts afresh.
    Close();
    CString full = pattern ? pattern : L"*.*";
    int slash = full.ReverseFind(kPathSeparator);
    CString mask = slash >= 0 ? full.Mid(slash + 1) : full;
    // A pattern without a separator is a bare mask searched in the current folder; GetFilePath
    // then gives "./name".
    m_root = slash >= 0 ? full.Left(slash + 1) : CString(L"./");
    // "*.*" matches every name, with or without a dot, as on the system it stands in for.
    std::string nativeMask = mask == L"*.*" ? std::string("*") : ToUtf8(mask);
    // folder ends with a separator, so folder + name below is a full path without adding one.
    std::string folder = ToUtf8(m_root);
    DIR* dir = ::opendir(folder.c_str());
    // A missing or unreadable folder gives FALSE with no entries.
    if (!dir) return FALSE;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // A mask with no * or ? is compared for exact equality, so a plain name finds only itself.
        bool wildcard = nativeMask.find_first_of("*?") != std::string::npos;
        // With flags 0, a leading dot is matched by "*", so ".", ".." and hidden names are listed
        // too.
        if (wildcard ? ::fnmatch(nativeMask.c_str(), name.c_str(), 0) != 0 : name != nativeMask) continue;
        Entry entry;
        entry.name = FromUtf8(name);
        struct stat st {};
        // If lstat fails because the name went away after readdir, the entry is still listed with
        // zero attributes and length.
        if (::lstat((folder + name).c_str(), &st) == 0) {
            entry.link = S_ISLNK(st.st_mode);
            // Anything that is not a real folder, links to folders included, is reported as an
            // archive file.
            entry.attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
            // Read-only reflects only the owner's write bit.
            if (!(st.st_mode & S_IWUSR)) entry.attributes |= FILE_ATTRIBUTE_READONLY;
            // Dot names other than "." and ".." are marked hidden.
            if (!name.empty() && name[0] == '.' && name != "." && name != "..") entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
            entry.length = static_cast<ULONGLONG>(st.st_size);
        }
        m_entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir's order is unspecified, so the entries are sorted by name to give a repeatable
    // order.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // TRUE leaves no current entry yet: FindNextFile must run before any getter returns data.
    return m_entries.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile() {
    // Past the end the cursor stays on the last match and FALSE is returned.
    if (m_next >= static_cast<int>(m_entries.size())) return FALSE;
    m_current = m_next++;
    // Example with three matches: the calls return TRUE, TRUE, FALSE and land on entries 0, 1, 2;
    // the FALSE call still moves to the last entry, which the caller must handle as well.
    return m_next < static_cast<int>(m_entries.size()) ? TRUE : FALSE;
}

void CFileFind::Close() {
    m_entries.clear();
    m_next = 0;
    m_current = -1;
    m_root.Empty();
}

const CFileFind::Entry* CFileFind::Current() const {
    // Null before the first FindNextFile or after Close; each getter below turns that into an
    // empty or zero result.
    return m_current >= 0 && m_current < static_cast<int>(m_entries.size()) ? &m_entries[m_current] : nullptr;
}

CString CFileFind::GetFileName() const { return Current() ? Current()->name : CString(); }
CString CFileFind::GetFilePath() const { return Current() ? m_root + Current()->name : CString(); }
// A link to a folder was recorded without the directory attribute, so it is not a directory here.
BOOL CFileFind::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
BOOL CFileFind::IsDots() const {
    const Entry* e = Current();
    return e && (e->name == L"." || e->name == L"..");
}
BOOL CFileFind::IsSymbolicLink() const { return Current() && Current()->link; }
BOOL CFileFind::MatchesMask(DWORD mask) const { return Current() && (Current()->attributes & mask) != 0; }
ULONGLONG CFileFind::GetLength() const { return Current() ? Current()->length : 0; }
