// Opening word/document.xml, the block scan and the collapse of table markers.
#include <climits>
#include <new>

#include "engine/DocxXmlScanner.h"
#include "engine/ProgressReporter.h"
#include "platform/core/Messages.h"
#include "platform/core/WinApp.h"

namespace {
// One probe covers four consecutive windows, one per block tag.
constexpr std::size_t kParaStartWindow = 12;  // "<w:p" and its first attribute bytes
constexpr std::size_t kParaEndWindow = 6;     // "</w:p>"
constexpr std::size_t kTableStartWindow = 7;  // "<w:tbl>"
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
// The scan gathers the hits of this many offsets at a time.
constexpr LONGLONG kScanPiece = 1 << 20;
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
        {"<w:p", 0, kParaStartWindow, TagSpec::ElementStart},
        {"</w:p>", kParaEndDistance, kParaEndWindow},
        {"<w:tbl>", kTableStartDistance, kTableStartWindow},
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
            m_Markers.push_back(m_CurMarker);
        }
        if (to >= nextProgress && !reach(to)) return 1;
    }
    progress.Finish();
    return 1;
}

void CDocxXmlScanner::CollapseTableMarkers() {
    SendMessageW(m_hProgressWnd, WM_PROGRESS_RANGE, 0, 100);
    SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, 0, 0);
    if (m_Markers.empty()) return;
    // A table is its TableStart and its own TableEnd: tables nested in it, and
    // every marker between, are removed, so the outer table is copied and walked
    // whole. A table that never ends swallows every later marker but the last one
    // of the list, which is never removed. Instead of erasing markers one by one,
    // the kept ones are compacted towards the front in one pass: markers[0, kept)
    // are final, markers[next, size) are still to be visited.
    std::vector<BlockMarker>& markers = m_Markers;
    const std::size_t size = markers.size();
    std::size_t kept = 0;
    std::size_t next = 0;
    while (next + 1 < size && !IsStopRequested()) {
        std::size_t current = next++;
        if (markers[current].m_strName == kTableStart) {
            std::size_t depth = 0;
            for (; next + 1 < size; ++next) {
                const MarkerName name = markers[next].m_strName;
                if (name == kTableStart) {
                    ++depth;
                } else if (name == kTableEnd) {
                    if (depth == 0) break;
                    --depth;
                }
            }
        }
        if (kept != current) markers[kept] = std::move(markers[current]);
        ++kept;
    }
    for (; next < size; ++next, ++kept) {
        if (kept != next) markers[kept] = std::move(markers[next]);
    }
    markers.resize(kept);
}
