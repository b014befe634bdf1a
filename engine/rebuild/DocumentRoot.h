#pragma once
// The root start tag that the rebuilt word/document.xml opens with. Copied
// paragraphs use whatever namespace prefixes their writer declared on its root,
// so the damaged document's own root start tag is taken when it is found whole;
// the template's, which declares the namespaces of current word processors,
// stands in otherwise.
#include <string>
#include <string_view>

#include "engine/DocumentNamespaces.h"
#include "platform/core/File.h"

// What the rebuilt document's blocks stand between after its root start tag.
inline constexpr char kBodyStartTag[] = "<w:body>";
inline constexpr char kDocumentClose[] = "</w:body></w:document>";

// The "<w:document ...>" start tag at the head of file, when it stands there whole
// and, after declaration, opens a w:document of either main namespace whose body
// element "<w:body>" would be namespace-well-formed; else empty.
std::string FindDocumentRootTag(CFile& file, std::string_view declaration);

// The document's page background: the "<w:background ...>" element that stands
// in the head of file after the root start tag and before "<w:body", when it
// stands there whole (one self-closing tag, or its start tag and its own end
// tag); else empty. Whether it is well-formed where it goes is not checked here.
std::string FindDocumentBackground(CFile& file);

// Splits the template's text before its body into the part before the root
// start tag (the XML declaration) and the root start tag with what follows it.
void SplitTemplatePrefix(const std::string& prefix, std::string& declaration, std::string& root);
