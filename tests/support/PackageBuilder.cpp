/*
 * Writes ZIP packages byte by byte for the tests, well-formed or broken on purpose. PackageBuilder
 * keeps entries and raw byte runs in one list. Entries come from Stored, Deflated or Directory and
 * can be adjusted by UseDataDescriptor or UseZip64Sizes. Build writes the list in order, each
 * entry as local header, name, extra field, data and descriptor, then, if asked, the central
 * directory and its end record. The free helpers make content for such packages: raw deflate
 * streams, streams broken after good data, incompressible or markup-like bytes, flushed runs of
 * zeros, and local headers that overlap; DecodablePrefix shows how much of a stream inflates.
 */
#include "PackageBuilder.h"

#include <stdexcept>
#include <zlib.h>

namespace testing_support {

// Little-endian, as every ZIP field is; e.g. 0x1234 gives 34 12.
std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Low half first, so 0x12345678 gives 78 56 34 12; Le64 builds on it the same way.
std::string Le32(std::uint32_t value) { return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16)); }

std::string Le64(std::uint64_t value) { return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32)); }

// Feeds zlib in pieces of at most 2^30 bytes because crc32 takes a uInt length; an empty string
// gives 0.
std::uint32_t Crc32(const std::string& content) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(content.data());
    std::size_t left = content.size();
    while (left > 0) {
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, bytes, piece);
        bytes += piece;
        left -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// Window bits -15 give raw deflate with no zlib header or trailer, the form ZIP stores.
// deflateBound sizes the output so that one Z_FINISH call completes the stream; any other outcome
// throws after the stream is freed.
std::string RawDeflate(const std::string& content, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// Ends with a full flush instead of finishing, so the good data decodes completely. The output
// stops on a byte boundary with no final block, and the appended bytes are read as the next block
// header.
std::string DeflateThenDamage(const std::string& goodPart) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, goodPart.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(goodPart.data()));
    stream.avail_in = static_cast<uInt>(goodPart.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FULL_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // A flush that is not a finish reports Z_OK, not Z_STREAM_END.
    if (result != Z_OK) throw std::runtime_error("deflate failed");
    // A final block of type 3, which no decoder accepts.
    return out + std::string(8, '\xFF');
}

std::string IncompressibleBytes(std::size_t length, std::uint32_t seed) {
    std::string out(length, '\0');
    // Mixing seed into a fixed nonzero start keeps the state nonzero even for seed 0; a zero state
    // would stay zero under xorshift.
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t i = 0; i < length; i += 8) {
        // xorshift64*: fast and without structure deflate could use
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        std::uint64_t value = state * 0x2545F4914F6CDD1Dull;
        // Writes eight bytes per step, low byte first; the last step writes only the bytes still
        // inside length.
        for (std::size_t b = 0; b < 8 && i + b < length; ++b) out[i + b] = static_cast<char>(value >> (8 * b));
    }
    return out;
}

// Grows package with zero bytes when the patch would run past its end, so a patch may also append;
// e.g. a 4-byte patch at offset 10 of a 12-byte package leaves it 14 bytes long.
void OverwriteBytes(std::string& package, std::size_t offset, const std::string& patch) {
    if (package.size() < offset + patch.size()) package.resize(offset + patch.size());
    package.replace(offset, patch.size(), patch);
}

// Method 0 keeps content as it is, so both sizes equal its length.
PackageEntry PackageBuilder::Stored(std::string name, std::string content) {
    PackageEntry entry;
    entry.name = std::move(name);
    entry.header.method = 0;
    entry.header.crc32 = Crc32(content);
    entry.header.compressedSize = static_cast<std::uint32_t>(content.size());
    entry.header.uncompressedSize = static_cast<std::uint32_t>(content.size());
    entry.data = std::move(content);
    return entry;
}

