// The seed corpora replayed through the fuzz targets, built with the normal
// compiler: every seed must keep every promise the targets check (a broken one
// aborts the test with the reason on stderr).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "fuzz/FuzzReplayEntries.h"
#include "fuzz/SeedCorpus.h"

namespace {

struct ReplayCase {
    const char* name;
    FuzzEntry entry;
    std::vector<fuzz_seeds::Seed> (*seeds)();
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

const ReplayCase kReplayCases[] = {
    {"PackagesThroughUnzip", zip_unzip_target_entry, fuzz_seeds::PackageSeeds},
    {"DocumentsThroughStandardChain", standard_chain_target_entry, fuzz_seeds::DocumentSeeds},
    {"DocumentsThroughAdvancedChain", advanced_chain_target_entry, fuzz_seeds::DocumentSeeds},
    // A package is hostile document bytes too.
    {"PackagesThroughStandardChain", standard_chain_target_entry, fuzz_seeds::PackageSeeds},
};

class FuzzReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplay, EverySeedKeepsTheTargetsPromises) {
    const std::vector<fuzz_seeds::Seed> seeds = GetParam().seeds();
    ASSERT_FALSE(seeds.empty());
    for (const fuzz_seeds::Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(seed.bytes.data()), seed.bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzReplay, ::testing::ValuesIn(kReplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
