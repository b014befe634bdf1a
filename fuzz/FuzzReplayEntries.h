#pragma once
// The fuzz targets' entry points as the replay tests link them: each target's
// LLVMFuzzerTestOneInput, compiled under the name <target>_target_entry.
#include <cstddef>
#include <cstdint>

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

extern "C" {
int zip_unzip_target_entry(const std::uint8_t* data, std::size_t size);
int standard_chain_target_entry(const std::uint8_t* data, std::size_t size);
int advanced_chain_target_entry(const std::uint8_t* data, std::size_t size);
}
