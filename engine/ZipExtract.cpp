// The second half of a salvage: every recorded offset is taken as a local file
// header, and the entry behind it is written below the output folder. Sizes come
// from the local header (or a data descriptor), never from the central directory;
// the compression method is never consulted: equal sizes mean stored data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/ZipFormat.h"
#include "engine/ZipSalvage.h"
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

// The ZIP64 extended information of an extra field supplies a 64-bit value for each
// 32-bit size field that holds 0xFFFFFFFF: first the uncompressed size, then the
// compressed size. A local header should carry both once either is needed, so a
// block of 16 bytes or more is read that way whichever field asked for it.
bool ApplyZip64Extra(const std::string& extra, EntrySizes& sizes, bool uncompressedMarked, bool compressedMarked) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(extra.data());
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::uint16_t id = ReadLe16(bytes + at);
        const std::uint16_t length = ReadLe16(bytes + at + 2);
        const std::size_t dataAt = at + 4;
        if (length > extra.size() - dataAt) break;
        if (id == kZip64ExtraFieldId) {
            const unsigned char* data = bytes + dataAt;
            if (length >= 16) {
                if (uncompressedMarked) sizes.uncompressed = ReadLe64(data);
                if (compressedMarked) sizes.compressed = ReadLe64(data + 8);
            } else if (length >= 8) {
                if (uncompressedMarked)
                    sizes.uncompressed = ReadLe64(data);
                else if (compressedMarked)
                    sizes.compressed = ReadLe64(data);
            }
            return true;
        }
        at = dataAt + length;
    }
    return false;
}

// A name that would lead outside the output folder once joined to it: one with a ".." piece.
bool LeavesFolder(const std::vector<CString>& pieces) {
    return std::any_of(pieces.begin(), pieces.end(), [](const CString& p) { return p == L".."; });
}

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

class EntryExtractor {
public:
    EntryExtractor(Zip& zip, const CString& outFolder, ULONGLONG packageLength)
        : m_zip(zip), m_package(zip.m_File), m_outFolder(outFolder), m_length(packageLength) {}

    void Extract(std::size_t index);

private:
    bool LookUpDataDescriptor(std::size_t index, bool zip64Descriptor, EntrySizes& sizes);
    bool BuildOutputPath(const std::string& nameBytes, CString& outputPath);
    void CopyStored(CFile& output, ULONGLONG size);
    void Inflate(CFile& output, const EntrySizes& sizes);

    Zip& m_zip;
    CFile& m_package;
    const CString& m_outFolder;
    const ULONGLONG m_length;
    LocalFileHeader m_header;
};

void EntryExtractor::Extract(std::size_t index) {
    m_package.Seek(static_cast<LONGLONG>(m_zip.m_HeaderOffsets[index]), CFile::begin);
    ReadUpTo(m_package, m_header.bytes, kLocalHeaderLength);
    if (m_header.Signature() != kLocalHeaderSignature || m_header.FileNameLength() >= kNameLengthLimit) return;

    const ULONGLONG afterHeader = m_package.GetPosition();
    EntrySizes sizes{m_header.Crc32(), m_header.CompressedSize(), m_header.UncompressedSize()};

    std::string nameBytes(m_header.FileNameLength(), '\0');
    ReadUpTo(m_package, reinterpret_cast<unsigned char*>(nameBytes.data()), nameBytes.size());
    std::string extra(m_header.ExtraFieldLength(), '\0');
    ReadUpTo(m_package, reinterpret_cast<unsigned char*>(extra.data()), extra.size());
    const ULONGLONG dataStart = m_package.GetPosition();

    // Writers that ask for version 4.5 may give 64-bit sizes in the extra field, but
    // only for a size field that says so; some put a high version in every header of
    // an ordinary package.
    bool zip64Descriptor = false;
    if (m_header.SignedVersionNeeded() >= kZip64Version) {
        const bool uncompressedMarked = m_header.UncompressedSize() == kZip64SizeMarker;
        const bool compressedMarked = m_header.CompressedSize() == kZip64SizeMarker;
        zip64Descriptor = ApplyZip64Extra(extra, sizes, uncompressedMarked, compressedMarked);
    }

    // Flags compared as a number, not bit 3 tested: the descriptor is looked up for
    // any flags of 8 or more.
    if (afterHeader + 12 < m_length && m_header.SignedFlags() >= 8 && index + 1 < m_zip.m_HeaderOffsets.size()) {
        LookUpDataDescriptor(index, zip64Descriptor, sizes);
        m_package.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);
    }
    // Folders and empty files give no file.
    if (sizes.crc == 0 && sizes.compressed == 0 && sizes.uncompressed == 0) return;

    CString outputPath;
    if (!BuildOutputPath(nameBytes, outputPath)) return;

    CFile output;
    if (!output.Open(outputPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive)) return;
    // Only data that ends before the end of the file is taken: an entry cut by the
    // end keeps an empty file, and nothing from beyond the end can reach it.
    if (dataStart < m_length && sizes.compressed < m_length - dataStart) {
        if (sizes.compressed == sizes.uncompressed)
            CopyStored(output, sizes.compressed);
        else
            Inflate(output, sizes);
    }
    output.Close();
}

