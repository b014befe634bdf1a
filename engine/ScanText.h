#pragma once
// Byte-level helpers that the scanner's probes and property searches share.
#include <string_view>

#include "platform/core/CString.h"

namespace scan_text {

inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when window (at least name.size() + 1 bytes) starts with the element name
// (such as "<w:p") followed by ">" or white space, whatever attributes follow: the
// start tag of exactly that element and not of one whose name merely begins so
// ("<w:pPr>").
inline bool IsStartTag(const char* window, std::string_view name) {
    return window && std::string_view(window, name.size()) == name &&
           (window[name.size()] == '>' || IsXmlSpace(window[name.size()]));
}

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
