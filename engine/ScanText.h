#pragma once
// Reading property values out of the bytes of a run-properties block or paragraph.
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

}  // namespace scan_text
