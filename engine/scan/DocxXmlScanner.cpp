// The members of CDocxXmlScanner live by concern in BlockScan.cpp,
// RunExtraction.cpp, HtmlPreviewWriter.cpp, DocumentRebuild.cpp and PackageZipper.cpp.
#include "engine/DocxXmlScanner.h"
