#pragma once
// The fuzz targets' starting inputs, all made here: packages from the test
// package builder (sound and damaged) and from the program's own ZIP writer, and
// documents from the test document builder. The seed program writes the small
// sets to disk for libFuzzer; the replay tests feed every set to the targets.
#include <string>
#include <vector>

namespace fuzz_seeds {

struct Seed {
    std::string name;  // a file name, unique within its set
    std::string bytes;
};

// The sets the fuzz targets start from, each input a few KB at most so that a
// target runs hundreds of times a second from them.
std::vector<Seed> PackageSeeds();
std::vector<Seed> DocumentSeeds();
// Packages for the Advanced chain, their parts stored: carried comments, headers
// and footers with pictures, hyperlinks, relationships to missing parts,
// repeated Ids and parts that cannot be mended.
std::vector<Seed> RebuildSeeds();

struct SeedSet {
    const char* name;  // as fuzz/targets.txt names it; also the seed program's folder
    std::vector<Seed> (*make)();
};
// Every set above by its name.
const std::vector<SeedSet>& SeedSets();

// Inputs of about 1 MB that reach what small ones cannot (a second scan window,
// the time a large document takes), too slow to fuzz from: the replay tests run
// them through every target.
std::vector<Seed> LargeSeeds();

}  // namespace fuzz_seeds
