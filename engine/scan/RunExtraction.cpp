// The run extraction: paragraphs and table cells become run records.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/ProgressReporter.h"
#include "engine/scan/DocxXmlScanner.h"
#include "engine/scan/ScanText.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

namespace {
// Probe windows of the paragraph walk and the tags they hold.
constexpr char kRunPropsStart[] = "<w:rPr>";  // 7 bytes; the block begins after it
constexpr char kRunPropsEnd[] = "</w:rPr>";   // 8 bytes, looked for 7 bytes after the probe
constexpr std::size_t kRunPropsStartLength = sizeof(kRunPropsStart) - 1;
constexpr std::size_t kTextStartWindow = 5;  // "<w:t" and ">" or a blank
constexpr std::size_t kTextTagName = 4;      // "<w:t": what follows is read with the text
constexpr char kTextEnd[] = "</w:t>";        // looked for 5 bytes after the probe
// The fewest bytes from a paragraph's start to the end of a text in it: "<w:p>"
// and "<w:t>x" before the "</w:t>" that a probe this far finds.
constexpr LONGLONG kShortestTextParagraph = sizeof("<w:p><w:t>x") - 1 - kTextStartWindow;
// The alternatives of one content and their branches.
constexpr std::string_view kAlternativeStart = "<mc:AlternateContent";
constexpr std::string_view kAlternativeEnd = "</mc:AlternateContent>";
constexpr std::string_view kChoiceStart = "<mc:Choice";
constexpr std::string_view kChoiceEnd = "</mc:Choice>";
constexpr std::string_view kFallbackStart = "<mc:Fallback";
constexpr std::string_view kFallbackEnd = "</mc:Fallback>";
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
constexpr char kParagraphEnd[] = "</w:p>";

// The text of a text element from the bytes that follow "<w:t": a ">" there
// begins the text at once; after a blank come attributes (xml:space="preserve"
// most often), and the text begins after the ">" that ends them. The bytes of
// the text itself are never looked into: they may say anything. A start tag that
// does not end gives no text.
std::string_view RunText(std::string_view bytes) {
    const std::size_t end = scan_text::StartTagEnd(bytes, 0);
    return end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
}

// Property values are names and colours; a longer one can only come from damaged
// markup, and every later run record would carry a copy of it.
constexpr std::size_t kMaxPropertyValue = 1024;

// The defaults of the property table, shared by every record that carries them.
const SharedText& NullText() {
    static const SharedText text = SharedText::Constant(L"NULL");
    return text;
}
const SharedText& DefaultText() {
    static const SharedText text = SharedText::Constant(L"Default");
    return text;
}

// The value cut to its greatest length.
std::string_view CutValue(std::string_view value) { return value.substr(0, std::min(value.size(), kMaxPropertyValue)); }

// A document uses a handful of fonts, colours and languages; this many distinct
// values are remembered before the memory starts afresh.
constexpr std::size_t kMaxRememberedValues = 4096;

// The bytes of a zero-terminated buffer as text: the widening stops at the first zero byte.
std::string_view BufferText(const char* buffer, std::size_t length) {
    const void* zero = std::memchr(buffer, 0, length);
    return std::string_view(buffer, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : length);
}
}  // namespace

char* CDocxXmlScanner::AllocateScanBuffer(std::size_t size) {
    // The buffers are small and all live until the release, so they are carved
    // from large blocks; a buffer larger than a block's share gets a block of its own.
    char* buffer = nullptr;
    try {
        if (size > kScanBlockSize / 4) {
            buffer = static_cast<char*>(std::malloc(size));
            if (!buffer) return nullptr;
            m_ScanBlocks.push_back(buffer);
        } else {
            if (!m_CurrentScanBlock || m_ScanBlockUsed + size > m_CurrentScanBlockSize) {
                std::size_t blockSize = std::min(kScanBlockSize, std::max(kFirstScanBlockSize, 2 * m_CurrentScanBlockSize));
                while (blockSize < size) blockSize *= 2;
                char* block = static_cast<char*>(std::malloc(blockSize));
                if (!block) return nullptr;
                m_ScanBlocks.push_back(block);
                m_CurrentScanBlock = block;
                m_CurrentScanBlockSize = blockSize;
                m_ScanBlockUsed = 0;
            }
            buffer = m_CurrentScanBlock + m_ScanBlockUsed;
            m_ScanBlockUsed += (size + 7) & ~std::size_t{7};
        }
        m_Buffers.push_back(buffer);
    } catch (...) {
        return nullptr;  // the block, if any, is listed and freed by the release
    }
    return buffer;
}

