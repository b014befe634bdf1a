#pragma once
// The application's tests of a source path. The path steps themselves (the trailing
// separator, the name after the last separator) have their one home in
// platform/core/FileSystem.h.
#include "platform/core/CString.h"
#include "platform/core/FileSystem.h"

// True when path names a regular file (a link to one included). A FIFO, socket,
// device or folder is no source: opening one could block or read without end.
bool IsRegularFile(const CString& path);

// The extension is the text after the last "." of the name; a name without "."
// has none. Compared without regard to the case of the letters A-Z.
bool HasExtension(const CString& name, const CString& extension);

// The one test of "is a document", for typed paths, the dialogs and the search
// alike: the path's last piece ends in ".docx", letters A-Z in any case. A folder
// named "x.docx.d" does not make the files below it documents.
inline constexpr wchar_t kDocumentExtension[] = L"docx";
bool IsDocumentPath(const CString& path);
