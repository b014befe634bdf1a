#pragma once
// Relationships parts (.rels) of a package: reading, resolving targets to part
// names, writing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CString.h"

struct PackageRelationship {
    std::string id, type, target, targetMode;
    bool IsExternal() const { return targetMode == "External"; }
    // The last segment of the type: "footnotes", "header", "officeDocument", ...
    std::string_view Kind() const;
};

// The relationships of a .rels file; false when it is not well-formed XML.
bool ReadRelationships(const CString& path, std::vector<PackageRelationship>& relationships);

// Writes relationships as a new .rels file at path; false when it could not be
// written whole (nothing is left at path then).
bool WriteRelationships(const CString& path, const std::vector<PackageRelationship>& relationships);

// The relationships part of a part ("word/document.xml" gives
// "word/_rels/document.xml.rels"; the package itself, "", gives "_rels/.rels").
std::string RelationshipsPartOf(std::string_view partName);

// The part name (relative, "/"-separated, no leading "/") that target names when
// read from the relationships of sourcePart; empty when it names nothing inside
// the package (a fragment only, or a path that climbs out of it).
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);

// Text as an XML attribute value, with the characters that must be escaped escaped.
std::string EscapeXmlAttribute(std::string_view text);

// Writes bytes as a new file at path; false, and nothing left, when it fails.
bool WriteWholeFile(const CString& path, std::string_view bytes);

// Keeps the first relationship of each Id and drops the later ones, which could
// not be told apart; true when any was dropped.
bool DropRepeatedIds(std::vector<PackageRelationship>& relationships);

// base, or base followed by a number, whichever first is no Id of relationships.
std::string UnusedRelationshipId(const std::vector<PackageRelationship>& relationships, const std::string& base);
