#pragma once
// Reading property values and tag ends out of the bytes of word/document.xml.
#include <string_view>

namespace scan_text {

// The value of a property whose literal begins at index p of text: the text
// between the first double quote after the literal's first character and the
// next one. Without a closing quote the value is empty; without any quote after
// the literal it is the text before the first quote of the whole text.
std::string_view ValueAt(std::string_view text, std::size_t p);

// The value of the first occurrence of literal in text; found tells whether it occurs.
std::string_view FindValue(std::string_view text, std::string_view literal, bool& found);

// The decimal integer at the head of text: leading white space, an optional sign
// and the digits that follow; 0 without digits; clamped to the int range.
int ParseLeadingInt(std::string_view text);

// The index of the ">" that ends a start tag whose name ends at index from of
// text: the first ">" outside a quoted value. npos when text holds none, or, with
// stopAtTagOpen, when a "<" outside a quoted value comes first (markup that cut
// the tag short).
std::size_t StartTagEnd(std::string_view text, std::size_t from, bool stopAtTagOpen = false);

}  // namespace scan_text
