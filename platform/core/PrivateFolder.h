#pragma once
// Whether a folder can be trusted as one's own working space.
#include "platform/core/Types.h"

// TRUE for a real folder (not a link to one) that belongs to the user running the
// program, so that nobody else can have put links or files into it beforehand.
BOOL IsOwnRealFolder(LPCWSTR path);
