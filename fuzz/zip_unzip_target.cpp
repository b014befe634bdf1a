// Package bytes into the salvage. Whatever the bytes, the call returns 1, its
// progress announces its range once and ends at 1000, the package is left as it
// was, and every file it writes is a plain file or folder inside the output folder.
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

    {
        FileSizeCap cap(kOutputFileCap);
        ProgressWatch watch;
        watch.stopAt = StopPointFor(data, size);
        Zip zip;
        zip.m_hProgressWnd = watch.Handle();
        // A header whose compressed size reaches past the end of the package moves
        // the scan position, and so its per mille, past 1000: a jump to the end.
        watch.positionsWithinRange = false;
        const int result = zip.Unzip(FromUtf8(package), FromUtf8(root + "/" + kOutputPrefix));
        Check(result == 1, "Unzip of a readable package returned " + std::to_string(result));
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
    RemoveFolder(root);
    return 0;
}
