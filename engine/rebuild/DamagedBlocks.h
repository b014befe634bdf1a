#pragma once
// What the rebuild keeps of blocks that the damage reached: the whole rows of a
// table garbled somewhere inside, and the whole runs of a paragraph cut by the
// end of the data.
#include <functional>
#include <string>
#include <string_view>

// A table that damage garbled somewhere inside is not well-formed as a whole,
// but most of its rows usually are; they are kept, in order, in one table.
// table: a table's bytes from its "<w:tbl>" up to its "</w:tbl>", which is not
// part of them. wellFormed: whether a fragment of the body is well-formed where
// the table goes. Returns the table's head (its bytes before its first row
// start tag, or a bare "<w:tbl>" when the head itself is damaged) followed by every row that
// is well-formed after that head, and "</w:tbl>"; empty when no row is. Rows
// are paired as the run extraction pairs them: a "<w:tr" with the "</w:tr>" that
// closes it, rows of nested tables counted.
std::string KeepWellFormedRows(std::string_view table, const std::function<bool(std::string_view)>& wellFormed);

// A quick look, much cheaper than the parser: true when fragment is UTF-8
// without control characters or stray ampersands, and every element that it
// opens it closes, in order. Damage almost never passes this; a sound fragment
// always does, unless it holds comments, processing instructions or CDATA.
bool LooksWellFormed(std::string_view fragment);

// paragraph: the bytes from a paragraph's start tag to the end of the data. The
// bytes up to the end of its last "</w:r>", or empty when it holds none.
std::string_view UpToLastWholeRun(std::string_view paragraph);
