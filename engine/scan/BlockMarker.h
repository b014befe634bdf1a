#pragma once
// The positions that the scanner records in word/document.xml.
#include <cstdint>
#include <string>
#include <string_view>

// The name of a block marker. A document of short paragraphs has a marker every
// few bytes, so the name is kept as one byte; it reads and compares as the text
// it stands for ("ParaStart", "ParaEnd", "ParaEmpty", "TableStart" or "TableEnd").
class MarkerName {
public:
    enum Kind : std::uint8_t { None, ParaStart, ParaEnd, TableStart, TableEnd, ParaEmpty, Other };

    constexpr MarkerName() = default;
    constexpr explicit MarkerName(Kind kind) : m_kind(kind) {}
    // By its text: the empty text is None, a text that names no marker Other.
    MarkerName(std::wstring_view text) : m_kind(KindOf(text)) {}
    MarkerName(const wchar_t* text) : MarkerName(std::wstring_view(text ? text : L"")) {}
    MarkerName(const std::wstring& text) : MarkerName(std::wstring_view(text)) {}

    constexpr Kind kind() const { return m_kind; }
    std::wstring_view Text() const {
        constexpr std::wstring_view kTexts[] = {L"", L"ParaStart", L"ParaEnd", L"TableStart", L"TableEnd", L"ParaEmpty", L"?"};
        return kTexts[m_kind];
    }
    operator std::wstring() const { return std::wstring(Text()); }
    bool empty() const { return m_kind == None; }

    friend constexpr bool operator==(MarkerName a, MarkerName b) { return a.m_kind == b.m_kind; }

private:
    static Kind KindOf(std::wstring_view text) {
        if (text.empty()) return None;
        for (Kind k : {ParaStart, ParaEnd, TableStart, TableEnd, ParaEmpty}) {
            if (MarkerName(k).Text() == text) return k;
        }
        return Other;
    }

    Kind m_kind = None;
};

// One paragraph or table tag found by the block scan. m_nOffset is the offset at
// which the four-tag probe started, whichever of its windows matched: the tag lies
// at m_nOffset for a paragraph start, +12 for a paragraph end, +18 for a table
// start and +25 for a table end. A ParaEmpty is a paragraph written as one
// self-closing start tag ("<w:p .../>"), which lies at m_nOffset: it stands for
// a ParaStart and its ParaEnd at once. Eight bytes: a marker can stand every 5 bytes.
struct BlockMarker {
    MarkerName m_strName;
    int m_nOffset = 0;
};
static_assert(sizeof(BlockMarker) == 8);

// One row, cell or cell-paragraph tag found while a table is walked.
struct TagPosition {
    char m_chKind = 0;  // 'S' start tag, 'E' end tag
    int m_nOffset = 0;  // the probe offset at which the tag was found
};

// The marker names.
inline constexpr MarkerName kParaStart{MarkerName::ParaStart};
inline constexpr MarkerName kParaEnd{MarkerName::ParaEnd};
inline constexpr MarkerName kTableStart{MarkerName::TableStart};
inline constexpr MarkerName kTableEnd{MarkerName::TableEnd};
inline constexpr MarkerName kParaEmpty{MarkerName::ParaEmpty};

// Where each tag lies relative to its marker's offset; the rebuild copies byte
// ranges by these distances.
inline constexpr int kParaEndDistance = 12;
inline constexpr int kTableStartDistance = 18;
inline constexpr int kTableEndDistance = 25;

// Where the tag of a marker lies.
inline long long MarkedTagOffset(const BlockMarker& marker) {
    switch (marker.m_strName.kind()) {
        case MarkerName::ParaEnd: return static_cast<long long>(marker.m_nOffset) + kParaEndDistance;
        case MarkerName::TableStart: return static_cast<long long>(marker.m_nOffset) + kTableStartDistance;
        case MarkerName::TableEnd: return static_cast<long long>(marker.m_nOffset) + kTableEndDistance;
        default: return marker.m_nOffset;
    }
}
