/*
 * Drops copied reference elements that would point at nothing. The constructor records, from the
 * kept internal relationships, whether footnotes, endnotes and comments parts exist and which
 * header and footer ids remain. LeaveOut checks each main-namespace reference element against
 * those records.
 */
#include "engine/DanglingReferences.h"

#include "engine/DocumentRoot.h"

DanglingReferences::DanglingReferences(const std::vector<PackageRelationship>& documentRelationships) {
    for (const PackageRelationship& r : documentRelationships) {
        // An external target is not a part of the package, so it never counts as one.
        if (r.IsExternal()) continue;
        const std::string_view kind = r.Kind();
        if (kind == "footnotes") m_hasFootnotes = true;
        if (kind == "endnotes") m_hasEndnotes = true;
        if (kind == "comments") m_hasComments = true;
        if (kind == "header" || kind == "footer") m_headerFooterIds.insert(r.id);
    }
}

bool DanglingReferences::LeaveOut(const XmlName& name, XmlAttributes attributes) const {
    if (name.uri != kMainNamespace && name.uri != kStrictMainNamespace) return false;
    if (name.local == "footnoteReference") return !m_hasFootnotes;
    if (name.local == "endnoteReference") return !m_hasEndnotes;
    if (name.local == "commentReference") return !m_hasComments;
    if (name.local == "headerReference" || name.local == "footerReference") {
        const char* id = FindXmlAttribute(attributes, kRelationshipIdNamespace, "id");
        if (!id) id = FindXmlAttribute(attributes, kStrictRelationshipIdNamespace, "id");
        // A header or footer reference that has no id in either namespace is left out as well.
        return !id || !m_headerFooterIds.count(id);
    }
    return false;
}
