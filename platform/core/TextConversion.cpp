/*
 * Converts between wide strings and byte, UTF-8 and UTF-16 forms. The byte pair maps code points 0
 * to 255 one to one. The UTF-8 pair decodes through DecodeUtf8 and turns each undecodable byte
 * into an escape in U+DC80..U+DCFF, which AppendUtf8 writes back as that raw byte, so FromUtf8
 * followed by ToUtf8 returns the input bytes. The UTF-16 pair splits and rejoins surrogate pairs.
 */
#include "platform/core/TextConversion.h"

#include <cstdint>
#include <cstring>

CString WidenBytes(const char* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return CString();
    // Text stops at the first zero byte within length, so "ab\0c" with length 4 yields two code
    // points.
    const void* zero = std::memchr(bytes, 0, length);
    if (zero) length = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    CString out;
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    return out;
}

std::string NarrowToAnsi(const wchar_t* text, std::size_t length) {
    std::string out(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint32_t>(text[i]);
        out[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

namespace {
constexpr std::uint32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry undecodable bytes

void AppendUtf8(std::string& out, std::uint32_t c) {
    // Escapes are tested first, so U+DCE9 becomes the single byte 0xE9 rather than a three-byte
    // encoding of a surrogate.
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
        out.push_back(static_cast<char>(c - kEscapeBase));
    } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // A value past U+10FFFF has no UTF-8 form and is written as '?'.
        out.push_back('?');
    }
}

// Length of the valid UTF-8 sequence at p (0 when it is not one) and its code point.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t left, std::uint32_t& cp) {
    unsigned char b = p[0];
    std::size_t n;
    std::uint32_t min;
    // The lead byte's high bits give the length and its payload bits; min is the smallest code
    // point that length may carry, which rejects overlong forms.
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input counts as invalid and is never read past.
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Example: C0 80 decodes to 0, below min 0x80, so it is rejected; ED A0 80 decodes to 0xD800,
    // a surrogate, and is rejected too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) AppendUtf8(out, static_cast<std::uint32_t>(c));
    return out;
}

CString FromUtf8(const std::string& bytes) {
    CString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        std::uint32_t cp = 0;
        std::size_t n = DecodeUtf8(p, left, cp);
        if (n == 0) {
            // Each byte that starts no valid sequence is consumed alone, so 0xFF becomes U+DCFF
            // and decoding resumes at the next byte.
            cp = *p < 0x80 ? *p : kEscapeBase + *p;
            n = 1;
        }
        out.push_back(static_cast<wchar_t>(cp));
        p += n;
        left -= n;
    }
    return out;
}

bool IsValidUtf8(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        std::uint32_t cp = 0;
        const std::size_t n = DecodeUtf8(p, left, cp);
        // Any invalid sequence fails the whole string; empty input counts as valid.
        if (n == 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

std::u16string ToUtf16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<std::uint32_t>(c);
        // Values below 0x10000 pass as one unit, including lone surrogates and the escapes.
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else if (cp < 0x110000) {
            // Example: U+1F600 minus 0x10000 is 0xF600, giving units 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(u'\uFFFD');
        }
    }
    return out;
}

CString FromUtf16(const char16_t* text, std::size_t length) {
    CString out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t unit = text[i];
        // Only a high surrogate directly followed by a low one is joined; a lone unit of either
        // kind passes through unchanged.
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i skips the low
        // unit.
        if (pair) unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00u);
        out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}
