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
// met, its sub-folders and the folders that links lead to, each folder once.
void FindFilesByExtensionIn(const CString& folder, const CString& extension, FileSearch& search);

// The extension is the text after the last "." of the name; a name without "."
// has none. Compared without regard to the case of the letters A-Z.
bool HasExtension(const CString& name, const CString& extension);
