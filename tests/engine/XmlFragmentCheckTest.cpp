// Checking fragments in the context of a root start tag: each check reads only
// the declarations the fragment needs, and must still say exactly what a parser
// says of the whole text (opening, fragment, closing).
#include <gtest/gtest.h>

#include <expat.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/XmlCheck.h"

using namespace testing_support;

namespace {

// A full declaration with standalone and CRLF, so the fragment check sees the same opening a real
// part begins with.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Closes what Opening leaves open, so opening, fragment and closing make one whole document.
const std::string kClosing = "</w:body></w:document>";
// Longer than any namespace of a word processor: checked under a stand-in.
const std::string kLong = "urn:long:" + std::string(300, 'n');

// What a parser with namespaces says of the whole text.
bool WholeTextIsWellFormed(const std::string& text) {
    // With the space as separator, expanded names reach handlers as "uri local"; the filter test
    // below relies on this form for attributes.
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    // The text is parsed as final in one call, so a fragment cut inside a tag, comment or
    // reference makes the whole text fail.
    const bool wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return wellFormed;
}

std::string Opening(const std::string& rootAttributes) {
    return kDeclaration + "<w:document xmlns:w=\"" + kMain + "\"" + rootAttributes + "><w:body>";
}

struct FragmentCase {
    const char* name;
    std::string rootAttributes;
    std::string fragment;
};

void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }

std::vector<FragmentCase> FragmentCases() {
    // Declares n0 to n299 on the root: n299 and n150 are declared far along it, and n300 is not
    // declared at all.
    std::string many;
    for (int i = 0; i < 300; ++i) many += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
    // a and b bind the same long URI, so a:x and b:x expand to one attribute name and clash; c
    // binds a short one.
    const std::string longDeclarations = " xmlns:a=\"" + kLong + "\" xmlns:b=\"" + kLong + "\" xmlns:c=\"urn:c\"";
    return {
        {"a sound paragraph", many, "<w:p w:rsidR=\"1\"><w:r><w:t>a</w:t></w:r></w:p>"},
        {"prefixes declared far along the root", many, "<w:p n299:x=\"1\"><n150:y/></w:p>"},
        {"a prefix the root does not declare", many, "<w:p n300:x=\"1\"/>"},
        {"a prefix declared in the fragment itself", many, "<w:p xmlns:q=\"urn:q\" q:x=\"1\"><q:y/></w:p>"},
        {"a prefix used after its declaration went out of scope", many, "<w:p xmlns:q=\"urn:q\"/><q:y/>"},
        {"prefixes in text and attribute values are no prefixes", many,
         "<w:p w:val=\"n1:x zz:y\">http://n2:80 zz:text n3:</w:p>"},
        {"two prefixes of one namespace make one attribute twice", " xmlns:x=\"urn:same\" xmlns:y=\"urn:same\"",
         "<w:p x:a=\"1\" y:a=\"2\"/>"},
        {"two prefixes of two namespaces make two attributes", " xmlns:x=\"urn:one\" xmlns:y=\"urn:two\"",
         "<w:p x:a=\"1\" y:a=\"2\"/>"},
        {"the root's default namespace applies to names without prefix", " xmlns=\"urn:default\"",
         "<p a=\"1\"><q xmlns=\"\"/></p>"},
        {"an element left open", many, "<w:p><w:r></w:p>"},
        {"a fragment cut inside a tag", many, "<w:p w:rsidR=\"1"},
        {"a fragment cut inside a comment", many, "<w:p/><!-- </w:body></w:document> "},
        {"a fragment that ends in a character reference cut short", many, "<w:p/>&#x4"},
        {"names after comments, sections and values that hold tag-like text", many,
         "<w:p><!-- <n1:x> --><![CDATA[ <n2:x ]]><n3:y a=\"<n4:z>\" n5:b='>' n6:c=\"1\"/></w:p>"},
        {"names after a value with a closing bracket", many, "<w:p w:val='a>b' n7:x=\"1\"></w:p >"},
        {"a name with two colons", many, "<n8:a:b/>"},
        {"character data, comments, instructions and references", many,
         "<w:p><![CDATA[<n1:x>]]><!-- n2: --><?pi n3:x?>&amp;&#x263A;</w:p>"},
        {"an undefined entity", many, "<w:p>&n1;</w:p>"},
        {"a document type declaration", many, "<!DOCTYPE x><w:p/>"},
        {"a long namespace under its prefix", longDeclarations, "<a:p a:x=\"1\"><c:q/></a:p>"},
        {"two prefixes of one long namespace make one attribute twice", longDeclarations, "<w:p a:x=\"1\" b:x=\"2\"/>"},
        {"a namespace declared long under one prefix and short under another",
         " xmlns:s=\"" + kLong.substr(0, 115) + "\" xmlns:longer_prefix=\"" + kLong.substr(0, 115) + "\"",
         "<w:p s:x=\"1\" longer_prefix:x=\"2\"/>"},
        {"a fragment that declares a long namespace of the root again", longDeclarations,
         "<w:p xmlns:q=\"" + kLong + "\" a:x=\"1\" q:x=\"2\"/>"},
        {"the long namespace declared again only after the repeated attribute", longDeclarations,
         "<w:p a:x=\"1\" c:x=\"2\"/><w:p xmlns:q=\"" + kLong + "\" a:y=\"1\" q:y=\"2\"/>"},
        {"a long namespace declared again, no attribute repeated", longDeclarations,
         "<w:p xmlns:q=\"" + kLong + "\" a:x=\"1\" q:y=\"2\"/>"},
        {"a long default namespace", " xmlns=\"" + kLong + "\"", "<p><w:r/></p>"},
        {"an empty fragment", many, ""},
    };
}

