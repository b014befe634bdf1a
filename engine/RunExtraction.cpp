// The run extraction: paragraphs and table cells become run records.
#include <cstdlib>
#include <cstring>

#include "engine/DocxXmlScanner.h"
#include "engine/ScanText.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

namespace {
// Probe windows of the paragraph walk and the tags they hold.
constexpr char kRunPropsStart[] = "<w:rPr>";  // 7 bytes; the block begins after it
constexpr char kRunPropsEnd[] = "</w:rPr>";   // 8 bytes, looked for 7 bytes after the probe
constexpr std::size_t kRunPropsStartLength = sizeof(kRunPropsStart) - 1;
constexpr std::size_t kTextStartWindow = 5;  // "<w:t" and ">" or a blank; the text read begins after it
constexpr char kTextEnd[] = "</w:t>";        // looked for 5 bytes after the probe
constexpr char kNumberingStart[] = "<w:numPr>";
constexpr char kNumberingEnd[] = "</w:numPr>";
constexpr std::size_t kNumberingStartLength = sizeof(kNumberingStart) - 1;
// Table walk windows: a row start (13 bytes) then "</w:tr>"; "<w:tc>" then
// "</w:tc>"; a cell paragraph's start (12 bytes) then "</w:p>".
constexpr std::size_t kRowStartWindow = 13;
constexpr char kRowEnd[] = "</w:tr>";
constexpr char kCellStart[] = "<w:tc>";
constexpr char kCellEnd[] = "</w:tc>";
constexpr std::size_t kCellStartLength = sizeof(kCellStart) - 1;
constexpr std::size_t kCellParaStartWindow = 12;
constexpr char kCellParaEnd[] = "</w:p>";

// A text element with xml:space="preserve" reads its attribute and the closing ">"
// as the head of its text: these 21 characters are dropped.
constexpr std::wstring_view kXmlSpaceAttribute = L"xml:space=";
constexpr std::size_t kXmlSpaceHeadLength = 21;  // xml:space="preserve">

// Property values are names and colours; a longer one can only come from damaged
// markup, and every later run record would carry a copy of it.
constexpr std::size_t kMaxPropertyValue = 1024;

// "<w:t" followed by ">" or a blank: a text element, and not "<w:tab/>" or "<w:tbl>".
bool IsTextStart(const char* window) {
    return window && std::memcmp(window, "<w:t", 4) == 0 && (window[4] == '>' || window[4] == ' ');
}

const wchar_t* const kNull = L"NULL";
const wchar_t* const kDefault = L"Default";

CString WidenValue(std::string_view value) {
    return WidenBytes(value.data(), std::min(value.size(), kMaxPropertyValue));
}

// The bytes of a zero-terminated buffer as text: the widening stops at the first zero byte.
std::string_view BufferText(const char* buffer, std::size_t length) {
    const void* zero = std::memchr(buffer, 0, length);
    return std::string_view(buffer, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : length);
}
}  // namespace

char* CDocxXmlScanner::AllocateScanBuffer(std::size_t size) {
    char* buffer = static_cast<char*>(std::malloc(size));
    if (!buffer) return nullptr;
    try {
        m_Buffers.push_back(buffer);
    } catch (...) {
        std::free(buffer);
        return nullptr;
    }
    std::memset(buffer, 0, size);
    return buffer;
}

std::string_view CDocxXmlScanner::ReadBytes(char* buffer, LONGLONG offset, std::size_t count) {
    m_Probe.ReadAt(offset, buffer, count);
    return BufferText(buffer, count);
}