std::string_view CDocxXmlScanner::ReadBytes(char* buffer, LONGLONG offset, std::size_t count) {
    // The probes have just read these bytes, so they are normally still in the
    // probe buffer and are taken from there; the listed buffer is filled only
    // when they must be fetched again. Either way the text is the same: the bytes
    // up to the first zero byte or the end of the file.
    if (const char* bytes = m_Probe.Buffered(offset, count)) return BufferText(bytes, count);
    // The buffer is count + 1 bytes long. What the read does not fill (the end of
    // the file, and the last byte) is zero, as in a buffer zeroed before the read.
    const std::size_t got = m_Probe.ReadAt(offset, buffer, count);
    std::memset(buffer + got, 0, count + 1 - got);
    return BufferText(buffer, count);
}

RunRecordList CDocxXmlScanner::ExtractRuns() {
    try {
        return ExtractRunsWithin();
    } catch (const std::bad_alloc&) {
        FailForMemory();
        return {};
    }
}

RunRecordList CDocxXmlScanner::ExtractRunsWithin() {
    ProgressReporter progress(m_hProgressWnd, 100);
    progress.Begin();
    const std::size_t count = m_Markers.size();
    // The last offset that a probe can read: a paragraph cut by the end of the
    // data is read up to there.
    const LONGLONG last = std::min<LONGLONG>(m_Probe.Length(), INT_MAX) - 1;
    std::size_t k = 0;
    for (std::size_t c = 0; c < count && !IsStopRequested(); ++c) {
        const BlockMarker& marker = m_Markers[c];
        const BlockMarker* next = c + 1 < count ? &m_Markers[c + 1] : nullptr;
        if (marker.m_strName == kParaEmpty) {
            ++k;
            AppendParagraphEnd();
        } else if (marker.m_strName == kParaStart) {
            ++k;
            progress.Report(static_cast<LONGLONG>(k * 100 / count));
            // Without its own end the paragraph gives the runs that it holds
            // whole: up to the next marked tag (a paragraph nested in one of its
            // boxes, or whatever the damage left after it), or, in last place, up
            // to the end of the data.
            const bool whole = next && next->m_strName == kParaEnd;
            const LONGLONG end = whole ? next->m_nOffset : next ? MarkedTagOffset(*next) - 1 : last;
            // Damaged markup may leave a start without an end every few bytes:
            // one too short to hold a text is not searched.
            if (end >= marker.m_nOffset && (whole || end - marker.m_nOffset >= kShortestTextParagraph)) {
                if (IsNumberedParagraph(marker.m_nOffset, static_cast<int>(end))) m_CurProps.m_bNumbered = true;
                ParseParagraphRuns(marker.m_nOffset, static_cast<int>(end));
            }
            AppendParagraphEnd();
        }
        m_CurProps.m_bNumbered = false;
        if (marker.m_strName == kTableStart && next) {
            m_CurRun.m_bInTable = true;
            ++k;
            if (next->m_strName == kTableEnd) {
                progress.Report(static_cast<LONGLONG>(k * 100 / count));
                ParseTable(marker.m_nOffset, next->m_nOffset);
            }
            m_CurRun.m_bInTable = false;
            m_nRow = m_nCell = 0;
            m_CurRun.m_nRow = m_CurRun.m_nCell = 0;
        }
    }
    return m_Runs;
}