// CRC and uncompressed size come from content, the compressed size from the deflated bytes.
PackageEntry PackageBuilder::Deflated(std::string name, const std::string& content, int level) {
    PackageEntry entry;
    entry.name = std::move(name);
    entry.header.method = zip_format::kMethodDeflated;
    entry.data = RawDeflate(content, level);
    entry.header.crc32 = Crc32(content);
    entry.header.compressedSize = static_cast<std::uint32_t>(entry.data.size());
    entry.header.uncompressedSize = static_cast<std::uint32_t>(content.size());
    return entry;
}

// Only a name and version 10; method, CRC, sizes and data keep their defaults.
PackageEntry PackageBuilder::Directory(std::string name) {
    PackageEntry entry;
    entry.name = std::move(name);
    entry.header.versionNeeded = 10;
    return entry;
}

// Moves CRC and sizes out of the local header into the descriptor fields, zeroes them in the
// header and sets the descriptor flag. A reader must then find the end of the data by itself,
// while the central header still gets the real values from the descriptor fields.
void PackageBuilder::UseDataDescriptor(PackageEntry& entry, DescriptorKind kind) {
    entry.descriptor = kind;
    entry.descriptorCrc32 = entry.header.crc32;
    entry.descriptorCompressedSize = entry.header.compressedSize;
    entry.descriptorUncompressedSize = entry.header.uncompressedSize;
    entry.header.flags |= zip_format::kFlagDataDescriptor;
    entry.header.crc32 = 0;
    entry.header.compressedSize = 0;
    entry.header.uncompressedSize = 0;
}

// Both 32-bit sizes become 0xFFFFFFFF, and a zip64 extra field of 16 bytes carries the real
// values, uncompressed first. The header's extra length follows extra unless it has been set
// explicitly.
void PackageBuilder::UseZip64Sizes(PackageEntry& entry) {
    const std::uint64_t uncompressed = entry.header.uncompressedSize;
    const std::uint64_t compressed = entry.header.compressedSize;
    entry.header.versionNeeded = 45;
    entry.header.uncompressedSize = 0xFFFFFFFF;
    entry.header.compressedSize = 0xFFFFFFFF;
    entry.extra += Le16(zip_format::kZip64ExtraFieldId) + Le16(16) + Le64(uncompressed) + Le64(compressed);
}

// Returns the stored entry so the caller can still adjust it before Build.
PackageEntry& PackageBuilder::Add(PackageEntry entry) {
    m_items.push_back(Item{true, std::move(entry), {}});
    return m_items.back().entry;
}

// Raw bytes go into the output as they stand between entries, with no header and no central
// record.
void PackageBuilder::AddRaw(std::string bytes) { m_items.push_back(Item{false, {}, std::move(bytes)}); }

