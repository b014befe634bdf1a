// The second half of a salvage: every recorded offset is taken as a local file
// header, and the entry behind it is written below the output folder. Sizes come
// from the local header (or a data descriptor), never from the central directory.
// The method field decides how the data is read where it names one of the two
// methods in use; any other value falls back to the sizes: equal sizes mean stored.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <zlib.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ZipFormat.h"
#include "engine/ProgressReporter.h"
#include "engine/salvage/ZipEntryName.h"
#include "engine/salvage/ZipSalvage.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

namespace zip_salvage {
namespace {

using namespace zip_format;

constexpr std::uint16_t kNameLengthLimit = 1024;  // names of this length or more are skipped
constexpr std::size_t kInflateBlockSize = 16384;
constexpr int kRawDeflateWindowBits = -15;  // no zlib header, no trailer
// Stored data is copied in pieces of this size so that a large entry needs no buffer of its own size.
constexpr std::size_t kStoredCopyPiece = 1u << 20;

struct EntrySizes {
    ULONGLONG crc = 0;
    ULONGLONG compressed = 0;
    ULONGLONG uncompressed = 0;
};

std::vector<CString> SplitPieces(const CString& name) {
    std::vector<CString> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(kPathSeparator, start);
        if (end == CString::npos) end = name.size();
        if (end > start) pieces.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A full disk or quota shows when a file or folder is made as well as when it is written.
bool IsOutOfSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// What one extracted copy of an entry came to. A copy is complete when all of its
// promised bytes were there, read or decoded without damage to exactly the promised
// size, and the result matches the recorded CRC-32.
struct CopyResult {
    bool complete = false;
    bool damaged = false;  // a data error, a stream that could not go on, or a failed read or write
    ULONGLONG bytes = 0;
    ULONGLONG crc = 0;     // CRC-32 of the bytes given
};

// A later copy of a name replaces the earlier one only when it is at least as sound:
// a complete copy replaces anything (of two complete copies the later wins, as a
// package rewritten in place appends its new version), and a damaged or cut copy
// replaces only a damaged or cut one that it matches or beats in bytes.
bool Replaces(const CopyResult& later, const CopyResult& earlier) {
    return later.complete || (!earlier.complete && later.bytes >= earlier.bytes);
}

// A file written, under the name bytes that gave it, with how sound its copy was.
struct ExtractedFile {
    std::string name;
    CopyResult copy;
};

// The path below the output folder of the document's main part.
CString MainPartKey() { return CString(L"word") + kPathSeparator + L"document.xml"; }

// Where an entry's file goes: its folder, held open, and its name there.
struct OutputPlace {
    CFolder folder;
    const CFolder* parent = nullptr;
    CString fileName;
    CString key;  // the path below the output folder, which names the entry's file
};

class EntryExtractor {
public:
    EntryExtractor(Zip& zip, const CString& outFolder, ULONGLONG packageLength, OutputBudget& budget,
                   const UnsettledOffsets& unsettled)
        : m_zip(zip), m_package(zip.m_File), m_length(packageLength), m_budget(budget), m_unsettled(unsettled) {
        m_outFolder.Open(outFolder);
    }

    void Extract(std::size_t index);
    // Set once a write failed or a bound was reached: the salvage ends there.
    bool CutShort() const { return m_cutShort; }

private:
    bool LookUpDataDescriptor(std::size_t index, ULONGLONG dataStart, bool zip64Descriptor, EntrySizes& sizes);
    bool IsStreamedDeflateCutShort(std::size_t index, ULONGLONG dataStart, const DeclaredSizes& declared) const;
    // Makes the entry's folders (each charged to the budget) and finds its place.
    bool PrepareOutput(const std::string& nameBytes, OutputPlace& place);
    bool OpenFolder(const CFolder& parent, const CString& piece, CFolder& folder);
    // A name beside the entry's file that nothing stands at, for a copy that must
    // not touch the earlier one until it has proved itself.
    bool PickTemporaryName(const OutputPlace& place, CString& name) const;
    bool OpenOutput(const OutputPlace& place, const CString& name, CFile& output);
    // Writes through the budget; false (and the salvage cut short) when refused or failed.
    bool WriteOut(CFile& output, const unsigned char* bytes, std::size_t count);
    // The entry's data as its method (or, for another method, its sizes) says; the
    // package stands at the data's first byte. Fills all but complete.
    CopyResult CopyData(CFile& output, const EntrySizes& sizes, ULONGLONG present);
    // A null output only tries the data: nothing is written or charged.
    CopyResult CopyStored(CFile* output, ULONGLONG size);
    CopyResult Inflate(CFile* output, const EntrySizes& sizes, ULONGLONG present);

    Zip& m_zip;
    CFile& m_package;
    CFolder m_outFolder;
    const ULONGLONG m_length;
    OutputBudget& m_budget;
    const UnsettledOffsets& m_unsettled;
    LocalFileHeader m_header;
    FileCharge m_charge;  // the file being written
    // Where the data of every entry extracted so far began. No two entries of an
    // honest package share their first data byte; many headers aimed at one
    // stream are how a package multiplies its output.
    std::unordered_set<ULONGLONG> m_dataStarts;
    // Every file written so far, by its path below the output folder.
    std::unordered_map<std::wstring, ExtractedFile> m_extracted;
    // The furthest that any entry's data reaches by its sizes.
    ULONGLONG m_claimedEnd = 0;
    bool m_cutShort = false;
};

void EntryExtractor::Extract(std::size_t index) {
    m_package.Seek(static_cast<LONGLONG>(m_zip.m_HeaderOffsets[index]), CFile::begin);
    if (ReadUpTo(m_package, m_header.bytes, kLocalHeaderLength) < kLocalHeaderLength) return;  // a header cut by the end
    if (m_header.Signature() != kLocalHeaderSignature || m_header.FileNameLength() >= kNameLengthLimit) return;

    const ULONGLONG afterHeader = m_package.GetPosition();
    std::string nameBytes(m_header.FileNameLength(), '\0');
    // A name cut by the end of the file is not the entry's name: nothing is made under it.
    if (ReadUpTo(m_package, reinterpret_cast<unsigned char*>(nameBytes.data()), nameBytes.size()) < nameBytes.size())
        return;
    // Nor is a header whose extra field the end cut: its entry has no data to give.
    std::string extra(m_header.ExtraFieldLength(), '\0');
    if (ReadUpTo(m_package, reinterpret_cast<unsigned char*>(extra.data()), extra.size()) < extra.size()) return;
    // A name with a zero byte in it is no name a writer gives: cut there, it could
    // stand for another part ("word/document.xml\0.bak").
    if (nameBytes.find('\0') != std::string::npos) return;
    const ULONGLONG dataStart = afterHeader + nameBytes.size() + extra.size();
    m_package.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);

    const DeclaredSizes declared = ReadDeclaredSizes(m_header, extra);
    EntrySizes sizes{declared.crc, declared.compressed, declared.uncompressed};
    // A streamed entry's header values mean nothing until its descriptor confirms them.
    if (declared.streamed) sizes = EntrySizes{};

    // Flags compared as a number, not bit 3 tested: the descriptor is looked up for
    // any flags of 8 or more.
    if (afterHeader + 12 < m_length && m_header.SignedFlags() >= 8 && index + 1 < m_zip.m_HeaderOffsets.size()) {
        LookUpDataDescriptor(index, dataStart, declared.zip64, sizes);
        m_package.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);
    } else if (IsStreamedDeflateCutShort(index, dataStart, declared)) {
        // A streaming writer gives the sizes only in a descriptor after the data, and
        // the file was cut before it (no header follows this one): the stream is
        // decoded as far as the file goes, and its own end marks the data's end.
        sizes.compressed = m_length - dataStart;
        sizes.uncompressed = ~0ull;
    }
    // Folders and empty files give no file, and no folders either: an empty entry
    // has nothing to put in them, whatever its CRC says.
    if (sizes.compressed == 0 && sizes.uncompressed == 0) return;
    if (!m_dataStarts.insert(dataStart).second) return;
    // A header inside the data that an earlier header claims is the scan's reading
    // of damaged data: most likely a part of an attached package. It may give a name
    // the package lacks, never replace one it has, and never stand for the
    // document's main part, whose text would then be the attachment's.
    const ULONGLONG offset = m_zip.m_HeaderOffsets[index];
    const bool nested = offset < m_claimedEnd;
    const bool guest = nested || m_unsettled.count(offset) != 0;
    const ULONGLONG claimed = dataStart < m_length ? std::min(sizes.compressed, m_length - dataStart) : 0;
    m_claimedEnd = std::max(m_claimedEnd, dataStart + claimed);