bool CDocxXmlScanner::IsNumberedParagraph(int start, int end) {
    static const TagSpec kNumberingTags[] = {
        {"<w:numPr>", 0, kNumberingStartLength},
        {"</w:numPr>", kNumberingStartLength, sizeof(kNumberingEnd) - 1},
    };
    std::vector<TagHit>& hits = m_ProbeHits;
    hits.clear();
    m_Probe.FindTags(start, end, kNumberingTags, hits);
    LONGLONG numberingStart = 0;
    LONGLONG numberingEnd = 0;
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const LONGLONG offset = hits[h].offset;
        if (h == 0 || hits[h - 1].offset != offset) {
            if (IsStopRequested()) break;
        }
        (hits[h].kind == 0 ? numberingStart : numberingEnd) = offset;
        // Once the two positions differ after an offset the paragraph counts as
        // numbered; nothing later in it can take that back.
        if ((h + 1 == hits.size() || hits[h + 1].offset != offset) && numberingStart != numberingEnd) return true;
    }
    return false;
}

void CDocxXmlScanner::AppendParagraphEnd() {
    const bool inTable = m_CurRun.m_bInTable;  // a cell's paragraph ends inside its cell
    m_CurRun.MakeParagraphEnd();
    m_CurRun.m_bInTable = inTable;
    m_Runs.push_back(m_CurRun);
    // The paragraphs of the text boxes it anchors follow it, each whole.
    if (m_BoxRuns.empty()) return;
    if (!m_BoxRuns.back().m_bParaEnd) AppendBoxParagraphEnd();  // a box cut by damage
    for (const RunRecord& record : m_BoxRuns) m_Runs.push_back(record);
    m_BoxRuns.clear();
}

namespace {
// The literals of the property table, in the order in which they are looked up.
enum PropertyLiteral { kFont, kSize, kColor, kThemeColor, kThemeShade, kHighlight, kUnderline, kLang, kBold, kItalic, kLiteralCount };
constexpr std::string_view kPropertyLiterals[kLiteralCount] = {
    "w:rFonts w:ascii=", "<w:sz w:val=", "<w:color w:val=", "w:themeColor=", "w:themeShade=",
    "<w:highlight w:val=", "<w:u w:val=", " <w:lang w:val=", "<w:b/>", "<w:i/>",
};

// The first occurrence of every literal in block. Each literal holds "w:", so one
// pass over the places of "w:" finds them all, in order, without searching the
// block once per literal.
std::array<std::size_t, kLiteralCount> FindPropertyLiterals(std::string_view block) {
    std::array<std::size_t, kLiteralCount> first;
    first.fill(std::string_view::npos);
    std::size_t prefix[kLiteralCount];
    for (int k = 0; k < kLiteralCount; ++k) prefix[k] = kPropertyLiterals[k].find("w:");
    int missing = kLiteralCount;
    for (std::size_t at = block.find("w:"); at != std::string_view::npos && missing > 0; at = block.find("w:", at + 2)) {
        for (int k = 0; k < kLiteralCount; ++k) {
            if (first[k] != std::string_view::npos || at < prefix[k]) continue;
            const std::size_t p = at - prefix[k];
            if (block.compare(p, kPropertyLiterals[k].size(), kPropertyLiterals[k]) == 0) {
                first[k] = p;
                --missing;
            }
        }
    }
    return first;
}
}  // namespace

SharedText CDocxXmlScanner::WidenValue(std::string_view value, const SharedText& held) {
    value = CutValue(value);
    // Most run properties repeat the previous ones: the text already held is kept.
    if (held.EqualsBytes(value)) return held;
    auto it = m_RememberedValues.find(value);
    if (it != m_RememberedValues.end()) return it->second;
    if (m_RememberedValues.size() >= kMaxRememberedValues) m_RememberedValues.clear();
    SharedText text = SharedText::Widen(value);
    m_RememberedValues.emplace(std::string(value), text);
    return text;
}

