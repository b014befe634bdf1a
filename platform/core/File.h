#pragma once
// The framework's file class on a POSIX descriptor. Failures are results, never
// exceptions: Open gives FALSE, Read a short count, Write FALSE.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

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
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The exception argument is accepted for the callers' sake and never used.
    BOOL Open(LPCWSTR fileName, UINT openFlags, void* exception = nullptr);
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
    int m_fd = -1;
    ULONGLONG m_position = 0;
    CString m_path;
};
