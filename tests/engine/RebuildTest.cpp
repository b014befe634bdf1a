// The rebuild of word/document.xml inside the template package and the moving
// of the damaged package's parts over the template's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "engine/DocxXmlScanner.h"
#include "engine/PartReplacement.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

const std::string kTemplatePrefix =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
const std::string kTemplateDocument =
    kTemplatePrefix + "<w:body><w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";

std::string Expected(const std::string& body) { return kTemplatePrefix + "<w:body>" + body + "</w:body></w:document>"; }

void MakeFolders(const CString& root, const std::vector<std::string>& folders) {
    for (const auto& f : folders) ASSERT_EQ(::mkdir((ToUtf8(root) + f).c_str(), 0755), 0) << f;
}

// Offsets at which the scan records each kind, from where its tag lies.
int ParaStartAt(const std::string& doc, const std::string& tag, std::size_t from = 0) {
    return static_cast<int>(doc.find(tag, from));
}
int ParaEndAt(const std::string& doc, std::size_t from = 0) { return static_cast<int>(doc.find("</w:p>", from)) - 12; }
int TableStartAt(const std::string& doc, std::size_t from = 0) {
    return static_cast<int>(doc.find("<w:tbl>", from)) - 18;
}
int TableEndAt(const std::string& doc, std::size_t from = 0) {
    return static_cast<int>(doc.find("</w:tbl>", from)) - 25;
}

// A damaged package's folder and a template's, each with its word/document.xml.
class RebuildFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFolders(root.Path(), {"damaged", "damaged/word", "template", "template/word"});
        damaged = root.Join(L"damaged/");
        templ = root.Join(L"template/");
        ASSERT_TRUE(WriteFileBytes(templ + L"word/document.xml", kTemplateDocument));
    }

    // Writes the damaged document, opens it as the scanner would and rebuilds with markers.
    int Rebuild(const std::string& document, std::vector<BlockMarker> markers) {
        EXPECT_TRUE(WriteFileBytes(damaged + L"word/document.xml", document));
        EXPECT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
        scanner.m_Markers = std::move(markers);
        return scanner.RebuildDocumentXml(damaged, templ);
    }

    std::string RebuiltDocument() const { return ReadFileBytes(templ + L"word/document.xml"); }

    TempFolder root;
    CString damaged, templ;
    CDocxXmlScanner scanner;
};

struct RangeCase {
    const char* name;
    std::string document;
    std::vector<BlockMarker> markers;
    std::string expectedBody;
};

const std::string kPara = "<w:p w:rsidR=\"00A1\"><w:r><w:t>First</w:t></w:r></w:p>";
const std::string kParaDoc = "<w:document><w:body>" + kPara + "</w:body></w:document>";

const std::string kTable =
    "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"1\"><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
const std::string kTableDoc = "<w:document><w:body>" + kPara + kTable + "</w:body></w:document>";

// A table with another table in its cell, and a paragraph of the outer table after it.
const std::string kInner = "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"2\"/></w:tc></w:tr></w:tbl>";
const std::string kOuterTail = "<w:p w:rsidR=\"3\"><w:r><w:t>Tail</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
const std::string kNestedDoc = "<w:document><w:body>" + std::string("<w:tbl><w:tr><w:tc>") + kInner + kOuterTail +
                               "</w:body></w:document>";

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

