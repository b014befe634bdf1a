#pragma once
// A small writer of standard ZIP archives: deflate at level 8, stored for files
// that are already compressed, no data descriptors, no ZIP64.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

struct ZipWriterArchive;
using HZIP = ZipWriterArchive*;

// Creates an archive at path, replacing any file there; null on failure.
HZIP ZipWriterCreate(const CString& path);
// Adds the file at sourcePath under entryName ("\" and "/" both separate folders).
// Returns FALSE and adds nothing when the name is empty or over 259 bytes, or the
// source cannot be read.
BOOL ZipWriterAddFile(HZIP archive, const CString& entryName, const CString& sourcePath);
// Writes the central directory and the end record and closes; FALSE when any
// write of the archive failed.
BOOL ZipWriterClose(HZIP archive);