void CDocxXmlScanner::ApplyRunProperties(std::string_view block) {
    const std::array<std::size_t, kLiteralCount> at = FindPropertyLiterals(block);
    auto found = [&](PropertyLiteral k) { return at[k] != std::string_view::npos; };
    auto value = [&](PropertyLiteral k) { return scan_text::ValueAt(block, at[k]); };
    auto set = [&](SharedText& member, PropertyLiteral k, const SharedText& absent) {
        member = found(k) ? WidenValue(value(k), member) : absent;
    };
    set(m_CurProps.m_strFont, kFont, DefaultText());
    if (found(kSize)) m_CurProps.m_nSize = scan_text::ParseLeadingInt(value(kSize)) / 2;
    set(m_CurProps.m_strColor, kColor, NullText());
    set(m_CurProps.m_strThemeColor, kThemeColor, NullText());
    set(m_CurProps.m_strThemeShade, kThemeShade, NullText());
    set(m_CurProps.m_strHighlight, kHighlight, NullText());
    set(m_CurProps.m_strUnderline, kUnderline, NullText());
    // Word turns an inherited underline off with the value "none".
    m_CurProps.m_bUnderline = found(kUnderline) && value(kUnderline) != "none";
    // The blank belongs to the literal: a lang element directly after another tag is not seen.
    set(m_CurProps.m_strLang, kLang, DefaultText());
    m_CurProps.m_bBold = found(kBold);
    m_CurProps.m_bItalic = found(kItalic);
}

namespace {
// The tags of the paragraph walk, in the order in which the probes look for them
// at one offset. The first ones are looked for in every paragraph; those of
// alternative contents and nested paragraphs only in one that holds a text box
// or an alternative: most hold none, and every tag more costs the search time at
// each "<".
enum RunTag {
    kPropsStartTag, kPropsEndTag, kTextStartTag, kTextEndTag, kRunStartTag, kTabTag, kPositionalTabTag, kBreakTag,
    kCarriageReturnTag, kCommonRunTags,
    kAlternativeStartTag = kCommonRunTags, kAlternativeEndTag, kChoiceStartTag, kChoiceEndTag, kFallbackStartTag,
    kFallbackEndTag, kParagraphStartTag, kParagraphEndTag,
};
const TagSpec kRunTags[] = {
    {kRunPropsStart, 0, kRunPropsStartLength},
    {kRunPropsEnd, kRunPropsStartLength, sizeof(kRunPropsEnd) - 1},
    {"<w:t", 0, kTextStartWindow, TagSpec::TextStart},
    {kTextEnd, kTextStartWindow, sizeof(kTextEnd) - 1},
    {"<w:r", 0, sizeof("<w:r"), TagSpec::ElementStart},
    // A tab of a run is an empty element without attributes; the tab stops of
    // the paragraph's properties always carry theirs.
    {"<w:tab/>", 0, sizeof("<w:tab/>") - 1},
    {"<w:ptab", 0, sizeof("<w:ptab"), TagSpec::AnyStart},
    {"<w:br", 0, sizeof("<w:br"), TagSpec::AnyStart},
    {"<w:cr", 0, sizeof("<w:cr"), TagSpec::AnyStart},
    {kAlternativeStart, 0, kAlternativeStart.size() + 1, TagSpec::ElementStart},
    {kAlternativeEnd, 0, kAlternativeEnd.size()},
    {kChoiceStart, 0, kChoiceStart.size() + 1, TagSpec::ElementStart},
    {kChoiceEnd, 0, kChoiceEnd.size()},
    {kFallbackStart, 0, kFallbackStart.size() + 1, TagSpec::ElementStart},
    {kFallbackEnd, 0, kFallbackEnd.size()},
    {"<w:p", 0, sizeof("<w:p"), TagSpec::ElementStart},
    {kParagraphEnd, 0, sizeof(kParagraphEnd) - 1},
};
static_assert(std::size(kRunTags) == kParagraphEndTag + 1);

// Words that only a paragraph holding a text box or an alternative content has.
bool HoldsBoxOrAlternative(std::string_view bytes) {
    // Searched from a letter that few bytes of markup or text hold (a capital, an
    // "x") rather than from its "<", which every tag does.
    return bytes.find("AlternateContent") != std::string_view::npos || bytes.find("xbxContent") != std::string_view::npos;
}

// A run's own properties block ends where its record of changes begins: what
// that holds is the formatting before an edit, not the run's.
std::string_view OwnRunProperties(std::string_view block) {
    return block.substr(0, std::min(block.size(), block.find("<w:rPrChange")));
}
}  // namespace

