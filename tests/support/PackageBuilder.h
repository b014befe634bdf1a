#pragma once
// Builds ZIP packages for tests, byte by byte, with every local-header field open to
// change: sound packages, packages with data descriptors or ZIP64 fields, and
// damaged ones (wrong sizes, garbage between entries, no central directory, cut
// short, bytes overwritten).
//
//   testing_support::PackageBuilder builder;
//   builder.AddDeflated("word/document.xml", xml);
//   builder.AddStored("word/media/image1.png", png);
//   builder.Add(testing_support::PackageBuilder::Directory("word/"));
//   auto& odd = builder.AddStored("x.bin", "data");
//   odd.header.versionNeeded = 0x0314;             // any field may be changed before Build
//   testing_support::BuiltPackage package = builder.Build();
//   testing_support::WriteFileBytes(folder.Join(L"test.docx"), package.bytes);
//
// Entries keep the order in which they were added; AddRaw puts plain bytes between
// them. References returned by Add* stay valid until the builder is destroyed.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ZipFormat.h"

namespace testing_support {

// The fields of a 30-byte local file header (and of the entry's central header).
struct LocalHeaderFields {
    std::uint32_t signature = zip_format::kLocalHeaderSignature;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint16_t modTime = 0;
    std::uint16_t modDate = 0x0021;  // 1980-01-01
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    // The length fields follow the name and the extra field unless set here.
    std::optional<std::uint16_t> fileNameLength;
    std::optional<std::uint16_t> extraFieldLength;
};

// What follows an entry's data when general-purpose flag bit 3 is used.
enum class DescriptorKind {
    None,
    Signed,       // signature 0x08074B50, CRC-32, compressed size, uncompressed size (16 bytes)
    Unsigned,     // the same without the signature (12 bytes)
    Zip64Signed,  // signature, CRC-32, 64-bit compressed and uncompressed sizes (24 bytes)
};

struct PackageEntry {
    std::string name;     // the file-name bytes as written
    std::string extra;    // the extra-field bytes
    std::string data;     // the bytes that follow the header (already compressed when deflated)
    LocalHeaderFields header;
    DescriptorKind descriptor = DescriptorKind::None;
    // The descriptor's values; they default to the header's CRC and sizes as built.
    std::uint32_t descriptorCrc32 = 0;
    std::uint64_t descriptorCompressedSize = 0;
    std::uint64_t descriptorUncompressedSize = 0;
    bool inCentralDirectory = true;  // false leaves the entry out of the central directory
};

struct BuiltPackage {
    std::string bytes;
    std::vector<std::uint64_t> localHeaderOffsets;  // one per entry, in the order added
    std::vector<std::uint64_t> dataOffsets;         // where each entry's data begins
    std::uint64_t centralDirectoryOffset = 0;       // the package's length when there is none
};

class PackageBuilder {
public:
    // Entries made but not yet added, so that fields can be set first.
    static PackageEntry Stored(std::string name, std::string content);
    static PackageEntry Deflated(std::string name, const std::string& content, int level = 6);
    static PackageEntry Directory(std::string name);  // sizes and CRC 0, no data

    PackageEntry& Add(PackageEntry entry);
    PackageEntry& AddStored(std::string name, std::string content) { return Add(Stored(std::move(name), std::move(content))); }
    PackageEntry& AddDeflated(std::string name, const std::string& content, int level = 6) {
        return Add(Deflated(std::move(name), content, level));
    }
    // Moves the entry's CRC and sizes into a data descriptor after its data, sets flag
    // bit 3 and zeroes the header's CRC and sizes, as streaming writers do.
    static void UseDataDescriptor(PackageEntry& entry, DescriptorKind kind = DescriptorKind::Signed);
    // Sets version 45, puts 0xFFFFFFFF into both 32-bit size fields and the real sizes
    // into a ZIP64 extended-information extra field (uncompressed size, then compressed).
    static void UseZip64Sizes(PackageEntry& entry);

    // Plain bytes at this point of the package (garbage, or a whole inner package).
    void AddRaw(std::string bytes);

    // The package with a central directory and end record (when asked for) after the
    // last entry or raw bytes.
    BuiltPackage Build(bool withCentralDirectory = true) const;

private:
    struct Item {
        bool isEntry = true;
        PackageEntry entry;
        std::string raw;
    };
    std::deque<Item> m_items;
};

// Raw deflate data (no zlib header or trailer) of content at the given level.
std::string RawDeflate(const std::string& content, int level = 6);
std::uint32_t Crc32(const std::string& content);
// Raw deflate data that decodes to exactly goodPart and then fails: goodPart ends
// on a full flush, and a block of the reserved type follows it.
std::string DeflateThenDamage(const std::string& goodPart);
// All that raw deflate data decodes to, as far as it goes (data cut short included).
std::string DecodablePrefix(const std::string& data);
// Packages built to multiply their output. FlushedZeroRuns: raw deflate data of
// `pieces` runs of `pieceLength` zero bytes, each run ending in a full flush, so
// that decoding may begin at the start of any run; starts receives where each
// run's data begins. HeadersAimedAt: local headers one after the other whose
// extra fields all end inside one shared stream (at dataStarts[k] bytes into it
// for header k), then the stream; no central directory.
std::string FlushedZeroRuns(int pieces, std::size_t pieceLength, std::vector<std::size_t>& starts);
std::string HeadersAimedAt(const std::string& stream, const std::vector<std::size_t>& dataStarts,
                           std::uint32_t uncompressedSize);
// Word-processor-like text that deflate shrinks only a little: words picked pseudo-randomly.
std::string WordText(std::size_t length, std::uint32_t seed = 7);
// Little-endian field bytes, for hand-made extra fields and descriptors.
std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);
std::string Le64(std::uint64_t value);
// Bytes that deflate cannot shrink (a fixed pseudo-random sequence from seed).
std::string IncompressibleBytes(std::size_t length, std::uint32_t seed = 1);
// Damage: bytes replaced at offset (the package grows when the patch runs past its end).
void OverwriteBytes(std::string& package, std::size_t offset, const std::string& patch);

}  // namespace testing_support
