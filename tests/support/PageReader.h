#pragma once
// Reads a Standard page as a browser lays it out: which blocks it has, the text
// of each and the formatting around every piece of it, its tables' grids, and
// whatever a browser would have to mend (an element left open, an end tag with
// no start, a paragraph opened inside another, a declaration without a value).
#include <string>
#include <vector>

namespace testing_support {

struct PageBlock {
    // The block's text with white space folded as a browser folds it, except that
    // a tab kept as it is (white-space:pre) stays "\t" and a <br> gives "\n".
    // Bold, italic and underlined pieces are wrapped in "**", "//" and "__".
    std::string text;
    bool centred = false;
    bool inCell = false;
};

struct PageReading {
    std::vector<PageBlock> blocks;  // in page order; blocks with no text are left out
    // For every table, the number of cells of each of its rows.
    std::vector<std::vector<int>> tables;
    std::vector<std::string> faults;  // what a browser would mend; empty for a well-formed page
    bool statesUtf8 = false;          // a <meta charset="utf-8"> stands before the body
};

PageReading ReadPage(const std::string& html);

// The texts of reading's blocks, in order.
std::vector<std::string> BlockTexts(const PageReading& reading);

}  // namespace testing_support
