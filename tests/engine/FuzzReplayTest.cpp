// The seed corpora replayed through the fuzz targets, built with the normal
// compiler: every seed must keep every promise the targets check (a broken one
// aborts the test with the reason on stderr). Every target takes every set,
// since any bytes may reach it, and the large seeds that fuzzing does not start
// from are replayed here alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FuzzReplayEntries.h"
#include "fuzz/SeedCorpus.h"

namespace {

struct ReplayCase {
    std::string name;
    FuzzEntry entry;
    std::vector<fuzz_seeds::Seed> (*seeds)();
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReplayCase> ReplayCases() {
    std::vector<ReplayCase> cases;
    for (const FuzzTarget& target : kFuzzTargets) {
        for (const fuzz_seeds::SeedSet& set : fuzz_seeds::SeedSets()) {
            cases.push_back({std::string(set.name) + "_through_" + target.name, target.entry, set.make});
        }
        cases.push_back({std::string("large_through_") + target.name, target.entry, fuzz_seeds::LargeSeeds});
    }
    return cases;
}

class FuzzReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplay, EverySeedKeepsTheTargetsPromises) {
    const std::vector<fuzz_seeds::Seed> seeds = GetParam().seeds();
    ASSERT_FALSE(seeds.empty());
    for (const fuzz_seeds::Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(seed.bytes.data()), seed.bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzReplay, ::testing::ValuesIn(ReplayCases()),
                         [](const auto& info) { return info.param.name; });

// Every target the list names starts from a seed set that exists.
TEST(FuzzTargets, EachStartsFromAKnownSeedSet) {
    ASSERT_GT(std::size(kFuzzTargets), 0u);
    for (const FuzzTarget& target : kFuzzTargets) {
        bool known = false;
        for (const fuzz_seeds::SeedSet& set : fuzz_seeds::SeedSets()) known = known || std::string(set.name) == target.seeds;
        EXPECT_TRUE(known) << target.name << " starts from " << target.seeds;
    }
}

// Fuzzing runs fast only from small seeds.
TEST(FuzzTargets, SeedsAreSmall) {
    constexpr std::size_t kLargestSeed = 16u << 10;
    for (const fuzz_seeds::SeedSet& set : fuzz_seeds::SeedSets()) {
        for (const fuzz_seeds::Seed& seed : set.make()) EXPECT_LE(seed.bytes.size(), kLargestSeed) << set.name << "/" << seed.name;
    }
}

}  // namespace
