#include "engine/scan/UnclosedTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/core/WinApp.h"

namespace {
enum Tag { kRowStart, kRowEnd, kTableStart, kTableEnd, kParagraphStart, kBodyEnd };
constexpr std::size_t kRowEndLength = 7;  // "</w:tr>"
const TagSpec kWalkTags[] = {
    {"<w:tr", 0, 6, TagSpec::ElementStart},
    {"</w:tr>", 0, kRowEndLength},
    {"<w:tbl", 0, 7, TagSpec::ElementStart},
    {"</w:tbl>", 0, 8},
    {"<w:p", 0, 5, TagSpec::ElementStart},
    {"</w:body>", 0, 9},
};
// The walk reads the hits of this many offsets at a time, so its scratch stays
// small however long the rest of the document is.
constexpr LONGLONG kWalkPiece = 1 << 20;

// One open element of the walk: a table, with the end of its last whole row, or
// a row. Four bytes each, as tables can nest every few bytes in hostile markup.
struct Open {
    std::int32_t tag;
    std::int32_t wholeRowsEnd;  // -1 for none, and for every row
    bool IsRow() const { return tag < 0; }
};
constexpr std::int32_t kRow = -1;
}  // namespace

LONGLONG UnclosedTableWalk::WholeRowsEnd(LONGLONG tag) {
    auto found = std::lower_bound(m_remembered.begin(), m_remembered.end(), tag,
                                  [](const Remembered& r, LONGLONG t) { return r.tag < t; });
    if (found == m_remembered.end() || found->tag != tag) {
        Walk(tag);
        found = std::lower_bound(m_remembered.begin(), m_remembered.end(), tag,
                                 [](const Remembered& r, LONGLONG t) { return r.tag < t; });
        if (found == m_remembered.end() || found->tag != tag) return -1;
    }
    return found->wholeRowsEnd;
}

void UnclosedTableWalk::Walk(LONGLONG tag) {
    m_remembered.clear();
    // Offsets are 32-bit in the markers, so the walk ends where the scan ended.
    const LONGLONG end = std::min<LONGLONG>(m_probe.Length(), INT_MAX);
    std::vector<Open> open;
    std::vector<TagHit> hits;
    auto closeTable = [&] {
        m_remembered.push_back({open.back().tag, open.back().wholeRowsEnd});
        open.pop_back();
    };
    open.push_back({static_cast<std::int32_t>(tag), -1});
    bool going = true;
    for (LONGLONG from = tag + 1; going && !open.empty() && from < end; from += kWalkPiece) {
        if (IsStopRequested()) {
            m_remembered.clear();
            return;
        }
        hits.clear();
        m_probe.FindTags(from, std::min(end - 1, from + kWalkPiece - 1), kWalkTags, hits);
        for (const TagHit& hit : hits) {
            const auto at = static_cast<std::int32_t>(hit.offset);
            // Directly in the walked table only rows may stand; anything else
            // means that its end was lost and the body goes on here.
            const bool outermost = open.size() == 1;
            if (hit.kind == kBodyEnd || (outermost && (hit.kind == kParagraphStart || hit.kind == kTableStart))) {
                going = false;
                break;
            }
            switch (hit.kind) {
                case kRowStart:
                    // A row inside a row: the first lost its end to the damage and
                    // is given up; the new one may still be whole.
                    if (open.back().IsRow()) open.pop_back();
                    open.push_back({kRow, -1});
                    break;
                case kRowEnd: {
                    // The row that it closes, giving up tables nested in it that
                    // lost their ends; an end tag with no row open is damage and
                    // passed over.
                    auto row = std::find_if(open.rbegin(), open.rend(), [](const Open& o) { return o.IsRow(); });
                    if (row == open.rend()) break;
                    while (!open.back().IsRow()) closeTable();
                    open.pop_back();
                    open.back().wholeRowsEnd = at + static_cast<std::int32_t>(kRowEndLength);
                    break;
                }
                case kTableStart:
                    open.push_back({at, -1});
                    break;
                case kTableEnd:
                    while (open.back().IsRow()) open.pop_back();
                    closeTable();
                    break;
                default:
                    break;  // a paragraph inside a row
            }
            if (open.empty()) break;
        }
    }
    while (!open.empty()) {
        if (open.back().IsRow()) {
            open.pop_back();
        } else {
            closeTable();
        }
    }
    std::sort(m_remembered.begin(), m_remembered.end(),
              [](const Remembered& a, const Remembered& b) { return a.tag < b.tag; });
}
