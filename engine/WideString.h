#pragma once
// The engine's small wide string: the standard wide string with loading from the
// string table, bounded printf-style formatting and a search from the end.
#include <cstdarg>
#include <string>

#include "platform/core/Types.h"

class CWideString : public std::wstring {
public:
    CWideString() = default;
    // Copies text; null gives the empty string, and a value from 1 to 0xFFFF is a
    // string-resource id whose entry is loaded.
    CWideString(const wchar_t* text);
    CWideString(std::wstring text) : std::wstring(std::move(text)) {}

    // Assigns the string-table entry of id; false, leaving the string as it was,
    // when there is none.
    bool Load(UINT id);

    // Formats into a bounded buffer, retried with larger buffers; output that fits
    // none of them is cut at kMaxFormatLength characters.
    void FormatV(const wchar_t* format, va_list args);
    void Format(const wchar_t* format, ...);

    // Index of the last occurrence of text, -1 when there is none; an empty or null
    // text gives the length of the string.
    int ReverseFind(const wchar_t* text) const;

    static constexpr std::size_t kMaxFormatLength = 43008;
};
