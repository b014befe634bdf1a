#pragma once
// The two halves of Zip::Unzip and what they share. Internal to the engine.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/salvage/Zip.h"
#include "platform/core/ZipFormat.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

namespace zip_salvage {

// Offsets that the scan recorded inside data it could not settle: a deflate stream
// that a stored block carries past the end of the file, which a cut attachment
// and a picture with bytes missing show alike. Their entries are sound, so they
// are salvaged, yet they may be an attachment's: they never replace a part.
using UnsettledOffsets = std::unordered_set<ULONGLONG>;

// The scan: fills zip.m_HeaderOffsets from the open package of the given length.
// False only when the window buffer cannot be had; nothing has been sent then.
bool ScanPackage(Zip& zip, ULONGLONG packageLength, UnsettledOffsets& unsettled);

// The extraction: writes the entry behind every recorded offset below outFolder.
// Leaves the package open; the caller closes it and sends the final progress.
// False when it was cut short by a failed write or by one of the output's bounds.
bool ExtractEntries(Zip& zip, const CString& outFolder, ULONGLONG packageLength, const UnsettledOffsets& unsettled);

// An entry's CRC and sizes as its local header gives them. Writers that ask for
// version 4.5 may give 64-bit sizes in the ZIP64 extra field, but only for a size
// field that holds 0xFFFFFFFF; some put a high version in every header of an
// ordinary package, whose 32-bit sizes then stand.
struct DeclaredSizes {
    ULONGLONG crc = 0;
    ULONGLONG compressed = 0;
    ULONGLONG uncompressed = 0;
    bool zip64 = false;     // the extra field gave them: a descriptor then has 64-bit sizes
    bool streamed = false;  // CRC and sizes follow the data (see IsStreamed)
    bool known = true;      // false while a size field says 0xFFFFFFFF and no extra field answers it
};
DeclaredSizes ReadDeclaredSizes(const zip_format::LocalFileHeader& header, const std::string& extra);
// Flag bit 3 with compressed size 0: the data ends at its descriptor, whatever the
// header's CRC and uncompressed size say (a writer to a pipe gives the
// uncompressed size it knew beforehand and no more).
bool IsStreamed(const zip_format::LocalFileHeader& header, ULONGLONG compressedSize);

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

    // True when the local header, whose data begins at dataStart, is a stored entry
    // whose data is a package of its own; end is then the offset just past that inner package,
    // found from the inner package's own end record, else from the entry's declared
    // size, and the end of the file when the inner package was cut. The file's
    // position is left as it was. dataBytes: the entry's first four data bytes when
    // the caller holds them, else null (they are read then).
    bool Find(const zip_format::LocalFileHeader& header, const DeclaredSizes& sizes, ULONGLONG dataStart,
              const unsigned char* dataBytes, ULONGLONG& end);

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
// What the judging of entry data may spend, in lengths of the package (beyond a
// floor of 16 MiB each). Reading: an attachment inside an entry whose data is
// damaged further on is judged again for each of its headers. Decoding: a part
// that a signature falls in is decoded once; a crafted stream that decodes to
// a thousand times its length is left unjudged, as is, rarely, a package made
// mostly of text that shrank more than eight times, which then costs no more than
// the scan did before its data was judged.
constexpr ULONGLONG kReadsOfThePackage = 4;
constexpr ULONGLONG kDecodesOfThePackage = 8;

// The data of the entry whose local header the scan recorded last. A local header
// or central directory signature met inside that entry's sound data is part of it
// (an attached document, deflated or stored, whole or cut; a picture whose bytes
// happen to match) and is not the package's own. Damaged data owns nothing, so the
// scan resynchronises inside it as before, and a size field that lies cannot hide
// the real entries after it: every end is proved by the data itself.
// - deflated: the stream ends cleanly and its output matches the CRC of the header
//   or of the descriptor after it; or it runs to the end of the file without error.
//   A stream without sizes that the file ends inside a stored block proves nothing
//   (bytes missing from a picture put the rest of the file there): it owns only
//   what is not an entry of its own, and an entry whose data matches its CRC is
//   taken from it;
// - stored: the data is a package of its own, which ends where its end record says
//   (EmbeddedPackages); or its bytes match the header's CRC; or the file ends inside
//   it and the header is self-consistent (method stored, equal sizes); or, given no
//   sizes, a descriptor after it, signed or not, gives both as exactly the data's
//   length.
// Sizes are those that the header declares, 64-bit ones from its ZIP64 extra field
// included; a streamed header's count for nothing.
// Each entry's data is judged once, when a signature first lies past its start,
// and only when the header leaves the question open: a signature at or past the
// declared end of a sized entry, or just after a descriptor that spans a streamed
// entry's data, is outside without reading it. All judging together reads the
// package at most kReadsOfThePackage times and decodes at most kDecodesOfThePackage
// times its length (beyond a small floor), so a hostile file costs linear time;
// what it cannot afford is left unjudged and owns nothing.
class EntryData {
public:
    // Where a signature met by the scan stands.
    enum class Place {
        Outside,    // not in the entry's sound data: the scan takes it as it comes
        Inside,     // the entry's own: nothing is recorded before the end given
        Unsettled,  // a sound entry inside a stream that proves nothing: recorded
    };

