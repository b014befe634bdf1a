#pragma once
// The namespaces of the main document's elements and of its relationship ids,
// in the transitional and the strict form: the test of a whole document part
// and the rebuild both read elements by these.
#include <string_view>

inline constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kStrictMainNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view kRelationshipIdNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kStrictRelationshipIdNamespace = "http://purl.oclc.org/ooxml/officeDocument/relationships";