    OutputPlace place;
    if (!PrepareOutput(nameBytes, place)) return;
    if (nested && place.key == MainPartKey()) return;
    const auto earlier = m_extracted.find(place.key);
    if (guest && earlier != m_extracted.end()) return;
    // Two names that read alike are two parts (a Latin-1 "\xE4" and a UTF-8 "\xC3\xA4"),
    // and one file cannot hold both: the later is refused.
    if (earlier != m_extracted.end() && earlier->second.name != nameBytes) return;
    // The first copy of a name is written in place; a later one beside it, so that
    // an earlier sound copy survives a worse one.
    CString writtenName = place.fileName;
    if (earlier != m_extracted.end() && !PickTemporaryName(place, writtenName)) return;
    CFile output;
    if (!OpenOutput(place, writtenName, output)) return;
    // An entry cut by the end of the file keeps what survives: the stored bytes up
    // to the end, or what decodes from them. Nothing from beyond the end can reach
    // the file, and data that ends exactly at the end is whole.
    const ULONGLONG available = dataStart < m_length ? m_length - dataStart : 0;
    const ULONGLONG present = std::min(sizes.compressed, available);
    CopyResult copy;
    if (present > 0) copy = CopyData(output, sizes, present);
    // Every copy is checked against its CRC; a mismatch only makes it weaker than a
    // sound copy of the same name, and what it gave is kept all the same.
    copy.complete = !copy.damaged && present == sizes.compressed && copy.bytes == sizes.uncompressed &&
                    copy.crc == sizes.crc;
    output.Close();
    const int folder = place.parent->Descriptor();
    if (earlier == m_extracted.end()) {
        m_extracted.emplace(place.key, ExtractedFile{nameBytes, copy});
    } else if (!m_cutShort && Replaces(copy, earlier->second.copy) &&
               ::renameat(folder, ToUtf8(writtenName).c_str(), folder, ToUtf8(place.fileName).c_str()) == 0) {
        earlier->second.copy = copy;
    } else {
        ::unlinkat(folder, ToUtf8(writtenName).c_str(), 0);
    }
}

bool EntryExtractor::IsStreamedDeflateCutShort(std::size_t index, ULONGLONG dataStart,
                                               const DeclaredSizes& declared) const {
    return declared.streamed && m_header.CompressionMethod() == kMethodDeflated &&
           index + 1 == m_zip.m_HeaderOffsets.size() && dataStart < m_length;
}

bool EntryExtractor::LookUpDataDescriptor(std::size_t index, ULONGLONG dataStart, bool zip64Descriptor,
                                          EntrySizes& sizes) {
    // An entry's descriptor stands just before the next recorded offset (the next
    // local header or the central directory).
    const std::size_t length = zip64Descriptor ? kZip64DataDescriptorLength : kDataDescriptorLength;
    const ULONGLONG next = m_zip.m_HeaderOffsets[index + 1];
    if (next < length) return false;
    unsigned char descriptor[kZip64DataDescriptorLength] = {};
    m_package.Seek(static_cast<LONGLONG>(next - length), CFile::begin);
    ReadUpTo(m_package, descriptor, length);
    EntrySizes found;
    found.crc = ReadLe32(descriptor + 4);
    found.compressed = zip64Descriptor ? ReadLe64(descriptor + 8) : ReadLe32(descriptor + 8);
    found.uncompressed = zip64Descriptor ? ReadLe64(descriptor + 16) : ReadLe32(descriptor + 12);
    // Some writers give the sizes in the header and only the CRC after the data.
    if (sizes.crc == 0 && sizes.compressed == found.compressed && sizes.uncompressed == found.uncompressed) {
        sizes.crc = found.crc;
        return true;
    }
    if (sizes.compressed != 0 || sizes.uncompressed != 0) return false;
    // Data that deflate made larger (a picture) is refused by the size order alone;
    // a compressed size that is exactly the data's length up to the descriptor is
    // its own proof. Without its signature the descriptor is 4 bytes shorter.
    const ULONGLONG descriptorStart =
        next - length + (HasSignature(descriptor, kDataDescriptorSignature) ? 0 : 4);
    const bool spansTheData = descriptorStart >= dataStart && found.compressed == descriptorStart - dataStart;
    if (found.compressed > found.uncompressed && !spansTheData) return false;
    sizes = found;
    return true;
}

bool EntryExtractor::PrepareOutput(const std::string& nameBytes, OutputPlace& place) {
    m_zip.m_PathParts.clear();
    CString name = DecodeEntryName(nameBytes, m_header.Flags());
    // "\\" separates folders as "/" does.
    std::replace(name.begin(), name.end(), L'\\', kPathSeparator);
    std::vector<CString> pieces = SplitPieces(name);
    // A ".." piece would lead outside the output folder.
    if (std::any_of(pieces.begin(), pieces.end(), [](const CString& p) { return p == L".."; })) return false;
    // Without a separator after its first character the name has no folders; a
    // leading separator only anchors it in the output folder.
    const int lastSeparator = name.ReverseFind(kPathSeparator);
    place.fileName = name.Mid(lastSeparator + 1);
    if (place.fileName.empty() || place.fileName == L".") return false;
    if (lastSeparator >= 1) {
        m_zip.m_PathParts = pieces;
        pieces.pop_back();
    } else {
        pieces.clear();
    }

    // Every piece is opened below the one before without following links, so no
    // link standing in the output folder can carry a write elsewhere.
    place.parent = &m_outFolder;
    for (const CString& piece : pieces) {
        if (piece == L".") continue;
        CFolder child;
        if (!OpenFolder(*place.parent, piece, child)) return false;
        place.folder = std::move(child);
        place.parent = &place.folder;
        place.key += piece;
        place.key += kPathSeparator;
    }
    place.key += place.fileName;
    return true;
}

bool EntryExtractor::OpenFolder(const CFolder& parent, const CString& piece, CFolder& folder) {
    // A folder costs a block and an inode like a file does; only one that is made
    // here is charged, so the folders every entry shares cost once.
    struct stat st {};
    const std::string native = ToUtf8(piece);
    const bool exists = ::fstatat(parent.Descriptor(), native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
    if (!exists && !m_budget.TakeFolder(native.size())) {
        m_cutShort = true;
        return false;
    }
    if (!folder.OpenChild(parent, piece)) {
        if (IsOutOfSpace(errno)) m_cutShort = true;
        return false;
    }
    return true;
}

bool EntryExtractor::PickTemporaryName(const OutputPlace& place, CString& name) const {
    // The output folder is the salvage's own, so a free name is found at once; the
    // bound only keeps a folder crowded by someone else from holding the salvage.
    constexpr int kAttempts = 64;
    for (int n = 0; n < kAttempts; ++n) {
        name = L".~salvage" + CString(std::to_wstring(n)) + L".tmp";
        struct stat st {};
        if (::fstatat(place.parent->Descriptor(), ToUtf8(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            return true;
    }
    return false;
}

bool EntryExtractor::OpenOutput(const OutputPlace& place, const CString& name, CFile& output) {
    if (!m_budget.TakeFile(m_charge, ToUtf8(name).size())) {
        m_cutShort = true;
        return false;
    }
    if (!output.OpenIn(*place.parent, name, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive)) {
        if (IsOutOfSpace(errno)) m_cutShort = true;
        return false;
    }
    return true;
}

bool EntryExtractor::WriteOut(CFile& output, const unsigned char* bytes, std::size_t count) {
    if (m_cutShort || !m_budget.TakeBytes(m_charge, count) || !output.Write(bytes, static_cast<UINT>(count))) {
        m_cutShort = true;
        return false;
    }
    return true;
}

CopyResult EntryExtractor::CopyData(CFile& output, const EntrySizes& sizes, ULONGLONG present) {
    const std::uint16_t method = m_header.CompressionMethod();
    if (method == kMethodStored) return CopyStored(&output, present);
    if (method != kMethodDeflated)
        return sizes.compressed == sizes.uncompressed ? CopyStored(&output, present) : Inflate(&output, sizes, present);
    if (sizes.compressed != sizes.uncompressed) return Inflate(&output, sizes, present);
    // Deflate may leave incompressible data (a picture) exactly as long as it was;
    // yet some writers mark stored data as deflated. The stream is tried first, and
    // the data is copied as it stands when it does not decode.
    const ULONGLONG dataStart = m_package.GetPosition();
    const CopyResult trial = Inflate(nullptr, sizes, present);
    m_package.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);
    const bool decodes = !trial.damaged && (present < sizes.compressed ||
                                            (trial.bytes == sizes.uncompressed && trial.crc == sizes.crc));
    return decodes ? Inflate(&output, sizes, present) : CopyStored(&output, present);
}

CopyResult EntryExtractor::CopyStored(CFile* output, ULONGLONG size) {
    CopyResult copy;
    copy.crc = crc32(0L, Z_NULL, 0);
    const std::size_t pieceSize = static_cast<std::size_t>(std::min<ULONGLONG>(size, kStoredCopyPiece));
    std::unique_ptr<unsigned char, decltype(&std::free)> piece(
        static_cast<unsigned char*>(std::malloc(pieceSize ? pieceSize : 1)), &std::free);
    copy.damaged = true;
    if (!piece) return copy;
    ULONGLONG remaining = size;
    while (remaining > 0) {
        const ULONGLONG want = std::min<ULONGLONG>(remaining, pieceSize);
        const ULONGLONG got = ReadUpTo(m_package, piece.get(), want);
        // A read or write that fails ends the entry; what was written stays.
        if (got > 0 && output && !WriteOut(*output, piece.get(), static_cast<std::size_t>(got))) return copy;
        copy.crc = crc32(copy.crc, piece.get(), static_cast<uInt>(got));
        copy.bytes += got;
        if (got < want) return copy;
        remaining -= want;
    }
    copy.damaged = false;
    return copy;
}

// Raw deflate in fixed 16,384-byte input blocks. Damaged data is met by starting a
// fresh stream one byte further on; the restarted stream's output only reaches the
// file once it has produced more than the damaged one had written.
// present is the part of the compressed size that lies inside the file: a stream
// cut by the end is decoded as far as it goes, and its resynchronisations spend
// no budget on bytes that do not exist.
CopyResult EntryExtractor::Inflate(CFile* output, const EntrySizes& sizes, ULONGLONG present) {
    unsigned char input[kInflateBlockSize] = {};
    unsigned char decoded[kInflateBlockSize] = {};
    CopyResult copy;
    copy.crc = crc32(0L, Z_NULL, 0);
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) {
        copy.damaged = true;
        return copy;
    }
    bool streamLive = true;  // a stream ended after Z_NEED_DICT or Z_MEM_ERROR yields nothing more
    // Any damage (a restart, a stream that could not go on) makes the copy
    // incomplete, and so weaker than a sound copy of the same name.
    bool damaged = false;
    ULONGLONG consumed = 0, produced = 0, written = 0;
    const UINT blockLength =
        static_cast<UINT>(std::min<ULONGLONG>(sizes.compressed, kInflateBlockSize));

    bool finished = false;
    while (!finished) {
        const ULONGLONG blockStart = m_package.GetPosition();
        // Only the bytes that the read brought are offered: a block cut short by the
        // end of the file never carries older bytes into the stream.
        const ULONGLONG got = ReadUpTo(m_package, input, blockLength);
        consumed += blockLength;
        stream.next_in = input;
        stream.avail_in = static_cast<uInt>(got);

        bool outputFull = false;
        do {
            stream.next_out = decoded;
            stream.avail_out = kInflateBlockSize;
            const int result = streamLive ? inflate(&stream, Z_NO_FLUSH) : Z_STREAM_ERROR;
            bool writeStep = false;
            switch (result) {
                case Z_OK:
                    writeStep = true;
                    break;
                case Z_STREAM_END:
                    writeStep = true;
                    finished = true;
                    break;
                case Z_NEED_DICT:
                    inflateEnd(&stream);
                    streamLive = false;
                    damaged = true;
                    writeStep = true;
                    break;
                case Z_DATA_ERROR:
                    // What the call decoded before it met the damage is sound, and is
                    // written before the stream restarts.
                    writeStep = true;
                    damaged = true;
                    break;
                case Z_MEM_ERROR:
                    inflateEnd(&stream);
                    streamLive = false;
                    damaged = true;
                    break;
                default:
                    break;
            }
            const std::size_t made = kInflateBlockSize - stream.avail_out;
            if (writeStep && made > 0 && stream.total_out > written) {
                // After a restart total_out counts from 0 again: only its excess over
                // what is already in the file is new. The excess never exceeds this
                // call's output, since every call that passes written writes.
                const std::size_t excess =
                    static_cast<std::size_t>(std::min<ULONGLONG>(stream.total_out - written, made));
                if (!output || WriteOut(*output, decoded, excess)) {
                    copy.crc = crc32(copy.crc, decoded, static_cast<uInt>(excess));
                    copy.bytes += excess;
                } else {
                    finished = true;
                    damaged = true;
                }
                produced += made;
                written = stream.total_out;
            }
            if (result == Z_DATA_ERROR) {
                m_package.Seek(static_cast<LONGLONG>(blockStart + 1), CFile::begin);
                consumed += 1;
                inflateEnd(&stream);
                streamLive = inflateInit2(&stream, kRawDeflateWindowBits) == Z_OK;
            }
            // A restarted stream waits for the next block, one byte further on.
            outputFull = stream.avail_out == 0 && result != Z_DATA_ERROR;
        } while (outputFull && !finished);

        if (produced >= sizes.uncompressed || consumed >= present) finished = true;
        // Nothing more to read: the package ends (or fails) here.
        if (got == 0) finished = true;
    }
    if (streamLive) inflateEnd(&stream);
    copy.damaged = damaged;
    return copy;
}

}  // namespace

bool ExtractEntries(Zip& zip, const CString& outFolder, ULONGLONG packageLength, const UnsettledOffsets& unsettled) {
    const std::size_t count = zip.m_HeaderOffsets.size();
    ProgressReporter progress(zip.m_hProgressWnd, 1000);
    progress.Report(0);
    OutputBudget budget(packageLength, outFolder, zip.m_nFreeSpaceFloor);
    EntryExtractor extractor(zip, outFolder, packageLength, budget, unsettled);
    for (std::size_t k = 0; k < count && !extractor.CutShort(); ++k) {
        // An entry that has begun is finished; the flag is read only between entries.
        if (IsStopRequested()) break;
        progress.Report(static_cast<LONGLONG>(PerMille(k, count)));
        try {
            extractor.Extract(k);
        } catch (...) {
            // Out of memory for this entry's name or path: it is given up, the rest go on.
        }
    }
    zip.m_nBytesWritten = budget.Written();
    zip.m_nSpaceUsed = budget.Spent();
    return !extractor.CutShort();
}

}  // namespace zip_salvage
