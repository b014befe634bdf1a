// Build-time tool: packs the blank template document's parts into the ZIP package
// that the program carries as a resource.
//
//   make_template_package <output.docx> <parts folder> <entry name>...
//
// The entries are written in the order given. Every entry is deflated, says version
// 20 and flags 0x0006, and carries its CRC-32 and both sizes in its local header, so
// the salvage extractor (which reads local headers only) finds everything it needs
// there. Fixed time stamps keep the package byte-identical from build to build.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/ZipFormat.h"

namespace {

using zip_format::kCentralHeaderSignature;
using zip_format::kEndOfCentralDirectorySignature;
using zip_format::kLocalHeaderSignature;
using zip_format::kMethodDeflated;

constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = 20;
// Bits 1 and 2: deflate's "super fast" option, matching the level used below.
// Bit 3 (data descriptor) stays clear: the sizes are in the local header.
constexpr std::uint16_t kGeneralPurposeFlags = 0x0006;
constexpr int kDeflateLevel = Z_BEST_SPEED;
// 2010-01-01 00:00:00 in MS-DOS form.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = ((2010 - 1980) << 9) | (1 << 5) | 1;

void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Raw deflate (no zlib wrapper), as ZIP method 8 stores it.
bool Deflate(const std::string& input, std::string& output) {
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    output.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

void PutCommonFields(std::string& out, const Entry& e) {
    Put16(out, kVersionNeeded);
    Put16(out, kGeneralPurposeFlags);
    Put16(out, kMethodDeflated);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, e.crc);
    Put32(out, e.compressedSize);
    Put32(out, e.uncompressedSize);
    Put16(out, static_cast<std::uint16_t>(e.name.size()));
    Put16(out, 0);  // extra field length
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: " << argv[0] << " <output.docx> <parts folder> <entry name>...\n";
        return 2;
    }
    const std::string outputPath = argv[1];
    const std::string partsFolder = argv[2];

    std::string package;
    std::vector<Entry> entries;
    for (int i = 3; i < argc; ++i) {
        Entry e;
        e.name = argv[i];
        std::string data, compressed;
        if (!ReadWhole(partsFolder + "/" + e.name, data)) {
            std::cerr << "cannot read part " << e.name << "\n";
            return 1;
        }
        if (!Deflate(data, compressed)) {
            std::cerr << "cannot deflate part " << e.name << "\n";
            return 1;
        }
        e.crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        e.compressedSize = static_cast<std::uint32_t>(compressed.size());
        e.uncompressedSize = static_cast<std::uint32_t>(data.size());
        e.localHeaderOffset = static_cast<std::uint32_t>(package.size());

        Put32(package, kLocalHeaderSignature);
        PutCommonFields(package, e);
        package += e.name;
        package += compressed;
        entries.push_back(e);
    }

    const std::uint32_t centralDirOffset = static_cast<std::uint32_t>(package.size());
    for (const Entry& e : entries) {
        Put32(package, kCentralHeaderSignature);
        Put16(package, kVersionMadeBy);
        PutCommonFields(package, e);
        Put16(package, 0);  // file comment length
        Put16(package, 0);  // disk number start
        Put16(package, 0);  // internal file attributes
        Put32(package, 0);  // external file attributes
        Put32(package, e.localHeaderOffset);
        package += e.name;
    }
    const std::uint32_t centralDirSize = static_cast<std::uint32_t>(package.size()) - centralDirOffset;

    Put32(package, kEndOfCentralDirectorySignature);
    Put16(package, 0);  // number of this disk
    Put16(package, 0);  // disk where the central directory starts
    Put16(package, static_cast<std::uint16_t>(entries.size()));
    Put16(package, static_cast<std::uint16_t>(entries.size()));
    Put32(package, centralDirSize);
    Put32(package, centralDirOffset);
    Put16(package, 0);  // comment length

    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    out.close();
    if (!out) {
        std::cerr << "cannot write " << outputPath << "\n";
        std::remove(outputPath.c_str());
        return 1;
    }
    return 0;
}
