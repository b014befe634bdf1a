#include "engine/rebuild/FinalSection.h"

#include <string_view>

namespace {
constexpr std::string_view kBodyEnd = "</w:body>";
constexpr std::string_view kSectionStart = "<w:sectPr";
constexpr std::string_view kSectionEnd = "</w:sectPr>";
// The final section is a few hundred bytes, a few kilobytes with a tracked
// change of its own; a document of hundreds of megabytes is read only this far
// from its end.
constexpr ULONGLONG kTailLength = 256 << 10;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The last start tag of a <w:sectPr> (not of a <w:sectPrChange>) beginning before pos.
std::size_t FindSectionStartBefore(std::string_view text, std::size_t pos) {
    while (pos > 0) {
        const std::size_t at = text.substr(0, pos).rfind(kSectionStart);
        if (at == std::string_view::npos) return at;
        const std::size_t next = at + kSectionStart.size();
        if (next < text.size() && (IsBlank(text[next]) || text[next] == '>' || text[next] == '/')) return at;
        pos = at;
    }
    return std::string_view::npos;
}
}  // namespace

std::string FindFinalSection(CFile& file, LONGLONG notBefore) {
    const ULONGLONG length = file.GetLength();
    const ULONGLONG from = length > kTailLength ? length - kTailLength : 0;
    std::string tail;
    try {
        tail.resize(static_cast<std::size_t>(length - from));
    } catch (...) {
        return {};
    }
    file.Seek(static_cast<LONGLONG>(from), CFile::begin);
    tail.resize(file.Read(tail.data(), static_cast<UINT>(tail.size())));
    const std::string_view text(tail);

    const std::size_t bodyEnd = text.rfind(kBodyEnd);
    if (bodyEnd == std::string_view::npos) return {};
    std::size_t end = bodyEnd;
    while (end > 0 && IsBlank(text[end - 1])) --end;

    // Back from the body's end over the section's start and end tags: a tracked
    // change of the section holds the former <w:sectPr> inside the current one.
    // Each search goes on from where the last one of its kind stopped, so the
    // walk stays linear however many tags the tail holds.
    int depth = 0;
    std::size_t open = FindSectionStartBefore(text, end);
    std::size_t close = text.substr(0, end).rfind(kSectionEnd);
    for (;;) {
        if (close != std::string_view::npos && (open == std::string_view::npos || close > open)) {
            // The first tag met must be the one that ends right before the body's end.
            if (depth == 0 && close + kSectionEnd.size() != end) return {};
            ++depth;
            close = text.substr(0, close).rfind(kSectionEnd);
            continue;
        }
        if (open == std::string_view::npos) return {};
        if (notBefore > 0 && from + open < static_cast<ULONGLONG>(notBefore)) return {};
        const std::size_t tagEnd = text.find('>', open);
        if (tagEnd == std::string_view::npos || tagEnd >= end) return {};
        const bool empty = text[tagEnd - 1] == '/';
        if (depth == 0) {
            // Only an empty <w:sectPr/> may be the first tag met.
            if (!empty || tagEnd + 1 != end) return {};
            return std::string(text.substr(open, end - open));
        }
        if (!empty && --depth == 0) return std::string(text.substr(open, end - open));
        open = FindSectionStartBefore(text, open);
    }
}

LONGLONG EndOfMarkedTag(const BlockMarker& marker) {
    constexpr LONGLONG kParaStartTag = sizeof("<w:p") - 1;
    constexpr LONGLONG kParaEndTag = sizeof("</w:p>") - 1;
    constexpr LONGLONG kTableStartTag = sizeof("<w:tbl>") - 1;
    constexpr LONGLONG kTableEndTag = sizeof("</w:tbl>") - 1;
    const LONGLONG at = marker.m_nOffset;
    switch (marker.m_strName.kind()) {
        case MarkerName::ParaStart:
        case MarkerName::ParaEmpty: return at + kParaStartTag;
        case MarkerName::ParaEnd: return at + kParaEndDistance + kParaEndTag;
        case MarkerName::TableStart: return at + kTableStartDistance + kTableStartTag;
        case MarkerName::TableEnd: return at + kTableEndDistance + kTableEndTag;
        default: return at;
    }
}
