/*
 * Reads property values, leading integers and start-tag ends straight from raw document text,
 * without copying: each function stands alone and returns a view into, or an index of, the text it
 * is given.
 */
#include "engine/scan/ScanText.h"

#include <climits>

namespace scan_text {

std::string_view ValueAt(std::string_view text, std::size_t p) {
    const std::size_t npos = std::string_view::npos;
    std::size_t q1 = text.find('"', p + 1);
    std::size_t q2 = text.find('"', q1 == npos ? 0 : q1 + 1);
    if (q2 == npos) return {};
    std::size_t first = q1 == npos ? 0 : q1 + 1;
    if (q2 < first) return {};
    return text.substr(first, q2 - first);
}

std::string_view FindValue(std::string_view text, std::string_view literal, bool& found) {
    std::size_t p = text.find(literal);
    // found is set on every call; the returned view points into text, so it is valid only while
    // those bytes live.
    found = p != std::string_view::npos;
    return found ? ValueAt(text, p) : std::string_view();
}

int ParseLeadingInt(std::string_view text) {
    std::size_t i = 0;
    // The white space that the C library skips before a number.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping the magnitude at INT_MAX + 1 stops long digit runs from overflowing and lets
        // "-2147483648" negate to exactly INT_MIN; "99999999999" caps to 2147483648, which the
        // later clamp lowers to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::size_t StartTagEnd(std::string_view text, std::size_t from, bool stopAtTagOpen) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // Inside a quoted value only its own quote closes it, so a ">" or "<" there is skipped,
        // and a single quote inside double quotes is plain text.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        } else if (c == '<' && stopAtTagOpen) {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

}  // namespace scan_text
