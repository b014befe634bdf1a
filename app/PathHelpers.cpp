/*
 * Tests of source paths: whether one is a regular file and whether its last piece has the document
 * extension.
 */
#include "app/PathHelpers.h"

#include <sys/stat.h>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

bool IsRegularFile(const CString& path) {
    if (path.IsEmpty()) return false;
    struct stat st {};
    // stat follows links, so a link to a regular file passes; a path stat cannot resolve gives
    // false.
    return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasExtension(const CString& name, const CString& extension) {
    int dot = name.ReverseFind(L'.');
    if (dot < 0) return false;
    // Only the text after the last "." is compared: "a.tar.DOCX" against "docx" matches.
    return name.Mid(dot + 1).CompareNoCase(extension) == 0;
}

bool IsDocumentPath(const CString& path) {
    // A typed relative name has no separator; its whole text is the name.
    const CString name = path.Mid(path.ReverseFind(kPathSeparator) + 1);
    return HasExtension(name, kDocumentExtension);
}