void CDocxXmlScanner::ApplyPlainFormatting() {
    m_CurProps.m_strFont = DefaultText();
    m_CurProps.m_nSize = 0;
    for (SharedText* s : {&m_CurProps.m_strColor, &m_CurProps.m_strThemeColor, &m_CurProps.m_strThemeShade,
                          &m_CurProps.m_strHighlight, &m_CurProps.m_strUnderline}) {
        *s = NullText();
    }
    m_CurProps.m_strLang = DefaultText();
    m_CurProps.m_bBold = m_CurProps.m_bItalic = m_CurProps.m_bUnderline = false;
}

int CDocxXmlScanner::ParseParagraphRuns(int start, int end) {
    if (end < start) return 0;  // no buffer has a negative length
    // Cell paragraphs are parsed while the cell's own hits are in use.
    std::vector<TagHit>& hits = m_RunHits;
    hits.clear();
    m_Probe.FindTags(start, end, std::span(kRunTags).first(kCommonRunTags), hits);
    // A paragraph without a run's tag gives no record, and its alignment reaches
    // none: its bytes are not read, which spares a buffer per empty paragraph.
    if (hits.empty()) {
        m_CurProps.m_strAlign = NullText();
        return 1;
    }
    // Nothing is carried from an earlier paragraph, even where damage left a text
    // without its run. A run's own properties set every member but the size, so
    // the plain formatting is applied only to a text or separator that comes
    // without them: most runs have theirs.
    bool plainPending = true;
    const std::size_t length = static_cast<std::size_t>(end - start);
    char* paragraph = AllocateScanBuffer(length + 1);
    if (!paragraph) return 0;
    const std::string_view bytes = ReadBytes(paragraph, start, length);
    bool found = false;
    std::string_view align = scan_text::FindValue(bytes, "<w:jc w:val=", found);
    m_CurProps.m_strAlign = found ? WidenValue(align, m_CurProps.m_strAlign) : NullText();
    if (HoldsBoxOrAlternative(bytes)) {
        hits.clear();
        m_Probe.FindTags(start, end, kRunTags, hits);
    }
    // A closing tag pairs with the last opening tag seen since the previous pair.
    // One met while no opening tag is pending (damaged markup) gives nothing:
    // pairing it with position 0 would read from the head of the file.
    LONGLONG propsStart = 0, textStart = 0, textEnd = 0;
    int propsDepth = 0;  // a run's properties hold those before an edit, in a block of the same name
    bool textOpen = false;
    // The paragraphs of the text boxes that this one anchors, counted from 1; 0 while in its own runs.
    int boxDepth = 0;
    // A shape or text box comes as alternatives of the same content (a drawing
    // and its older fallback): of each alternative only the first branch that
    // gives text is read, or the box's text would show twice. gaveText holds the
    // open alternatives, innermost last; those below marked have given text.
    std::vector<bool>& gaveText = m_Alternatives;
    gaveText.clear();
    std::size_t marked = 0;
    std::size_t skippedLevel = 0;  // while a branch is passed over: its alternative's depth
    for (std::size_t h = 0; h < hits.size();) {
        // All windows that matched at one offset, taken in probe order.
        const LONGLONG a = hits[h].offset;
        if (IsStopRequested()) break;
        bool propsEnded = false, text = false;
        RunSeparator separator = RunSeparator::None;
        for (; h < hits.size() && hits[h].offset == a; ++h) {
            switch (hits[h].kind) {
                case kPropsStartTag:
                    if (propsDepth++ == 0) propsStart = a;
                    break;
                case kPropsEndTag:
                    if (propsDepth > 0 && --propsDepth == 0) propsEnded = true;
                    break;
                case kTextStartTag: textStart = a, textOpen = true, text = true; break;
                case kTextEndTag: textEnd = a, text = true; break;
                case kRunStartTag:
                    // A run shows its own formatting only: none carries over from
                    // the run before, nor from the paragraph mark's properties.
                    plainPending = true;
                    propsDepth = 0;
                    break;
                case kTabTag:
                case kPositionalTabTag: separator = RunSeparator::Tab; break;
                case kBreakTag:
                case kCarriageReturnTag: separator = RunSeparator::LineBreak; break;
                case kAlternativeStartTag: gaveText.push_back(false); break;
                case kAlternativeEndTag:
                    if (gaveText.empty()) break;
                    gaveText.pop_back();
                    marked = std::min(marked, gaveText.size());
                    if (skippedLevel > gaveText.size()) skippedLevel = 0;  // its branch lost its end
                    break;
                case kChoiceStartTag:
                case kFallbackStartTag:
                    // Passed over when an earlier branch of its alternative gave text.
                    if (skippedLevel == 0 && !gaveText.empty() && gaveText.back()) skippedLevel = gaveText.size();
                    break;
                case kChoiceEndTag:
                case kFallbackEndTag:
                    if (skippedLevel == gaveText.size()) skippedLevel = 0;
                    break;
                case kParagraphStartTag:
                    if (a != start) StartBoxParagraph(a, boxDepth, skippedLevel == 0);
                    break;
                case kParagraphEndTag:
                    if (boxDepth > 0) {
                        if (skippedLevel == 0) AppendBoxParagraphEnd();
                        --boxDepth;
                    }
                    break;
            }
        }
        if (propsEnded) {
            const std::size_t blockLength = static_cast<std::size_t>(a - propsStart);
            char* block = AllocateScanBuffer(blockLength + 1);
            if (!block) continue;  // the text windows of this offset are passed over
            m_CurProps.m_nSize = 0;
            ApplyRunProperties(OwnRunProperties(ReadBytes(block, propsStart + kRunPropsStartLength, blockLength)));
            plainPending = false;
        }
        if (plainPending && ((separator != RunSeparator::None && skippedLevel == 0) || text)) {
            ApplyPlainFormatting();
            plainPending = false;
        }
        if (separator != RunSeparator::None && skippedLevel == 0) AppendSeparator(separator, boxDepth > 0);
        if (text && textOpen && textEnd - textStart >= 1) {
            if (skippedLevel != 0) {
                textStart = textEnd = 0;
                textOpen = false;
                continue;
            }
            // The bytes from the one after the element name up to the end tag.
            const std::size_t textLength = static_cast<std::size_t>(textEnd - textStart) + kTextStartWindow - kTextTagName;
            const LONGLONG textFrom = textStart + kTextTagName;
            TakeRunFormatting(boxDepth > 0);
            RunRecordList& into = boxDepth > 0 ? m_BoxRuns : m_Runs;
            if (RunRecordList::KeptApart(textLength)) {
                // A long text is read straight into the record's own text, so that
                // it is held once and not in a listed buffer as well.
                into.PushWithOwnText(m_CurRun, SharedText::WidenInPlace(textLength, [&](char* room) {
                    return RunText(BufferText(room, m_Probe.ReadAt(textFrom, room, textLength)));
                }));
            } else {
                char* buffer = AllocateScanBuffer(textLength + 1);
                if (!buffer) continue;
                into.PushWithText(m_CurRun, RunText(ReadBytes(buffer, textFrom, textLength)));
            }
            for (; marked < gaveText.size(); ++marked) gaveText[marked] = true;
            textStart = textEnd = 0;
            textOpen = false;
        }
    }
    return 1;
}

