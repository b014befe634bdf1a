#pragma once
// Which folder a path leads to, following links: two paths that reach the same
// folder (through a link, or a link back up the tree) have equal identities. A walk
// that follows links to folders keeps the identities it has walked, so that it
// enters every folder once and a link cycle cannot trap it.
#include <cstdint>
#include <optional>

#include "platform/core/CString.h"

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

// The identity of the folder at path, links followed; nothing when the path does
// not lead to a folder.
std::optional<FolderIdentity> FolderIdentityOf(const CString& path);
