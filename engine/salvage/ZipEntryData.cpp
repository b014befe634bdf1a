// Whether a signature that the scan meets lies inside the sound data of the entry
// recorded before it (see EntryData in ZipSalvage.h).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/salvage/ZipSalvage.h"

namespace zip_salvage {
namespace {

using namespace zip_format;

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kRawDeflateWindowBits = -15;
constexpr ULONGLONG kSmallestAllowance = 16u << 20;
constexpr std::size_t kUnsignedDescriptorLength = kDataDescriptorLength - 4;
constexpr std::size_t kUnsignedZip64DescriptorLength = kZip64DataDescriptorLength - 4;

ULONGLONG Times(ULONGLONG factor, ULONGLONG length) {
    return length > (std::numeric_limits<ULONGLONG>::max() - kSmallestAllowance) / factor
               ? std::numeric_limits<ULONGLONG>::max()
               : kSmallestAllowance + factor * length;
}

// Whether zlib stands inside a stored block with bytes still to copy: inflateMark
// gives -1 in its upper half and the bytes left in its lower half then.
bool IsInsideStoredBlock(z_stream& stream) {
    const long mark = inflateMark(&stream);
    return (mark >> 16) == -1 && (mark & 0xFFFF) != 0;
}

// A descriptor's compressed and uncompressed sizes, both exactly length.
bool SizesAre(const unsigned char* sizes, bool wide, ULONGLONG length) {
    return wide ? ReadLe64(sizes) == length && ReadLe64(sizes + 8) == length
                : ReadLe32(sizes) == length && ReadLe32(sizes + 4) == length;
}

}  // namespace

EntryData::EntryData(CFile& file, ULONGLONG packageLength)
    : m_file(file),
      m_length(packageLength),
      m_embedded(file, packageLength),
      m_readAllowance(Times(kReadsOfThePackage, packageLength)),
      m_decodeAllowance(Times(kDecodesOfThePackage, packageLength)) {}

void EntryData::Begin(const LocalFileHeader& header, ULONGLONG headerOffset) {
    m_subject = Subject{};
    m_subject.header = header;
    m_subject.headerOffset = headerOffset;
    m_subject.dataStart = headerOffset + kLocalHeaderLength + header.FileNameLength() + header.ExtraFieldLength();
    m_verdict = Verdict{m_subject.dataStart};
    m_active = true;
    m_judged = false;
}

const DeclaredSizes& EntryData::Sizes() {
    Subject& s = m_subject;
    if (s.sizesRead) return s.sizes;
    s.sizesRead = true;
    // Only a size field that says 0xFFFFFFFF sends the reader to the extra field.
    // That read is not counted against the allowance: the scan steps over the data
    // by the size it gives, and each header's extra field is read once at most.
    std::string extra;
    const bool marked =
        s.header.CompressedSize() == kZip64SizeMarker || s.header.UncompressedSize() == kZip64SizeMarker;
    const ULONGLONG extraAt = s.headerOffset + kLocalHeaderLength + s.header.FileNameLength();
    if (marked && s.header.SignedVersionNeeded() >= kZip64Version && extraAt < m_length) {
        extra.resize(static_cast<std::size_t>(std::min<ULONGLONG>(s.header.ExtraFieldLength(), m_length - extraAt)));
        const ULONGLONG kept = m_file.GetPosition();
        m_file.Seek(static_cast<LONGLONG>(extraAt), CFile::begin);
        ReadUpTo(m_file, reinterpret_cast<unsigned char*>(extra.data()), extra.size());
        m_file.Seek(static_cast<LONGLONG>(kept), CFile::begin);
    }
    s.sizes = ReadDeclaredSizes(s.header, extra);
    return s.sizes;
}

bool EntryData::IsSized() { return !Sizes().streamed && Sizes().known; }

// As the extraction reads the data: the method decides, another method falls back
// to the sizes.
bool EntryData::IsStoredData() {
    const std::uint16_t method = m_subject.header.CompressionMethod();
    if (method == kMethodStored) return true;
    if (method == kMethodDeflated) return false;
    return Sizes().compressed == Sizes().uncompressed;
}

ULONGLONG EntryData::DeclaredCompressedSize() { return Sizes().compressed; }

EntryData::Place EntryData::Locate(ULONGLONG position, ULONGLONG& end) {
    // A signature inside the header's own name or extra field is not in its data.
    if (!m_active || position < m_subject.dataStart) return Place::Outside;
    const ULONGLONG kept = m_file.GetPosition();
    if (!m_judged) {
        m_verdict = Judge(position);
        m_judged = true;
    }
    Place place = Place::Outside;
    if (position < m_verdict.end) {
        place = Place::Inside;
        end = m_verdict.end;
        // A stream that proves nothing owns only what is no entry: the scan steps over
        // this signature alone, and takes an entry whose data is sound.
        if (m_verdict.unsettled) {
            end = position + 1;
            if (IsSoundEntryAt(position)) place = Place::Unsettled;
        }
    }
    m_file.Seek(static_cast<LONGLONG>(kept), CFile::begin);
    return place;
}

bool EntryData::IsSoundEntryAt(ULONGLONG position) {
    LocalFileHeader header;
    if (ReadAt(position, header.bytes, kLocalHeaderLength) < kLocalHeaderLength ||
        header.Signature() != kLocalHeaderSignature)
        return false;
    const Subject subject = m_subject;
    const Verdict verdict = m_verdict;
    Begin(header, position);
    m_starved = false;
    m_proving = true;
    const Verdict own = Judge(m_subject.dataStart);
    m_proving = false;
    const bool sound = (own.checksum && !own.unsettled) || m_starved;
    m_subject = subject;
    m_verdict = verdict;
    m_judged = true;
    return sound;
}

EntryData::Verdict EntryData::Judge(ULONGLONG position) {
    const Verdict nothing{m_subject.dataStart};
    // Once the allowance is spent, data is left unjudged.
    if (m_readAllowance == 0) {
        m_starved = true;
        return nothing;
    }
    const bool sized = IsSized();
    if (!sized && IsSpannedByDescriptor(position)) return nothing;
    if (IsStoredData()) return JudgeStored(position);
    if (sized && position - m_subject.dataStart >= Sizes().compressed) return nothing;
    return JudgeDeflated();
}

EntryData::Verdict EntryData::JudgeStored(ULONGLONG position) {
    const Subject& s = m_subject;
    const Verdict nothing{s.dataStart};
    const DeclaredSizes& sizes = Sizes();
    ULONGLONG innerEnd = 0;
    if (m_embedded.Find(s.header, sizes, s.dataStart, nullptr, innerEnd)) return Verdict{innerEnd};
    if (sizes.streamed) {
        std::uint32_t descriptorCrc = 0;
        const ULONGLONG end = SpanningDescriptor(descriptorCrc);
        std::uint32_t crc = 0;
        // The lengths prove the end; the CRC, read only when a signature asks whether
        // the data is sound, proves the bytes.
            const bool checksum = m_proving && end > s.dataStart && CrcOf(s.dataStart, end, crc) && crc == descriptorCrc;
        return Verdict{end, checksum};
    }
    if (!sizes.known) return nothing;
    const ULONGLONG size = sizes.compressed;
    if (position - s.dataStart >= size) return nothing;
    // Cut by the end of the file: nothing is left to check but the header itself.
    if (s.dataStart > m_length || size > m_length - s.dataStart) {
        const bool consistent = s.header.CompressionMethod() == kMethodStored && size == sizes.uncompressed;
        return consistent ? Verdict{m_length} : nothing;
    }
    const ULONGLONG declaredEnd = s.dataStart + size;
    std::uint32_t crc = 0;
    if (!CrcOf(s.dataStart, declaredEnd, crc)) return nothing;
    if (crc == sizes.crc || DescriptorCrcAt(declaredEnd, crc)) return Verdict{declaredEnd, true};
    return nothing;
}

EntryData::Verdict EntryData::JudgeDeflated() {
    const Subject& s = m_subject;
    Verdict verdict{s.dataStart};
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return verdict;
    unsigned char* input = Buffers();
    unsigned char* output = input + kChunk;
    // A sized entry that decodes to more than it promised is damaged.
    const bool sized = IsSized();
    const ULONGLONG promised = sized ? Sizes().uncompressed : std::numeric_limits<ULONGLONG>::max();
    uLong crc = crc32(0L, Z_NULL, 0);
    ULONGLONG at = s.dataStart;
    for (;;) {
        const std::size_t got = ReadAt(at, input, kChunk);
        if (got == 0) {
            // The file ends inside a stream that had no fault: a cut entry, unless
            // its header said it ends before the file does.
            const bool cut = !sized || s.dataStart > m_length || Sizes().compressed > m_length - s.dataStart;
            if (at >= m_length && cut) {
                verdict.end = m_length;
                // A sized entry's header says that the file was cut; without sizes,
                // a stored block that the file ends inside may as well have swallowed
                // a gap and the entries after it.
                verdict.unsettled = !sized && IsInsideStoredBlock(stream);
            }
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
            if (made > m_decodeAllowance) m_starved = true;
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
            if (sum == Sizes().crc || DescriptorCrcAt(streamEnd, sum)) verdict = Verdict{streamEnd, true};
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) break;
        at += got;
    }
    inflateEnd(&stream);
    return verdict;
}

// A descriptor ends a streamed entry's data just before the signature at position
// when its compressed size is exactly the data's length: the entry ends there,
// which is proof enough without decoding it.
bool EntryData::IsSpannedByDescriptor(ULONGLONG position) {
    const ULONGLONG dataStart = m_subject.dataStart;
    unsigned char tail[kZip64DataDescriptorLength] = {};
    if (position < dataStart + kUnsignedDescriptorLength) return false;
    const ULONGLONG from = std::max(dataStart, position - kZip64DataDescriptorLength);
    const std::size_t length = static_cast<std::size_t>(position - from);
    if (ReadAt(from, tail, length) < length) return false;
    const unsigned char* last = tail + length;  // one past the descriptor's last byte
    auto spans = [&](std::size_t descriptorLength, bool signed_, bool wide) {
        if (length < descriptorLength) return false;
        const unsigned char* d = last - descriptorLength;
        if (signed_ && !HasSignature(d, kDataDescriptorSignature)) return false;
        const unsigned char* sizes = d + (signed_ ? 8 : 4);
        const ULONGLONG compressed = wide ? ReadLe64(sizes) : ReadLe32(sizes);
        return compressed == position - descriptorLength - dataStart;
    };
    return spans(kDataDescriptorLength, true, false) || spans(kUnsignedDescriptorLength, false, false) ||
           spans(kZip64DataDescriptorLength, true, true) || spans(kUnsignedZip64DescriptorLength, false, true);
}

// Stored data without sizes ends at the first descriptor whose sizes are both
// exactly the data's length: a signed one wherever it stands, one without its
// signature where a header follows it or the file ends.
ULONGLONG EntryData::SpanningDescriptor(std::uint32_t& crc) {
    const ULONGLONG dataStart = m_subject.dataStart;
    unsigned char* chunk = Buffers();
    constexpr std::size_t kLongest = kZip64DataDescriptorLength;
    for (ULONGLONG at = dataStart; at < m_length;) {
        const std::size_t got = ReadAt(at, chunk, kChunk);
        const bool last = got == m_length - at;
        if (got < kDataDescriptorLength || (!last && got < kLongest)) break;
        // A descriptor cut by the chunk's end is met again at the next chunk's start.
        const std::size_t whole = last ? got : got - kLongest + 1;
        for (std::size_t i = 0; i + 4 <= got && i < whole; ++i) {
            const void* hit = std::memchr(chunk + i, 'P', whole - i);
            if (!hit) break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - chunk);
            if (i + 4 > got) break;
            const ULONGLONG here = at + i;
            if (i + kDataDescriptorLength <= got && HasSignature(chunk + i, kDataDescriptorSignature)) {
                const unsigned char* sizes = chunk + i + 8;
                const ULONGLONG length = here - dataStart;
                if (SizesAre(sizes, false, length) || (i + kLongest <= got && SizesAre(sizes, true, length))) {
                    crc = ReadLe32(chunk + i + 4);
                    return here;
                }
            } else if (HasSignature(chunk + i, kLocalHeaderSignature) ||
                       HasSignature(chunk + i, kCentralHeaderSignature)) {
                const std::size_t length = UnsignedDescriptorBefore(here, crc);
                if (length > 0) return here - length;
            }
        }
        at += whole;
    }
    const std::size_t length = UnsignedDescriptorBefore(m_length, crc);
    return length > 0 ? m_length - length : dataStart;
}

