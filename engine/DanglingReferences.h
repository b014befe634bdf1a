#pragma once
// The references in copied paragraphs that would point at nothing in the rebuilt
// package. A word processor refuses a document whose footnote, endnote or
// comment reference has no such part, or whose section names a header or footer
// that is not there; such elements are left out of the copy. Other references
// (pictures, hyperlinks) are shown as missing and are left alone.
#include <set>
#include <string>
#include <vector>

#include "engine/PackageRelationships.h"
#include "engine/XmlCheck.h"

class DanglingReferences : public XmlFragmentCheck::Filter {
public:
    // From the relationships that the rebuilt document keeps.
    explicit DanglingReferences(const std::vector<PackageRelationship>& documentRelationships);
    bool LeaveOut(const XmlName& name, XmlAttributes attributes) const override;

private:
    bool m_hasFootnotes = false, m_hasEndnotes = false, m_hasComments = false;
    std::set<std::string> m_headerFooterIds;
};