RunRecordList CDocxXmlScanner::ExtractRuns() {
    SendMessageW(m_hProgressWnd, WM_PROGRESS_RANGE, 0, 100);
    SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, 0, 0);
    const std::size_t count = m_Markers.size();
    std::size_t k = 0;
    for (std::size_t c = 0; c + 1 < count && !IsStopRequested(); ++c) {
        const BlockMarker& marker = m_Markers[c];
        const BlockMarker& next = m_Markers[c + 1];
        if (marker.m_strName == kParaStart) {
            ++k;
            if (next.m_strName == kParaEnd) {
                SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, static_cast<WPARAM>(k * 100 / count), 0);
                if (IsNumberedParagraph(marker.m_nOffset, next.m_nOffset)) m_CurProps.m_bNumbered = true;
                ParseParagraphRuns(marker.m_nOffset, next.m_nOffset);
            }
            AppendParagraphEnd();
        }
        m_CurProps.m_bNumbered = false;
        if (marker.m_strName == kTableStart) {
            m_CurRun.m_bInTable = true;
            ++k;
            if (next.m_strName == kTableEnd) {
                SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, static_cast<WPARAM>(k * 100 / count), 0);
                ParseTable(marker.m_nOffset, next.m_nOffset);
            }
            m_CurRun.m_bInTable = false;
            m_nRow = m_nCell = 0;
            m_CurRun.m_nRow = m_CurRun.m_nCell = 0;
        }
    }
    return m_Runs;
}

bool CDocxXmlScanner::IsNumberedParagraph(int start, int end) {
    LONGLONG numberingStart = 0;
    LONGLONG numberingEnd = 0;
    for (LONGLONG i = start; i <= end; ++i) {
        if (const char* ahead = m_Probe.Window(i, kNumberingStartLength + 1)) {
            if (ahead[0] != '<' && ahead[kNumberingStartLength] != '<') continue;  // no tag in either window
        }
        if (IsStopRequested()) break;
        if (m_Probe.Matches(i, kNumberingStart)) numberingStart = i;
        if (m_Probe.Matches(i + kNumberingStartLength, kNumberingEnd)) numberingEnd = i;
        // Once the two positions differ the paragraph counts as numbered; nothing
        // later in it can take that back.
        if (numberingStart != numberingEnd) return true;
    }
    return false;
}

void CDocxXmlScanner::AppendParagraphEnd() {
    m_CurRun.MakeParagraphEnd();
    m_Runs.push_back(m_CurRun);
}

void CDocxXmlScanner::ApplyRunProperties(std::string_view block) {
    bool found = false;
    std::string_view value = scan_text::FindValue(block, "w:rFonts w:ascii=", found);
    m_CurProps.m_strFont = found ? WidenValue(value) : CString(kDefault);
    value = scan_text::FindValue(block, "<w:sz w:val=", found);
    if (found) m_CurProps.m_nSize = scan_text::ParseLeadingInt(value) / 2;
    value = scan_text::FindValue(block, "<w:color w:val=", found);
    m_CurProps.m_strColor = found ? WidenValue(value) : CString(kNull);
    value = scan_text::FindValue(block, "w:themeColor=", found);
    m_CurProps.m_strThemeColor = found ? WidenValue(value) : CString(kNull);
    value = scan_text::FindValue(block, "w:themeShade=", found);
    m_CurProps.m_strThemeShade = found ? WidenValue(value) : CString(kNull);
    value = scan_text::FindValue(block, "<w:highlight w:val=", found);
    m_CurProps.m_strHighlight = found ? WidenValue(value) : CString(kNull);
    value = scan_text::FindValue(block, "<w:u w:val=", found);
    m_CurProps.m_strUnderline = found ? WidenValue(value) : CString(kNull);
    m_CurProps.m_bUnderline = found;
    // The blank belongs to the literal: a lang element directly after another tag is not seen.
    value = scan_text::FindValue(block, " <w:lang w:val=", found);
    m_CurProps.m_strLang = found ? WidenValue(value) : CString(kDefault);
    m_CurProps.m_bBold = block.find("<w:b/>") != std::string_view::npos;
    m_CurProps.m_bItalic = block.find("<w:i/>") != std::string_view::npos;
}

