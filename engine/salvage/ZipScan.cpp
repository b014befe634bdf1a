// The first half of a salvage: the package is scanned for local file header
// signatures, in 1 MiB windows and then in the tail that no whole window covers.
// Nothing here reads the central directory; its first header only ends the scan.
// A signature inside the sound data of the entry recorded before it is that
// entry's own and is passed over (EntryData).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/ZipFormat.h"
#include "engine/ProgressReporter.h"
#include "engine/salvage/ZipSalvage.h"
#include "platform/core/Messages.h"
#include "platform/core/WinApp.h"

namespace zip_salvage {
namespace {

using zip_format::HasSignature;
using zip_format::kCentralHeaderSignature;
using zip_format::kLocalHeaderLength;
using zip_format::kLocalHeaderSignature;
using zip_format::LocalFileHeader;

constexpr std::size_t kWindowSize = 1u << 20;
// A window tests only the positions whose whole 30-byte header lies inside it. The
// next window begins 30 bytes before the point at which this one stopped, so a
// header cut by a window's end is found by the next window.
constexpr std::size_t kWindowTestEnd = kWindowSize - kLocalHeaderLength;  // 1,048,546
constexpr ULONGLONG kWindowOverlap = kLocalHeaderLength;
constexpr ULONGLONG kProgressPointSpacing = 10000;
constexpr std::int16_t kLargestValidNameLength = 1024;

struct HeapFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using HeapBuffer = std::unique_ptr<unsigned char, HeapFree>;

HeapBuffer AllocateBuffer(std::size_t size) {
    return HeapBuffer(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
}

bool IsLocalHeaderAt(const unsigned char* p) { return HasSignature(p, kLocalHeaderSignature); }
bool IsCentralHeaderAt(const unsigned char* p) { return HasSignature(p, kCentralHeaderSignature); }

// The first position in [from, end) that holds a local or central header signature,
// or end. Every byte before end + 3 must be readable.
std::size_t FindSignature(const unsigned char* bytes, std::size_t from, std::size_t end) {
    std::size_t i = from;
    while (i < end) {
        const void* hit = std::memchr(bytes + i, 'P', end - i);
        if (!hit) return end;
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
        if (bytes[i + 1] == 'K' && ((bytes[i + 2] == 3 && bytes[i + 3] == 4) || (bytes[i + 2] == 1 && bytes[i + 3] == 2)))
            return i;
        ++i;
    }
    return end;
}

// The sanity test a header found in a window must pass before its data is skipped.
// Each field is read as a signed 16-bit value, so a name length of 0x8000 or more
// counts as negative and passes.
bool IsPlausibleHeader(const LocalFileHeader& header) {
    return header.SignedVersionNeeded() >= 0 && header.SignedFlags() >= 0 && header.SignedExtraFieldLength() >= 0 &&
           header.SignedFileNameLength() <= kLargestValidNameLength;
}

class PackageScanner {
public:
    PackageScanner(Zip& zip, ULONGLONG packageLength, UnsettledOffsets& unsettled)
        : m_zip(zip),
          m_unsettled(unsettled),
          m_file(zip.m_File),
          m_length(packageLength),
          m_progress(zip.m_hProgressWnd, 1000),
          m_entryData(zip.m_File, packageLength) {}

    bool Run();

private:
    enum class WindowResult { Finished, Stopped };

    WindowResult ScanWindow(unsigned char* window, ULONGLONG& windowsDone);
    void ScanTail(ULONGLONG rangeEnd);
    // Where the signature at position stands against the entry recorded before it;
    // for Inside, nothing before end is recorded.
    EntryData::Place Locate(ULONGLONG position, ULONGLONG& end);
    // Records a local header (the scan's own find, or one the entry before holds).
    void RecordLocalHeader(ULONGLONG offset, EntryData::Place place) {
        Record(offset);
        if (place == EntryData::Place::Unsettled) m_unsettled.insert(offset);
    }
    // Whether the package holds a local header signature at offset; its position is kept.
    bool LocalHeaderAt(ULONGLONG offset);

    void ReportPosition(ULONGLONG position) { m_progress.Report(static_cast<LONGLONG>(PerMille(position, m_length))); }
    // Progress points stand at file offsets that are multiples of 10,000.
    void ReportIfProgressPoint(ULONGLONG position) {
        if (position % kProgressPointSpacing == 0) ReportPosition(position);
    }
    // The offset, counted from base, of the next progress point after base + i.
    static std::size_t NextProgressPoint(ULONGLONG base, std::size_t i) {
        return i + static_cast<std::size_t>(kProgressPointSpacing - (base + i) % kProgressPointSpacing);
    }
    void Record(ULONGLONG offset) { m_zip.m_HeaderOffsets.push_back(offset); }

    Zip& m_zip;
    UnsettledOffsets& m_unsettled;
    CFile& m_file;
    const ULONGLONG m_length;
    ProgressReporter m_progress;
    LocalFileHeader m_foundHeader;
    EntryData m_entryData;
    // The end of the last entry data found to hold signatures of its own: nothing
    // before it is recorded, however the windows fall.
    ULONGLONG m_resumeAt = 0;
};

bool PackageScanner::Run() {
    const ULONGLONG rangeStart = m_zip.m_nScanStart <= m_length ? m_zip.m_nScanStart : 0;
    const ULONGLONG rangeEnd =
        (m_zip.m_nScanEnd > rangeStart && m_zip.m_nScanEnd <= m_length) ? m_zip.m_nScanEnd : m_length;
    m_file.Seek(static_cast<LONGLONG>(rangeStart), CFile::begin);

    const ULONGLONG windowCount = (rangeEnd - rangeStart) / kWindowSize;
    {
        // A package smaller than one window is scanned by the tail scan alone.
        HeapBuffer window = windowCount > 0 ? AllocateBuffer(kWindowSize) : HeapBuffer();
        if (windowCount > 0 && !window) return false;
        SendMessageW(m_zip.m_hProgressWnd, WM_PROGRESS_RANGE, 0, 1000);

        ULONGLONG windowsDone = 0;
        while (windowsDone < windowCount) {
            if (IsStopRequested() || m_zip.m_bCentralDirFound) break;
            if (ScanWindow(window.get(), windowsDone) == WindowResult::Stopped) break;
        }
    }
    ScanTail(rangeEnd);
    return true;
}

PackageScanner::WindowResult PackageScanner::ScanWindow(unsigned char* window, ULONGLONG& windowsDone) {
    const ULONGLONG windowStart = m_file.GetPosition();
    ReadUpTo(m_file, window, kWindowSize);

    std::size_t i = 0;
    ULONGLONG jumpedWindows = 0;  // above 0 once an entry's data reaches past this window
    while (i < kWindowTestEnd && !m_zip.m_bCentralDirFound) {
        // The running flag is read before every stretch of plain bytes and before every
        // signature: a stop from a progress handler is seen before the next test, and
        // one from another thread within 10,000 bytes.
        if (IsStopRequested()) return WindowResult::Stopped;
        if (windowStart + i < m_resumeAt) {
            i = static_cast<std::size_t>(std::min<ULONGLONG>(kWindowTestEnd, m_resumeAt - windowStart));
            ReportPosition(windowStart + i);
            continue;
        }
        // Plain bytes only advance the position; between two progress points nothing
        // but a signature needs attention.
        const std::size_t segmentEnd = std::min(kWindowTestEnd, NextProgressPoint(windowStart, i));
        const std::size_t at = FindSignature(window, i, segmentEnd);
        if (at == segmentEnd) {
            i = segmentEnd;
            ReportIfProgressPoint(windowStart + i);
            continue;
        }
        i = at;
        if (IsStopRequested()) return WindowResult::Stopped;
        ULONGLONG resume = 0;
        ULONGLONG ownedEnd = 0;
        const EntryData::Place place = Locate(windowStart + i, ownedEnd);
        if (place == EntryData::Place::Inside) {
            resume = ownedEnd - windowStart;
        } else if (IsCentralHeaderAt(window + i)) {
            Record(windowStart + i);
            m_zip.m_bCentralDirFound = true;
            ReportIfProgressPoint(windowStart + i);
            break;
        } else {
            std::memcpy(m_foundHeader.bytes, window + i, kLocalHeaderLength);
            if (!IsPlausibleHeader(m_foundHeader)) {
                i += kLocalHeaderLength;
                ReportPosition(windowStart + i);
                continue;
            }
            RecordLocalHeader(windowStart + i, place);
            m_entryData.Begin(m_foundHeader, windowStart + i);
            // The entry's data is skipped by its compressed size alone (its ZIP64 one
            // when the header says so); the scan resumes name length + extra length
            // bytes before the data's end, which only costs a few tests.
            resume = i + m_entryData.DeclaredCompressedSize() + kLocalHeaderLength;
            // Data that begins with a local header is a package of its own, and the
            // size field does not say where it ends as surely as the data does.
            const ULONGLONG dataAt = i + kLocalHeaderLength + static_cast<ULONGLONG>(m_foundHeader.FileNameLength()) +
                                     m_foundHeader.ExtraFieldLength();
            const bool holdsAPackage =
                dataAt + 4 <= kWindowSize ? IsLocalHeaderAt(window + dataAt) : LocalHeaderAt(windowStart + dataAt);
            if (holdsAPackage && Locate(windowStart + dataAt, ownedEnd) == EntryData::Place::Inside)
                resume = ownedEnd - windowStart;
        }
        const ULONGLONG windowsAhead = resume / kWindowSize;
        if (windowsAhead == 0) {
            i = static_cast<std::size_t>(resume);
            ReportPosition(windowStart + i);
            continue;
        }
        jumpedWindows = windowsAhead;
        ReportPosition(windowStart + windowsAhead * kWindowSize);
        break;
    }

    const ULONGLONG scanPosition = jumpedWindows ? windowStart + jumpedWindows * kWindowSize : windowStart + i;
    const ULONGLONG nextWindow = scanPosition >= kWindowOverlap ? scanPosition - kWindowOverlap : 0;
    m_file.Seek(static_cast<LONGLONG>(nextWindow), CFile::begin);
    windowsDone += jumpedWindows ? jumpedWindows : 1;
    return WindowResult::Finished;
}

void PackageScanner::ScanTail(ULONGLONG rangeEnd) {
    const ULONGLONG tailStart = m_file.GetPosition();
    if (tailStart >= rangeEnd) return;
    // A scan that has already ended would refuse the tail's first test anyway.
    if (m_zip.m_bCentralDirFound || IsStopRequested()) return;

    const ULONGLONG tailLength64 = rangeEnd - tailStart;
    if (tailLength64 > SIZE_MAX) return;
    const std::size_t tailLength = static_cast<std::size_t>(tailLength64);
    HeapBuffer tail = AllocateBuffer(tailLength);
    if (!tail) return;
    ReadUpTo(m_file, tail.get(), tailLength);
    if (tailLength < 4) return;

    const unsigned char* bytes = tail.get();
    const std::size_t testEnd = tailLength - 3;  // every position with four bytes left
    std::size_t i = 0;
    while (i < testEnd && !m_zip.m_bCentralDirFound) {
        if (IsStopRequested()) return;
        if (tailStart + i < m_resumeAt) {
            i = static_cast<std::size_t>(std::min<ULONGLONG>(testEnd, m_resumeAt - tailStart));
            ReportPosition(tailStart + i);
            continue;
        }
        const std::size_t segmentEnd = std::min(testEnd, NextProgressPoint(tailStart, i));
        const std::size_t at = FindSignature(bytes, i, segmentEnd);
        if (at == segmentEnd) {
            i = segmentEnd;
            ReportIfProgressPoint(tailStart + i);
            continue;
        }
        i = at;
        if (IsStopRequested()) return;
        ULONGLONG ownedEnd = 0;
        const EntryData::Place place = Locate(tailStart + i, ownedEnd);
        if (place == EntryData::Place::Inside) {
            i = static_cast<std::size_t>(std::min<ULONGLONG>(testEnd, ownedEnd - tailStart));
            ReportPosition(tailStart + i);
            continue;
        }
        if (IsCentralHeaderAt(bytes + i)) {
            Record(tailStart + i);
            m_zip.m_bCentralDirFound = true;
            ReportIfProgressPoint(tailStart + i);
            break;
        }
        // The tail records every other local header signature without a test, and
        // reads on inside the entry's data: whether what it meets there is the
        // entry's own is judged when it is met.
        RecordLocalHeader(tailStart + i, place);
        if (tailLength - i >= kLocalHeaderLength) {
            std::memcpy(m_foundHeader.bytes, bytes + i, kLocalHeaderLength);
            m_entryData.Begin(m_foundHeader, tailStart + i);
        } else {
            m_entryData.Forget();
        }
        i += 4;
        ReportPosition(tailStart + i);
    }
}

bool PackageScanner::LocalHeaderAt(ULONGLONG offset) {
    if (offset >= m_length || m_length - offset < 4) return false;
    const ULONGLONG kept = m_file.GetPosition();
    unsigned char bytes[4] = {};
    m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    const bool found = ReadUpTo(m_file, bytes, 4) == 4 && IsLocalHeaderAt(bytes);
    m_file.Seek(static_cast<LONGLONG>(kept), CFile::begin);
    return found;
}

EntryData::Place PackageScanner::Locate(ULONGLONG position, ULONGLONG& end) {
    const EntryData::Place place = m_entryData.Locate(position, end);
    if (place == EntryData::Place::Inside) m_resumeAt = std::max(m_resumeAt, end);
    return place;
}

}  // namespace

bool ScanPackage(Zip& zip, ULONGLONG packageLength, UnsettledOffsets& unsettled) {
    PackageScanner scanner(zip, packageLength, unsettled);
    return scanner.Run();
}

}  // namespace zip_salvage
