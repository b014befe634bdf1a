#pragma once
// Moving the recoverable parts of a damaged package over a template's.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

// Moves source (a file or a folder) to target, deleting whatever stands at target
// first. Does nothing when source does not exist. Results are not reported: a
// part that could not be moved simply leaves the template's own or none.
void ReplacePath(CString source, CString target);

// Deletes path and everything below it; links are removed, never followed. There
// is no recycle bin here, so a non-permanent delete is permanent too. TRUE when
// nothing is left.
BOOL DeleteFolder(CString path, int permanent);
