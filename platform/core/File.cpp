/*
 * Wraps POSIX descriptors in the framework's CFile and CFolder. Open turns the mode flags into
 * open() flags and refuses folders. It then hands the descriptor to Adopt, which takes any flock
 * share lock before truncating and records descriptor, position and path. OpenIn and OpenChild
 * create a file or folder by single name relative to an open CFolder with O_NOFOLLOW. They replace
 * links and other non-folder entries they find there, at most once. Read and Write loop over
 * partial transfers and keep m_position in step with them.
 */
#include "platform/core/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, void*) {
    Close();
    if (!fileName || !*fileName) return FALSE;
    int flags = O_CLOEXEC;
    // The low two bits choose the access: write, read-write, or read-only for anything else.
    switch (openFlags & 0x3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) flags |= O_CREAT;
    const bool regularOnly = (openFlags & regularFileOnly) != 0;
    // Non-blocking keeps the open of a FIFO from waiting for a peer. The fstat below then rejects
    // anything that is not a regular file.
    if (regularOnly) flags |= O_NONBLOCK;
    std::string path = ToUtf8(fileName);
    // Truncation waits until the lock is held, so a file that someone else holds
    // open without sharing is not emptied under them.
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return FALSE;
    struct stat st {};
    // Folders are always refused, with errno set to EINVAL.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return FALSE;
    }
    // Reads of a regular file never wait anyway; the flag only guarded the open.
    if (regularOnly) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Truncation happens only with modeCreate and without modeNoTruncate. Adopt performs it once
    // the lock is held.
    const bool truncate = (openFlags & modeCreate) && !(openFlags & modeNoTruncate);
    return Adopt(fd, openFlags, truncate, fileName);
}

BOOL CFile::Adopt(int fd, UINT openFlags, bool truncate, const CString& path) {
    // The share bits sit at 0x70. Exclusive takes LOCK_EX, and deny-write or deny-read takes
    // LOCK_SH. LOCK_NB makes a held lock fail at once instead of waiting. Other share modes lock
    // nothing.
    UINT share = openFlags & 0x70;
    if (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead) {
        int lock = share == shareExclusive ? LOCK_EX : LOCK_SH;
        if (::flock(fd, lock | LOCK_NB) != 0) {
            ::close(fd);
            return FALSE;
        }
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        // errno is saved because close may overwrite it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return FALSE;
    }
    m_fd = fd;
    m_position = 0;
    m_path = path;
    return TRUE;
}

namespace {
// Removes what stands at name inside folder unless it is a folder. True when the
// place is free afterwards.
bool RemoveNonFolder(int folder, const std::string& name) {
    struct stat st {};
    // The final link is not followed. A missing name already counts as free.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // ENOENT after the stat means the entry vanished meanwhile, which still leaves the place free.
    return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool IsPlainName(const std::string& name) {
    // Accepts one path component only, never "." or "..", so the name cannot leave the folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

BOOL CFile::OpenIn(const CFolder& folder, const CString& name, UINT openFlags) {
    Close();
    const std::string native = ToUtf8(name);
    if (!folder.IsOpen() || !IsPlainName(native)) {
        errno = EINVAL;
        return FALSE;
    }
    const int dir = folder.Descriptor();
    // Only write-only or read-write descriptors are opened; a read-only request gets write-only
    // access.
    const int access = (openFlags & 0x3) == modeReadWrite ? O_RDWR : O_WRONLY;
    // O_NONBLOCK: a FIFO at the name must not hold the salvage waiting for a reader.
    const int flags = access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A first try opens or creates the name. A link (ELOOP), a FIFO without a reader (ENXIO), a
    // folder or another non-regular entry is removed, and the second try must create a new file.
    // Failing both tries leaves EEXIST.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // After a removal the file must be new: anything that appeared meanwhile is refused.
        int fd = ::openat(dir, native.c_str(), attempt == 0 ? flags : flags | O_EXCL, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                // OpenIn always truncates, so an existing regular file at the name is rewritten
                // from empty.
                return Adopt(fd, openFlags, true, WithTrailingSeparator(folder.GetPath()) + name);
            }
            ::close(fd);
        } else if (errno != ELOOP && errno != ENXIO && errno != EISDIR && errno != EWOULDBLOCK) {
            return FALSE;  // ENOSPC, EACCES, ENAMETOOLONG...: the caller reads errno
        }
        // A folder at the name makes RemoveNonFolder fail with EISDIR, which ends the call.
        if (attempt == 0 && !RemoveNonFolder(dir, native)) return FALSE;
    }
    errno = EEXIST;
    return FALSE;
}

CFolder::~CFolder() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left at -1 so only one destructor closes the descriptor.
CFolder::CFolder(CFolder&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) { other.m_fd = -1; }

CFolder& CFolder::operator=(CFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

BOOL CFolder::Open(const CString& path) {
    if (m_fd >= 0) ::close(m_fd);
    // An empty path leaves the folder closed. m_path is recorded even when the open fails.
    m_fd = path.empty() ? -1 : ::open(ToUtf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_path = path;
    return m_fd >= 0;
}

BOOL CFolder::OpenChild(const CFolder& parent, const CString& name) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    const std::string native = ToUtf8(name);
    if (!parent.IsOpen() || !IsPlainName(native)) {
        errno = EINVAL;
        return FALSE;
    }
    const int dir = parent.Descriptor();
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A missing name is made with mkdirat and opened on the next pass. EEXIST is accepted, since a
    // folder that appeared in between is still a folder. A link or other non-folder is removed and
    // replaced by a folder on the first pass only.
    for (int attempt = 0; attempt < 2 && m_fd < 0; ++attempt) {
        m_fd = ::openat(dir, native.c_str(), flags);
        if (m_fd >= 0) break;
        if (errno == ENOENT) {
            if (::mkdirat(dir, native.c_str(), 0777) != 0 && errno != EEXIST) return FALSE;
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) return FALSE;
        // A link (followed nowhere) or some other non-folder stands at the name. A
        // regular file there is a sibling entry's file and is left alone.
        struct stat st {};
        if (::fstatat(dir, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            errno = ENOTDIR;
            return FALSE;
        }
        if (attempt == 0 && RemoveNonFolder(dir, native) && ::mkdirat(dir, native.c_str(), 0777) != 0 &&
            errno != EEXIST)
            return FALSE;
    }
    if (m_fd < 0) return FALSE;
    m_path = WithTrailingSeparator(parent.GetPath()) + name;
    return TRUE;
}

void CFile::Close() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the advisory lock too
    m_fd = -1;
    m_position = 0;
}

// Retries EINTR and stops at end of file or on an error. It returns the bytes actually read, which
// may be short, and advances the position by that amount.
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

// On failure it returns FALSE, yet the bytes written before the failure stay counted in
// m_position.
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
    // A failed lseek keeps the previous position, and that is what is returned.
    if (pos >= 0) m_position = static_cast<ULONGLONG>(pos);
    return m_position;
}

// A closed file and a failed fstat both report 0, the same as an empty file.
ULONGLONG CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

// fsync pushes the data to storage, not only out of process buffers.
BOOL CFile::Flush() { return m_fd >= 0 && ::fsync(m_fd) == 0; }
