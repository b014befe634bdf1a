// What a local header declares about its entry's data, read the same way by the
// scan's judging and by the extraction.
#include "engine/salvage/ZipSalvage.h"

namespace zip_salvage {
namespace {

using namespace zip_format;

// The ZIP64 extended information supplies a 64-bit value for each 32-bit size field
// that holds 0xFFFFFFFF: first the uncompressed size, then the compressed size. A
// local header should carry both once either is needed, so a block of 16 bytes or
// more is read that way whichever field asked for it.
bool ApplyZip64Extra(const std::string& extra, DeclaredSizes& sizes, bool uncompressedMarked, bool compressedMarked) {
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

}  // namespace

DeclaredSizes ReadDeclaredSizes(const LocalFileHeader& header, const std::string& extra) {
    DeclaredSizes sizes;
    sizes.crc = header.Crc32();
    sizes.compressed = header.CompressedSize();
    sizes.uncompressed = header.UncompressedSize();
    const bool uncompressedMarked = header.UncompressedSize() == kZip64SizeMarker;
    const bool compressedMarked = header.CompressedSize() == kZip64SizeMarker;
    if (header.SignedVersionNeeded() >= kZip64Version) {
        sizes.zip64 = ApplyZip64Extra(extra, sizes, uncompressedMarked, compressedMarked);
        sizes.known = sizes.zip64 || !(uncompressedMarked || compressedMarked);
    }
    sizes.streamed = IsStreamed(header, sizes.compressed);
    return sizes;
}

bool IsStreamed(const LocalFileHeader& header, ULONGLONG compressedSize) {
    return (header.Flags() & kFlagDataDescriptor) != 0 && compressedSize == 0;
}

}  // namespace zip_salvage
