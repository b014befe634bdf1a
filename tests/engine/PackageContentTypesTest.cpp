// Which default of the content types part applies to a part: by the extension
// of its last segment, without regard to ASCII case, the first of equal ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/rebuild/PackageContentTypes.h"

using namespace testing_support;

namespace {

// One table row: the defaults to install, the part name to look up, and the content type the found
// default must carry; name labels the instantiated test.
struct DefaultCase {
    const char* name;
    std::vector<PackageContentTypes::Default> defaults;
    std::string part;
    const char* expectedType;  // null: no default applies
};

// gtest prints a failing parameter through this overload, so a failure shows the case's name
// rather than the bytes of the struct.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

// For "data/a.tar.gz" only the text after the last dot, "gz", is compared, so the "tar.gz" default
// never matches. In "word.d/file" the dot lies in a folder segment and the last segment "file" has
// no dot, so neither "d/file" nor "d" applies. "README" has no dot, so the default with the empty
// extension is not chosen either.
const DefaultCase kDefaultCases[] = {
    {"the extension of the part", {{"xml", "application/xml"}, {"png", "image/png"}}, "word/media/a.png", "image/png"},
    {"an extension in capitals matches a default in small letters", {{"png", "image/png"}}, "word/media/A.PNG",
     "image/png"},
    {"a default in capitals matches an extension in small letters", {{"JPEG", "image/jpeg"}}, "word/media/a.jpeg",
     "image/jpeg"},
    {"the first of two defaults for one extension", {{"png", "image/first"}, {"PNG", "image/second"}}, "a.png",
     "image/first"},
    {"only the last dot counts", {{"gz", "application/gzip"}, {"tar.gz", "application/x-tar"}}, "data/a.tar.gz",
     "application/gzip"},
    {"a part without extension has no default", {{"", "application/empty"}, {"png", "image/png"}}, "word/media/README",
     nullptr},
    {"a dot in a folder name is no extension", {{"d/file", "x/y"}, {"d", "x/d"}}, "word.d/file", nullptr},
    {"an extension no default names", {{"xml", "application/xml"}}, "word/media/a.emf", nullptr},
};

}  // namespace

class ContentTypeDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(ContentTypeDefaults, FindsTheDefaultOfThePartsExtension) {
    const DefaultCase& c = GetParam();
    PackageContentTypes types;
    // The defaults vector is filled directly, and its order is the order in which FindDefault
    // meets two defaults for one extension.
    types.defaults = c.defaults;
    // The result points into types.defaults, so it is only good while that vector is left
    // unchanged.
    const PackageContentTypes::Default* found = types.FindDefault(c.part);
    if (!c.expectedType) {
        EXPECT_EQ(found, nullptr);
    } else {
        // ASSERT ends the test here, so a null result is never dereferenced on the next line.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->contentType, c.expectedType);
    }
}

INSTANTIATE_TEST_SUITE_P(PackageContentTypes, ContentTypeDefaults, ::testing::ValuesIn(kDefaultCases), CaseName());

// The plan adds defaults while it looks parts up, and may start over from a new set.
TEST(PackageContentTypes, DefaultsAddedOrReplacedAfterALookupAreFound) {
    PackageContentTypes types;
    types.defaults.push_back({"xml", "application/xml"});
    // The last segment "document.xml.rels" has the extension "rels", so the "xml" default does not
    // match although ".xml" appears in the name.
    EXPECT_EQ(types.FindDefault("word/_rels/document.xml.rels"), nullptr);
    types.defaults.push_back({"rels", "application/vnd.openxmlformats-package.relationships+xml"});
    // The default pushed after the first lookup is found, so FindDefault reads the current vector
    // on each call.
    ASSERT_NE(types.FindDefault("word/_rels/document.xml.rels"), nullptr);
    // In "_rels/.rels" the segment begins with its dot, and the text after it, "rels", still
    // counts as the extension.
    EXPECT_EQ(types.FindDefault("_rels/.rels")->extension, "rels");

    // Assigning a new object drops every default, so the earlier "rels" default no longer answers.
    types = PackageContentTypes{};
    EXPECT_EQ(types.FindDefault("_rels/.rels"), nullptr);
    types.defaults.push_back({"png", "image/png"});
    EXPECT_EQ(types.FindDefault("a.xml"), nullptr);
    ASSERT_NE(types.FindDefault("a.png"), nullptr);

    TempFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.Join(L"types.xml"),
                               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                               "<Default Extension=\"emf\" ContentType=\"image/x-emf\"/></Types>"));
    // Read replaces the defaults with those of the file: "png" is gone afterwards, and "emf"
    // matches "a.EMF" whatever its case.
    ASSERT_TRUE(types.Read(folder.Join(L"types.xml")));
    EXPECT_EQ(types.FindDefault("a.png"), nullptr);
    ASSERT_NE(types.FindDefault("a.EMF"), nullptr);
    EXPECT_EQ(types.FindDefault("a.EMF")->contentType, "image/x-emf");
}
