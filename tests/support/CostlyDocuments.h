#pragma once
// The inputs that cost the scanner and the Advanced steps most memory or time
// per byte, shared by the tests and the benchmarks so that both measure the same
// bytes. Each costly shape of the Advanced steps has a sound twin of the same
// size, which the costly one is measured against.
#include <cstddef>
#include <map>
#include <string>

#include "platform/core/CString.h"

namespace testing_support {

// A paragraph start every 5 bytes: the most markers a file can hold.
std::string MarkerEveryFiveBytes(std::size_t length);
// One table of row start tags that no row end follows: the table walk's worst case.
std::string EmptyRows(std::size_t length);
// One run whose text is one long stretch of raw "<": the preview writes each as
// the four bytes "&lt;".
std::string EscapedText(std::size_t length);

// A package's parts by name, as a salvage leaves them in its extraction folder.
using PackageParts = std::map<std::string, std::string>;
// Writes parts below folder (which ends with the separator), making their
// folders; false when one could not be written.
bool WritePackageParts(const CString& folder, const PackageParts& parts);

// A word/document.xml of one table: a well-formed head of about headBytes (a
// grid of many columns), then rows rows; when damaged, one row in every 16 is
// garbled, so that the table as a whole is not well-formed.
std::string TableWithLargeHead(std::size_t headBytes, int rows, bool damaged);

// A package whose comments part nests depth elements and then holds references
// references to one relationship of its own. When dangling, that relationship's
// target is missing, so the relationship is dropped and every reference must go;
// otherwise the target is there and nothing changes.
PackageParts DeeplyNestedComments(int depth, int references, bool dangling);

// A package of parts parts, each naming the next on its root; when broken, the
// last one names a relationship it lacks, so that none of them can be mended and
// they go one after the other, from the last. Each part holds some text.
PackageParts ChainOfCarriedParts(int parts, bool broken);

// A word/document.xml whose root declares declarations namespaces of about 120
// bytes each (long, but short of what a check gives a stand-in) and whose
// paragraphs each name every one of their prefixes in their text and use the
// first; when unsound, every other paragraph uses a prefix that nothing
// declares in its place.
std::string LongDeclarationsDocument(int declarations, int paragraphs, bool unsound);

}  // namespace testing_support
