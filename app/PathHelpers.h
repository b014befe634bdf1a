#pragma once
// The application's test of a source path. The path steps themselves (the trailing
// separator, the name after the last separator) have their one home in
// platform/core/FileSystem.h.
#include "platform/core/CString.h"
#include "platform/core/FileSystem.h"

// True when path names a regular file (a link to one included). A FIFO, socket,
// device or folder is no source: opening one could block or read without end.
bool IsRegularFile(const CString& path);
