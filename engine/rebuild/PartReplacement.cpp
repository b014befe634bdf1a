#include "engine/rebuild/PartReplacement.h"

#include "platform/core/FileSystem.h"

void ReplacePath(CString source, CString target) {
    if (!PathFileExistsW(source)) return;
    if (PathFileExistsW(target)) {
        // A link to a folder is not a folder: removing it leaves what it points to alone.
        if (PathIsDirectoryW(target))
            DeleteFolder(target, 1);
        else
            DeleteFileW(target);
    }
    MoveFileW(source, target);
}

BOOL DeleteFolder(CString path, int /*permanent*/) { return RemoveTree(path); }
