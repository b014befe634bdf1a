#pragma once
// The word/document.xml bodies that cost the scanner most memory or time per byte,
// shared by the memory tests and the benchmarks so that both measure the same bytes.
#include <cstddef>
#include <string>

namespace testing_support {

// A paragraph start every 5 bytes: the most markers a file can hold.
std::string MarkerEveryFiveBytes(std::size_t length);
// One table of row start tags that no row end follows: the table walk's worst case.
std::string EmptyRows(std::size_t length);
// One run whose text is one long stretch of raw "<": the preview writes each as
// the four bytes "&lt;".
std::string EscapedText(std::size_t length);

}  // namespace testing_support