namespace {

// 30 bytes of fixed fields. The name and extra lengths default to the real ones, but explicit
// values in the header override them, which lets a header point its data elsewhere.
std::string LocalHeaderBytes(const PackageEntry& e) {
    const LocalHeaderFields& h = e.header;
    return Le32(h.signature) + Le16(h.versionNeeded) + Le16(h.flags) + Le16(h.method) + Le16(h.modTime) +
           Le16(h.modDate) + Le32(h.crc32) + Le32(h.compressedSize) + Le32(h.uncompressedSize) +
           Le16(h.fileNameLength.value_or(static_cast<std::uint16_t>(e.name.size()))) +
           Le16(h.extraFieldLength.value_or(static_cast<std::uint16_t>(e.extra.size())));
}

// Signed puts the signature before CRC and sizes and Unsigned leaves it out, both with 32-bit
// sizes; Zip64Signed writes 64-bit sizes.
std::string DescriptorBytes(const PackageEntry& e) {
    switch (e.descriptor) {
        case DescriptorKind::None:
            return {};
        case DescriptorKind::Signed:
            return Le32(zip_format::kDataDescriptorSignature) + Le32(e.descriptorCrc32) + Le32(static_cast<std::uint32_t>(e.descriptorCompressedSize)) +
                   Le32(static_cast<std::uint32_t>(e.descriptorUncompressedSize));
        case DescriptorKind::Unsigned:
            return Le32(e.descriptorCrc32) + Le32(static_cast<std::uint32_t>(e.descriptorCompressedSize)) +
                   Le32(static_cast<std::uint32_t>(e.descriptorUncompressedSize));
        case DescriptorKind::Zip64Signed:
            return Le32(zip_format::kDataDescriptorSignature) + Le32(e.descriptorCrc32) + Le64(e.descriptorCompressedSize) +
                   Le64(e.descriptorUncompressedSize);
    }
    return {};
}

// With a descriptor, CRC and sizes come from the descriptor fields, because the local header holds
// zeros there. Version made by is 20, extra and comment are empty, and localOffset is where the
// entry's local header starts.
std::string CentralHeaderBytes(const PackageEntry& e, std::uint64_t localOffset) {
    const LocalHeaderFields& h = e.header;
    const bool described = e.descriptor != DescriptorKind::None;
    const std::uint32_t crc = described ? e.descriptorCrc32 : h.crc32;
    const std::uint32_t compressed =
        described ? static_cast<std::uint32_t>(e.descriptorCompressedSize) : h.compressedSize;
    const std::uint32_t uncompressed =
        described ? static_cast<std::uint32_t>(e.descriptorUncompressedSize) : h.uncompressedSize;
    return Le32(zip_format::kCentralHeaderSignature) + Le16(20) + Le16(h.versionNeeded) + Le16(h.flags) + Le16(h.method) + Le16(h.modTime) +
           Le16(h.modDate) + Le32(crc) + Le32(compressed) + Le32(uncompressed) +
           Le16(static_cast<std::uint16_t>(e.name.size())) + Le16(0) /* extra */ + Le16(0) /* comment */ +
           Le16(0) /* disk */ + Le16(0) /* internal attributes */ + Le32(0) /* external attributes */ +
           Le32(static_cast<std::uint32_t>(localOffset)) + e.name;
}

}  // namespace

BuiltPackage PackageBuilder::Build(bool withCentralDirectory) const {
    BuiltPackage out;
    std::string central;
    std::uint16_t centralCount = 0;
    for (const Item& item : m_items) {
        if (!item.isEntry) {
            out.bytes += item.raw;
            continue;
        }
        const PackageEntry& e = item.entry;
        // offset is taken before the header is written, so localHeaderOffsets[i] and
        // dataOffsets[i] give the header start and data start of the i-th entry; raw items add
        // bytes but no offsets.
        const std::uint64_t offset = out.bytes.size();
        out.localHeaderOffsets.push_back(offset);
        out.bytes += LocalHeaderBytes(e) + e.name + e.extra;
        out.dataOffsets.push_back(out.bytes.size());
        out.bytes += e.data + DescriptorBytes(e);
        // An entry with inCentralDirectory false is still written locally but is left out of the
        // directory and of centralCount.
        if (e.inCentralDirectory) {
            central += CentralHeaderBytes(e, offset);
            ++centralCount;
        }
    }
    // Set even without a directory, where it is then the end of the last entry or raw run.
    out.centralDirectoryOffset = out.bytes.size();
    if (withCentralDirectory) {
        const std::uint64_t centralOffset = out.bytes.size();
        out.bytes += central;
        // End record: disk numbers 0, entry counts on this disk and in total, directory size and
        // offset, and an empty comment.
        out.bytes += Le32(zip_format::kEndOfCentralDirectorySignature) + Le16(0) + Le16(0) + Le16(centralCount) + Le16(centralCount) +
                     Le32(static_cast<std::uint32_t>(central.size())) + Le32(static_cast<std::uint32_t>(centralOffset)) +
                     Le16(0);
    }
    return out;
}

