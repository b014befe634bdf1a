// Packs the rebuilt template folder into a new package.
#include "engine/rebuild/AdvancedStop.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"

// Returns 0 when the folder is missing, the archive could not be written
// completely or Stop was requested: the save job then reports the repair as
// aborted instead of announcing a package that does not exist. Nothing is left
// under archivePath in that case (the writer renames its work only once it is
// whole).
int CDocxXmlScanner::ZipFolder(CString archivePath, CString folder) {
    CFileFind finder;
    // An existing folder always yields its dot entries, so nothing found means no folder.
    BOOL more = finder.FindFile(folder + L"*");
    if (!more) return 0;

    HZIP archive = ZipWriterCreate(archivePath);
    if (!archive) {
        finder.Close();
        return 0;
    }
    ZipWriterStopWhen(archive, [] { return AdvancedStopRequested(AdvancedStep::kZipping); });
    while (more && !AdvancedStopRequested(AdvancedStep::kZipping)) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        CString name = finder.GetFileName();
        if (finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY))
            ZipSubfolder(archive, name, folder + name);
        else
            ZipWriterAddFile(archive, name, folder + name);
    }
    finder.Close();
    return ZipWriterClose(archive) ? 1 : 0;
}

// Entries follow the walk depth-first: a sub-folder's files come where the
// sub-folder was met. Folders get no entries, so an empty one leaves no trace.
int CDocxXmlScanner::ZipSubfolder(HZIP archive, CString relativeName, CString fullPath) {
    CFileFind finder;
    BOOL more = finder.FindFile(fullPath + kPathSeparator + L"*");
    while (more && !AdvancedStopRequested(AdvancedStep::kZipping)) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        CString name = finder.GetFileName();
        CString entryName = relativeName + kPathSeparator + name;
        CString path = fullPath + kPathSeparator + name;
        if (finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY))
            ZipSubfolder(archive, entryName, path);
        else
            ZipWriterAddFile(archive, entryName, path);
    }
    finder.Close();
    return 0;
}