void CDocxXmlScanner::TakeRunFormatting(bool inBox) {
    m_CurRun.TakeProperties(m_CurProps);
    m_CurRun.m_bParaEnd = false;
    m_CurRun.m_nSeparator = RunSeparator::None;
    // A text box's paragraphs are not the anchor's: its numbering and alignment
    // are not theirs.
    if (inBox) {
        m_CurRun.m_bNumbered = false;
        m_CurRun.m_strAlign = NullText();
    }
}

void CDocxXmlScanner::AppendSeparator(RunSeparator separator, bool inBox) {
    TakeRunFormatting(inBox);
    m_CurRun.m_nSeparator = separator;
    (inBox ? m_BoxRuns : m_Runs).PushWithText(m_CurRun, std::string_view());
}

void CDocxXmlScanner::StartBoxParagraph(LONGLONG offset, int& boxDepth, bool read) {
    bool selfClosing = false;
    if (m_Probe.StartTagEnd(offset, selfClosing) >= 0 && selfClosing) return;  // an empty paragraph of one tag
    // A box inside a box: the outer box's paragraph ends here, so that the inner
    // one's text does not run into it. What follows the inner box in it comes
    // as a paragraph of its own.
    if (read && boxDepth > 0 && !m_BoxRuns.empty() && !m_BoxRuns.back().m_bParaEnd) AppendBoxParagraphEnd();
    ++boxDepth;
}

