// What the rebuild keeps of blocks that the damage reached: the quick look that
// tells which tables need the parser, and the rows kept of a garbled table.
#include <gtest/gtest.h>

#include "engine/XmlCheck.h"
#include "engine/rebuild/DamagedBlocks.h"
#include "support/TestSupport.h"

namespace {

// A fragment and whether the quick look must accept it.
struct LookCase {
    const char* name;
    std::string fragment;
    bool looksWellFormed;
};

// Shared by both QuickLook tests; a '>' in text or in a quoted attribute value passes, while a '<'
// in an attribute value, a comment or an empty tag name fails.
const LookCase kLookCases[] = {
    {"nested elements, attributes, an empty element",
     "<w:tbl><w:tr w:rsidR=\"1\"><w:tc><w:p/><w:tcW w:w='5' w:type=\"a/b>\"/></w:tc></w:tr></w:tbl>", true},
    {"entities, character references, multibyte text and a > in text",
     "<w:t>a &amp; b &#x263A; \xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80 a > b\t\r\n</w:t>", true},
    {"an end tag with a blank before its >", "<w:t>x</w:t >", true},
    {"invalid UTF-8", "<w:t>\xFF\xFE</w:t>", false},
    {"a UTF-8 sequence cut short", "<w:t>\xE2\x98</w:t>", false},
    {"an encoded surrogate", "<w:t>\xED\xA0\x80</w:t>", false},
    {"a control character", "<w:t>a\x1A</w:t>", false},
    {"a zero byte", std::string("<w:t>a\0</w:t>", 13), false},
    {"an end tag of another element", "<w:r><w:t>x</w:r></w:t>", false},
    {"an element left open", "<w:tbl><w:tr>", false},
    {"an end tag with nothing open", "</w:p>", false},
    {"a start tag cut short", "<w:tbl><w:tr w:rsidR=\"1", false},
    {"a < inside an attribute value", "<w:p a=\"<\"/>", false},
    {"a stray ampersand", "<w:t>a & b</w:t>", false},
    {"a comment is left to the parser", "<w:p><!-- c --></w:p>", false},
    {"an empty tag name", "<w:p>< /w:p></w:p>", false},
};

class QuickLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(QuickLook, PassesSoundFragmentsAndCatchesDamage) {
    EXPECT_EQ(LooksWellFormed(GetParam().fragment), GetParam().looksWellFormed);
}

INSTANTIATE_TEST_SUITE_P(Fragments, QuickLook, ::testing::ValuesIn(kLookCases), testing_support::CaseName());

// Sound fragments that pass the quick look are well-formed for the parser too.
TEST(QuickLook, AgreesWithTheParserOnSoundFragments) {
    // Each fragment is checked between this prefix and suffix, so that it parses as a whole
    // document with the w prefix bound.
    XmlFragmentCheck check("<w:document xmlns:w=\"urn:w\"><w:body>", "</w:body></w:document>");
    std::vector<XmlFragmentCheck::Range> cuts;
    for (const LookCase& c : kLookCases) {
        SCOPED_TRACE(c.name);
        // Only accepted fragments are parsed: the quick look may turn down sound XML, such as the
        // comment case, so the two must agree only where it says yes.
        if (c.looksWellFormed) {
            EXPECT_TRUE(check.Check(c.fragment, nullptr, cuts));
        }
    }
}

// A table cut just before its "</w:tbl>" and the text KeepWellFormedRows must return for it.
struct RowsCase {
    const char* name;
    std::string table;     // up to the "</w:tbl>", which is not part of it
    std::string expected;  // what is kept
};

// The smallest head a table has here: its properties and grid, with no rows.
const std::string kHead = "<w:tbl><w:tblPr/><w:tblGrid/>";
// One row with one cell, paragraph and text element; the text may carry garbled bytes or markup of
// its own.
std::string Row(const std::string& text) { return "<w:tr><w:tc><w:p><w:t>" + text + "</w:t></w:p></w:tc></w:tr>"; }

std::vector<RowsCase> RowsCases() {
    // The inner table's "</w:tr>" must not end the outer row, so the whole row, nested table
    // included, is kept as one.
    const std::string nested = "<w:tr><w:tc><w:tbl>" + Row("inner") + "</w:tbl><w:p/></w:tc></w:tr>";
    // 70000 bytes of text make a row longer than a stretch; it is still kept, and the garbled row
    // after it is still left out.
    const std::string longRow = Row(std::string(70000, 'x'));
    // Where rows survive, the result ends with "</w:tbl>" added after them; where none survives,
    // it is empty, head included.
    return {
        {"garbled rows are left out, the rest kept in order", kHead + Row("a") + Row("b\xFF") + Row("c") + Row("\x1A"),
         kHead + Row("a") + Row("c") + "</w:tbl>"},
        {"a row holding a nested table is one row", kHead + Row("a") + nested, kHead + Row("a") + nested + "</w:tbl>"},
        {"a row that lost its end is passed over", kHead + "<w:tr><w:tc>" + Row("b"), kHead + Row("b") + "</w:tbl>"},
        {"a garbled head gives way to a bare table start", "<w:tbl><w:tblPr \xFF/>" + Row("a"), "<w:tbl>" + Row("a") + "</w:tbl>"},
        {"rows longer than a stretch are checked alone", kHead + longRow + Row("b\xFF") + Row("c"),
         kHead + longRow + Row("c") + "</w:tbl>"},
        {"rows are checked under the head's own open table start tag",
         "<w:tbl xmlns:q=\"urn:q\"><w:tblPr q:a='>'><!-- <w:tbl> --></w:tblPr>" + Row("<q:b/>") + Row("b\xFF"),
         "<w:tbl xmlns:q=\"urn:q\"><w:tblPr q:a='>'><!-- <w:tbl> --></w:tblPr>" + Row("<q:b/>") + "</w:tbl>"},
        {"no whole row gives nothing", kHead + "<w:tr><w:tc>", ""},
        {"no row well-formed gives nothing", kHead + Row("\xFF"), ""},
    };
}

class WellFormedRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(WellFormedRows, AreKeptUnderTheTablesHead) {
    XmlFragmentCheck check("<w:document xmlns:w=\"urn:w\"><w:body>", "</w:body></w:document>");
    std::vector<XmlFragmentCheck::Range> cuts;
    // Hands KeepWellFormedRows the parser check as its test of each fragment, the same cuts vector
    // going to every call.
    auto wellFormed = [&](std::string_view fragment) { return check.Check(fragment, nullptr, cuts); };
    EXPECT_EQ(KeepWellFormedRows(GetParam().table, wellFormed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, WellFormedRows, ::testing::ValuesIn(RowsCases()), testing_support::CaseName());

// The paragraph is cut after its last "</w:r>"; with no whole run the result is empty, even though
// the paragraph start and its properties are there.
TEST(CutParagraph, EndsAfterItsLastWholeRun) {
    EXPECT_EQ(UpToLastWholeRun("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b"), "<w:p><w:r><w:t>a</w:t></w:r>");
    EXPECT_EQ(UpToLastWholeRun("<w:p><w:r><w:t>a</w:t></w:r>"), "<w:p><w:r><w:t>a</w:t></w:r>");
    EXPECT_EQ(UpToLastWholeRun("<w:p><w:pPr/><w:r><w:t>a"), "");
}

}  // namespace
