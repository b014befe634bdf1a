#pragma once
// The package's main part, named once for the engine and the jobs, and the test
// that tells a document that has no content of its own from one whose content
// was lost to the damage.
#include <cstddef>
#include <string_view>

#include "platform/core/CString.h"

// The part's name inside a package. Below an extraction folder it is also the
// part's path, since entry names and the program's paths share the separator.
inline constexpr std::string_view kDocumentPartName = "word/document.xml";

// folder (which ends with the separator) followed by the part's name.
CString DocumentPartPath(const CString& folder);

// True when the part at path is whole: well-formed XML whose root is a
// w:document holding a w:body. Reads the whole part; a part that is missing,
// cut short or garbled gives false.
bool IsWholeDocumentPart(const CString& path);

// Whether a repair kept something worth its output. blocksRecovered counts what
// the output holds of the document (the Standard page's runs and paragraph ends,
// the paragraphs and tables the rebuild wrote). With none, the output is an empty
// page or body; that is the document's own content only when its part, at
// documentPath, is whole. False means that nothing of the document was recovered
// and the repair must fail.
bool HasRecoveredContent(std::size_t blocksRecovered, const CString& documentPath);
