#pragma once
// Which file a path names, for "is this file listed already": two paths that reach
// one file (through a link, "..", "." or a doubled separator) have equal
// identities, and two files whose names differ only in letter case do not.
#include <compare>
#include <cstdint>
#include <string>

#include "platform/core/CString.h"

struct FileIdentity {
    // Device and inode of the file, links followed, when it can be reached; both
    // 0 otherwise, and canonical names it instead.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // For a file that cannot be reached (gone, or below a folder that cannot be
    // read): its absolute path, with the folders that exist resolved and ".",
    // ".." and empty pieces of the rest removed. Empty when the file was reached.
    std::string canonical;
    auto operator<=>(const FileIdentity&) const = default;
};

// For unordered sets of identities: a list of thousands is tested file by file.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const;
};

FileIdentity FileIdentityOf(const CString& path);
