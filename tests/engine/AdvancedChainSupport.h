#pragma once
// The Advanced chain's steps after the salvage, as the save job runs them: the
// extracted document scanned and collapsed, rebuilt inside the template folder,
// and that folder zipped into package.
#include <gtest/gtest.h>

#include "engine/scan/DocxXmlScanner.h"
#include "support/TestSupport.h"

inline void RebuildAndZip(const CString& extracted, const CString& templateFolder, const CString& package) {
    testing_support::RecordingWindow window;
    CDocxXmlScanner scanner;
    scanner.m_hProgressWnd = window.Handle();
    ASSERT_EQ(scanner.OpenDocumentXml(extracted + L"word/document.xml"), 1);
    scanner.ScanBlockMarkers();
    scanner.CollapseTableMarkers();
    ASSERT_EQ(scanner.RebuildDocumentXml(extracted, templateFolder), 1);
    scanner.m_File.Close();
    ASSERT_EQ(scanner.ZipFolder(package, templateFolder), 1);
}