void CDocxXmlScanner::AppendBoxParagraphEnd() {
    const bool inTable = m_CurRun.m_bInTable;
    m_CurRun.MakeParagraphEnd();
    m_CurRun.m_bInTable = inTable;
    m_BoxRuns.push_back(m_CurRun);
}

void CDocxXmlScanner::ParseTable(int start, int end) {
    static const TagSpec kRowTags[] = {
        {"<w:tr", 0, kRowStartWindow, TagSpec::ElementStart},
        {kRowEnd, kRowStartWindow, sizeof(kRowEnd) - 1},
    };
    // The last offset probed is that of a "</w:tr>" standing directly before the
    // table's "</w:tbl>" (at end + 25).
    RecordTags(start, static_cast<LONGLONG>(end) + 5, kRowTags, m_CurRowTag, m_RowTags);
    ProcessTableRows();
    m_RowTags.clear();
    m_CellTags.clear();
}

void CDocxXmlScanner::RecordTags(LONGLONG first, LONGLONG last, std::span<const TagSpec> specs, TagPosition& current,
                                 std::vector<TagPosition>& tags) {
    std::vector<TagHit>& hits = m_ProbeHits;
    hits.clear();
    m_Probe.FindTags(first, last, specs, hits);
    for (std::size_t h = 0; h < hits.size(); ++h) {
        if ((h == 0 || hits[h - 1].offset != hits[h].offset) && IsStopRequested()) break;
        current = {hits[h].kind == 0 ? 'S' : 'E', static_cast<int>(hits[h].offset)};
        tags.push_back(current);
    }
}

namespace {
constexpr std::uint32_t kNoEnd = UINT32_MAX;

// For every start tag of tags, the index of the end tag that closes it, counting
// the start and end tags of nested tables between; kNoEnd for a start that no end
// closes, and for every end tag. One pass with a stack of open starts, so a
// damaged table of many unclosed rows costs no more than a sound one.
std::vector<std::uint32_t> MatchEnds(const std::vector<TagPosition>& tags) {
    std::vector<std::uint32_t> ends(tags.size(), kNoEnd);
    std::vector<std::uint32_t> open;
    for (std::size_t j = 0; j < tags.size(); ++j) {
        if (tags[j].m_chKind == 'S') {
            open.push_back(static_cast<std::uint32_t>(j));
        } else if (!open.empty()) {
            ends[open.back()] = static_cast<std::uint32_t>(j);
            open.pop_back();
        }
    }
    return ends;
}
}  // namespace

// Rows and cells are paired by nesting: a row or cell of a table nested in a cell
// belongs to that cell, whose paragraphs, the nested ones included, are read in
// document order.
void CDocxXmlScanner::ProcessTableRows() {
    const std::vector<std::uint32_t> ends = MatchEnds(m_RowTags);
    for (std::size_t j = 0; j + 1 < m_RowTags.size() && !IsStopRequested(); ++j) {
        const TagPosition tag = m_RowTags[j];
        if (tag.m_chKind != 'S') continue;
        const std::uint32_t end = ends[j];
        if (end != kNoEnd) {
            ++m_nRow;
            m_CurRun.m_nRow = m_nRow;
            ScanTableCells(tag.m_nOffset, m_RowTags[end].m_nOffset);
            ProcessTableCells();
            j = end;
        }
        m_CellTags.clear();
        m_nCell = 0;
    }
}

