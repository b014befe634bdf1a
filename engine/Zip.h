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
    // folder ending with the path separator). 0 when the package cannot be opened
    // or the scan buffer cannot be had; 1 otherwise, stopped or not.
    int Unzip(CString packagePath, CString outFolder);

    CFile m_File;
    std::vector<ULONGLONG> m_HeaderOffsets;
    HWND m_hProgressWnd = nullptr;
    std::vector<CString> m_PathParts;
    bool m_bStop = false;
    ULONGLONG m_nScanStart = 0;
    ULONGLONG m_nScanEnd = 0;
    bool m_bCentralDirFound = false;
};