int CDocxXmlScanner::ParseParagraphRuns(int start, int end) {
    if (end < start) return 0;  // no buffer has a negative length
    const std::size_t length = static_cast<std::size_t>(end - start);
    char* paragraph = AllocateScanBuffer(length + 1);
    if (!paragraph) return 0;
    std::string_view text = ReadBytes(paragraph, start, length);
    bool found = false;
    std::string_view align = scan_text::FindValue(text, "<w:jc w:val=", found);
    m_CurProps.m_strAlign = found ? WidenValue(align) : CString(kNull);

    // A closing tag pairs with the last opening tag seen since the previous pair.
    // One met while no opening tag is pending (damaged markup) gives nothing:
    // pairing it with position 0 would read from the head of the file.
    LONGLONG propsStart = 0, propsEnd = 0, textStart = 0, textEnd = 0;
    bool propsOpen = false, textOpen = false;
    bool retry = false;  // a buffer could not be had: the pair is tried again at the next offset
    for (LONGLONG a = start; a <= end; ++a) {
        // Every tag of this walk begins with "<" at a, a + 5 or a + 7; an offset
        // without one changes nothing.
        if (const char* ahead = m_Probe.Window(a, kRunPropsStartLength + 1)) {
            if (!retry && ahead[0] != '<' && ahead[kTextStartWindow] != '<' && ahead[kRunPropsStartLength] != '<') {
                continue;
            }
        }
        if (IsStopRequested()) break;
        retry = false;

        if (m_Probe.Matches(a, kRunPropsStart)) {
            propsStart = a;
            propsOpen = true;
        }
        if (m_Probe.Matches(a + kRunPropsStartLength, kRunPropsEnd)) propsEnd = a;
        if (propsOpen && propsEnd - propsStart >= 1) {
            const std::size_t blockLength = static_cast<std::size_t>(propsEnd - propsStart);
            char* block = AllocateScanBuffer(blockLength + 1);
            if (!block) {
                retry = true;
                continue;
            }
            ApplyRunProperties(ReadBytes(block, propsStart + kRunPropsStartLength, blockLength));
            propsStart = propsEnd = 0;
            propsOpen = false;
        }

        if (IsTextStart(m_Probe.Window(a, kTextStartWindow))) {
            textStart = a;
            textOpen = true;
        }
        if (m_Probe.Matches(a + kTextStartWindow, kTextEnd)) textEnd = a;
        if (textOpen && textEnd - textStart >= 1) {
            const std::size_t textLength = static_cast<std::size_t>(textEnd - textStart);
            char* buffer = AllocateScanBuffer(textLength + 1);
            if (!buffer) {
                retry = true;
                continue;
            }
            std::string_view bytes = ReadBytes(buffer, textStart + kTextStartWindow, textLength);
            CString runText = WidenBytes(bytes.data(), bytes.size());
            if (runText.find(kXmlSpaceAttribute) != CString::npos) runText.erase(0, kXmlSpaceHeadLength);
            m_CurRun.TakeProperties(m_CurProps);
            m_CurRun.m_strText = std::move(runText);
            m_CurRun.m_bParaEnd = false;
            m_Runs.push_back(m_CurRun);
            textStart = textEnd = 0;
            textOpen = false;
        }
    }
    return 1;
}

void CDocxXmlScanner::ParseTable(int start, int end) {
    // The last offset probed is that of a "</w:tr>" standing directly before the
    // table's "</w:tbl>" (at end + 25).
    const LONGLONG last = static_cast<LONGLONG>(end) + 5;
    for (LONGLONG a = start; a <= last; ++a) {
        if (const char* ahead = m_Probe.Window(a, kRowStartWindow + 1)) {
            if (ahead[0] != '<' && ahead[kRowStartWindow] != '<') continue;
        }
        if (IsStopRequested()) break;
        if (scan_text::IsStartTag(m_Probe.Window(a, kRowStartWindow), "<w:tr")) {
            m_CurRowTag = {'S', static_cast<int>(a)};
            m_RowTags.push_back(m_CurRowTag);
        }
        if (m_Probe.Matches(a + kRowStartWindow, kRowEnd)) {
            m_CurRowTag = {'E', static_cast<int>(a)};
            m_RowTags.push_back(m_CurRowTag);
        }
    }
    ProcessTableRows();
    m_RowTags.clear();
    m_CellTags.clear();
}

