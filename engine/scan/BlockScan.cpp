// Opening word/document.xml, the block scan and the collapse of table markers.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/ProgressReporter.h"
#include "engine/scan/DocxXmlScanner.h"
#include "engine/scan/UnclosedTable.h"
#include "platform/core/Messages.h"
#include "platform/core/WinApp.h"

namespace {
// Paragraphs nested in text boxes in paragraphs, as deep as pairing follows them.
constexpr std::size_t kDeepestParagraphNesting = 64;
// One probe covers four consecutive windows, one per block tag.
constexpr std::size_t kParaStartWindow = 12;  // "<w:p" and its first attribute bytes
constexpr std::size_t kParaEndWindow = 6;     // "</w:p>"
constexpr std::size_t kTableStartWindow = 7;  // "<w:tbl" and ">" or white space
constexpr std::size_t kTableEndWindow = 8;    // "</w:tbl>"
constexpr std::size_t kProbeLength = kParaStartWindow + kParaEndWindow + kTableStartWindow + kTableEndWindow;
static_assert(kParaStartWindow == kParaEndDistance);
static_assert(kParaStartWindow + kParaEndWindow == kTableStartDistance);
static_assert(kTableStartDistance + kTableStartWindow == kTableEndDistance);

// The scan's progress points are offsets 1, 101, 201, ...; the reporter sends
// those that move the bar.
constexpr LONGLONG kProgressStep = 100;

// Every block tag begins with "<" and holds no other, and the shortest ("<w:p>")
// is 5 bytes long: a file has at most one marker per 5 bytes.
constexpr LONGLONG kFewestBytesPerMarker = 5;
// The scan gathers the hits of this many offsets at a time: no more than the
// probe's buffer holds after the search, so that reading each paragraph's start
// tag to its end finds the bytes there instead of filling the buffer again.
constexpr LONGLONG kScanPiece = 1 << 19;
}  // namespace

CDocxXmlScanner::CDocxXmlScanner() = default;

CDocxXmlScanner::~CDocxXmlScanner() {
    // A caller that never released the scan data would otherwise lose its buffers.
    FreeScanBlocks();
}

int CDocxXmlScanner::OpenDocumentXml(CString path) {
    m_File.Open(path, CFile::modeRead);
    m_Probe.Reset();
    return m_File.IsOpen() ? 1 : 0;
}

int CDocxXmlScanner::ScanBlockMarkers() {
    try {
        return ScanBlockMarkersWithin();
    } catch (const std::bad_alloc&) {
        FailForMemory();
        return 0;
    }
}

void CDocxXmlScanner::FailForMemory() {
    m_bFailed = true;
    ReleaseScanData();
    // The markers' reserved room goes back too, not only their count.
    std::vector<BlockMarker>().swap(m_Markers);
}

int CDocxXmlScanner::ScanBlockMarkersWithin() {
    m_Probe.Reset();
    const LONGLONG length = m_Probe.Length();
    ProgressReporter progress(m_hProgressWnd, length);
    progress.Begin();
    if (length == 0) return 1;
    // Offsets are recorded as 32-bit values, so a larger file is scanned up to there.
    const LONGLONG end = std::min<LONGLONG>(length, INT_MAX);
    static const TagSpec kBlockTags[] = {
        {"<w:p", 0, kParaStartWindow, TagSpec::AnyStart},
        {"</w:p>", kParaEndDistance, kParaEndWindow},
        // Writers put namespace declarations on a table's start tag too.
        {"<w:tbl", kTableStartDistance, kTableStartWindow, TagSpec::ElementStart},
        {"</w:tbl>", kTableEndDistance, kTableEndWindow},
    };
    static constexpr MarkerName kNames[] = {kParaStart, kParaEnd, kTableStart, kTableEnd};

    // The offsets are visited in order; only those where a window matches or
    // progress is due do anything, and the running flag is read before each.
    LONGLONG nextProgress = 1;
    LONGLONG polled = -1;
    auto reach = [&](LONGLONG offset) {
        for (; nextProgress <= offset; nextProgress += kProgressStep) {
            if (IsStopRequested()) return false;
            polled = nextProgress;
            progress.Report(nextProgress);
        }
        if (polled != offset) {
            if (IsStopRequested()) return false;
            polled = offset;
        }
        return true;
    };
    // Room for as many markers as the file can hold, reserved up front: the list
    // then never grows by copying (which would hold the old and the new list at
    // once), and the room that stays unused is never touched, so it costs address
    // space but no memory.
    if (m_Markers.empty()) m_Markers.reserve(static_cast<std::size_t>(end / kFewestBytesPerMarker + 1));
    std::vector<TagHit> hits;
    for (LONGLONG from = 0; from < end; from += kScanPiece) {
        const LONGLONG to = std::min(end - 1, from + kScanPiece - 1);
        hits.clear();
        m_Probe.FindTags(from, to, kBlockTags, hits);
        for (const TagHit& hit : hits) {
            if (!reach(hit.offset)) return 1;
            m_CurMarker.m_strName = kNames[hit.kind];
            m_CurMarker.m_nOffset = static_cast<int>(hit.offset);
            if (hit.kind == 0) {
                // "<w:p .../>" is an empty paragraph with no "</w:p>" of its own.
                bool selfClosing = false;
                if (m_Probe.StartTagEnd(hit.offset, selfClosing) >= 0 && selfClosing) m_CurMarker.m_strName = kParaEmpty;
            }
            PlaceByTag(m_CurMarker);
        }
        if (to >= nextProgress && !reach(to)) return 1;
    }
    progress.Finish();
    return 1;
}

