// Writes the seed corpora: make_seeds FOLDER makes a folder FOLDER/<set> for
// each seed set, one file per seed.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/SeedCorpus.h"

namespace {
bool WriteSet(const std::string& folder, const std::vector<fuzz_seeds::Seed>& seeds) {
    ::mkdir(folder.c_str(), 0755);
    for (const fuzz_seeds::Seed& seed : seeds)
        if (!fuzz_support::WriteBytes(folder + "/" + seed.name, seed.bytes)) return false;
    std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    ::mkdir(folder.c_str(), 0755);
    for (const fuzz_seeds::SeedSet& set : fuzz_seeds::SeedSets())
        if (!WriteSet(folder + "/" + set.name, set.make())) return 1;
    return 0;
}