    EntryData(CFile& file, ULONGLONG packageLength);

    // The local header just recorded at headerOffset is the entry asked about from
    // now on. Forget: none is (a header cut by the end of the file).
    void Begin(const zip_format::LocalFileHeader& header, ULONGLONG headerOffset);
    void Forget() { m_active = false; }

    // The compressed size that the header declares, the ZIP64 one included: how far
    // the scan may step over its data. The file's position is left as it was.
    ULONGLONG DeclaredCompressedSize();

    // Where the signature at position stands; for Inside, end is where the scan goes
    // on (the end of the entry's data, the end of the file for a cut entry). The
    // file's position is left as it was.
    Place Locate(ULONGLONG position, ULONGLONG& end);

private:
    // The entry being judged.
    struct Subject {
        zip_format::LocalFileHeader header;
        ULONGLONG headerOffset = 0;
        ULONGLONG dataStart = 0;
        DeclaredSizes sizes;
        bool sizesRead = false;
    };
    // How an entry's data was judged.
    struct Verdict {
        ULONGLONG end = 0;       // where the sound data ends; the data's start when it owns nothing
        bool checksum = false;   // its CRC matched
        bool unsettled = false;  // cut inside a stored block
    };

    const DeclaredSizes& Sizes();
    bool IsStoredData();
    bool IsSized();
    // Judges the data for the signature at position.
    Verdict Judge(ULONGLONG position);
    Verdict JudgeStored(ULONGLONG position);
    Verdict JudgeDeflated();
    bool IsSpannedByDescriptor(ULONGLONG position);
    // Where stored data without sizes ends, with the CRC that its descriptor gives.
    ULONGLONG SpanningDescriptor(std::uint32_t& crc);
    // The length of a descriptor without its signature that ends at `at` and gives
    // both sizes as exactly the data's length, with its CRC; 0 when none does.
    std::size_t UnsignedDescriptorBefore(ULONGLONG at, std::uint32_t& crc);
    bool DescriptorCrcAt(ULONGLONG at, std::uint32_t crc);
    // The CRC-32 of the bytes from..to; false when they cannot all be read.
    bool CrcOf(ULONGLONG from, ULONGLONG to, std::uint32_t& crc);
    // Whether the local header at position stands before data that matches its CRC
    // (or that the allowances leave unjudged, as the scan took such headers before).
    bool IsSoundEntryAt(ULONGLONG position);
    // Reads up to count bytes at offset, counted against the reading allowance.
    std::size_t ReadAt(ULONGLONG offset, unsigned char* buffer, std::size_t count);
    // Two chunks for reading and decoding, shared by every judging.
    unsigned char* Buffers();

    CFile& m_file;
    const ULONGLONG m_length;
    EmbeddedPackages m_embedded;
    Subject m_subject;
    Verdict m_verdict;
    bool m_active = false;
    bool m_judged = false;
    // Set when an allowance ran out during a judging.
    bool m_starved = false;
    // Set while an entry met inside unsettled data proves its own soundness.
    bool m_proving = false;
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