void CDocxXmlScanner::ProcessTableRows() {
    for (std::size_t j = 0; j + 1 < m_RowTags.size() && !IsStopRequested(); ++j) {
        const TagPosition tag = m_RowTags[j];
        if (tag.m_chKind != 'S') continue;
        if (m_RowTags[j + 1].m_chKind == 'E') {
            ++m_nRow;
            m_CurRun.m_nRow = m_nRow;
            ScanTableCells(tag.m_nOffset, m_RowTags[j + 1].m_nOffset);
            ProcessTableCells();
        }
        m_CellTags.clear();
        m_nCell = 0;
    }
}

void CDocxXmlScanner::ScanTableCells(int start, int end) {
    for (LONGLONG a = start; a <= end; ++a) {
        if (const char* ahead = m_Probe.Window(a, kCellStartLength + 1)) {
            if (ahead[0] != '<' && ahead[kCellStartLength] != '<') continue;
        }
        if (IsStopRequested()) break;
        if (m_Probe.Matches(a, kCellStart)) {
            m_CurCellTag = {'S', static_cast<int>(a)};
            m_CellTags.push_back(m_CurCellTag);
        }
        if (m_Probe.Matches(a + kCellStartLength, kCellEnd)) {
            m_CurCellTag = {'E', static_cast<int>(a)};
            m_CellTags.push_back(m_CurCellTag);
        }
    }
}

void CDocxXmlScanner::ProcessTableCells() {
    for (std::size_t j = 0; j < m_CellTags.size() && !IsStopRequested(); ++j) {
        const TagPosition tag = m_CellTags[j];
        if (tag.m_chKind != 'S') continue;
        // A start tag in last place has no partner and is passed over.
        if (j + 1 < m_CellTags.size() && m_CellTags[j + 1].m_chKind == 'E') {
            ++m_nCell;
            m_CurRun.m_nCell = m_nCell;
            for (LONGLONG i = tag.m_nOffset; i <= m_CellTags[j + 1].m_nOffset; ++i) {
                if (const char* ahead = m_Probe.Window(i, kCellParaStartWindow + 1)) {
                    if (ahead[0] != '<' && ahead[kCellParaStartWindow] != '<') continue;
                }
                if (IsStopRequested()) break;
                if (scan_text::IsStartTag(m_Probe.Window(i, kCellParaStartWindow), "<w:p")) {
                    m_CurCellParaTag = {'S', static_cast<int>(i)};
                    m_CellParaTags.push_back(m_CurCellParaTag);
                }
                if (m_Probe.Matches(i + kCellParaStartWindow, kCellParaEnd)) {
                    m_CurCellParaTag = {'E', static_cast<int>(i)};
                    m_CellParaTags.push_back(m_CurCellParaTag);
                }
            }
            ProcessCellParagraphs();
        }
        m_CellParaTags.clear();
    }
}

void CDocxXmlScanner::ProcessCellParagraphs() {
    for (std::size_t j = 0; j + 1 < m_CellParaTags.size() && !IsStopRequested(); ++j) {
        if (m_CellParaTags[j].m_chKind == 'S' && m_CellParaTags[j + 1].m_chKind == 'E') {
            ParseParagraphRuns(m_CellParaTags[j].m_nOffset, m_CellParaTags[j + 1].m_nOffset);
        }
    }
}

void CDocxXmlScanner::ReleaseScanData() {
    for (char* buffer : m_Buffers) std::free(buffer);
    m_Buffers.clear();
    m_Markers.clear();
    m_Runs.clear();
}
