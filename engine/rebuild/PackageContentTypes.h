#pragma once
// The content types part ([Content_Types].xml) of a package: reading, the type a
// part needs when the part names none for it, writing.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/CString.h"

struct PackageContentTypes {
    struct Default {
        std::string extension, contentType;
    };
    struct Override {
        std::string partName, contentType;  // partName as written: "/word/styles.xml"
    };
    std::vector<Default> defaults;
    std::vector<Override> overrides;

    // False when the part is not well-formed XML.
    bool Read(const CString& path);
    bool Write(const CString& path) const;

    // The default for part's extension ("word/styles.xml" looks up "xml"), or
    // null; extensions compare without regard to ASCII case, and the first of
    // equal ones counts. A hash lookup: a package may hold a million defaults.
    const Default* FindDefault(std::string_view part) const;

private:
    // The first default of each extension (lower case), over defaults[0, m_indexed);
    // defaults added since are taken in at the next lookup.
    mutable std::unordered_map<std::string, std::size_t> m_defaultIndex;
    mutable std::size_t m_indexed = 0;
};

// The content type of the parts that a relationship of the given kind ("styles",
// "header", ...) reaches; empty for a kind of no fixed type (a picture).
std::string_view ContentTypeOfKind(std::string_view relationshipKind);
// The content type for a part reached through a relationship of the given kind,
// else by its extension; never empty.
std::string ContentTypeFor(std::string_view relationshipKind, std::string_view part);

// The content type of the main document, which must be named by an override.
inline constexpr std::string_view kMainDocumentContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr std::string_view kRelationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