void CDocxXmlScanner::PlaceByTag(const BlockMarker& marker) {
    // A probe records an end tag up to 25 bytes before the tag stands, so the end
    // of a paragraph shorter than the start window ("<w:p></w:p>"), and a table
    // start tag right after it, would come before that paragraph's start. The
    // markers stand in the order of their tags instead: the new one goes back
    // past those whose tags lie after its own, a few at most, since a probe's
    // windows span 33 bytes and every tag takes 5 or more.
    m_Markers.push_back(marker);
    const long long tag = MarkedTagOffset(marker);
    std::size_t at = m_Markers.size() - 1;
    for (; at > 0 && MarkedTagOffset(m_Markers[at - 1]) > tag; --at) m_Markers[at] = m_Markers[at - 1];
    m_Markers[at] = marker;
}

namespace {
// Every TableStart that a TableEnd closes, counting the tables nested between,
// as (index of the start, index of the end), by the start. One pass with a
// stack of open starts, so that many tables without ends cost no more than
// sound ones.
std::vector<std::pair<std::uint32_t, std::uint32_t>> OwnTableEnds(const std::vector<BlockMarker>& markers) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    std::vector<std::uint32_t> open;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].m_strName == kTableStart) {
            open.push_back(static_cast<std::uint32_t>(i));
        } else if (markers[i].m_strName == kTableEnd && !open.empty()) {
            ends.emplace_back(open.back(), static_cast<std::uint32_t>(i));
            open.pop_back();
        }
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}
}  // namespace

void CDocxXmlScanner::CollapseTableMarkers() {
    SendMessageW(m_hProgressWnd, WM_PROGRESS_RANGE, 0, 100);
    SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, 0, 0);
    if (m_Markers.empty()) return;
    try {
        CollapseTables();
        CollapseParagraphs();
    } catch (const std::bad_alloc&) {
        FailForMemory();
    }
}

