#pragma once
// The records that carry the runs of word/document.xml from the run extraction to
// the HTML preview writer.
#include <vector>

#include "engine/RunText.h"

// The formatting that the next run record will carry.
struct RunProperties {
    RunText m_strFont;
    RunText m_strColor;
    RunText m_strThemeColor;
    RunText m_strThemeShade;
    int m_nSize = 0;
    RunText m_strHighlight;
    RunText m_strUnderline;
    RunText m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bNumbered = false;
    RunText m_strAlign;
};

// One text element of a run, or one paragraph end ("###" in every string, size
// 9999, m_bParaEnd set).
struct RunRecord {
    RunText m_strFont;
    RunText m_strColor;
    RunText m_strThemeColor;
    RunText m_strThemeShade;
    int m_nSize = 0;
    RunText m_strHighlight;
    RunText m_strUnderline;
    RunText m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    RunText m_strText;
    bool m_bParaEnd = false;
    bool m_bInTable = false;
    bool m_bNumbered = false;
    RunText m_strAlign;
    int m_nRow = 0;   // from 1 inside a table, 0 outside
    int m_nCell = 0;  // from 1 inside a row, 0 outside

    // Takes the formatting, numbering and alignment that a run record carries.
    void TakeProperties(const RunProperties& props);
    // Turns this record into a paragraph end; row and cell stay.
    void MakeParagraphEnd();
};

using RunRecordList = std::vector<RunRecord>;

// The text, size and strings of a paragraph-end record.
inline constexpr const wchar_t* kParaEndText = L"###";
inline constexpr int kParaEndSize = 9999;
