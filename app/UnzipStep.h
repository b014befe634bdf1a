#pragma once
// The unzip step of every preview and save job: the damaged package and the
// template package are salvaged side by side into the work folder.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

// Extracts sourcePath into documentFolder, then templatePath into templateFolder
// (both existing folders with a trailing separator), with one Zip object whose
// progress goes to the page's window, so its bar runs once per package. Both
// extractions always run. 1 when both gave what they could; 0 when either package
// could not be opened or its salvage was cut short (a write failed, a bound was
// met), or a folder is empty (that would mean the current folder): the file then
// cannot be repaired. A user's Stop is not a failure here; the jobs ask the flag.
int ExtractDocxAndTemplate(CString sourcePath, CString templatePath, CString documentFolder, CString templateFolder,
                           HWND page);
