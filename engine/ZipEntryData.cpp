// Whether a signature that the scan meets lies inside the sound data of the entry
// recorded before it (see EntryData in ZipSalvage.h).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/ZipSalvage.h"

namespace zip_salvage {
namespace {

using namespace zip_format;

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kRawDeflateWindowBits = -15;
// Judging may read the package a few times over (an attachment inside an entry
// whose data is damaged further on is judged again for each of its headers), never
// more: beyond that, data is left unjudged and owns nothing, as before the rule.
constexpr ULONGLONG kReadsOfThePackage = 4;
constexpr ULONGLONG kSmallestAllowance = 16u << 20;

ULONGLONG Times(ULONGLONG factor, ULONGLONG length) {
    return length > std::numeric_limits<ULONGLONG>::max() / factor - kSmallestAllowance
               ? std::numeric_limits<ULONGLONG>::max()
               : kSmallestAllowance + factor * length;
}

// A streaming writer gives CRC and sizes only in a descriptor after the data.
bool IsStreamed(const LocalFileHeader& h) {
    return (h.Flags() & kFlagDataDescriptor) && h.CompressedSize() == 0 && h.UncompressedSize() == 0;
}
// Its 64-bit sizes stand in the extra field, which the scan does not read.
bool HasZip64Sizes(const LocalFileHeader& h) {
    return h.SignedVersionNeeded() >= kZip64Version &&
           (h.CompressedSize() == kZip64SizeMarker || h.UncompressedSize() == kZip64SizeMarker);
}
// As the extraction reads the data: the method decides, another method falls back
// to the sizes.
bool IsStoredData(const LocalFileHeader& h) {
    if (h.CompressionMethod() == kMethodStored) return true;
    if (h.CompressionMethod() == kMethodDeflated) return false;
    return h.CompressedSize() == h.UncompressedSize();
}

}  // namespace

EntryData::EntryData(CFile& file, ULONGLONG packageLength)
    : m_file(file),
      m_length(packageLength),
      m_embedded(file, packageLength),
      m_readAllowance(Times(kReadsOfThePackage, packageLength)),
      m_decodeAllowance(Times(kLargestExpansion, packageLength)) {}

void EntryData::Begin(const LocalFileHeader& header, ULONGLONG headerOffset) {
    m_header = header;
    m_headerOffset = headerOffset;
    m_dataStart = headerOffset + kLocalHeaderLength + header.FileNameLength() + header.ExtraFieldLength();
    m_end = m_dataStart;
    m_active = true;
    m_judged = false;
}

bool EntryData::Owns(ULONGLONG position, ULONGLONG& end) {
    // A signature inside the header's own name or extra field is not in its data.
    if (!m_active || position < m_dataStart) return false;
    if (!m_judged) {
        const ULONGLONG kept = m_file.GetPosition();
        m_end = Judge(position);
        m_judged = true;
        m_file.Seek(static_cast<LONGLONG>(kept), CFile::begin);
    }
    if (position >= m_end) return false;
    end = m_end;
    return true;
}

ULONGLONG EntryData::Judge(ULONGLONG position) {
    // Once the allowance is spent, data is left unjudged.
    if (m_readAllowance == 0) return m_dataStart;
    const bool sized = !IsStreamed(m_header) && !HasZip64Sizes(m_header);
    if (!sized && IsSpannedByDescriptor(position)) return m_dataStart;
    if (IsStoredData(m_header)) return JudgeStored(position);
    if (sized && position >= m_dataStart + m_header.CompressedSize()) return m_dataStart;
    return JudgeDeflated();
}

ULONGLONG EntryData::JudgeStored(ULONGLONG position) {
    ULONGLONG innerEnd = 0;
    if (m_embedded.Find(m_header, m_headerOffset, nullptr, innerEnd)) return innerEnd;
    if (IsStreamed(m_header)) return SpanningDescriptor();
    if (HasZip64Sizes(m_header)) return m_dataStart;
    const ULONGLONG size = m_header.CompressedSize();
    const ULONGLONG declaredEnd = m_dataStart + size;
    if (position >= declaredEnd) return m_dataStart;
    // Cut by the end of the file: nothing is left to check but the header itself.
    if (declaredEnd > m_length)
        return m_header.CompressionMethod() == kMethodStored && size == m_header.UncompressedSize() ? m_length
                                                                                                      : m_dataStart;
    unsigned char* chunk = Buffers();
    uLong crc = crc32(0L, Z_NULL, 0);
    for (ULONGLONG at = m_dataStart; at < declaredEnd;) {
        const auto want = static_cast<std::size_t>(std::min<ULONGLONG>(kChunk, declaredEnd - at));
        const std::size_t got = ReadAt(at, chunk, want);
        if (got == 0) return m_dataStart;
        crc = crc32(crc, chunk, static_cast<uInt>(got));
        at += got;
    }
    return crc == m_header.Crc32() || DescriptorCrcAt(declaredEnd, static_cast<std::uint32_t>(crc)) ? declaredEnd
                                                                                                  : m_dataStart;
}

ULONGLONG EntryData::JudgeDeflated() {
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return m_dataStart;
    unsigned char* input = Buffers();
    unsigned char* output = input + kChunk;
    // A sized entry that decodes to more than it promised is damaged.
    const bool sized = !IsStreamed(m_header) && !HasZip64Sizes(m_header);
    const ULONGLONG promised = sized ? m_header.UncompressedSize() : std::numeric_limits<ULONGLONG>::max();
    uLong crc = crc32(0L, Z_NULL, 0);
    ULONGLONG end = m_dataStart;
    ULONGLONG at = m_dataStart;
    for (;;) {
        const std::size_t got = ReadAt(at, input, kChunk);
        if (got == 0) {
            // The file ends inside a stream that had no fault: a cut entry, unless
            // its header said it ends before the file does.
            const bool cut = !sized || m_dataStart + m_header.CompressedSize() > m_length;
            if (at >= m_length && cut) end = m_length;
            break;
        }
        stream.next_in = input;
        stream.avail_in = static_cast<uInt>(got);
        int result = Z_OK;
        bool fault = false;
        do {
            stream.next_out = output;
            stream.avail_out = kChunk;
            result = inflate(&stream, Z_NO_FLUSH);
            const std::size_t made = kChunk - stream.avail_out;
            if (made > m_decodeAllowance || stream.total_out > promised) {
                fault = true;
                break;
            }
            m_decodeAllowance -= made;
            crc = crc32(crc, output, static_cast<uInt>(made));
        } while (result == Z_OK && stream.avail_out == 0);
        if (fault) break;
        if (result == Z_STREAM_END) {
            // zlib leaves the bytes after the stream's last one unread.
            const ULONGLONG streamEnd = at + got - stream.avail_in;
            const auto sum = static_cast<std::uint32_t>(crc);
            if (sum == m_header.Crc32() || DescriptorCrcAt(streamEnd, sum)) end = streamEnd;
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) break;
        at += got;
    }
    inflateEnd(&stream);
    return end;
}

// A descriptor ends a streamed entry's data just before the signature at position
// when its compressed size is exactly the data's length: the entry ends there,
// which is proof enough without decoding it.
bool EntryData::IsSpannedByDescriptor(ULONGLONG position) {
    unsigned char tail[kZip64DataDescriptorLength] = {};
    if (position < m_dataStart + kDataDescriptorLength - 4) return false;
    const ULONGLONG from = std::max(m_dataStart, position - kZip64DataDescriptorLength);
    const std::size_t length = static_cast<std::size_t>(position - from);
    if (ReadAt(from, tail, length) < length) return false;
    const unsigned char* last = tail + length;  // one past the descriptor's last byte
    auto spans = [&](std::size_t descriptorLength, bool signed_, bool wide) {
        if (length < descriptorLength) return false;
        const unsigned char* d = last - descriptorLength;
        if (signed_ && !HasSignature(d, kDataDescriptorSignature)) return false;
        const unsigned char* sizes = d + (signed_ ? 8 : 4);
        const ULONGLONG compressed = wide ? ReadLe64(sizes) : ReadLe32(sizes);
        return compressed == position - descriptorLength - m_dataStart;
    };
    return spans(kDataDescriptorLength, true, false) || spans(kDataDescriptorLength - 4, false, false) ||
           spans(kZip64DataDescriptorLength, true, true) || spans(kZip64DataDescriptorLength - 4, false, true);
}

// Stored data without sizes ends at the first descriptor whose sizes are both
// exactly the data's length.
ULONGLONG EntryData::SpanningDescriptor() {
    unsigned char* chunk = Buffers();
    constexpr std::size_t kLongest = kZip64DataDescriptorLength;
    for (ULONGLONG at = m_dataStart; at < m_length;) {
        const std::size_t got = ReadAt(at, chunk, kChunk);
        const bool last = got == m_length - at;
        if (got < kDataDescriptorLength || (!last && got < kLongest)) return m_dataStart;
        // A descriptor cut by the chunk's end is met again at the next chunk's start.
        const std::size_t whole = last ? got : got - kLongest + 1;
        for (std::size_t i = 0; i + kDataDescriptorLength <= got && i < whole; ++i) {
            const void* hit = std::memchr(chunk + i, 'P', whole - i);
            if (!hit) break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - chunk);
            if (i + kDataDescriptorLength > got || !HasSignature(chunk + i, kDataDescriptorSignature)) continue;
            const ULONGLONG length = at + i - m_dataStart;
            const unsigned char* sizes = chunk + i + 8;
            if (ReadLe32(sizes) == length && ReadLe32(sizes + 4) == length) return at + i;
            if (i + kLongest <= got && ReadLe64(sizes) == length && ReadLe64(sizes + 8) == length) return at + i;
        }
        at += whole;
    }
    return m_dataStart;
}

bool EntryData::DescriptorCrcAt(ULONGLONG at, std::uint32_t crc) {
    unsigned char descriptor[8] = {};
    if (ReadAt(at, descriptor, sizeof descriptor) < sizeof descriptor) return false;
    const unsigned char* field = HasSignature(descriptor, kDataDescriptorSignature) ? descriptor + 4 : descriptor;
    return ReadLe32(field) == crc;
}

unsigned char* EntryData::Buffers() {
    // Made once, and not cleared: only bytes read or decoded into them are used.
    if (!m_buffers) m_buffers = std::make_unique_for_overwrite<unsigned char[]>(2 * kChunk);
    return m_buffers.get();
}

std::size_t EntryData::ReadAt(ULONGLONG offset, unsigned char* buffer, std::size_t count) {
    if (offset >= m_length) return 0;
    count = static_cast<std::size_t>(std::min<ULONGLONG>({count, m_length - offset, m_readAllowance}));
    if (count == 0) return 0;
    m_readAllowance -= count;
    m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    return static_cast<std::size_t>(ReadUpTo(m_file, buffer, count));
}

}  // namespace zip_salvage
