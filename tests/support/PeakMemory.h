#pragma once
// The process's peak resident memory, measured from a chosen moment: the kernel
// keeps the high-water mark, and writing 5 to clear_refs sets it back to the
// memory resident now. Linux only; both calls give 0 where it cannot be read.
#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

// A line "Name:   1234 kB" of /proc/self/status, in bytes.
inline std::uint64_t StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// Starts a measure; returns the resident memory it starts from.
inline std::uint64_t StartPeakMeasure() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS");
}

// The highest resident memory since the measure began, above its start.
inline std::uint64_t PeakSince(std::uint64_t start) {
    const std::uint64_t peak = StatusBytes("VmHWM");
    return peak > start ? peak - start : 0;
}

}  // namespace testing_support
