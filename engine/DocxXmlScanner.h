#pragma once
// Reads the extracted word/document.xml as raw bytes: records where paragraph and
// table tags lie, extracts text runs for the HTML preview, and rebuilds the part
// inside a template package.
#include <string>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"
#include "platform/core/ZipWriter.h"

class CDocxXmlScanner {
public:
    CDocxXmlScanner();
    ~CDocxXmlScanner();
    CDocxXmlScanner(const CDocxXmlScanner&) = delete;
    CDocxXmlScanner& operator=(const CDocxXmlScanner&) = delete;

    // ---- Standard Mode: opening, block scan, run extraction, HTML preview ----


    // ---- Advanced Mode: rebuild and zipping ----

    // Writes templateFolder's word/document.xml from the template's text before its
    // body and the recovered paragraph and table ranges, then moves the recoverable
    // parts of damagedFolder over the template's. 1 when the moves were made.
    int RebuildDocumentXml(CString damagedFolder, CString templateFolder);
    // Packs folder (ending with the separator) into a new archive at archivePath.
    int ZipFolder(CString archivePath, CString folder);
    int ZipSubfolder(HZIP archive, CString relativeName, CString fullPath);

    // ---- Members ----
    CFile m_File;
};
