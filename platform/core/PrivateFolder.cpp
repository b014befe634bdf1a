/*
 * Checks, without following a final link, that a path names a directory owned by the current user.
 */
#include "platform/core/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/TextConversion.h"

BOOL IsOwnRealFolder(LPCWSTR path) {
    if (!path || !*path) return FALSE;
    std::string native = ToUtf8(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // Trailing slashes are trimmed first, since lstat on "link/" would resolve the link.
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}
