#pragma once
// The text form that the compiled-in dialog templates and menus share: one item a
// line, its first word naming it, "#" starting a comment line, and texts in double
// quotes with \" and \\ escapes.
#include <functional>
#include <istream>
#include <string>

#include "platform/core/CString.h"

// Calls onItem with each item's first word and a stream at what follows it;
// blank and comment lines are skipped. Stops at the first item that onItem
// refuses (returns false) and returns false then.
bool ForEachResourceItem(const std::string& text,
                         const std::function<bool(const std::string& word, std::istream& rest)>& onItem);

// The quoted text next in `in`; false when there is none or it is not closed.
bool ReadQuotedText(std::istream& in, CString& out);