void CDocxXmlScanner::ScanTableCells(int start, int end) {
    static const TagSpec kCellTags[] = {
        {kCellStart, 0, kCellStartLength},
        {kCellEnd, kCellStartLength, sizeof(kCellEnd) - 1},
    };
    RecordTags(start, end, kCellTags, m_CurCellTag, m_CellTags);
}

void CDocxXmlScanner::ProcessTableCells() {
    const std::vector<std::uint32_t> ends = MatchEnds(m_CellTags);
    for (std::size_t j = 0; j < m_CellTags.size() && !IsStopRequested(); ++j) {
        const TagPosition tag = m_CellTags[j];
        if (tag.m_chKind != 'S') continue;
        // A start tag without its end tag is passed over.
        const std::uint32_t end = ends[j];
        if (end != kNoEnd) {
            ++m_nCell;
            m_CurRun.m_nCell = m_nCell;
            static const TagSpec kCellParaTags[] = {
                {"<w:p", 0, kCellParaStartWindow, TagSpec::ElementStart},
                {kParagraphEnd, kCellParaStartWindow, sizeof(kParagraphEnd) - 1},
            };
            RecordTags(tag.m_nOffset, m_CellTags[end].m_nOffset, kCellParaTags, m_CurCellParaTag, m_CellParaTags);
            const std::size_t before = m_Runs.size();
            ProcessCellParagraphs();
            // A cell without a paragraph of its own still takes its place in the grid.
            if (m_Runs.size() == before) AppendParagraphEnd();
            j = end;
        }
        m_CellParaTags.clear();
    }
}

void CDocxXmlScanner::ProcessCellParagraphs() {
    // Most cells hold paragraphs one after the other: each start is followed by
    // its own end, and they are read so, without pairing by nesting.
    const auto nested = std::adjacent_find(m_CellParaTags.begin(), m_CellParaTags.end(),
                                           [](const TagPosition& a, const TagPosition& b) {
                                               return a.m_chKind == 'S' && b.m_chKind == 'S';
                                           });
    if (nested == m_CellParaTags.end()) {
        for (std::size_t j = 0; j + 1 < m_CellParaTags.size() && !IsStopRequested(); ++j) {
            if (m_CellParaTags[j].m_chKind == 'S' && m_CellParaTags[j + 1].m_chKind == 'E') {
                ParseParagraphRuns(m_CellParaTags[j].m_nOffset, m_CellParaTags[j + 1].m_nOffset);
                AppendParagraphEnd();
            }
        }
        return;
    }
    // An empty paragraph of one tag holds no text and has no end tag to pair with;
    // left in, it would take the end of a paragraph whose box it stands in.
    std::erase_if(m_CellParaTags, [&](const TagPosition& tag) {
        bool selfClosing = false;
        return tag.m_chKind == 'S' && m_Probe.StartTagEnd(tag.m_nOffset, selfClosing) >= 0 && selfClosing;
    });
    // A paragraph is read with its own end, so that the text boxes it anchors
    // are read with it, once.
    const std::vector<std::uint32_t> ends = MatchEnds(m_CellParaTags);
    for (std::size_t j = 0; j < m_CellParaTags.size() && !IsStopRequested(); ++j) {
        if (m_CellParaTags[j].m_chKind != 'S' || ends[j] == kNoEnd) continue;
        ParseParagraphRuns(m_CellParaTags[j].m_nOffset, m_CellParaTags[ends[j]].m_nOffset);
        AppendParagraphEnd();
        j = ends[j];
    }
}

void CDocxXmlScanner::ReleaseScanData() {
    FreeScanBlocks();
    m_Buffers.clear();
    m_Markers.clear();
    m_Runs.clear();
}

void CDocxXmlScanner::FreeScanBlocks() {
    for (char* block : m_ScanBlocks) std::free(block);
    m_ScanBlocks.clear();
    m_CurrentScanBlock = nullptr;
    m_ScanBlockUsed = 0;
    m_CurrentScanBlockSize = 0;
}