// Inflates a raw deflate stream 16 KiB at a time and keeps everything produced before the end or
// the first error. Each piece is appended before the result is checked. For DeflateThenDamage
// output this yields the good part and stops at the bad block.
std::string DecodablePrefix(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    std::string out;
    char piece[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, sizeof piece - stream.avail_out);
    } while (result == Z_OK && stream.avail_out == 0);
    inflateEnd(&stream);
    return out;
}

// Each step of a linear congruential state adds one token from kWords and one lowercase letter, so
// the same seed gives the same text; the result is then cut to length exactly.
std::string WordText(std::size_t length, std::uint32_t seed) {
    static const char* const kWords[] = {"<w:p>", "<w:r>", "<w:t>", "lorem", "ipsum", "dolor", "sit",
                                         "amet", "</w:t>", "</w:r>", "</w:p>", " ", "quod", "erat", "17", "\n"};
    std::string text;
    std::uint32_t state = seed;
    while (text.size() < length) {
        state = state * 1664525u + 1013904223u;
        // (state >> 13) % 16 picks one of the 16 tokens and (state >> 24) % 26 a letter; e.g.
        // token <w:t> and letter q give <w:t>q.
        text += kWords[(state >> 13) % 16];
        text += static_cast<char>('a' + (state >> 24) % 26);
    }
    text.resize(length);
    return text;
}

// Raw deflate data of `pieces` runs of `pieceLength` zero bytes, each run ending
// in a full flush, so that decoding may begin at the start of any run. starts
// receives where each run's data begins.
std::string FlushedZeroRuns(int pieces, std::size_t pieceLength, std::vector<std::size_t>& starts) {
    // Level 9 with memory level 9. The same zero buffer is fed for every run, and output is
    // drained in 64 KiB pieces until deflate leaves room, so each run's flush is complete before
    // the next start is recorded.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2 failed");
    const std::string zeros(pieceLength, '\0');
    std::string out;
    char buffer[1 << 16];
    for (int k = 0; k < pieces; ++k) {
        starts.push_back(out.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the last run uses Z_FINISH, so decoding from starts[0] reaches a proper end after
        // pieces*pieceLength zeros.
        const int flush = k + 1 == pieces ? Z_FINISH : Z_FULL_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Local headers, one after the other, whose extra fields all end where one shared
// stream begins (at dataStarts[k] bytes into it for header k); then the stream.
std::string HeadersAimedAt(const std::string& stream, const std::vector<std::size_t>& dataStarts,
                           std::uint32_t uncompressedSize) {
    // First pass: every header gets CRC 1 and a compressed size that runs from its own data start
    // to the end of the stream.
    std::vector<PackageEntry> headers(dataStarts.size());
    std::size_t headersLength = 0;
    for (std::size_t k = 0; k < headers.size(); ++k) {
        PackageEntry& e = headers[k];
        e.name = "bomb" + std::to_string(k) + ".xml";
        e.header.method = zip_format::kMethodDeflated;
        e.header.crc32 = 1;
        e.header.compressedSize = static_cast<std::uint32_t>(stream.size() - dataStarts[k]);
        e.header.uncompressedSize = uncompressedSize;
        // Headers carry no extra bytes of their own, so this sum of header and name lengths is
        // where the stream begins in the result.
        headersLength += zip_format::kLocalHeaderLength + e.name.size();
    }
    std::string package;
    for (std::size_t k = 0; k < headers.size(); ++k) {
        PackageEntry& e = headers[k];
        const std::size_t afterName = package.size() + zip_format::kLocalHeaderLength + e.name.size();
        // The extra length spans from the end of this name to the stream start, plus
        // dataStarts[k]. E.g. with two 30-byte headers and 9-byte names, header 0 has afterName 39
        // and headersLength 78, so a start of 0 gives extra length 39, and header 1 gets just
        // dataStarts[1].
        e.header.extraFieldLength = static_cast<std::uint16_t>(headersLength - afterName + dataStarts[k]);
        package += LocalHeaderBytes(e) + e.name;
    }
    // The extra field of each header runs over the headers after it and into the stream.
    return package + stream;
}

}  // namespace testing_support
