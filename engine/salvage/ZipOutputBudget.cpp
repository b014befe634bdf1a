// The bounds on what one salvage writes: its total, and the free space and inodes
// it leaves.
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

#include "engine/salvage/ZipSalvage.h"
#include "platform/core/TextConversion.h"

namespace zip_salvage {
namespace {
constexpr ULONGLONG kMiB = 1ull << 20;
constexpr ULONGLONG kSmallestFloor = 128 * kMiB;
constexpr ULONGLONG kLargestFloor = 1024 * kMiB;
constexpr ULONGLONG kSmallestInodeFloor = 4096;
constexpr ULONGLONG kUnlimited = std::numeric_limits<ULONGLONG>::max();
// Other programs write to the same disk meanwhile, and a file system may spend
// more than a block on a file (inode tables, growing folders): the free space is
// measured again after this much space or this many files and folders, even when
// the last measure left more room.
constexpr ULONGLONG kMeasureSpacing = 16 * kMiB;
constexpr ULONGLONG kMeasureEveryInodes = 4096;
// The unit charged per file and folder. Some network file systems report blocks of
// several MiB, which no small file really takes; 64 KiB still covers every local
// file system's allocation unit.
constexpr ULONGLONG kSmallestBlock = 512;
constexpr ULONGLONG kLargestBlock = 64 * 1024;

// A folder's entry for a name: the name, rounded up to 4 bytes, and 8 bytes of
// inode number, lengths and type, as the common Unix file systems store it. A
// folder of many entries grows by these, beyond the first block charged for it.
ULONGLONG FolderEntryBytes(std::size_t nameLength) { return 8 + ((static_cast<ULONGLONG>(nameLength) + 3) & ~3ull); }

ULONGLONG BlocksFor(ULONGLONG bytes, ULONGLONG block) { return std::max<ULONGLONG>(1, (bytes + block - 1) / block); }
}  // namespace

ULONGLONG OutputBudget::DefaultFloor(ULONGLONG fileSystemSize) {
    return std::clamp(fileSystemSize / 100, kSmallestFloor, kLargestFloor);
}

ULONGLONG OutputBudget::DefaultInodeFloor(ULONGLONG fileSystemInodes) {
    return std::min(fileSystemInodes / 10, std::max(fileSystemInodes / 100, kSmallestInodeFloor));
}

OutputBudget::OutputBudget(ULONGLONG packageLength, const CString& outFolder, ULONGLONG floor)
    : m_limit(packageLength > kUnlimited / kLargestExpansion ? kUnlimited : packageLength * kLargestExpansion),
      m_folder(outFolder),
      m_floor(floor) {}

bool OutputBudget::MeasureRoom() {
    m_measured = true;
    m_sinceMeasure = 0;
    m_inodesSinceMeasure = 0;
    struct statvfs fs {};
    if (::statvfs(ToUtf8(m_folder).c_str(), &fs) != 0) return false;
    const ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    m_block = std::clamp<ULONGLONG>(unit, kSmallestBlock, kLargestBlock);
    const ULONGLONG available = static_cast<ULONGLONG>(fs.f_bavail) * unit;  // what an unprivileged user may use
    if (m_floor == 0) m_floor = DefaultFloor(static_cast<ULONGLONG>(fs.f_blocks) * unit);
    m_room = available > m_floor ? available - m_floor : 0;
    // A file system without a fixed number of inodes reports none at all.
    if (fs.f_files == 0) {
        m_inodeRoom = kUnlimited;
    } else {
        const ULONGLONG inodeFloor = DefaultInodeFloor(fs.f_files);
        const ULONGLONG freeInodes = fs.f_favail;
        m_inodeRoom = freeInodes > inodeFloor ? freeInodes - inodeFloor : 0;
    }
    return true;
}

bool OutputBudget::Spend(ULONGLONG space, ULONGLONG inodes, ULONGLONG bytes, ULONGLONG pending) {
    if (m_exhausted) return false;
    if (space > m_limit - m_spent) {
        m_exhausted = true;
        return false;
    }
    if (!m_measured || space > m_room || inodes > m_inodeRoom || m_sinceMeasure >= kMeasureSpacing ||
        m_inodesSinceMeasure >= kMeasureEveryInodes) {
        // A file system that cannot be asked is not judged: the write itself tells.
        if (!MeasureRoom()) m_room = m_inodeRoom = kUnlimited;
        // Blocks charged to the open file but not yet filled still count as free.
        m_room = m_room > pending ? m_room - pending : 0;
        if (space > m_room || inodes > m_inodeRoom) {
            m_exhausted = true;
            return false;
        }
    }
    m_room -= space;
    if (m_inodeRoom != kUnlimited) m_inodeRoom -= inodes;
    m_sinceMeasure += space;
    m_inodesSinceMeasure += inodes;
    m_spent += space;
    m_written += bytes;
    return true;
}

void OutputBudget::MeasureOnce() {
    if (!m_measured && !m_exhausted && !MeasureRoom()) m_room = m_inodeRoom = kUnlimited;
}

bool OutputBudget::TakeFolder(std::size_t nameLength) {
    MeasureOnce();
    return Spend(m_block + FolderEntryBytes(nameLength), 1, 0, 0);
}

bool OutputBudget::TakeFile(FileCharge& file, std::size_t nameLength) {
    MeasureOnce();
    file = FileCharge{};
    if (!Spend(m_block + FolderEntryBytes(nameLength), 1, 0, 0)) return false;
    file.blocks = 1;
    return true;
}

bool OutputBudget::TakeBytes(FileCharge& file, ULONGLONG bytes) {
    const ULONGLONG total = file.bytes + bytes;
    if (total < bytes) {
        m_exhausted = true;
        return false;
    }
    const ULONGLONG blocks = BlocksFor(total, m_block);
    const ULONGLONG extra = blocks > file.blocks ? blocks - file.blocks : 0;
    if (extra > kUnlimited / m_block) {
        m_exhausted = true;
        return false;
    }
    const ULONGLONG filled = (file.bytes + m_block - 1) / m_block;
    const ULONGLONG pending = file.blocks > filled ? (file.blocks - filled) * m_block : 0;
    if (!Spend(extra * m_block, 0, bytes, pending)) return false;
    file.bytes = total;
    file.blocks = std::max(file.blocks, blocks);
    return true;
}

}  // namespace zip_salvage
