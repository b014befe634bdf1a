#pragma once
// The ZIP format's facts that both the archive writer and the salvage rely on:
// signatures, fixed record lengths and the little-endian reads. Named as the
// published format names them; each is defined here and nowhere else.
#include <cstdint>
#include <cstring>

namespace zip_format {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;       // "PK\3\4"
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;     // "PK\1\2"
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;    // "PK\7\8"
constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054B50;  // "PK\5\6"
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
// General-purpose flag bit 3: CRC and sizes follow the data in a data descriptor.
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
// General-purpose flag bit 11, the language encoding flag: the name is UTF-8.
constexpr std::uint16_t kFlagLanguageEncoding = 0x0800;
constexpr std::uint16_t kZip64ExtraFieldId = 0x0001;
constexpr std::uint32_t kZip64SizeMarker = 0xFFFFFFFF;
// "Version needed to extract" from which an entry may carry 64-bit sizes.
constexpr std::int16_t kZip64Version = 45;

constexpr std::size_t kLocalHeaderLength = 30;
constexpr std::size_t kDataDescriptorLength = 16;        // signature, CRC-32, two 32-bit sizes
constexpr std::size_t kZip64DataDescriptorLength = 24;   // signature, CRC-32, two 64-bit sizes

inline std::uint16_t ReadLe16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t ReadLe64(const unsigned char* p) {
    return static_cast<std::uint64_t>(ReadLe32(p)) | (static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32);
}

// The 30-byte local file header as it stands in the package.
struct LocalFileHeader {
    unsigned char bytes[kLocalHeaderLength] = {};

    std::uint32_t Signature() const { return ReadLe32(bytes); }
    std::uint16_t VersionNeeded() const { return ReadLe16(bytes + 4); }
    std::uint16_t Flags() const { return ReadLe16(bytes + 6); }
    std::uint16_t CompressionMethod() const { return ReadLe16(bytes + 8); }
    std::uint32_t Crc32() const { return ReadLe32(bytes + 14); }
    std::uint32_t CompressedSize() const { return ReadLe32(bytes + 18); }
    std::uint32_t UncompressedSize() const { return ReadLe32(bytes + 22); }
    std::uint16_t FileNameLength() const { return ReadLe16(bytes + 26); }
    std::uint16_t ExtraFieldLength() const { return ReadLe16(bytes + 28); }

    // The salvage reads these fields as signed 16-bit values, so 0x8000 and above
    // count as negative.
    std::int16_t SignedVersionNeeded() const { return static_cast<std::int16_t>(VersionNeeded()); }
    std::int16_t SignedFlags() const { return static_cast<std::int16_t>(Flags()); }
    std::int16_t SignedFileNameLength() const { return static_cast<std::int16_t>(FileNameLength()); }
    std::int16_t SignedExtraFieldLength() const { return static_cast<std::int16_t>(ExtraFieldLength()); }
};

// The four signature bytes at p, compared without assuming alignment.
inline bool HasSignature(const unsigned char* p, std::uint32_t signature) {
    return ReadLe32(p) == signature;
}

}  // namespace zip_format
