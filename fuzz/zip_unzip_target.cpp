// Package bytes into the salvage. Whatever the bytes, the call's progress
// announces its range once and ends at 1000, the package is left as it was, every
// file it writes is a plain file or folder inside the output folder, and it never
// writes more than 1,032 times the package's length. It returns 1, or 0 only when
// it stopped at that bound.
//
// The file cap lies above the bound, so that a salvage that multiplies its input
// is caught here instead of being cut off by the cap.
//
// About one input in four is stopped partway through, as by the Stop button;
// the promises hold for a stopped job too.
//
// The output folder lies four levels below the scratch folder, so an entry that
// climbs out of it ("../x", "a/../../x") lands where the walk sees it.
//
// Then the rules of which copy of a name stays, on a package made around the
// input: a sound [Content_Types].xml and word/document.xml first, and after them
// the input as it stands, whose headers may give later copies of those parts (the
// part written must be the sound copy or one that matches a CRC and size the input
// records: a complete copy is never replaced by one that is not), or the input as
// the data of an attached package, stored or deflated into stored blocks, whose
// parts must never replace the document's own.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "PackageBuilder.h"
#include "engine/salvage/Zip.h"
#include "engine/salvage/ZipSalvage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"

using namespace fuzz_support;

namespace {
const char* const kOutputChain[] = {"a", "a/b", "a/b/c", "a/b/c/out"};
const std::string kOutputPrefix = "a/b/c/out/";
const char* const kOwnParts[][2] = {
    {"[Content_Types].xml", "<Types of=\"the document\"/>"},
    {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>own text</w:t></w:r></w:p></w:body></w:document>"},
};

// Whether the input holds the four little-endian bytes of value anywhere.
bool Records(const std::string& input, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    return input.find(std::string(bytes, 4)) != std::string::npos;
}

void CheckWhichCopyStays(const std::uint8_t* data, std::size_t size) {
    using testing_support::PackageBuilder;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool attached = size > 0 && (data[0] & 1);
    PackageBuilder builder;
    for (const auto& part : kOwnParts) builder.AddDeflated(part[0], part[1]);
    if (!attached)
        builder.AddRaw(input);
    else if (data[0] & 2)
        builder.AddStored("word/embeddings/oleObject1.bin", input);
    else
        builder.AddDeflated("word/embeddings/oleObject1.bin", input, 0);
    const std::string package = builder.Build(attached).bytes;

    // The first run may have been stopped; this one runs to its end.
    EnsureRunningApp();
    const std::string root = FreshFolder("copies");
    const std::string path = root + "/package.docx";
    MakeFolder(root + "/out");
    Check(WriteBytes(path, package), "cannot write the package");
    {
        FileSizeCap cap(static_cast<rlim_t>(zip_salvage::kLargestExpansion * package.size() + (2u << 20)));
        Zip zip;
        zip.Unzip(FromUtf8(path), FromUtf8(root + "/out/"));
    }
    for (const auto& [name, own] : kOwnParts) {
        const std::string written = ReadBytes(root + "/out/" + name);
        if (written == own) continue;
        Check(!attached, std::string("a part of an attached package replaced the document's own ") + name);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(written.data()), static_cast<uInt>(written.size())));
        Check(Records(input, crc) && Records(input, static_cast<std::uint32_t>(written.size())),
              std::string("a copy that is not complete replaced the complete ") + name);
    }
    RemoveFolder(root);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureRunningApp();
    const std::string root = FreshFolder("unzip");
    for (const char* folder : kOutputChain) MakeFolder(root + "/" + folder);
    const std::string package = root + "/package.docx";
    Check(WriteBytes(package, data, size), "cannot write the package");

    const std::uint64_t bound = zip_salvage::kLargestExpansion * size;
    // The largest single write: a piece of a stored copy.
    constexpr std::uint64_t kLargestWrite = 1u << 20;
    std::uint64_t written = 0;
    {
        FileSizeCap cap(static_cast<rlim_t>(bound + 2 * kLargestWrite));
        ProgressWatch watch;
        watch.stopAt = StopPointFor(data, size);
        Zip zip;
        zip.m_hProgressWnd = watch.Handle();
        // A header whose compressed size reaches past the end of the package moves
        // the scan position, and so its per mille, past 1000: a jump to the end.
        watch.positionsWithinRange = false;
        const int result = zip.Unzip(FromUtf8(package), FromUtf8(root + "/" + kOutputPrefix));
        written = zip.m_nBytesWritten;
        Check(written <= bound, "the salvage counted " + std::to_string(written) + " bytes written, more than " +
                                    std::to_string(bound));
        // The bound is charged in blocks (folders and empty files included), so a
        // stop at it shows in the space charged, not in the bytes written.
        Check(result == 1 || zip.m_nSpaceUsed + kLargestWrite > bound,
              "Unzip of a readable package returned " + std::to_string(result) + " below its output bound");
        Check(watch.rangeCount == 1 && watch.rangeEnd == 1000, "the salvage did not announce its range once");
        Check(watch.lastPosition == 1000, "the salvage's progress did not end at 1000");
    }

    for (const std::string& path : PlainTree(root)) {
        if (path == "package.docx" || path.rfind(kOutputPrefix, 0) == 0) continue;
        bool chainFolder = false;
        for (const char* folder : kOutputChain) chainFolder = chainFolder || path == std::string(folder) + "/";
        Check(chainFolder, "written outside the output folder: " + path);
    }
    Check(ReadBytes(package).size() == size, "the package was changed");
    const std::uint64_t output = TreeBytes(root + "/" + kOutputPrefix);
    Check(output <= bound && output <= written,
          "the salvage left " + std::to_string(output) + " bytes from a package of " + std::to_string(size));
    RemoveFolder(root);
    CheckWhichCopyStays(data, size);
    return 0;
}
