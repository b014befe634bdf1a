#pragma once
// Path helpers of the application, one meaning each. Folder paths handed between
// the jobs end with the separator; an empty path stays empty, so that it never
// turns into the root.
#include "platform/core/CString.h"

// folder with one separator appended when it does not end with one; "" stays "".
CString WithTrailingSeparator(CString folder);
// True when path names a regular file (a link to one included). A FIFO, socket,
// device or folder is no source: opening one could block or read without end.
bool IsRegularFile(const CString& path);
