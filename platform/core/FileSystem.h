#pragma once
// Files and folders under the names the system's code uses. Paths are wide
// strings; they become UTF-8 only inside these functions.
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Types.h"

// The one folder separator; folder paths handed around end with it.
constexpr wchar_t kPathSeparator = L'/';
inline const wchar_t* kPathSeparatorString = L"/";

// The two path steps, one meaning each, for every layer:
// folder with one separator appended when it does not end with one; "" stays "",
// so that an empty folder path never turns into the root.
CString WithTrailingSeparator(CString folder);
// The text after the last separator of path; empty when there is none (a path
// without a folder names no file the program handles) or when path ends with one.
CString FileNameOf(const CString& path);

BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes = nullptr);
int _wmkdir(LPCWSTR path);  // 0 on success, -1 otherwise
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL DeleteFileW(LPCWSTR path);
// Renames, or copies and deletes when source and target lie on different file systems.
BOOL MoveFileW(LPCWSTR source, LPCWSTR target);
BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
int _waccess(LPCWSTR path, int mode);  // 0 when the path exists (mode 0)
BOOL PathIsDirectoryW(LPCWSTR path);   // a real folder, not a link to one
BOOL PathFileExistsW(LPCWSTR path);    // anything, links included, exists there

// Deletes a file, a link, or a folder with all it holds. Links are removed, never
// followed, so nothing outside the path is touched. TRUE when nothing is left.
BOOL RemoveTree(LPCWSTR path);

// The user's private temp folder with a trailing separator: $TMPDIR when it is a
// real folder of the user's own, else parlowen-UID/ inside $TMPDIR or /tmp, made
// with mode 0700 and used only when it is a real folder owned by the user. Empty
// when no such folder can be had.
CString GetTempPathW();

// Attributes the finder reports.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The framework's folder walker. FindFile takes a folder followed by a mask of its
// last piece ("*.*", "*", "*.docx", or a plain name); matches come in byte order of
// their names, "." and ".." first, as a stable stand-in for the file system's order.
// Links are reported as what they are, never followed into.
class CFileFind {
public:
    BOOL FindFile(LPCWSTR pattern = L"*.*");
    BOOL FindNextFile();  // TRUE while more matches follow the one it moves to
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetRoot() const { return m_root; }
    BOOL IsDirectory() const;
    BOOL IsDots() const;
    BOOL IsSymbolicLink() const;
    BOOL MatchesMask(DWORD mask) const;
    ULONGLONG GetLength() const;

private:
    struct Entry {
        CString name;
        DWORD attributes = 0;
        bool link = false;
        ULONGLONG length = 0;
    };
    std::vector<Entry> m_entries;
    int m_next = 0;
    int m_current = -1;
    CString m_root;  // the folder, with a trailing separator
    const Entry* Current() const;
};
