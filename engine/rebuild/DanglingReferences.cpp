/*
 * Decides which elements of copied XML to leave out because their references would point at no
 * part in the rebuilt package. The constructor reads the kept document relationships once into
 * three flags and a set of header and footer ids, and LeaveOut answers for each element from those
 * alone. FinalSectionReferences adds a test of every relationship-namespace attribute against all
 * kept ids.
 */
#include "engine/rebuild/DanglingReferences.h"

#include "engine/rebuild/DocumentRoot.h"

DanglingReferences::DanglingReferences(const std::vector<PackageRelationship>& documentRelationships) {
    for (const PackageRelationship& r : documentRelationships) {
        // External relationships name no part in the package, so they neither supply notes nor
        // count as a header or footer.
        if (r.IsExternal()) continue;
        const std::string_view kind = r.Kind();
        if (kind == "footnotes") m_hasFootnotes = true;
        if (kind == "endnotes") m_hasEndnotes = true;
        if (kind == "comments") m_hasComments = true;
        if (kind == "header" || kind == "footer") m_headerFooterIds.insert(r.id);
    }
}

bool DanglingReferences::NamesMissingNotes(const XmlName& name) const {
    if (name.uri != kMainNamespace && name.uri != kStrictMainNamespace) return false;
    if (name.local == "footnoteReference") return !m_hasFootnotes;
    if (name.local == "endnoteReference") return !m_hasEndnotes;
    if (name.local == "commentReference") return !m_hasComments;
    return false;
}

bool DanglingReferences::LeaveOut(const XmlName& name, XmlAttributes attributes) const {
    if (name.uri != kMainNamespace && name.uri != kStrictMainNamespace) return false;
    if (NamesMissingNotes(name)) return true;
    if (name.local == "headerReference" || name.local == "footerReference") {
        // An id in either relationships namespace is accepted. A header or footer reference with
        // no id at all is left out, as is one whose id is not among the internal header and footer
        // relationships.
        const char* id = FindXmlAttribute(attributes, kRelationshipIdNamespace, "id");
        if (!id) id = FindXmlAttribute(attributes, kStrictRelationshipIdNamespace, "id");
        return !id || !m_headerFooterIds.count(id);
    }
    return false;
}

std::set<std::string> RelationshipIds(const std::vector<PackageRelationship>& relationships) {
    std::set<std::string> ids;
    for (const PackageRelationship& r : relationships) ids.insert(r.id);
    return ids;
}

bool NamesMissingRelationship(XmlAttributes attributes, const std::set<std::string>& keptIds) {
    // attributes is a null-terminated list of name and value pairs, and a null list counts as
    // empty.
    for (XmlAttributes a = attributes; a && a[0]; a += 2) {
        const std::string_view uri = SplitXmlName(a[0]).uri;
        if (uri != kRelationshipIdNamespace && uri != kStrictRelationshipIdNamespace) continue;
        if (a[1][0] != '\0' && !keptIds.count(a[1])) return true;
    }
    return false;
}

FinalSectionReferences::FinalSectionReferences(const std::vector<PackageRelationship>& documentRelationships)
    : DanglingReferences(documentRelationships), m_keptIds(RelationshipIds(documentRelationships)) {}

bool FinalSectionReferences::LeaveOut(const XmlName& name, XmlAttributes attributes) const {
    return DanglingReferences::LeaveOut(name, attributes) || NamesMissingRelationship(attributes, m_keptIds);
}
