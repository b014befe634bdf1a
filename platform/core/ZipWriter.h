#pragma once
// A small writer of standard ZIP archives: deflate at level 8, stored for files
// that are already compressed, no data descriptors, no ZIP64.
//
// The archive is written under a temporary name beside the target and takes the
// target's name only when ZipWriterClose has written it completely, so a failed
// or abandoned archive never appears under the target's name.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

struct ZipWriterArchive;
using HZIP = ZipWriterArchive*;

// Creates an archive for path, to replace any file there once it is complete;
// null when no archive can be written in path's folder.
HZIP ZipWriterCreate(const CString& path);
// Adds the regular file at sourcePath under entryName ("\" and "/" both separate
// folders; the name is written in the file system's bytes, UTF-8 with flag bit 11
// when it goes beyond ASCII). Returns FALSE and adds nothing when the name is
// empty or over 259 bytes, the source is not a regular
// file (links are not followed) or cannot be read, or the archive already failed.
// A null handle does nothing.
BOOL ZipWriterAddFile(HZIP archive, const CString& entryName, const CString& sourcePath);
// From now on asks stopped() once per block of data and before the end: once it
// gives true the archive fails as if a write had, so that ZipWriterClose gives
// FALSE and leaves nothing, and a large file does not hold up a Stop. A null
// handle does nothing.
void ZipWriterStopWhen(HZIP archive, bool (*stopped)());
// Writes the central directory and the end record, closes and frees the handle.
// TRUE when the whole archive was written and now stands under its name; FALSE
// (and no new file under that name) when any write failed. A null handle gives FALSE.
BOOL ZipWriterClose(HZIP archive);