std::size_t EntryData::UnsignedDescriptorBefore(ULONGLONG at, std::uint32_t& crc) {
    const ULONGLONG dataStart = m_subject.dataStart;
    unsigned char tail[kUnsignedZip64DescriptorLength] = {};
    for (const bool wide : {false, true}) {
        const std::size_t length = wide ? kUnsignedZip64DescriptorLength : kUnsignedDescriptorLength;
        if (at < dataStart + length) return 0;
        if (ReadAt(at - length, tail, length) < length) return 0;
        if (SizesAre(tail + 4, wide, at - length - dataStart)) {
            crc = ReadLe32(tail);
            return length;
        }
    }
    return 0;
}

bool EntryData::DescriptorCrcAt(ULONGLONG at, std::uint32_t crc) {
    unsigned char descriptor[8] = {};
    if (ReadAt(at, descriptor, sizeof descriptor) < sizeof descriptor) return false;
    const unsigned char* field = HasSignature(descriptor, kDataDescriptorSignature) ? descriptor + 4 : descriptor;
    return ReadLe32(field) == crc;
}

bool EntryData::CrcOf(ULONGLONG from, ULONGLONG to, std::uint32_t& crc) {
    unsigned char* chunk = Buffers();
    uLong sum = crc32(0L, Z_NULL, 0);
    for (ULONGLONG at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<ULONGLONG>(kChunk, to - at));
        const std::size_t got = ReadAt(at, chunk, want);
        if (got == 0) return false;
        sum = crc32(sum, chunk, static_cast<uInt>(got));
        at += got;
    }
    crc = static_cast<std::uint32_t>(sum);
    return true;
}

unsigned char* EntryData::Buffers() {
    // Made once, and not cleared: only bytes read or decoded into them are used.
    if (!m_buffers) m_buffers = std::make_unique_for_overwrite<unsigned char[]>(2 * kChunk);
    return m_buffers.get();
}

std::size_t EntryData::ReadAt(ULONGLONG offset, unsigned char* buffer, std::size_t count) {
    if (offset >= m_length) return 0;
    const ULONGLONG inFile = std::min<ULONGLONG>(count, m_length - offset);
    if (inFile > m_readAllowance) m_starved = true;
    count = static_cast<std::size_t>(std::min(inFile, m_readAllowance));
    if (count == 0) return 0;
    m_readAllowance -= count;
    m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    return static_cast<std::size_t>(ReadUpTo(m_file, buffer, count));
}

}  // namespace zip_salvage
