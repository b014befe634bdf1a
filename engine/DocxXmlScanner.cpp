#include "engine/DocxXmlScanner.h"

#include <cstdlib>

CDocxXmlScanner::CDocxXmlScanner() = default;

CDocxXmlScanner::~CDocxXmlScanner() {
    // A caller that never released the scan data would otherwise lose the buffers.
    for (char* buffer : m_Buffers) std::free(buffer);
}

int CDocxXmlScanner::OpenDocumentXml(CString path) {
    m_File.Open(path, CFile::modeRead);
    m_Probe.Reset();
    return m_File.IsOpen() ? 1 : 0;
}
