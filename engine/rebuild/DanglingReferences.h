#pragma once
// The references in copied paragraphs that would point at nothing in the rebuilt
// package. A word processor refuses a document whose footnote, endnote or
// comment reference has no such part, or whose section names a header or footer
// that is not there; such elements are left out of the copy. Other references
// in the body (pictures, hyperlinks) are shown as missing and are left alone.
#include <set>
#include <string>
#include <vector>

#include "engine/XmlCheck.h"
#include "engine/rebuild/PackageRelationships.h"

class DanglingReferences : public XmlFragmentCheck::Filter {
public:
    // From the relationships that the rebuilt document keeps.
    explicit DanglingReferences(const std::vector<PackageRelationship>& documentRelationships);
    bool LeaveOut(const XmlName& name, XmlAttributes attributes) const override;

    // True for a footnote, endnote or comment reference whose part the package lacks.
    bool NamesMissingNotes(const XmlName& name) const;
    // True when other finds the same notes and comments parts.
    bool SameNotesAs(const DanglingReferences& other) const {
        return m_hasFootnotes == other.m_hasFootnotes && m_hasEndnotes == other.m_hasEndnotes &&
               m_hasComments == other.m_hasComments;
    }

private:
    bool m_hasFootnotes = false, m_hasEndnotes = false, m_hasComments = false;
    std::set<std::string> m_headerFooterIds;
};

// The relationship ids of relationships.
std::set<std::string> RelationshipIds(const std::vector<PackageRelationship>& relationships);

// True when one of attributes is a relationship reference (r:id, r:embed, r:link,
// ... of either relationships namespace) whose value is not one of keptIds. An
// empty value names nothing and is not counted.
bool NamesMissingRelationship(XmlAttributes attributes, const std::set<std::string>& keptIds);

// The references of what stands outside the body's blocks, its own final
// section and the page background: header and footer references as in the
// body, and whatever else they name (printer settings, a background's picture)
// only while the document keeps that relationship.
class FinalSectionReferences : public DanglingReferences {
public:
    explicit FinalSectionReferences(const std::vector<PackageRelationship>& documentRelationships);
    bool LeaveOut(const XmlName& name, XmlAttributes attributes) const override;

private:
    std::set<std::string> m_keptIds;
};
