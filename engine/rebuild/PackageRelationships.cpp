/*
 * Reads, writes and edits the relationships parts of a package. ReadRelationships collects the
 * Relationship elements of a .rels file, and WriteRelationships writes them back out through
 * EscapeXmlAttribute and WriteWholeFile. RelationshipsPartOf names the .rels part of a part, and
 * ResolveTarget turns a target, read relative to its source part, into a package-relative part
 * name. DropRepeatedIds and UnusedRelationshipId keep Id values distinct.
 */
#include "engine/rebuild/PackageRelationships.h"

#include <unordered_set>

#include "engine/XmlCheck.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"

namespace {
constexpr std::string_view kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

// -1 marks a non-hex character, so PercentDecoded copies such an escape unchanged.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Targets are URIs: a part named "a b.png" is the target "a%20b.png".
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hex: "a%20b" gives "a b", while a trailing "%4" or "%zz"
        // is copied literally.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // The decoded byte can be anything: "%2F" becomes a segment separator in
            // ResolveTarget, and a zero byte is rejected there.
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
}  // namespace

std::string_view PackageRelationship::Kind() const {
    std::string_view whole(type);
    const std::size_t slash = whole.rfind('/');
    // ".../relationships/header" gives "header"; a type without '/' is returned whole.
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

bool ReadRelationships(const CString& path, std::vector<PackageRelationship>& relationships) {
    relationships.clear();
    return ReadXmlFile(path, [&](const XmlName& name, XmlAttributes attributes) {
        // Elements of other namespaces are skipped. Attributes are looked up without a namespace,
        // and a missing one leaves its field empty.
        if (name.uri != kRelationshipsNamespace || name.local != "Relationship") return;
        PackageRelationship r;
        auto take = [&](const char* attribute, std::string& into) {
            if (const char* value = FindXmlAttribute(attributes, "", attribute)) into = value;
        };
        take("Id", r.id);
        take("Type", r.type);
        take("Target", r.target);
        take("TargetMode", r.targetMode);
        relationships.push_back(std::move(r));
    });
}

std::string EscapeXmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // A parser folds raw white space in attribute values into blanks.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

bool WriteWholeFile(const CString& path, std::string_view bytes) {
    // Whatever was at path is removed first, so the file is always written from scratch.
    DeleteFileW(path);
    CFile out;
    if (!out.Open(path, CFile::modeCreate | CFile::modeReadWrite)) return false;
    // An empty byte string counts as written without any call to Write.
    const bool written = bytes.empty() || out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Close();
    if (!written) DeleteFileW(path);
    return written;
}

bool WriteRelationships(const CString& path, const std::vector<PackageRelationship>& relationships) {
    // The namespace is the default one, so the unprefixed elements written below are read back by
    // ReadRelationships.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"";
    xml += kRelationshipsNamespace;
    xml += "\">";
    for (const PackageRelationship& r : relationships) {
        xml += "<Relationship Id=\"" + EscapeXmlAttribute(r.id) + "\" Type=\"" + EscapeXmlAttribute(r.type) +
               "\" Target=\"" + EscapeXmlAttribute(r.target) + "\"";
        // An empty TargetMode is left out, so internal relationships carry no TargetMode
        // attribute.
        if (!r.targetMode.empty()) xml += " TargetMode=\"" + EscapeXmlAttribute(r.targetMode) + "\"";
        xml += "/>";
    }
    xml += "</Relationships>";
    return WriteWholeFile(path, xml);
}

std::string RelationshipsPartOf(std::string_view partName) {
    const std::size_t slash = partName.rfind('/');
    // "a/b/c.xml" splits into folder "a/b/" and name "c.xml", giving "a/b/_rels/c.xml.rels".
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : partName.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? partName : partName.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
    // The fragment is cut before decoding, so an encoded "%23" stays part of the name.
    const std::size_t hash = target.find('#');
    if (hash != std::string_view::npos) target = target.substr(0, hash);
    const std::string decoded = PercentDecoded(target);
    if (decoded.empty()) return {};
    std::string path;
    // A leading '/' is relative to the package root. Any other target is relative to the source
    // part's folder, which is the root when sourcePart has no '/'.
    if (decoded[0] == '/') {
        path = decoded.substr(1);
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos) path = std::string(sourcePart.substr(0, slash + 1));
        path += decoded;
    }
    // Segments are resolved one by one; ".." above the package root names nothing.
    std::vector<std::string> segments;
    std::size_t from = 0;
    // The `<=` also handles the text after the last '/'. Example: source "word/document.xml" and
    // target "../media/a%20b.png" give segments word, (popped), media, "a b.png", so the result is
    // "media/a b.png".
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(from, slash - from);
        if (segment == "..") {
            // From a part at the root, "../x" climbs out of the package and yields an empty name.
            if (segments.empty()) return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            // A zero byte or a backslash cannot stand in a part name of ours.
            if (segment.find('\0') != std::string::npos || segment.find('\\') != std::string::npos) return {};
            segments.push_back(segment);
        }
        from = slash + 1;
    }
    std::string out;
    for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
    return out;
}

bool DropRepeatedIds(std::vector<PackageRelationship>& relationships) {
    std::unordered_set<std::string> seen;
    const std::size_t before = relationships.size();
    // insert reports false for an Id already seen, so each Id's first relationship survives and
    // the order is kept.
    std::erase_if(relationships, [&](const PackageRelationship& r) { return !seen.insert(r.id).second; });
    return relationships.size() != before;
}

std::string UnusedRelationshipId(const std::vector<PackageRelationship>& relationships, const std::string& base) {
    std::unordered_set<std::string> used;
    for (const PackageRelationship& r : relationships) used.insert(r.id);
    std::string id = base;
    // Numbers are appended to base itself: if "rId" and "rId1" are taken, the loop tries "rId1"
    // and then returns "rId2".
    for (std::size_t n = 1; used.count(id); ++n) id = base + std::to_string(n);
    return id;
}