bool EntryExtractor::LookUpDataDescriptor(std::size_t index, bool zip64Descriptor, EntrySizes& sizes) {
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
    if (sizes.compressed != 0 || sizes.uncompressed != 0 || found.compressed > found.uncompressed) return false;
    sizes = found;
    return true;
}

bool EntryExtractor::BuildOutputPath(const std::string& nameBytes, CString& outputPath) {
    m_zip.m_PathParts.clear();
    CString name = WidenBytes(nameBytes);
    // "\" separates folders as "/" does.
    std::replace(name.begin(), name.end(), L'\\', kPathSeparator);
    std::vector<CString> pieces = SplitPieces(name);
    if (LeavesFolder(pieces)) return false;

    outputPath = m_outFolder;
    const int lastSeparator = name.ReverseFind(kPathSeparator);
    if (lastSeparator < 1) {
        // No folder, or only a leading separator: the name is appended whole, and so
        // still lands inside the output folder.
        outputPath += name;
        return true;
    }
    m_zip.m_PathParts = std::move(pieces);
    for (std::size_t p = 0; p + 1 < m_zip.m_PathParts.size(); ++p) {
        outputPath += m_zip.m_PathParts[p];
        _wmkdir(outputPath);  // a folder that exists already is simply used
        outputPath += kPathSeparator;
    }
    outputPath += name.Mid(lastSeparator + 1);
    return true;
}

void EntryExtractor::CopyStored(CFile& output, ULONGLONG size) {
    const std::size_t pieceSize = static_cast<std::size_t>(std::min<ULONGLONG>(size, kStoredCopyPiece));
    std::unique_ptr<unsigned char, decltype(&std::free)> piece(
        static_cast<unsigned char*>(std::malloc(pieceSize ? pieceSize : 1)), &std::free);
    if (!piece) return;
    ULONGLONG remaining = size;
    while (remaining > 0) {
        const ULONGLONG want = std::min<ULONGLONG>(remaining, pieceSize);
        const ULONGLONG got = ReadUpTo(m_package, piece.get(), want);
        // A read or write that fails ends the entry; what was written stays.
        if (got > 0 && !output.Write(piece.get(), static_cast<UINT>(got))) return;
        if (got < want) return;
        remaining -= want;
    }
}

// Raw deflate in fixed 16,384-byte input blocks. Damaged data is met by starting a
// fresh stream one byte further on; the restarted stream's output only reaches the
// file once it has produced more than the damaged one had written.
void EntryExtractor::Inflate(CFile& output, const EntrySizes& sizes) {
    unsigned char input[kInflateBlockSize] = {};
    unsigned char decoded[kInflateBlockSize] = {};
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return;
    bool streamLive = true;  // a stream ended after Z_NEED_DICT or Z_MEM_ERROR yields nothing more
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
                    writeStep = true;
                    break;
                case Z_DATA_ERROR:
                    m_package.Seek(static_cast<LONGLONG>(blockStart + 1), CFile::begin);
                    consumed += 1;
                    inflateEnd(&stream);
                    streamLive = inflateInit2(&stream, kRawDeflateWindowBits) == Z_OK;
                    break;
                case Z_MEM_ERROR:
                    inflateEnd(&stream);
                    streamLive = false;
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
                if (!output.Write(decoded, static_cast<UINT>(excess))) finished = true;
                produced += made;
                written = stream.total_out;
            }
            outputFull = stream.avail_out == 0;
        } while (outputFull && !finished);

        if (produced >= sizes.uncompressed || consumed >= sizes.compressed) finished = true;
        // Nothing more to read: the package ends (or fails) here.
        if (got == 0) finished = true;
    }
    if (streamLive) inflateEnd(&stream);
}

}  // namespace

void ExtractEntries(Zip& zip, const CString& outFolder, ULONGLONG packageLength) {
    const std::size_t count = zip.m_HeaderOffsets.size();
    SendProgressPosition(zip.m_hProgressWnd, 0);
    EntryExtractor extractor(zip, outFolder, packageLength);
    for (std::size_t k = 0; k < count; ++k) {
        // An entry that has begun is finished; the flag is read only between entries.
        if (IsStopRequested()) break;
        SendProgressPosition(zip.m_hProgressWnd, PerMille(k, count));
        try {
            extractor.Extract(k);
        } catch (...) {
            // Out of memory for this entry's name or path: it is given up, the rest go on.
        }
    }
}

}  // namespace zip_salvage
