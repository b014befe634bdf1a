#pragma once
// The fuzz targets' starting inputs, all made here: packages from the test
// package builder (sound and damaged) and from the program's own ZIP writer, and
// documents from the test document builder. The seed program writes them to
// disk for libFuzzer; the replay tests feed them to the targets directly.
#include <string>
#include <vector>

namespace fuzz_seeds {

struct Seed {
    std::string name;  // a file name, unique within its set
    std::string bytes;
};

std::vector<Seed> PackageSeeds();
std::vector<Seed> DocumentSeeds();

}  // namespace fuzz_seeds
