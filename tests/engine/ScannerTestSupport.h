#pragma once
// Shared by the scanner tests: a running job, a work folder, and the scanner's
// steps run over a word/document.xml built in the test.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scan/DocxXmlScanner.h"
#include "support/DocumentBuilder.h"
#include "support/TestSupport.h"

namespace scanner_test {

using Marker = std::pair<std::wstring, int>;

inline std::vector<Marker> MarkersOf(const CDocxXmlScanner& scanner) {
    std::vector<Marker> out;
    for (const BlockMarker& m : scanner.m_Markers) out.emplace_back(m.m_strName, m.m_nOffset);
    return out;
}

// The probe offset of the nth occurrence (from 0) of tag in xml, for a marker
// whose tag lies distance bytes after its probe.
inline int ProbeOf(const std::string& xml, const std::string& tag, int distance, int nth = 0) {
    std::size_t at = xml.find(tag);
    for (int i = 0; i < nth; ++i) at = xml.find(tag, at + 1);
    return at == std::string::npos ? -1 : static_cast<int>(at) - distance;
}

class ScannerFixture {
public:
    // Writes xml as word/document.xml and opens it with a fresh scanner.
    CDocxXmlScanner& Open(const std::string& xml) {
        path = testing_support::WriteDocumentXml(folder.Path(), xml);
        scanner = std::make_unique<CDocxXmlScanner>();
        scanner->m_hProgressWnd = window.Handle();
        opened = scanner->OpenDocumentXml(path);
        return *scanner;
    }
    // Open, block scan, collapse and extraction, as a Standard job runs them.
    CDocxXmlScanner& Extract(const std::string& xml) {
        Open(xml);
        scanner->ScanBlockMarkers();
        scanner->CollapseTableMarkers();
        scanner->ExtractRuns();
        return *scanner;
    }

    testing_support::TestApp app;
    testing_support::TempFolder folder;
    testing_support::RecordingWindow window;
    CString path;
    std::unique_ptr<CDocxXmlScanner> scanner;
    int opened = 0;
};

}  // namespace scanner_test
