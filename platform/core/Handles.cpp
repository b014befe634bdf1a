/*
 * Emulates the start-up code's system calls on POSIX. The last error is a thread-local value that
 * each failing call sets from errno through FromErrno. A named mutex is a lock-file descriptor
 * held with flock and wrapped as a HANDLE offset by one; CloseHandle undoes the offset and closes
 * the descriptor. The module path is read from /proc/self/exe.
 */
#include "platform/core/Handles.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/TextConversion.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Only missing-path and permission errors get codes of their own; every other errno maps to one
// general failure.
DWORD FromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        default: return 0x1F;  // ERROR_GEN_FAILURE
    }
}

// Handles carry the descriptor plus one, so that descriptor 0 is not the null handle.
HANDLE FromDescriptor(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }
// Reverses FromDescriptor: handle 1 gives descriptor 0.
int ToDescriptor(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1); }

// Another user's lock file in the sticky /tmp may not be opened with O_CREAT
// (protected_regular), so an existing file is opened plainly first.
int OpenLockFile(const std::string& path) {
    // Three tries absorb another process creating or deleting the file between the plain open and
    // the O_EXCL create; after that, -1.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW fails on a link at the lock path instead of opening its target; read-only is
        // enough for flock.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT) return fd;
        // When two processes create at once, O_EXCL lets only one succeed; the other gets EEXIST
        // and loops back to the plain open.
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // Every user must be able to open it, whatever the creator's umask.
            ::fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

CString MutexLockFilePath(LPCWSTR name) {
    CString file(name ? name : L"");
    for (wchar_t& ch : file) {
        // The name stays one file directly in /tmp: "Global\App" gives "/tmp/Global-App.lock".
        if (ch == L'\\' || ch == L'/' || ch < 0x20) ch = L'-';
    }
    return CString(L"/tmp/") + file + L".lock";
}

HANDLE CreateMutexW(void*, BOOL, LPCWSTR name) {
    int fd = OpenLockFile(ToUtf8(MutexLockFilePath(name)));
    if (fd < 0) {
        SetLastError(FromErrno(errno));
        return nullptr;
    }
    // LOCK_NB returns at once with EWOULDBLOCK when the lock is held elsewhere, instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        SetLastError(ERROR_SUCCESS);
    } else if (errno == EWOULDBLOCK) {
        // The descriptor stays open without the lock; the caller must still close this handle.
        SetLastError(ERROR_ALREADY_EXISTS);
    } else {
        SetLastError(FromErrno(errno));
        ::close(fd);
        return nullptr;
    }
    // Success and ERROR_ALREADY_EXISTS both return a handle; only null means failure.
    return FromDescriptor(fd);
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    return ::close(ToDescriptor(handle)) == 0 ? TRUE : FALSE;
}

// A non-null constant; GetModuleFileNameW ignores its module argument.
HMODULE GetModuleHandleW(LPCWSTR) { return reinterpret_cast<HMODULE>(static_cast<std::intptr_t>(1)); }

DWORD GetModuleFileNameW(HMODULE, wchar_t* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    char path[PATH_MAX + 1];
    // readlink adds no terminator and reads at most PATH_MAX bytes, leaving room for the one added
    // below.
    ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        buffer[0] = L'\0';
        SetLastError(FromErrno(errno));
        return 0;
    }
    path[n] = '\0';
    CString wide = FromUtf8(path);
    DWORD count = static_cast<DWORD>(wide.size());
    // Keeps room for the terminator; the count returned is the truncated one.
    if (count >= size) count = size - 1;
    std::wmemcpy(buffer, wide.c_str(), count);
    buffer[count] = L'\0';
    return count;
}
