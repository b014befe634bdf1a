#include "platform/core/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/TextConversion.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, void*) {
    Close();
    if (!fileName || !*fileName) return FALSE;
    int flags = O_CLOEXEC;
    switch (openFlags & 0x3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    std::string path = ToUtf8(fileName);
    // Truncation waits until the lock is held, so a file that someone else holds
    // open without sharing is not emptied under them.
    int fd = ::open(path.c_str(), flags & ~O_TRUNC, 0666);
    if (fd < 0) return FALSE;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FALSE;
    }
    UINT share = openFlags & 0x70;
    if (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead) {
        int lock = share == shareExclusive ? LOCK_EX : LOCK_SH;
        if (::flock(fd, lock | LOCK_NB) != 0) {
            ::close(fd);
            return FALSE;
        }
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return FALSE;
    }
    m_fd = fd;
    m_position = 0;
    m_path = fileName;
    return TRUE;
}

void CFile::Close() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the advisory lock too
    m_fd = -1;
    m_position = 0;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_fd < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<UINT>(n);
    }
    m_position += done;
    return done;
}

BOOL CFile::Write(const void* buffer, UINT count) {
    if (m_fd < 0) return FALSE;
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_position += done;
            return FALSE;
        }
        done += static_cast<UINT>(n);
    }
    m_position += done;
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_fd < 0) return 0;
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos >= 0) m_position = static_cast<ULONGLONG>(pos);
    return m_position;
}

ULONGLONG CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

BOOL CFile::Flush() { return m_fd >= 0 && ::fsync(m_fd) == 0; }
