#include "engine/DocumentPart.h"

#include <expat.h>

#include <string>

#include "engine/DocumentRoot.h"
#include "engine/XmlCheck.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {
// The main namespace in either form.
bool IsMainNamespace(std::string_view uri) { return uri == kMainNamespace || uri == kStrictMainNamespace; }
static_assert(kPathSeparator == L'/' && kDocumentPartName[4] == '/', "entry names and paths share the separator");

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The walk of PartShowsContent: elements that show themselves, and the text of
// text elements.
struct ShownWalk {
    XML_Parser parser = nullptr;
    int textDepth = 0;  // inside a w:t
    bool shown = false;

    void Found() {
        shown = true;
        XML_StopParser(parser, XML_FALSE);
    }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        auto* walk = static_cast<ShownWalk*>(data);
        const XmlName split = SplitXmlName(name);
        if (!IsMainNamespace(split.uri)) return;
        const std::string_view local = split.local;
        if (local == "t") {
            ++walk->textDepth;
        } else if (local == "tbl" || local == "drawing" || local == "pict" || local == "object" || local == "sym") {
            walk->Found();
        }
    }
    static void XMLCALL End(void* data, const XML_Char* name) {
        auto* walk = static_cast<ShownWalk*>(data);
        const XmlName split = SplitXmlName(name);
        if (IsMainNamespace(split.uri) && split.local == "t" && walk->textDepth > 0) --walk->textDepth;
    }
    // A document type declaration has no place in a package part, and refusing it
    // keeps entity expansion out.
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<ShownWalk*>(data)->parser, XML_FALSE);
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length) {
        auto* walk = static_cast<ShownWalk*>(data);
        if (walk->textDepth == 0 || walk->shown) return;
        for (int i = 0; i < length; ++i) {
            if (!IsBlankByte(text[i])) {
                walk->Found();
                return;
            }
        }
    }
};
}  // namespace

CString DocumentPartPath(const CString& folder) { return folder + FromUtf8(std::string(kDocumentPartName)); }

bool IsWholeDocumentPart(const CString& path) {
    bool first = true, rootIsDocument = false, hasBody = false;
    const bool wellFormed = ReadXmlFile(path, [&](const XmlName& name, XmlAttributes) {
        if (!IsMainNamespace(name.uri)) {
            first = false;
            return;
        }
        if (first) rootIsDocument = name.local == "document";
        if (!first && name.local == "body") hasBody = true;
        first = false;
    });
    return wellFormed && rootIsDocument && hasBody;
}

bool RunsShowContent(const RunRecordList& runs) {
    for (const RunRecord& run : runs) {
        if (run.m_bInTable) return true;
        if (run.m_bParaEnd) continue;
        bool shown = false;
        run.m_strText.ForEach([&shown](wchar_t c) { shown = shown || !IsBlank(c); });
        if (shown) return true;
    }
    return false;
}

bool PartShowsContent(const CString& path) {
    const XmlParser parser = MakeNamespaceParser();
    if (!parser) return false;
    ShownWalk walk;
    walk.parser = parser.get();
    XML_SetUserData(parser.get(), &walk);
    XML_SetElementHandler(parser.get(), ShownWalk::Start, ShownWalk::End);
    XML_SetCharacterDataHandler(parser.get(), ShownWalk::Text);
    XML_SetStartDoctypeDeclHandler(parser.get(), ShownWalk::Doctype);
    // The walk stops the parser at the first thing shown, which ends the parse as
    // a refusal: what it found is the answer either way.
    ParseXmlFile(path, parser.get());
    return walk.shown;
}

bool HasRecoveredContent(bool contentShown, const CString& documentPath) {
    // The part is read again only when nothing came of it, so a repair that kept
    // anything pays nothing for the test.
    return contentShown || IsWholeDocumentPart(documentPath);
}
