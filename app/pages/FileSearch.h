#pragma once
// The file-list page's folder search: collects, depth first, every file below a
// folder whose extension matches, as long as the page's job flag stays set.
#include <atomic>
#include <set>

#include "platform/core/CString.h"
#include "platform/core/FolderIdentity.h"

struct FileSearch {
    const std::atomic<int>& running;    // the page's job flag; 0 ends the walk at every level
    CStringArray& found;                // full paths in the order of the walk
    std::set<FolderIdentity> walked{};  // every folder entered so far, links resolved
};

// Searches folder (no trailing separator needed) and, at the point where each is
// met, its sub-folders and the folders that links lead to, each folder once. A
// file is found when its name has the extension (HasExtension, app/PathHelpers.h).
void FindFilesByExtensionIn(const CString& folder, const CString& extension, FileSearch& search);
