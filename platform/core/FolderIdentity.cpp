/*
 * Reads a path's device and inode with stat, which follows links, and gives nothing on failure or
 * for a non-folder.
 */
#include "platform/core/FolderIdentity.h"

#include <sys/stat.h>

#include "platform/core/TextConversion.h"

std::optional<FolderIdentity> FolderIdentityOf(const CString& path) {
    struct stat st {};
    if (::stat(ToUtf8(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
