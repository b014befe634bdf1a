#pragma once
// The two halves of Zip::Unzip and what they share. Internal to the engine.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/Zip.h"
#include "platform/core/ZipFormat.h"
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

// Packages stored whole inside the package: an attached document, the workbook
// behind a chart. Where such a package ends is known from its own end record
// better than from a size field; EntryData asks for it.
class EmbeddedPackages {
public:
    EmbeddedPackages(CFile& file, ULONGLONG packageLength) : m_file(file), m_length(packageLength) {}

    // True when the local header at headerOffset is a stored entry whose data is a
    // package of its own; end is then the offset just past that inner package,
    // found from the inner package's own end record, else from the entry's declared
    // size, and the end of the file when the inner package was cut. The file's
    // position is left as it was. dataBytes: the entry's first four data bytes when
    // the caller holds them, else null (they are read then).
    bool Find(const zip_format::LocalFileHeader& header, ULONGLONG headerOffset, const unsigned char* dataBytes,
              ULONGLONG& end);

private:
    // Where the end record of the package that begins at start ends, or 0.
    ULONGLONG EndRecordFor(ULONGLONG start);
    ULONGLONG EndRecordAt(const unsigned char* record, ULONGLONG at, ULONGLONG start) const;

    CFile& m_file;
    const ULONGLONG m_length;
    // End records met so far, by the start of the package that each describes;
    // every byte is searched once, however many inner packages ask.
    std::unordered_map<ULONGLONG, ULONGLONG> m_endsByStart;
    ULONGLONG m_searchedTo = 0;
};

// Deflate's best ratio: a stream of length n never decodes to more than about
// 1,032 n bytes, so an honest package expands at most this much in all.
constexpr ULONGLONG kLargestExpansion = 1032;

// The data of the entry whose local header the scan recorded last. A local header
// or central directory signature met inside that entry's sound data is part of it
// (an attached document, deflated or stored, whole or cut; a picture whose bytes
// happen to match) and is not the package's own. Damaged data owns nothing, so the
// scan resynchronises inside it as before, and a size field that lies cannot hide
// the real entries after it: every end is proved by the data itself.
// - deflated: the stream ends cleanly and its output matches the CRC of the header
//   or of the descriptor after it; or it runs to the end of the file without error;
// - stored: the data is a package of its own, which ends where its end record says
//   (EmbeddedPackages); or its bytes match the header's CRC; or the file ends inside
//   it and the header is self-consistent (method stored, equal sizes); or, given no
//   sizes, a descriptor after it gives both as exactly the data's length.
// Each entry's data is judged once, when a signature first lies past its start,
// and only when the header leaves the question open: a signature at or past the
// declared end of a sized entry, or just after a descriptor that spans a streamed
// entry's data, is outside without reading it. All judging together reads and
// decodes at most a few times the package, so a hostile file costs linear time.
class EntryData {
public:
    EntryData(CFile& file, ULONGLONG packageLength);

    // The local header just recorded at headerOffset is the entry asked about from
    // now on. Forget: none is (a header cut by the end of the file).
    void Begin(const zip_format::LocalFileHeader& header, ULONGLONG headerOffset);
    void Forget() { m_active = false; }

    // True when the signature at position lies inside the sound data of that entry;
    // end is then where its data ends (the end of the file for a cut entry). The
    // file's position is left as it was.
    bool Owns(ULONGLONG position, ULONGLONG& end);

private:
    // Where the sound data that the signature at position may lie in ends; m_dataStart
    // when it owns nothing.
    ULONGLONG Judge(ULONGLONG position);
    ULONGLONG JudgeStored(ULONGLONG position);
    ULONGLONG JudgeDeflated();
    bool IsSpannedByDescriptor(ULONGLONG position);
    ULONGLONG SpanningDescriptor();
    bool DescriptorCrcAt(ULONGLONG at, std::uint32_t crc);
    // Reads up to count bytes at offset, counted against the reading allowance.
    std::size_t ReadAt(ULONGLONG offset, unsigned char* buffer, std::size_t count);
    // Two chunks for reading and decoding, shared by every judging.
    unsigned char* Buffers();

