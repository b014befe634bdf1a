#include "engine/scan/DocumentPart.h"

#include <expat.h>

#include <string>

#include "engine/DocumentNamespaces.h"
#include "engine/XmlCheck.h"
#include "engine/scan/BlankText.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {
// The main namespace in either form.
bool IsMainNamespace(std::string_view uri) { return uri == kMainNamespace || uri == kStrictMainNamespace; }
// The namespace of equations, in either form.
bool IsMathNamespace(std::string_view uri) {
    return uri == "http://schemas.openxmlformats.org/officeDocument/2006/math" ||
           uri == "http://purl.oclc.org/ooxml/officeDocument/math";
}
static_assert(kPathSeparator == L'/' && kDocumentPartName[4] == '/', "entry names and paths share the separator");

// A record's text, as the scanner widened it from the part's bytes.
bool ShowsText(const SharedText& text) {
    std::string_view bytes;
    if (text.AsBytes(bytes)) return !IsBlankMarkupText(bytes);
    // A text made wide holds characters, not bytes.
    bool shown = false;
    text.ForEach([&shown](wchar_t c) { shown = shown || !IsInvisibleCharacter(static_cast<char32_t>(c)); });
    return shown;
}

// One read of a part with the parser: the content it shows, and whether it has
// the shape of a whole document part. Elements count by their namespace, so a
// part written with other prefixes (ns0:, or none under a default namespace)
// is read as the same part.
struct PartWalk {
    XML_Parser parser = nullptr;
    bool textOnly = false;       // only text counts as content
    bool stopAtContent = true;   // the read ends at the first content
    int textDepth = 0;           // inside a w:t or m:t
    bool content = false;
    bool first = true, rootIsDocument = false, hasBody = false;

    void Found() {
        content = true;
        if (stopAtContent) XML_StopParser(parser, XML_FALSE);
    }
    static bool IsTextElement(const XmlName& name) {
        return name.local == "t" && (IsMainNamespace(name.uri) || IsMathNamespace(name.uri));
    }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        auto* walk = static_cast<PartWalk*>(data);
        const XmlName split = SplitXmlName(name);
        const bool main = IsMainNamespace(split.uri);
        if (walk->first) walk->rootIsDocument = main && split.local == "document";
        if (!walk->first && main && split.local == "body") walk->hasBody = true;
        walk->first = false;
        if (IsTextElement(split)) {
            ++walk->textDepth;
            return;
        }
        if (!main) return;
        const std::string_view local = split.local;
        if (local == "sym" || (!walk->textOnly && (local == "tbl" || local == "drawing" || local == "pict" ||
                                                   local == "object"))) {
            walk->Found();
        }
    }
    static void XMLCALL End(void* data, const XML_Char* name) {
        auto* walk = static_cast<PartWalk*>(data);
        if (IsTextElement(SplitXmlName(name)) && walk->textDepth > 0) --walk->textDepth;
    }
    // A document type declaration has no place in a package part, and refusing it
    // keeps entity expansion out.
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<PartWalk*>(data)->parser, XML_FALSE);
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length) {
        auto* walk = static_cast<PartWalk*>(data);
        if (walk->textDepth == 0 || walk->content) return;
        if (!IsBlankText(std::string_view(text, static_cast<std::size_t>(length)))) walk->Found();
    }

    // Reads the part at path; true when it was read whole and is well-formed.
    bool Read(const CString& path) {
        const XmlParser owned = MakeNamespaceParser();
        if (!owned) return false;
        parser = owned.get();
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Text);
        XML_SetStartDoctypeDeclHandler(parser, Doctype);
        const bool wellFormed = ParseXmlFile(path, parser);
        parser = nullptr;
        return wellFormed;
    }
    bool IsWholeDocument(bool wellFormed) const { return wellFormed && rootIsDocument && hasBody; }
};
}  // namespace

CString DocumentPartPath(const CString& folder) { return folder + FromUtf8(std::string(kDocumentPartName)); }

bool IsWholeDocumentPart(const CString& path) {
    PartWalk walk;
    walk.stopAtContent = false;
    return walk.IsWholeDocument(walk.Read(path));
}

bool RunsShowContent(const RunRecordList& runs) {
    for (const RunRecord& run : runs) {
        if (run.m_bInTable) return true;
        if (!run.m_bParaEnd && ShowsText(run.m_strText)) return true;
    }
    return false;
}

bool PartShowsContent(const CString& path) {
    // The walk stops the parser at the first thing shown, which ends the parse as
    // a refusal: what it found is the answer either way.
    PartWalk walk;
    walk.Read(path);
    return walk.content;
}

bool HasRecoveredContent(bool contentShown, const CString& documentPath, RepairOutput output) {
    // The part is read again only when nothing came of it, so a repair that kept
    // anything pays nothing for the test.
    if (contentShown) return true;
    // A blank output of a whole part is the document's own only when the part
    // holds nothing that the output would show: otherwise the scan could not read
    // what stands there, and the blank is a loss.
    PartWalk walk;
    walk.textOnly = output == RepairOutput::kStandardPage;
    const bool wellFormed = walk.Read(documentPath);
    return !walk.content && walk.IsWholeDocument(wellFormed);
}
