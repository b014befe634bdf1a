// The members of CDocxXmlScanner live by concern in scan/BlockScan.cpp,
// scan/RunExtraction.cpp, preview/HtmlPreviewWriter.cpp, rebuild/DocumentRebuild.cpp
// and rebuild/PackageZipper.cpp.
#include "engine/scan/DocxXmlScanner.h"