void CDocxXmlScanner::CollapseTables() {
    // A table is its TableStart and its own TableEnd: tables nested in it, and
    // every marker between, are removed, so the outer table is copied and walked
    // whole. A table whose end was cut off or lost to damage ends after its last
    // whole row: a TableEnd is put where a "</w:tbl>" would follow that row, and
    // the markers after the row are kept, whatever they are, so the damage never
    // takes what comes after it. Instead of erasing markers one by one, the kept
    // ones are compacted towards the front in one pass: markers[0, kept) are
    // final, markers[next, size) are still to be visited. A table that ends gives
    // up at least one marker for each one it adds.
    std::vector<BlockMarker>& markers = m_Markers;
    const std::size_t size = markers.size();
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ownEnds = OwnTableEnds(markers);
    std::size_t ownEnd = 0;  // the first of ownEnds not yet passed
    UnclosedTableWalk walk(m_Probe);
    std::vector<BlockMarker> after;  // markers that stand past the end of a table's last row
    std::size_t kept = 0;
    std::size_t next = 0;
    while (next < size && !IsStopRequested()) {
        const std::size_t current = next++;
        const BlockMarker marker = markers[current];
        if (marker.m_strName == kTableStart) {
            while (ownEnd < ownEnds.size() && ownEnds[ownEnd].first < current) ++ownEnd;
            if (ownEnd < ownEnds.size() && ownEnds[ownEnd].first == current) {
                next = ownEnds[ownEnd].second;
            } else {
                const LONGLONG rowsEnd = walk.WholeRowsEnd(MarkedTagOffset(marker));
                std::size_t inside = 0;
                after.clear();
                // A marker whose probe lies before the end may still have its tag
                // after it; only the tags tell what belongs to the table.
                for (; rowsEnd >= 0 && next < size && markers[next].m_nOffset < rowsEnd; ++next) {
                    if (MarkedTagOffset(markers[next]) < rowsEnd) {
                        ++inside;
                    } else {
                        after.push_back(markers[next]);
                    }
                }
                markers[kept++] = marker;
                // Rows without a single paragraph tag hold no text: such a table
                // is left as a lone start, which gives nothing.
                if (inside > 0) {
                    markers[kept++] = {kTableEnd, static_cast<int>(rowsEnd - kTableEndDistance)};
                }
                for (const BlockMarker& m : after) markers[kept++] = m;
                continue;
            }
        }
        markers[kept++] = marker;
    }
    for (; next < size; ++next, ++kept) {
        if (kept != next) markers[kept] = std::move(markers[next]);
    }
    markers.resize(kept);
}

void CDocxXmlScanner::CollapseParagraphs() {
    // A paragraph is its ParaStart and its own ParaEnd: the paragraphs of the text
    // boxes and shapes it anchors, and every marker between, are removed, so the
    // paragraph is copied and read whole, box and all, and the box's paragraphs
    // never stand as body paragraphs of their own. One pass with a stack of open
    // starts: an end closes the latest open start and drops the markers kept
    // since it, so no marker is visited twice. A start that no end closes (the
    // damage took its end) stays with everything after it, as it stands.
    // Only the latest open starts are held: text boxes nest a few deep, while
    // damaged markup may leave a start without an end every few bytes. A start
    // pushed out of the ring counts as one that no end closes.
    std::vector<BlockMarker>& markers = m_Markers;
    const std::size_t size = markers.size();
    std::array<std::uint32_t, kDeepestParagraphNesting> open;  // where the open starts stand among the kept markers
    std::size_t openCount = 0, newest = 0;
    std::size_t kept = 0;
    std::size_t next = 0;
    for (; next < size; ++next) {
        if ((next & 0xFFF) == 0 && IsStopRequested()) break;
        const BlockMarker marker = markers[next];
        if (marker.m_strName == kParaStart) {
            newest = (newest + 1) % open.size();
            open[newest] = static_cast<std::uint32_t>(kept);
            openCount = std::min(openCount + 1, open.size());
        } else if (marker.m_strName == kParaEnd && openCount > 0) {
            const std::size_t start = open[newest];
            newest = (newest + open.size() - 1) % open.size();
            --openCount;
            // Paragraphs stand in a paragraph only inside a text box. Without one
            // before the first of them, the start lost its own end to damage and
            // this end lost its start: both stay as they are, and so does all
            // between. The bytes looked at lie before the first marker inside,
            // so no byte is looked at twice.
            if (kept == start + 1 ||
                HoldsTextBox(markers[start].m_nOffset, MarkedTagOffset(markers[start + 1]))) {
                kept = start + 1;
            }
        }
        markers[kept++] = marker;
    }
    for (; next < size; ++next, ++kept) {
        if (kept != next) markers[kept] = markers[next];
    }
    markers.resize(kept);
}

bool CDocxXmlScanner::HoldsTextBox(LONGLONG from, LONGLONG to) {
    static const TagSpec kTextBoxContent[] = {{"<w:txbxContent", 0, sizeof("<w:txbxContent"), TagSpec::ElementStart}};
    // Piece by piece, so that the hits held stay few whatever the bytes hold.
    constexpr LONGLONG kPiece = 64 << 10;
    std::vector<TagHit>& hits = m_ProbeHits;
    for (LONGLONG first = from; first < to; first += kPiece) {
        hits.clear();
        m_Probe.FindTags(first, std::min(to, first + kPiece) - 1, kTextBoxContent, hits);
        if (!hits.empty()) return true;
    }
    return false;
}
