#pragma once
// Salvages the entries of a damaged ZIP package into a folder without reading its
// central directory: the file is scanned for local file headers, and the entry
// behind every recorded offset is extracted.
#include <cstdint>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

class Zip {
public:
    Zip();
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // Extracts every salvageable entry of packagePath below outFolder (an existing
    // folder ending with the path separator).
    //
    // 1: the salvage ran to its end, also when the user's Stop ended it early or
    //    when it found nothing; what it wrote is whole.
    // 0: nothing usable can be trusted, and the caller must report the job aborted:
    //    - the package cannot be opened, is not a regular file (a pipe, socket,
    //      device or folder: it is never waited on), or the scan buffer cannot be had;
    //      nothing has been written and no progress sent then;
    //    - a write failed (a full disk, an I/O error), the output folder's file
    //      system reached its free-space or free-inode floor, or the output reached
    //      its bound (the most the deflate format can honestly expand the package
    //      to: 1,032 times its length, counted in blocks as in m_nSpaceUsed). The salvage stops at once; the files written so far stay,
    //      the last of them possibly cut short, and the final progress is still sent.
    int Unzip(CString packagePath, CString outFolder);

    CFile m_File;
    std::vector<ULONGLONG> m_HeaderOffsets;
    HWND m_hProgressWnd = nullptr;
    std::vector<CString> m_PathParts;
    ULONGLONG m_nScanStart = 0;
    ULONGLONG m_nScanEnd = 0;
    bool m_bCentralDirFound = false;
    // Bytes the output folder's file system must keep free; 0 chooses the floor
    // from the file system's size (see OutputBudget).
    ULONGLONG m_nFreeSpaceFloor = 0;
    // Bytes written to output files by the last call.
    ULONGLONG m_nBytesWritten = 0;
    // Space the last call's output was charged, as its file system spends it: whole
    // blocks per file, a block per folder made. This is what the bounds limit.
    ULONGLONG m_nSpaceUsed = 0;
};
