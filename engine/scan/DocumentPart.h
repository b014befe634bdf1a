#pragma once
// The package's main part, named once for the engine and the jobs, and the tests
// that tell a repair that kept something a person can see from one that kept
// nothing, and a document that has no content of its own from one whose content
// was lost to the damage.
#include <string_view>

#include "engine/scan/RunRecord.h"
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

// What a person can see of a recovered document is text that is not blank (an
// equation's text too), a picture or a table; paragraph ends, empty runs and
// text of invisible characters only (spaces, no-break and zero-width spaces)
// show nothing.
//
// Whether the Standard page written from runs shows something: a record with
// text that is not blank, or any record inside a table (the page draws the table
// with its borders, even with empty cells). Stops at the first such record.
bool RunsShowContent(const RunRecordList& runs);
// Whether the document part at path shows something: a w:t or m:t with text that
// is not blank, a w:sym, a picture (w:drawing, w:pict, w:object) or a w:tbl,
// found by namespace whatever prefix names it. Reads only up to the first such
// element; a part that is missing shows nothing, and one that is not
// well-formed shows what stands before the fault.
bool PartShowsContent(const CString& path);

// The two outputs of a repair, by what each can show of a document.
enum class RepairOutput {
    kStandardPage,     // its text (the pictures go to the thumbnails)
    kAdvancedPackage,  // its text, pictures, tables and equations
};

// Whether a repair kept something worth its output: contentShown tells whether
// the output shows something (RunsShowContent, PartShowsContent). Without it,
// the output is a blank page or body; that is the document's own content only
// when its part, at documentPath, is whole and itself holds nothing that output
// shows (for the page no text, for the package no text, picture, table or
// equation), read by namespace as PartShowsContent reads. False means that
// nothing of the document was recovered and the repair must fail.
bool HasRecoveredContent(bool contentShown, const CString& documentPath, RepairOutput output);
