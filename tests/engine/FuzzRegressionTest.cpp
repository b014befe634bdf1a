// Inputs the fuzz targets once failed on, rebuilt in code and replayed through
// the targets' entry points: each must now keep every promise the target checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <functional>
#include <string>

#include "fuzz/FuzzReplayEntries.h"
#include "support/DocumentBuilder.h"
#include "support/PackageBuilder.h"

namespace {

using namespace testing_support;

struct RegressionCase {
    const char* name;
    FuzzEntry entry;
    std::function<std::string()> input;
};

void PrintTo(const RegressionCase& c, std::ostream* os) { *os << c.name; }

const RegressionCase kRegressionCases[] = {
    // A property value with no opening quote is an empty value that points at no
    // bytes; widening it once passed a null pointer to memchr.
    {"PropertyValueWithoutOpeningQuote", standard_chain_target_entry,
     [] { return DocumentXml(ParagraphXml(RunXml("x", "<w:highlight w:val=28\"/>"))); }},
    // Many headers aimed at one deflate stream once wrote the stream's output once
    // per header, far past what any honest package expands to.
    {"HeadersSharingOneStream", zip_unzip_target_entry,
     [] {
         std::vector<std::size_t> starts;
         const std::string stream = FlushedZeroRuns(1, 1 << 20, starts);
         return HeadersAimedAt(stream, std::vector<std::size_t>(100, 0), 1 << 20);
     }},
    // Headers aimed at successive restart points of one stream: each start is its
    // own, and the output would grow with the square of the headers.
    {"HeadersAimedAtSuccessiveRestartPoints", zip_unzip_target_entry,
     [] {
         std::vector<std::size_t> starts;
         const std::string stream = FlushedZeroRuns(10, 1 << 20, starts);
         return HeadersAimedAt(stream, starts, 0xFFFFFFFF);
     }},
};

class FuzzRegression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(FuzzRegression, KeepsTheTargetsPromises) {
    const std::string input = GetParam().input();
    EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzRegression, ::testing::ValuesIn(kRegressionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