std::vector<RangeCase> RangeCases() {
    const int ps = ParaStartAt(kParaDoc, "<w:p w:rsidR"), pe = ParaEndAt(kParaDoc);
    const int tps = ParaStartAt(kTableDoc, "<w:p w:rsidR"), tpe = ParaEndAt(kTableDoc);
    const int ts = TableStartAt(kTableDoc), te = TableEndAt(kTableDoc);
    const std::size_t inner = kNestedDoc.find(kInner);
    const int ns = TableStartAt(kNestedDoc), innerEnd = TableEndAt(kNestedDoc, inner);
    const std::size_t tail = kNestedDoc.find("<w:p w:rsidR=\"3\"");
    const int tailStart = static_cast<int>(tail), tailEnd = ParaEndAt(kNestedDoc, tail);
    const int outerEnd = TableEndAt(kNestedDoc, tail);
    // The paragraph body up to, not including, its "</w:p>", then the rebuild's own closing.
    const std::string paraCopy = kPara.substr(0, kPara.size() - 6) + " </w:p>";
    return {
        {"a paragraph copies bytes s to e + 11 and a blank before its end tag", kParaDoc,
         {{L"ParaStart", ps}, {L"ParaEnd", pe}}, paraCopy},
        {"a table copies from its start tag to before its end tag", kTableDoc,
         {{L"ParaStart", tps}, {L"ParaEnd", tpe}, {L"TableStart", ts}, {L"TableEnd", te}},
         paraCopy + kTable.substr(0, kTable.size() - 8) + "</w:tbl>"},
        {"a nested table stops at the inner end tag; the outer paragraph follows on its own", kNestedDoc,
         {{L"TableStart", ns}, {L"TableEnd", innerEnd}, {L"ParaStart", tailStart}, {L"ParaEnd", tailEnd},
          {L"TableEnd", outerEnd}},
         "<w:tbl><w:tr><w:tc>" + kInner.substr(0, kInner.size() - 8) + "</w:tbl>" +
             "<w:p w:rsidR=\"3\"><w:r><w:t>Tail</w:t></w:r> </w:p>"},
        {"a last marker that is a start copies nothing", kParaDoc,
         {{L"ParaStart", ps}, {L"ParaEnd", pe}, {L"ParaStart", ps}}, paraCopy},
        {"an empty marker list gives an empty body", kParaDoc, {}, ""},
        {"a start followed by another start copies nothing", kParaDoc,
         {{L"ParaStart", ps}, {L"TableStart", ps}, {L"ParaEnd", pe}}, ""},
        {"an end without a start copies nothing", kParaDoc, {{L"ParaEnd", pe}, {L"TableEnd", pe}}, ""},
        {"a table whose end lies before its start copies nothing but still closes", kTableDoc,
         {{L"TableStart", te}, {L"TableEnd", ts}}, "</w:tbl>"},
    };
}

}  // namespace

class RebuildRanges : public RebuildFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RebuildRanges, WritesThePrefixTheCopiedRangesAndTheClosingText) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(Rebuild(c.document, c.markers), 1);
    EXPECT_EQ(RebuiltDocument(), Expected(c.expectedBody));
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_TRUE(scanner.m_File.IsOpen());  // the caller closes it
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildRanges, ::testing::ValuesIn(RangeCases()),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(RebuildFixture, CopiedBytesAreNotChangedWhateverTheyHold) {
    // Bytes of any value, a zero byte included, pass through as they are.
    std::string text;
    for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>(b));
    std::string doc = "<w:body><w:p w:rsidR=\"1\">" + text + "</w:p>";
    int s = ParaStartAt(doc, "<w:p w:rsidR"), e = ParaEndAt(doc, 30);
    EXPECT_EQ(Rebuild(doc, {{L"ParaStart", s}, {L"ParaEnd", e}}), 1);
    EXPECT_EQ(RebuiltDocument(), Expected("<w:p w:rsidR=\"1\">" + text + " </w:p>"));
}

TEST_F(RebuildFixture, ATemplateWithoutBodyEndsTheStepBeforeAnyChange) {
    const std::string noBody = kTemplatePrefix + "<w:p/></w:document>";
    ASSERT_TRUE(WriteFileBytes(templ + L"word/document.xml", noBody));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    int pe = ParaEndAt(kParaDoc);
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}, {L"ParaEnd", pe}}), 0);
    EXPECT_EQ(RebuiltDocument(), noBody);
    EXPECT_EQ(scanner.m_Markers.size(), 2u);  // kept: the step ended before clearing them
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingTemplateDocumentEndsTheStep) {
    ASSERT_TRUE(DeleteFileW(templ + L"word/document.xml"));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    EXPECT_EQ(Rebuild(kParaDoc, {{L"ParaStart", 20}}), 0);
    EXPECT_EQ(scanner.m_Markers.size(), 1u);
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, AMissingDamagedDocumentKeepsTheTemplatesButStillMovesParts) {
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 0);
    scanner.m_Markers = {{L"ParaStart", 0}, {L"ParaEnd", 10}};
    EXPECT_EQ(scanner.RebuildDocumentXml(damaged, templ), 1);
    EXPECT_EQ(RebuiltDocument(), kTemplateDocument);
    EXPECT_TRUE(scanner.m_Markers.empty());
    EXPECT_EQ(ReadFileBytes(templ + L"[Content_Types].xml"), "damaged types");
}

