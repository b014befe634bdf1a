// Text that shows nothing: as a parser reports it, and as its bytes stand in a part.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "TestSupport.h"
#include "engine/scan/BlankText.h"

namespace {

// One text checked by both predicates; the two flags differ only where character references
// appear, as in the case "&#160;&#x200B;&#32;", which is not blank as parsed text but blank as
// part bytes.
struct BlankCase {
    const char* name;
    std::string text;
    bool blank;        // as parsed text
    bool markupBlank;  // as the bytes of a part, references unresolved
};

// Lets gtest show the case name instead of the raw, often invisible, bytes of the text.
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class BlankText : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankText, HoldsOnlyCharactersThatDrawNothing) {
    const BlankCase& c = GetParam();
    EXPECT_EQ(IsBlankText(c.text), c.blank);
    EXPECT_EQ(IsBlankMarkupText(c.text), c.markupBlank);
}

// A lone 0xA0 byte and the overlong form C0 A0 are blank in neither mode, so only well-formed
// UTF-8 counts; "&amp;" and the unfinished "&#160" are never blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, BlankText,
    ::testing::Values(BlankCase{"Empty", "", true, true},
                      BlankCase{"SpacesTabsAndLineEnds", " \t\r\n", true, true},
                      BlankCase{"NoBreakZeroWidthAndByteOrderMark", "\xC2\xA0\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF", true,
                                true},
                      BlankCase{"AWordAmongSpaces", "\xC2\xA0 a ", false, false},
                      BlankCase{"ALetterWithAnAccent", "\xC3\xA9", false, false},
                      BlankCase{"BytesThatAreNoUtf8", "\xA0", false, false},
                      BlankCase{"AnOverlongSpace", "\xC0\xA0", false, false},
                      BlankCase{"CharacterReferencesToSpaces", "&#160;&#x200B;&#32;", false, true},
                      BlankCase{"ACharacterReferenceToALetter", "&#x41;", false, false},
                      BlankCase{"AnEntityReference", "&amp;", false, false},
                      BlankCase{"AnUnfinishedReference", "&#160", false, false}),
    testing_support::CaseName());

}  // namespace