// Leaves out the elements named x, y or q in any namespace but the main one, and
// elements with an attribute named drop, as the real filter leaves out references.
class NamedFilter : public XmlFragmentCheck::Filter {
public:
    // Records each element as "uri|local" and each attribute's name, then leaves out any element
    // named q in any namespace, or with a drop attribute in the long namespace.
    bool LeaveOut(const XmlName& name, XmlAttributes attributes) const override {
        seen.push_back(std::string(name.uri) + "|" + std::string(name.local));
        // The attribute list holds name and value in turn and ends with a null name, so the step
        // is 2 and only names are recorded.
        for (XmlAttributes a = attributes; a[0]; a += 2) seen.push_back(std::string("@") + a[0]);
        return name.local == "q" || FindXmlAttribute(attributes, kLong, "drop") != nullptr;
    }
    // Mutable because LeaveOut is const yet must record what it is shown.
    mutable std::vector<std::string> seen;
};

}  // namespace

class FragmentCheck : public ::testing::TestWithParam<FragmentCase> {};

// The answer must match the parser's on opening, fragment and closing together, and stay the same
// on a second run, so no state from one Check call may change the next.
TEST_P(FragmentCheck, SaysWhatAParserSaysOfTheWholeText) {
    const FragmentCase& c = GetParam();
    const std::string opening = Opening(c.rootAttributes);
    // One check object built from the opening and closing serves every fragment below.
    XmlFragmentCheck check(opening, kClosing);
    std::vector<XmlFragmentCheck::Range> cuts;
    const bool expected = WholeTextIsWellFormed(opening + c.fragment + kClosing);
    // A null filter leaves nothing out, so cuts is passed but not inspected here.
    EXPECT_EQ(check.Check(c.fragment, nullptr, cuts), expected);
    // The same check object gives the same answer again, after another fragment.
    EXPECT_TRUE(check.Check("<w:p/>", nullptr, cuts));
    EXPECT_EQ(check.Check(c.fragment, nullptr, cuts), expected);
}

INSTANTIATE_TEST_SUITE_P(XmlFragmentCheck, FragmentCheck, ::testing::ValuesIn(FragmentCases()), CaseName());

// The root binds a to the long URI; the filter must receive that URI itself in names and
// attributes.
TEST(XmlFragmentCheck, TheFilterSeesTheRealNamespacesOfLongDeclarations) {
    XmlFragmentCheck check(Opening(" xmlns:a=\"" + kLong + "\""), kClosing);
    NamedFilter filter;
    std::vector<XmlFragmentCheck::Range> cuts;
    const std::string fragment = "<w:p><a:q/><a:r a:drop=\"1\"><w:t/></a:r><a:s a:keep=\"1\"/></w:p>";
    // Elements inside a left-out element never reach the filter: w:t, inside the left-out a:r, is
    // missing from seen.
    ASSERT_TRUE(check.Check(fragment, &filter, cuts));
    EXPECT_EQ(filter.seen, (std::vector<std::string>{kMain + "|p", kLong + "|q", kLong + "|r", "@" + kLong + " drop",
                                                      kLong + "|s", "@" + kLong + " keep"}));
    // Each cut is a half-open range of offsets into the fragment covering one left-out element
    // whole, from its start tag to its end tag.
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(fragment.substr(cuts[0].begin, cuts[0].end - cuts[0].begin), "<a:q/>");
    EXPECT_EQ(fragment.substr(cuts[1].begin, cuts[1].end - cuts[1].begin), "<a:r a:drop=\"1\"><w:t/></a:r>");
}

// The first opening declares w twice, the second holds a document type declaration, the third uses
// w with no declaration.
TEST(XmlFragmentCheck, AnOpeningThatIsNotWellFormedFailsEveryFragment) {
    for (const std::string& opening :
         {kDeclaration + "<w:document xmlns:w=\"urn:w\" xmlns:w=\"urn:v\"><w:body>",
          kDeclaration + "<!DOCTYPE w:document><w:document xmlns:w=\"urn:w\"><w:body>",
          kDeclaration + "<w:document><w:body>"}) {
        SCOPED_TRACE(opening);
        XmlFragmentCheck check(opening, kClosing);
        std::vector<XmlFragmentCheck::Range> cuts;
        EXPECT_FALSE(check.Check("<w:p/>", nullptr, cuts));
        // Even the empty fragment fails, so the verdict comes from the opening and not only from
        // the fragment.
        EXPECT_FALSE(check.Check("", nullptr, cuts));
    }
}
