#pragma once
// The fuzz targets as the replay tests link them: each target's
// LLVMFuzzerTestOneInput, compiled under the name <target>_target_entry, and the
// seed set it starts from. The list is fuzz/targets.txt, which the build turns
// into FuzzTargetList.inc, one PARLOWEN_FUZZ_TARGET(name, seeds) a target.
#include <cstddef>
#include <cstdint>

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

#define PARLOWEN_FUZZ_TARGET(target, seeds) int target##_target_entry(const std::uint8_t* data, std::size_t size);
extern "C" {
#include "fuzz/FuzzTargetList.inc"
}
#undef PARLOWEN_FUZZ_TARGET

struct FuzzTarget {
    const char* name;
    FuzzEntry entry;
    const char* seeds;  // the name of its seed set
};

inline constexpr FuzzTarget kFuzzTargets[] = {
#define PARLOWEN_FUZZ_TARGET(target, seeds) {#target, target##_target_entry, #seeds},
#include "fuzz/FuzzTargetList.inc"
#undef PARLOWEN_FUZZ_TARGET
};
