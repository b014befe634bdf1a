#include "engine/scan/BlankText.h"

#include <cstdint>
#include <optional>

namespace {
struct Range {
    char32_t first, last;
};
// White space, the spaces of the General Punctuation and CJK blocks, and the
// format characters and fillers that have no glyph of their own.
constexpr Range kInvisible[] = {
    {0x09, 0x0A},     {0x0D, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0xAD, 0xAD},
    {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180E},
    {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xE0000, 0xE007F},
};

// The character whose UTF-8 form begins at text[at]; at moves past it. Nothing
// for bytes that are not such a form.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    char32_t c;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kShortest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    at += length;
    return c;
}

// The character that a reference "&#...;" beginning at text[at] names; at moves
// past it. Nothing for any other reference.
std::optional<char32_t> NextReference(std::string_view text, std::size_t& at) {
    std::size_t i = at + 1;
    if (i >= text.size() || text[i] != '#') return std::nullopt;
    ++i;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] != ';'; ++i, ++digits) {
        const char d = text[i];
        int digit;
        if (d >= '0' && d <= '9') digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
        else return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (digits == 0 || i >= text.size()) return std::nullopt;
    at = i + 1;
    return static_cast<char32_t>(value);
}

bool IsBlank(std::string_view text, bool references) {
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = references && text[at] == '&' ? NextReference(text, at) : NextUtf8(text, at);
        if (!c || !IsInvisibleCharacter(*c)) return false;
    }
    return true;
}
}  // namespace

bool IsInvisibleCharacter(char32_t c) {
    for (const Range& range : kInvisible) {
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

bool IsBlankText(std::string_view utf8) { return IsBlank(utf8, false); }

bool IsBlankMarkupText(std::string_view bytes) { return IsBlank(bytes, true); }