TEST_F(RebuildFixture, AFullDiskLeavesNoHalfWrittenDocumentAndMovesNothing) {
    std::string big = "<w:body><w:p w:rsidR=\"1\">" + std::string(256 * 1024, 'x') + "</w:p>";
    ASSERT_TRUE(WriteFileBytes(damaged + L"word/document.xml", big));
    ASSERT_TRUE(WriteFileBytes(damaged + L"[Content_Types].xml", "damaged types"));
    ASSERT_EQ(scanner.OpenDocumentXml(damaged + L"word/document.xml"), 1);
    scanner.m_Markers = {{L"ParaStart", 8}, {L"ParaEnd", ParaEndAt(big)}};
    int result;
    {
        FileSizeLimit fullDisk(16 * 1024);
        result = scanner.RebuildDocumentXml(damaged, templ);
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(FileExists(templ + L"word/document.xml"));
    EXPECT_EQ(scanner.m_Markers.size(), 2u);
    EXPECT_FALSE(FileExists(templ + L"[Content_Types].xml"));
}

TEST_F(RebuildFixture, TheElevenRecoverablePartsReplaceTheTemplatesAndNothingElseMoves) {
    MakeFolders(root.Path(), {"damaged/_rels", "damaged/docProps", "damaged/word/_rels", "damaged/word/media",
                              "damaged/word/theme", "template/_rels", "template/docProps", "template/word/_rels",
                              "template/word/theme"});
    const std::vector<std::string> damagedFiles = {
        "[Content_Types].xml", "_rels/.rels",          "docProps/app.xml",      "docProps/custom.xml",
        "word/settings.xml",   "word/styles.xml",      "word/_rels/document.xml.rels",
        "word/media/image1.png", "word/fontTable.xml", "word/theme/theme2.xml", "word/numbering.xml",
        "word/header1.xml",    "word/footnotes.xml"};
    for (const auto& f : damagedFiles) ASSERT_TRUE(WriteFileBytes(damaged + FromUtf8(f), "damaged " + f));
    const std::vector<std::string> templateFiles = {
        "[Content_Types].xml", "_rels/.rels",        "docProps/app.xml",   "docProps/core.xml",
        "word/settings.xml",   "word/styles.xml",    "word/_rels/document.xml.rels",
        "word/fontTable.xml",  "word/theme/theme1.xml", "word/webSettings.xml"};
    for (const auto& f : templateFiles) ASSERT_TRUE(WriteFileBytes(templ + FromUtf8(f), "template " + f));

    EXPECT_EQ(Rebuild(kParaDoc, {}), 1);

    // Folders are replaced whole; a part the damaged package lacks keeps the template's.
    EXPECT_EQ(ListTree(templ),
              (std::vector<std::string> {"[Content_Types].xml", "_rels/", "_rels/.rels", "docProps/", "docProps/app.xml",
                                         "docProps/custom.xml", "word/", "word/_rels/", "word/_rels/document.xml.rels",
                                         "word/document.xml", "word/fontTable.xml", "word/media/",
                                         "word/media/image1.png", "word/numbering.xml", "word/settings.xml",
                                         "word/styles.xml", "word/theme/", "word/theme/theme2.xml",
                                         "word/webSettings.xml"}));
    for (const auto& f : damagedFiles) {
        SCOPED_TRACE(f);
        bool moved = f != "word/header1.xml" && f != "word/footnotes.xml";
        EXPECT_EQ(FileExists(templ + FromUtf8(f)), moved);
        EXPECT_EQ(FileExists(damaged + FromUtf8(f)), !moved);  // moved, not copied
        if (moved) {
            EXPECT_EQ(ReadFileBytes(templ + FromUtf8(f)), "damaged " + f);
        }
    }
    EXPECT_EQ(ReadFileBytes(templ + L"word/webSettings.xml"), "template word/webSettings.xml");
}

struct ReplaceCase {
    const char* name;
    std::vector<std::string> sourceDirs, sourceFiles;  // relative to the source path's parent "s/"
    std::vector<std::string> targetDirs, targetFiles;  // relative to "t/"
    std::vector<std::string> expectedTarget;           // ListTree of "t/" afterwards
};

TEST(ReplacePath, MovesFilesAndFoldersOverWhateverStandsAtTheTarget) {
    const ReplaceCase kCases[] = {
        {"file over file", {}, {"p"}, {}, {"p"}, {"p"}},
        {"file to a missing target", {}, {"p"}, {}, {}, {"p"}},
        {"folder over folder: the old contents go", {"p", "p/sub"}, {"p/sub/new.xml"}, {"p"}, {"p/old.xml"},
         {"p/", "p/sub/", "p/sub/new.xml"}},
        {"file over folder", {}, {"p"}, {"p"}, {"p/old.xml"}, {"p"}},
        {"folder over file", {"p"}, {"p/new.xml"}, {}, {"p"}, {"p/", "p/new.xml"}},
        {"missing source leaves the target alone", {}, {}, {"p"}, {"p/old.xml"}, {"p/", "p/old.xml"}},
    };
    for (const ReplaceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        MakeFolders(root.Path(), {"s", "t"});
        for (const auto& d : c.sourceDirs) MakeFolders(root.Path(), {"s/" + d});
        for (const auto& f : c.sourceFiles) ASSERT_TRUE(WriteFileBytes(root.Join(L"s/") + FromUtf8(f), "new"));
        for (const auto& d : c.targetDirs) MakeFolders(root.Path(), {"t/" + d});
        for (const auto& f : c.targetFiles) ASSERT_TRUE(WriteFileBytes(root.Join(L"t/") + FromUtf8(f), "old"));
        ReplacePath(root.Join(L"s/p"), root.Join(L"t/p"));
        EXPECT_EQ(ListTree(root.Join(L"t/")), c.expectedTarget);
        EXPECT_FALSE(FileExists(root.Join(L"s/p")));
        for (const auto& f : c.sourceFiles) EXPECT_EQ(ReadFileBytes(root.Join(L"t/") + FromUtf8(f)), "new");
    }
}

TEST(ReplacePath, ALinkAtTheTargetIsRemovedWithoutTouchingWhatItPointsTo) {
    TempFolder root;
    MakeFolders(root.Path(), {"s", "t", "outside"});
    ASSERT_TRUE(WriteFileBytes(root.Join(L"outside/keep.xml"), "keep"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"s/media"), "new"));
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside")).c_str(), ToUtf8(root.Join(L"t/media")).c_str()), 0);
    ReplacePath(root.Join(L"s/media"), root.Join(L"t/media"));
    EXPECT_EQ(ReadFileBytes(root.Join(L"t/media")), "new");
    EXPECT_EQ(ReadFileBytes(root.Join(L"outside/keep.xml")), "keep");
}

TEST(DeleteFolder, DeletesATreeWithoutFollowingLinksOutOfIt) {
    TempFolder root;
    MakeFolders(root.Path(), {"tree", "tree/a", "tree/a/b", "outside"});
    ASSERT_TRUE(WriteFileBytes(root.Join(L"tree/a/b/c.xml"), "c"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"outside/keep.xml"), "keep"));
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside")).c_str(), ToUtf8(root.Join(L"tree/a/dirlink")).c_str()), 0);
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside/keep.xml")).c_str(), ToUtf8(root.Join(L"tree/filelink")).c_str()),
              0);
    EXPECT_TRUE(DeleteFolder(root.Join(L"tree"), 1));
    EXPECT_EQ(ListTree(root.Path()), (std::vector<std::string> {"outside/", "outside/keep.xml"}));
}
