// Opening word/document.xml, the block scan and the collapse of table markers.
#include <climits>

#include "engine/DocxXmlScanner.h"
#include "engine/ScanText.h"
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

// The scan reports its position at offsets 1, 101, 201, ...
constexpr LONGLONG kProgressStep = 100;

bool WindowIs(const char* window, std::string_view tag) {
    return window && std::string_view(window, tag.size()) == tag;
}
}  // namespace

CDocxXmlScanner::CDocxXmlScanner() = default;

CDocxXmlScanner::~CDocxXmlScanner() {
    // A caller that never released the scan data would otherwise lose its buffers.
    for (char* buffer : m_Buffers) std::free(buffer);
}

int CDocxXmlScanner::OpenDocumentXml(CString path) {
    m_File.Open(path, CFile::modeRead);
    m_Probe.Reset();
    return m_File.IsOpen() ? 1 : 0;
}

int CDocxXmlScanner::ScanBlockMarkers() {
    m_Probe.Reset();
    const LONGLONG length = m_Probe.Length();
    SendMessageW(m_hProgressWnd, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(length));
    SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, 0, 0);
    if (length == 0) return 1;
    // Offsets are recorded as 32-bit values, so a larger file is scanned up to there.
    const LONGLONG end = std::min<LONGLONG>(length, INT_MAX);
    for (LONGLONG i = 0; i < end; ++i) {
        if (IsStopRequested()) break;
        if (i % kProgressStep == 1) SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, static_cast<WPARAM>(i), 0);
        const char* paraStart;
        const char* paraEnd;
        const char* tableStart;
        const char* tableEnd;
        if (const char* probe = m_Probe.Window(i, kProbeLength)) {
            // Most offsets hold no tag in any window; one look at the four first bytes settles them.
            if (probe[0] != '<' && probe[kParaEndDistance] != '<' && probe[kTableStartDistance] != '<' &&
                probe[kTableEndDistance] != '<') {
                continue;
            }
            paraStart = probe;
            paraEnd = probe + kParaEndDistance;
            tableStart = probe + kTableStartDistance;
            tableEnd = probe + kTableEndDistance;
        } else {
            // Near the end of the file each window stands on its own: one that
            // reaches past the end never matches.
            paraStart = m_Probe.Window(i, kParaStartWindow);
            paraEnd = m_Probe.Window(i + kParaEndDistance, kParaEndWindow);
            tableStart = m_Probe.Window(i + kTableStartDistance, kTableStartWindow);
            tableEnd = m_Probe.Window(i + kTableEndDistance, kTableEndWindow);
        }
        const int offset = static_cast<int>(i);
        auto record = [&](const wchar_t* name) {
            m_CurMarker.m_strName = name;
            m_CurMarker.m_nOffset = offset;
            m_Markers.push_back(m_CurMarker);
        };
        if (scan_text::IsStartTag(paraStart, "<w:p")) record(kParaStart);
        if (WindowIs(paraEnd, "</w:p>")) record(kParaEnd);
        if (WindowIs(tableStart, "<w:tbl>")) record(kTableStart);
        if (WindowIs(tableEnd, "</w:tbl>")) record(kTableEnd);
    }
    return 1;
}

void CDocxXmlScanner::CollapseTableMarkers() {
    SendMessageW(m_hProgressWnd, WM_PROGRESS_RANGE, 0, 100);
    SendMessageW(m_hProgressWnd, WM_PROGRESS_POS, 0, 0);
    if (m_Markers.empty()) return;
    // The markers that a TableStart swallows are those up to the next TableEnd,
    // never the last marker of the list. Instead of erasing them one by one, the
    // kept markers are compacted towards the front in one pass: markers[0, kept)
    // are final, markers[next, size) are still to be visited.
    std::vector<BlockMarker>& markers = m_Markers;
    const std::size_t size = markers.size();
    std::size_t kept = 0;
    std::size_t next = 0;
    while (next + 1 < size && !IsStopRequested()) {
        std::size_t current = next++;
        if (markers[current].m_strName == kTableStart) {
            while (next + 1 < size && markers[next].m_strName != kTableEnd) ++next;
        }
        if (kept != current) markers[kept] = std::move(markers[current]);
        ++kept;
    }
    for (; next < size; ++next, ++kept) {
        if (kept != next) markers[kept] = std::move(markers[next]);
    }
    markers.resize(kept);
}
