/*
 * Reads, writes and fills in a package's content types as two lists, extension defaults and
 * part-name overrides. Read keeps only the Default and Override elements in the content-types
 * namespace that carry a ContentType, and Write emits them in stored order, defaults first.
 * FindDefault looks extensions up through a lower-case index built lazily over the defaults list,
 * so defaults appended between lookups are picked up on the next call. ContentTypeFor chooses a
 * type from the relationship kind, then from a table of extensions, then falls back to a generic
 * binary type.
 */
#include "engine/rebuild/PackageContentTypes.h"

#include "engine/XmlCheck.h"
#include "engine/rebuild/PackageRelationships.h"

namespace {
constexpr std::string_view kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

// Only the bytes 'A' to 'Z' change, so the non-ASCII bytes of UTF-8 names pass through untouched.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Compares in place without building lower-case copies: "PNG" and "png" match, while "png" and
// "pngx" fail at once on length.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The text after the last dot of the last path segment: "word/styles.xml" gives "xml", while
// "word.v2/media" and "word/media" give empty because the dot lies before the last slash or is
// missing; "file." gives an empty extension as well.
std::string_view ExtensionOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::size_t dot = part.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return part.substr(dot + 1);
}

// In kTypesByRelationship, kind is a relationship kind compared exactly; in kTypesByExtension it
// is a lower-case extension compared without regard to ASCII case.
struct KindType {
    std::string_view kind, contentType;
};
// The parts a word-processing package is made of, by the last segment of the
// relationship type that reaches them.
constexpr KindType kTypesByRelationship[] = {
    {"officeDocument", kMainDocumentContentType},
    {"styles", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
    {"stylesWithEffects", "application/vnd.ms-word.stylesWithEffects+xml"},
    {"settings", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"},
    {"webSettings", "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml"},
    {"fontTable", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
    {"numbering", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
    {"footnotes", "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"},
    {"endnotes", "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"},
    {"comments", "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"},
    {"commentsExtended", "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml"},
    {"commentsIds", "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml"},
    {"people", "application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml"},
    {"header", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
    {"footer", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"},
    {"glossaryDocument", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml"},
    {"theme", "application/vnd.openxmlformats-officedocument.theme+xml"},
    {"core-properties", "application/vnd.openxmlformats-package.core-properties+xml"},
    {"extended-properties", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
    {"custom-properties", "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
    {"customXmlProps", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml"},
    {"chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
};
// Consulted by ContentTypeFor only after the relationship kind has named no fixed type, and
// matched case-insensitively, so "IMAGE1.PNG" still gets "image/png".
constexpr KindType kTypesByExtension[] = {
    {"png", "image/png"},       {"jpeg", "image/jpeg"},   {"jpg", "image/jpeg"},       {"gif", "image/gif"},
    {"bmp", "image/bmp"},       {"tif", "image/tiff"},    {"tiff", "image/tiff"},      {"emf", "image/x-emf"},
    {"wmf", "image/x-wmf"},     {"svg", "image/svg+xml"}, {"xml", "application/xml"},  {"rels", kRelationshipsContentType},
    {"bin", "application/vnd.openxmlformats-officedocument.oleObject"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont"},
};
}  // namespace

// Both lists and the lookup index are emptied first, so a second Read never mixes in defaults from
// an earlier part.
bool PackageContentTypes::Read(const CString& path) {
    defaults.clear();
    overrides.clear();
    m_defaultIndex.clear();
    m_indexed = 0;
    return ReadXmlFile(path, [&](const XmlName& name, XmlAttributes attributes) {
        // Elements outside the content-types namespace, and those without a ContentType or without
        // their Extension or PartName attribute, are passed over instead of failing the read.
        if (name.uri != kContentTypesNamespace) return;
        const char* type = FindXmlAttribute(attributes, "", "ContentType");
        if (!type) return;
        if (name.local == "Default") {
            if (const char* extension = FindXmlAttribute(attributes, "", "Extension")) defaults.push_back({extension, type});
        } else if (name.local == "Override") {
            if (const char* part = FindXmlAttribute(attributes, "", "PartName")) overrides.push_back({part, type});
        }
    });
}

// The whole part is rebuilt from the lists with every attribute value escaped; nothing of the file
// that was read is kept.
bool PackageContentTypes::Write(const CString& path) const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types xmlns=\"";
    xml += kContentTypesNamespace;
    xml += "\">";
    for (const Default& d : defaults) {
        xml += "<Default Extension=\"" + EscapeXmlAttribute(d.extension) + "\" ContentType=\"" +
               EscapeXmlAttribute(d.contentType) + "\"/>";
    }
    for (const Override& o : overrides) {
        xml += "<Override PartName=\"" + EscapeXmlAttribute(o.partName) + "\" ContentType=\"" +
               EscapeXmlAttribute(o.contentType) + "\"/>";
    }
    xml += "</Types>";
    return WriteWholeFile(path, xml);
}

const PackageContentTypes::Default* PackageContentTypes::FindDefault(std::string_view part) const {
    const std::string_view extension = ExtensionOf(part);
    if (extension.empty()) return nullptr;
    // A defaults list shorter than what was indexed has been cleared or refilled, so the index is
    // rebuilt from the start rather than pointing past its end.
    if (m_indexed > defaults.size()) {
        m_defaultIndex.clear();
        m_indexed = 0;
    }
    // emplace never replaces an existing key, so with defaults "XML" at 0 and "xml" at 3 the key
    // "xml" keeps index 0, the first of equal extensions.
    for (; m_indexed < defaults.size(); ++m_indexed) m_defaultIndex.emplace(LowerAscii(defaults[m_indexed].extension), m_indexed);
    auto found = m_defaultIndex.find(LowerAscii(extension));
    return found == m_defaultIndex.end() ? nullptr : &defaults[found->second];
}

// An exact, case-sensitive scan of the relationship-kind table; an unknown kind gives an empty
// view.
std::string_view ContentTypeOfKind(std::string_view relationshipKind) {
    for (const KindType& k : kTypesByRelationship) {
        if (k.kind == relationshipKind) return k.contentType;
    }
    return {};
}

// For example, kind "header" gives the header type whatever the extension, and kind "image" on
// "media/pic.JPG" finds no fixed type and so takes "image/jpeg" from the extension; a part with no
// listed extension gets "application/octet-stream".
std::string ContentTypeFor(std::string_view relationshipKind, std::string_view part) {
    const std::string_view byKind = ContentTypeOfKind(relationshipKind);
    if (!byKind.empty()) return std::string(byKind);
    const std::string_view extension = ExtensionOf(part);
    for (const KindType& k : kTypesByExtension) {
        if (SameIgnoringCase(k.kind, extension)) return std::string(k.contentType);
    }
    return "application/octet-stream";
}
