#pragma once
// Text that a reader sees nothing of: white space, and the characters that take
// no room or draw no mark (no-break and zero-width spaces, joiners, direction
// marks, fillers). A page whose only text is such characters is a blank page.
#include <string_view>

// True for a character that draws nothing.
bool IsInvisibleCharacter(char32_t c);

// True when text, UTF-8 as a parser reports it (references already resolved),
// holds only invisible characters. Bytes that are not UTF-8 show as something.
bool IsBlankText(std::string_view utf8);

// The same for text as its bytes stand between the tags of a part: a character
// reference ("&#160;", "&#x200B;") is the character it names; any other
// reference, or a lone "&", shows as something.
bool IsBlankMarkupText(std::string_view bytes);
