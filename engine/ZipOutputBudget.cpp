// The bounds on what one salvage writes: its total, and the free space it leaves.
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

#include "engine/ZipSalvage.h"
#include "platform/core/TextConversion.h"

namespace zip_salvage {
namespace {
constexpr ULONGLONG kMiB = 1ull << 20;
constexpr ULONGLONG kSmallestFloor = 128 * kMiB;
constexpr ULONGLONG kLargestFloor = 1024 * kMiB;
// Other programs write to the same disk meanwhile: the free space is measured
// again after this much output even when the last measure left more room.
constexpr ULONGLONG kMeasureSpacing = 16 * kMiB;
}  // namespace

ULONGLONG OutputBudget::DefaultFloor(ULONGLONG fileSystemSize) {
    return std::clamp(fileSystemSize / 100, kSmallestFloor, kLargestFloor);
}

OutputBudget::OutputBudget(ULONGLONG packageLength, const CString& outFolder, ULONGLONG floor)
    : m_limit(packageLength > std::numeric_limits<ULONGLONG>::max() / kLargestExpansion
                  ? std::numeric_limits<ULONGLONG>::max()
                  : packageLength * kLargestExpansion),
      m_folder(outFolder),
      m_floor(floor) {}

bool OutputBudget::MeasureRoom() {
    struct statvfs fs {};
    if (::statvfs(ToUtf8(m_folder).c_str(), &fs) != 0) return false;
    const ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    const ULONGLONG available = static_cast<ULONGLONG>(fs.f_bavail) * unit;  // what an unprivileged user may use
    if (m_floor == 0) m_floor = DefaultFloor(static_cast<ULONGLONG>(fs.f_blocks) * unit);
    m_room = available > m_floor ? available - m_floor : 0;
    m_sinceMeasure = 0;
    return true;
}

bool OutputBudget::Take(ULONGLONG bytes) {
    if (m_exhausted) return false;
    if (bytes > m_limit - m_written) {
        m_exhausted = true;
        return false;
    }
    if (bytes > m_room || m_sinceMeasure >= kMeasureSpacing) {
        // A file system that cannot be asked is not judged: the write itself tells.
        if (!MeasureRoom()) {
            m_room = std::numeric_limits<ULONGLONG>::max();
            m_sinceMeasure = 0;
        }
        if (bytes > m_room) {
            m_exhausted = true;
            return false;
        }
    }
    m_room -= bytes;
    m_sinceMeasure += bytes;
    m_written += bytes;
    return true;
}

}  // namespace zip_salvage
