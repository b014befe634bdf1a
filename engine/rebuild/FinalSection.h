#pragma once
// The body's own section properties: the last section's page size, orientation,
// margins, columns and its header and footer references. They stand in the
// <w:sectPr> that closes the body after its last block; a <w:sectPr> inside a
// paragraph's properties ends an earlier section and travels with its paragraph.
#include <string>

#include "engine/scan/BlockMarker.h"
#include "platform/core/File.h"

// The bytes of the <w:sectPr> element that stands, apart from white space,
// directly before the last "</w:body>" of file and begins at or after notBefore.
// Empty when the file's tail holds no such element whole: a document cut before
// the end of its body has none. The element's content is not checked here.
std::string FindFinalSection(CFile& file, LONGLONG notBefore);

// The offset just past the tag that marker records: nothing of a final section
// can lie before it.
LONGLONG EndOfMarkedTag(const BlockMarker& marker);
