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
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Zip.h"
#include "engine/ZipSalvage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"

using namespace fuzz_support;

namespace {
const char* const kOutputChain[] = {"a", "a/b", "a/b/c", "a/b/c/out"};
const std::string kOutputPrefix = "a/b/c/out/";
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
    return 0;
}
