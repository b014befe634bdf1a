// Telling a document without content of its own from one whose content was lost:
// the whole-part test and the count of the blocks a rebuild wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DamagedDocx.h"
#include "DocumentBuilder.h"
#include "TestSupport.h"
#include "engine/DocumentPart.h"
#include "engine/DocxXmlScanner.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

const std::string kOtherNamespaceRoot =
    "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:not-wordprocessing\"><w:body/></w:document>";

struct WholeCase {
    const char* name;
    std::string bytes;
    bool whole;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class WholeDocumentPart : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeDocumentPart, IsWellFormedWithADocumentRootAndABody) {
    const WholeCase& c = GetParam();
    TempFolder folder;
    const CString path = WriteDocumentXml(folder.Path(), c.bytes);
    EXPECT_EQ(IsWholeDocumentPart(path), c.whole);
    // With content recovered the part is not read at all.
    EXPECT_TRUE(HasRecoveredContent(1, folder.Join(L"missing.xml")));
    EXPECT_EQ(HasRecoveredContent(0, path), c.whole);
}

const std::string kSample = DocumentXml(ParagraphXml(RunXml("Kept words")));

INSTANTIATE_TEST_SUITE_P(
    Parts, WholeDocumentPart,
    ::testing::Values(WholeCase{"WithContent", kSample, true},
                      WholeCase{"EmptyBody", DocumentXml(""), true},
                      WholeCase{"CutShort", kSample.substr(0, kSample.size() / 2), false},
                      WholeCase{"RandomBytes", RandomBytes(8000, 23), false},
                      WholeCase{"Empty", "", false},
                      WholeCase{"RootInAnotherNamespace", kOtherNamespaceRoot, false},
                      WholeCase{"NoBody",
                                "<?xml version=\"1.0\"?><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                                false},
                      WholeCase{"DocumentTypeDeclaration", "<!DOCTYPE x []>" + DocumentXml(""), false}),
    CaseName());

TEST(WholeDocumentPartFile, AMissingPartIsNotWhole) {
    TempFolder folder;
    EXPECT_FALSE(IsWholeDocumentPart(DocumentPartPath(folder.Path())));
    EXPECT_EQ(DocumentPartPath(L"/x/"), CString(L"/x/word/document.xml"));
}

// The rebuild counts the paragraphs and tables it wrote, not those it found: a
// block that is not well-formed is left out and not counted.
TEST(RebuiltBlockCount, CountsOnlyTheBlocksWritten) {
    const std::string good = ParagraphXml(RunXml("One")) + TableXml({{ParagraphXml(RunXml("Cell"))}}) +
                             ParagraphXml(RunXml("Two"));
    const std::string garbled = ParagraphXml("<w:r><w:t>bad</w:x></w:r>");
    const struct {
        const char* name;
        std::string body;
        std::size_t written;
    } cases[] = {
        {"AllSound", good, 3},
        {"OneGarbled", good + garbled, 3},
        {"NoBlocks", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;  // a running job: the scan reads the whole document
        TempFolder root;
        for (const char* sub : {"damaged", "damaged/word", "template", "template/word"})
            ASSERT_EQ(::mkdir((root.NativePath() + "/" + sub).c_str(), 0755), 0);
        const CString damaged = root.Join(L"damaged/"), templ = root.Join(L"template/");
        WriteDocumentXml(templ, DocumentXml(""));
        WriteDocumentXml(damaged, DocumentXml(c.body));
        CDocxXmlScanner scanner;
        ASSERT_EQ(scanner.OpenDocumentXml(DocumentPartPath(damaged)), 1);
        ASSERT_EQ(scanner.ScanBlockMarkers(), 1);
        scanner.CollapseTableMarkers();
        ASSERT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
        EXPECT_EQ(scanner.m_nRebuiltBlocks, c.written);
    }
}

}  // namespace
