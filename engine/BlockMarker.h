#pragma once
// The positions that the scanner records in word/document.xml.
#include "engine/SharedText.h"

// One paragraph or table tag found by the block scan. m_nOffset is the offset at
// which the four-tag probe started, whichever of its windows matched: the tag lies
// at m_nOffset for a paragraph start, +12 for a paragraph end, +18 for a table
// start and +25 for a table end.
struct BlockMarker {
    SharedText m_strName;  // "ParaStart", "ParaEnd", "TableStart" or "TableEnd"
    int m_nOffset = 0;
};

// One row, cell or cell-paragraph tag found while a table is walked.
struct TagPosition {
    char m_chKind = 0;  // 'S' start tag, 'E' end tag
    int m_nOffset = 0;  // the probe offset at which the tag was found
};

// The marker names, compared and stored exactly as written here.
inline constexpr const wchar_t* kParaStart = L"ParaStart";
inline constexpr const wchar_t* kParaEnd = L"ParaEnd";
inline constexpr const wchar_t* kTableStart = L"TableStart";
inline constexpr const wchar_t* kTableEnd = L"TableEnd";

// Where each tag lies relative to its marker's offset; the rebuild copies byte
// ranges by these distances.
inline constexpr int kParaEndDistance = 12;
inline constexpr int kTableStartDistance = 18;
inline constexpr int kTableEndDistance = 25;
