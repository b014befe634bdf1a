#pragma once
// The two halves of Zip::Unzip and what they share. Internal to the engine.
#include <cstdint>

#include "engine/Zip.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

namespace zip_salvage {

// The scan: fills zip.m_HeaderOffsets from the open package of the given length.
// False only when the window buffer cannot be had; nothing has been sent then.
bool ScanPackage(Zip& zip, ULONGLONG packageLength);

// The extraction: writes the entry behind every recorded offset below outFolder.
// Leaves the package open; the caller closes it and sends the final progress.
// False when it was cut short by a failed write or by one of the output's bounds.
bool ExtractEntries(Zip& zip, const CString& outFolder, ULONGLONG packageLength);

// The progress bar's per-mille value of position in total, truncated toward zero.
WPARAM PerMille(ULONGLONG position, ULONGLONG total);
void SendProgressPosition(HWND window, WPARAM perMille);

// Reads up to count bytes (any size) and returns how many came. Whatever the read
// could not fill is zeroed, so a read cut short by the end of the file or an I/O
// error never leaves stale bytes behind the ones that came.
ULONGLONG ReadUpTo(CFile& file, unsigned char* buffer, ULONGLONG count);

// Deflate's best ratio: a stream of length n never decodes to more than about
// 1,032 n bytes, so an honest package expands at most this much in all.
constexpr ULONGLONG kLargestExpansion = 1032;

// What the salvage may still write. Two bounds hold over the whole call:
// - in total no more than kLargestExpansion times the package's length, which no
//   honest package reaches, while a crafted one (many headers sharing one stream,
//   a size field that lies) is stopped there;
// - never so much that the output's file system falls below its free-space floor,
//   so that the desktop and the other programs of the session keep room to work.
class OutputBudget {
public:
    // floor 0: the default floor for the output folder's file system.
    OutputBudget(ULONGLONG packageLength, const CString& outFolder, ULONGLONG floor);

    // True when bytes more may be written now, and counts them as written. False
    // once either bound would be passed; every later call is refused too.
    bool Take(ULONGLONG bytes);
    ULONGLONG Written() const { return m_written; }

    // The default floor: 1 % of the file system, but at least 128 MiB (room for a
    // session's logs, caches and the program's own later steps on a small disk)
    // and at most 1 GiB (a large disk need not keep tens of gigabytes idle).
    static ULONGLONG DefaultFloor(ULONGLONG fileSystemSize);

private:
    // Bytes the output folder's file system lets this user write before its floor.
    bool MeasureRoom();

    const ULONGLONG m_limit;
    const CString m_folder;
    ULONGLONG m_floor;
    ULONGLONG m_written = 0;
    ULONGLONG m_room = 0;           // what may be written before the free space is measured again
    ULONGLONG m_sinceMeasure = 0;   // written since then
    bool m_exhausted = false;
};

}  // namespace zip_salvage
