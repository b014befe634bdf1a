#include "app/pages/FileSearch.h"

#include "app/PathHelpers.h"
#include "platform/core/FileSystem.h"

void FindFilesByExtensionIn(const CString& folder, const CString& extension, FileSearch& search) {
    // A failure inside one folder ends that folder's search only; the caller goes
    // on with its next entry.
    try {
        std::optional<FolderIdentity> identity = FolderIdentityOf(folder);
        if (identity && !search.walked.insert(*identity).second) return;

        // A folder that already ends with the separator (the root) gets no second
        // one, so that every path found is spelt the one way the list compares.
        const CString prefix = WithTrailingSeparator(folder);
        CFileFind finder;
        BOOL more = finder.FindFile(prefix + L"*.*");
        while (more && search.running.load() != 0) {
            more = finder.FindNextFile();
            CString path = finder.GetFilePath();
            if (finder.IsDots()) continue;
            bool folderLink = finder.IsSymbolicLink() && FolderIdentityOf(path).has_value();
            if (finder.IsDirectory() || folderLink) {
                FindFilesByExtensionIn(prefix + finder.GetFileName(), extension, search);
                continue;
            }
            CString name = FileNameOf(path);
            // A name that ends in the extension may still be a pipe, a socket or a device.
            if (HasExtension(name, extension) && IsRegularFile(path)) search.found.Add(path);
        }
        finder.Close();
    } catch (...) {
    }
}
