#pragma once
// The text conversions of the system: bytes taken as text are widened one byte to
// one code point; text written as bytes is narrowed back the same way.
#include <cstddef>
#include <string>

#include "platform/core/CString.h"

// Each byte becomes the code point of the same value, up to the first zero byte.
CString WidenBytes(const char* bytes, std::size_t length);
inline CString WidenBytes(const std::string& bytes) { return WidenBytes(bytes.data(), bytes.size()); }

// Code points 0 to 255 become the byte of the same value, any other becomes '?',
// so widened bytes come back unchanged. Stands in for the ANSI code page.
std::string NarrowToAnsi(const wchar_t* text, std::size_t length);
inline std::string NarrowToAnsi(const std::wstring& text) { return NarrowToAnsi(text.data(), text.size()); }

// UTF-8 at the file-system boundary. Bytes that are not valid UTF-8 decode to
// U+DC80..U+DCFF and encode back to the same byte, so every Linux name survives
// the round trip.
std::string ToUtf8(const std::wstring& text);
CString FromUtf8(const std::string& bytes);
// True when bytes are UTF-8 throughout (shortest forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// UTF-16 for the UI toolkit. Code points above U+FFFF become surrogate pairs; the
// escapes U+DC80..U+DCFF (and any other lone surrogate) stay single units, which
// the toolkit draws as a replacement character and hands back unchanged, so a
// name shown in a control keeps its bytes.
std::u16string ToUtf16(const std::wstring& text);
CString FromUtf16(const char16_t* text, std::size_t length);
