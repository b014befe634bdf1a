#pragma once
// The framework's file class on a POSIX descriptor. Failures are results, never
// exceptions: Open gives FALSE, Read a short count, Write FALSE.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

class CFolder;

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,  // "without sharing": an exclusive advisory lock
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,  // create, or empty an existing file
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Opens without waiting (a FIFO with no writer would block the caller for
        // ever) and refuses anything but a regular file: a pipe, socket, device or folder.
        regularFileOnly = 0x10000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The exception argument is accepted for the callers' sake and never used.
    BOOL Open(LPCWSTR fileName, UINT openFlags, void* exception = nullptr);
    // Creates (or empties) the file name inside folder for writing. A link standing
    // at name is never followed: it is removed and the file made in its place, as is
    // anything else that is neither a regular file nor a folder (a pipe, a socket, a
    // device node). FALSE for a folder at name, or when the file cannot be made;
    // errno then tells why. openFlags gives the share mode.
    BOOL OpenIn(const CFolder& folder, const CString& name, UINT openFlags);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to count bytes; fewer at the end of the file or on an error.
    UINT Read(void* buffer, UINT count);
    // Writes every byte or reports FALSE (a full disk, an I/O error).
    BOOL Write(const void* buffer, UINT count);
    // Returns the new position, or the old one when the seek failed.
    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const { return m_position; }
    BOOL Flush();
    const CString& GetFilePath() const { return m_path; }

private:
    // Takes an open descriptor: applies the share mode's lock, then empties the
    // file when truncate is set. FALSE (and fd closed) when either fails.
    BOOL Adopt(int fd, UINT openFlags, bool truncate, const CString& path);

    int m_fd = -1;
    ULONGLONG m_position = 0;
    CString m_path;
};

// A folder held open, so that the names below it are reached one piece at a time
// without following links: whatever a link points at, nothing is written there.
class CFolder {
public:
    CFolder() = default;
    ~CFolder();
    CFolder(CFolder&& other) noexcept;
    CFolder& operator=(CFolder&& other) noexcept;
    CFolder(const CFolder&) = delete;
    CFolder& operator=(const CFolder&) = delete;

    // Opens the folder at path; links in the path itself are followed, since the
    // caller named it.
    BOOL Open(const CString& path);
    // Opens the sub-folder name, making it when it is missing. A link or any other
    // non-folder that is not a regular file standing at name is removed and the
    // folder made in its place; a regular file there gives FALSE. errno tells why.
    BOOL OpenChild(const CFolder& parent, const CString& name);
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const CString& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    CString m_path;
};
