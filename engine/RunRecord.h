#pragma once
// The records that carry the runs of word/document.xml from the run extraction to
// the HTML preview writer.
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/SharedText.h"

// The formatting that the next run record will carry.
struct RunProperties {
    SharedText m_strFont;
    SharedText m_strColor;
    SharedText m_strThemeColor;
    SharedText m_strThemeShade;
    int m_nSize = 0;
    SharedText m_strHighlight;
    SharedText m_strUnderline;
    SharedText m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bNumbered = false;
    SharedText m_strAlign;
};

// One text element of a run, or one paragraph end ("###" in every string, size
// 9999, m_bParaEnd set).
struct RunRecord {
    SharedText m_strFont;
    SharedText m_strColor;
    SharedText m_strThemeColor;
    SharedText m_strThemeShade;
    int m_nSize = 0;
    SharedText m_strHighlight;
    SharedText m_strUnderline;
    SharedText m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    SharedText m_strText;
    bool m_bParaEnd = false;
    bool m_bInTable = false;
    bool m_bNumbered = false;
    SharedText m_strAlign;
    int m_nRow = 0;   // from 1 inside a table, 0 outside
    int m_nCell = 0;  // from 1 inside a row, 0 outside

    // Takes the formatting, numbering and alignment that a run record carries.
    void TakeProperties(const RunProperties& props);
    // Turns this record into a paragraph end; row and cell stay.
    void MakeParagraphEnd();
};

// The list of run records. The extraction hands out a copy of the whole list,
// which the jobs drop at once; copies therefore share the records until one of
// them is changed, and only then does that one take a list of its own. The
// records are kept in blocks, so that a long list neither moves as it grows nor
// needs one large piece of fresh memory.
class RunRecordList {
    using Records = std::deque<RunRecord>;

public:
    using const_iterator = Records::const_iterator;

    RunRecordList() = default;
    RunRecordList(std::initializer_list<RunRecord> records)
        : m_records(std::make_shared<Records>(records)) {}

    std::size_t size() const { return m_records ? m_records->size() : 0; }
    bool empty() const { return size() == 0; }
    const RunRecord& operator[](std::size_t i) const { return (*m_records)[i]; }
    RunRecord& operator[](std::size_t i) { return Own()[i]; }
    const RunRecord& back() const { return m_records->back(); }
    const_iterator begin() const { return m_records ? m_records->cbegin() : const_iterator(); }
    const_iterator end() const { return m_records ? m_records->cend() : const_iterator(); }

    void push_back(const RunRecord& record) { Own().push_back(record); }
    void clear() { m_records.reset(); }

private:
    // The records, made this list's own before a change.
    Records& Own() {
        if (!m_records) {
            m_records = std::make_shared<Records>();
        } else if (m_records.use_count() > 1) {
            m_records = std::make_shared<Records>(*m_records);
        }
        return *m_records;
    }

    std::shared_ptr<Records> m_records;
};

// The text, size and strings of a paragraph-end record.
inline constexpr const wchar_t* kParaEndText = L"###";
inline constexpr int kParaEndSize = 9999;
