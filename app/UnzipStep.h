#pragma once
// The unzip step of every preview and save job: the damaged package and the
// template package are salvaged side by side into the work folder.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

// Extracts sourcePath into documentFolder, then templatePath into templateFolder
// (both existing folders with a trailing separator), with one Zip object whose
// progress goes to the page's window, so its bar runs once per package. What the
// extraction gave is learnt from the folders; the result is always 1. An empty
// folder is never extracted into (it would mean the current folder).
int ExtractDocxAndTemplate(CString sourcePath, CString templatePath, CString documentFolder, CString templateFolder,
                           HWND page);
