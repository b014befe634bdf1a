/*
 * Fills a run record from the pending run properties, or turns it into a paragraph-end record
 * whose every string is the same mark.
 */
#include "engine/RunRecord.h"

// The text, paragraph-end and table fields are left as they were.
void RunRecord::TakeProperties(const RunProperties& props) {
    m_strFont = props.m_strFont;
    m_strColor = props.m_strColor;
    m_strThemeColor = props.m_strThemeColor;
    m_strThemeShade = props.m_strThemeShade;
    m_nSize = props.m_nSize;
    m_strHighlight = props.m_strHighlight;
    m_strUnderline = props.m_strUnderline;
    m_strLang = props.m_strLang;
    m_bItalic = props.m_bItalic;
    m_bBold = props.m_bBold;
    m_bUnderline = props.m_bUnderline;
    m_bNumbered = props.m_bNumbered;
    m_strAlign = props.m_strAlign;
}

void RunRecord::MakeParagraphEnd() {
    // Built once on first call as a constant, so the nine assignments share one block and count no
    // references.
    static const SharedText kMark = SharedText::Constant(kParaEndText);
    for (SharedText* s : {&m_strFont, &m_strColor, &m_strThemeColor, &m_strThemeShade, &m_strHighlight, &m_strUnderline,
                       &m_strLang, &m_strText, &m_strAlign}) {
        *s = kMark;
    }
    m_nSize = kParaEndSize;
    m_bItalic = false;
    m_bBold = false;
    m_bUnderline = false;
    m_bParaEnd = true;
    m_bInTable = false;
    m_bNumbered = false;
}
