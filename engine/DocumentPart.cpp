#include "engine/DocumentPart.h"

#include <string>

#include "engine/XmlCheck.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
static_assert(kPathSeparator == L'/' && kDocumentPartName[4] == '/', "entry names and paths share the separator");
}  // namespace

CString DocumentPartPath(const CString& folder) { return folder + FromUtf8(std::string(kDocumentPartName)); }

bool IsWholeDocumentPart(const CString& path) {
    bool first = true, rootIsDocument = false, hasBody = false;
    const bool wellFormed = ReadXmlFile(path, [&](const XmlName& name, XmlAttributes) {
        if (name.uri != kMainNamespace) {
            first = false;
            return;
        }
        if (first) rootIsDocument = name.local == "document";
        if (!first && name.local == "body") hasBody = true;
        first = false;
    });
    return wellFormed && rootIsDocument && hasBody;
}

bool HasRecoveredContent(std::size_t blocksRecovered, const CString& documentPath) {
    // The part is read again only when nothing came of it, so a repair that kept
    // anything pays nothing for the test.
    return blocksRecovered > 0 || IsWholeDocumentPart(documentPath);
}