    CFile& m_file;
    const ULONGLONG m_length;
    EmbeddedPackages m_embedded;
    zip_format::LocalFileHeader m_header;
    ULONGLONG m_headerOffset = 0;
    ULONGLONG m_dataStart = 0;
    ULONGLONG m_end = 0;
    bool m_active = false;
    bool m_judged = false;
    // What all judging may still read from the package and decode, in bytes.
    ULONGLONG m_readAllowance;
    ULONGLONG m_decodeAllowance;
    std::unique_ptr<unsigned char[]> m_buffers;
};

// What one output file has cost so far: its bytes, and the blocks charged for them.
struct FileCharge {
    ULONGLONG bytes = 0;
    ULONGLONG blocks = 0;
};

// What the salvage may still write. Output is counted as the file system spends
// it: every file and every folder takes at least one block and one inode, its
// name takes room in its folder, and a file's bytes are rounded up to whole
// blocks, so a million tiny files or empty folders cost what they really take. Two bounds hold over the whole call:
// - in total no more than kLargestExpansion times the package's length, which no
//   honest package reaches, while a crafted one (many headers sharing one stream,
//   a size field that lies, a name of hundreds of folders) is stopped there;
// - never so much that the output's file system falls below its free-space floor
//   or its free-inode floor, so that the desktop and the other programs of the
//   session keep room to work.
// Every Take* is true when the output may be made now and counts it as made; false
// once either bound would be passed, and every later call is refused too.
class OutputBudget {
public:
    // floor 0: the default floor for the output folder's file system.
    OutputBudget(ULONGLONG packageLength, const CString& outFolder, ULONGLONG floor);

    // A folder about to be made, under a name of nameLength bytes (which its parent
    // folder must hold too).
    bool TakeFolder(std::size_t nameLength);
    // A file about to be made (empty, or about to be written): its first block and
    // its name's place in its folder.
    bool TakeFile(FileCharge& file, std::size_t nameLength);
    // bytes more for a file started with TakeFile.
    bool TakeBytes(FileCharge& file, ULONGLONG bytes);

    ULONGLONG Written() const { return m_written; }  // bytes written to files
    ULONGLONG Spent() const { return m_spent; }      // space charged, folders and rounding included
    ULONGLONG BlockSize() const { return m_block; }

    // The default floor: 1 % of the file system, but at least 128 MiB (room for a
    // session's logs, caches and the program's own later steps on a small disk)
    // and at most 1 GiB (a large disk need not keep tens of gigabytes idle).
    static ULONGLONG DefaultFloor(ULONGLONG fileSystemSize);
    // The inodes kept free: 1 % of them but at least 4,096, and never more than a
    // tenth of a (tiny) file system's inodes.
    static ULONGLONG DefaultInodeFloor(ULONGLONG fileSystemInodes);

private:
    // pending: space charged to the open file that it does not fill yet, which a
    // new measure would see as free.
    bool Spend(ULONGLONG space, ULONGLONG inodes, ULONGLONG bytes, ULONGLONG pending);
    // What the output folder's file system lets this user write before its floors.
    bool MeasureRoom();
    // The block size a charge is made of is known only once the room was measured.
    void MeasureOnce();

    const ULONGLONG m_limit;
    const CString m_folder;
    ULONGLONG m_floor;
    ULONGLONG m_block = 4096;        // the file system's allocation unit once measured
    bool m_measured = false;
    ULONGLONG m_written = 0;
    ULONGLONG m_spent = 0;
    ULONGLONG m_room = 0;            // space that may be spent before the free space is measured again
    ULONGLONG m_inodeRoom = 0;       // likewise for files and folders
    ULONGLONG m_sinceMeasure = 0;    // space spent since then
    ULONGLONG m_inodesSinceMeasure = 0;
    bool m_exhausted = false;
};

}  // namespace zip_salvage
