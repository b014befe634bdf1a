#pragma once
// References inside the parts carried into a rebuilt package. A carried part
// keeps its bytes, but whatever it names must be in the package: a word
// processor refuses a package whose comment shows a picture whose relationship
// or image is gone, even where the same picture in the body would only be shown
// as missing.
#include <set>
#include <string>
#include <vector>

#include "engine/rebuild/DanglingReferences.h"
#include "platform/core/CString.h"
#include "platform/core/Types.h"

struct ByteRange {
    ULONGLONG begin, end;  // end is past the last byte
};

// Finds the bytes to take out of the XML part at path so that it names only the
// relationships keptIds (its own relationships that the package keeps) and only
// the notes and comments that notes finds in the package:
// - an element naming anything else goes, or, when it lies in a drawing, a
//   picture or an embedded object, the innermost of those that holds it, since a
//   drawing without its picture is refused as well; a drawing's click or hover
//   link goes alone;
// - a hyperlink naming a missing relationship loses only its start and end tags,
//   so its text stays.
// cuts receives the ranges in file order, none inside another. False when the
// part cannot be read as XML, or when the element to take out would be its root:
// then nothing short of the whole part could go; false too when Stop was requested.
bool FindDanglingReferenceCuts(const CString& path, const std::set<std::string>& keptIds,
                               const DanglingReferences& notes, std::vector<ByteRange>& cuts);

// Writes source without the bytes of cuts (in file order, none overlapping) as
// target, which may be source itself. False when that could not be done whole,
// or Stop was requested; no half-written file is left then.
bool WriteWithoutRanges(const CString& source, const CString& target, const std::vector<ByteRange>& cuts);
