// Zipping a package folder into a new .docx.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "ZipArchiveReader.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/TextConversion.h"

using namespace testing_support;

namespace {

// Each folder is made in the order given, so a parent must come before its children, and names are
// appended to root as text, so root must end with a separator. An ASSERT failing inside this void
// helper only returns from the helper; the calling test goes on.
void MakeTree(const CString& root, const std::vector<std::string>& folders,
              const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& f : folders) ASSERT_EQ(::mkdir((ToUtf8(root) + f).c_str(), 0755), 0) << f;
    for (const auto& [name, content] : files) ASSERT_TRUE(WriteFileBytes(root + FromUtf8(name), content)) << name;
}

// The bytes are both parsed here and checked by unzip; EXPECT rather than ASSERT lets the contents
// parsed so far be returned even when a check fails.
ZipArchiveContents ReadArchive(const CString& path) {
    ZipArchiveContents contents;
    std::string error;
    EXPECT_TRUE(ParseZipArchive(ReadFileBytes(path), contents, error)) << error;
    std::string unzip;
    EXPECT_TRUE(UnzipTestAccepts(path, &unzip)) << unzip;
    return contents;
}

}  // namespace

// The expected names come in byte order of their full paths, "[" before "_" before small letters,
// with a folder's files before those of its next sibling. The empty folders give no entries, and
// neither of the two links adds anything.
TEST(ZipFolder, NamesEveryFileByItsRelativePathDepthFirst) {
    TestApp app;  // a running job: the zipping ends early on Stop
    TempFolder root;
    MakeTree(root.Path(), {"pkg", "pkg/_rels", "pkg/word", "pkg/word/_rels", "pkg/word/theme", "pkg/docProps",
                           "pkg/empty", "pkg/empty/inner", "outside"},
             {{"pkg/[Content_Types].xml", "<Types/>"},
              {"pkg/_rels/.rels", "<Relationships/>"},
              {"pkg/word/document.xml", "<w:document/>"},
              {"pkg/word/_rels/document.xml.rels", "<Relationships/>"},
              {"pkg/word/theme/theme1.xml", "<a:theme/>"},
              {"pkg/docProps/app.xml", "<Properties/>"},
              {"pkg/zz.xml", "last"},
              {"outside/secret.xml", "secret"}});
    // Links are not followed out of the folder, neither to a file nor into a folder.
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside/secret.xml")).c_str(), ToUtf8(root.Join(L"pkg/link.xml")).c_str()),
              0);
    // Following this link into "outside" would put secret.xml into the archive, which the expected
    // names rule out.
    ASSERT_EQ(::symlink(ToUtf8(root.Join(L"outside")).c_str(), ToUtf8(root.Join(L"pkg/word/linkdir")).c_str()), 0);
    // The snapshot is taken before zipping, so the later comparison shows the zipping neither
    // added nor removed anything in the package folder.
    const std::vector<std::string> before = ListTree(root.Join(L"pkg/"));

    CDocxXmlScanner scanner;
    CString archive = root.Join(L"out.docx");
    // ZipFolder returns 1 on success; the package folder is passed with its closing "/", and the
    // archive is written beside it, not inside it.
    EXPECT_EQ(scanner.ZipFolder(archive, root.Join(L"pkg/")), 1);

    ZipArchiveContents zip = ReadArchive(archive);
    EXPECT_EQ(zip.Names(), (std::vector<std::string> {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                                      "word/_rels/document.xml.rels", "word/document.xml",
                                                      "word/theme/theme1.xml", "zz.xml"}));
    EXPECT_EQ(ZipEntryContent(*zip.Find("word/document.xml")), "<w:document/>");
    // Compression method 8 is deflate in the ZIP format, so parts are stored compressed rather
    // than copied plainly.
    EXPECT_EQ(zip.Find("_rels/.rels")->local.method, 8);
    EXPECT_EQ(ListTree(root.Join(L"pkg/")), before);  // the folder is only read
}

TEST(ZipFolder, AnEmptyFolderGivesAnArchiveOfTheEndRecordAlone) {
    TestApp app;  // a running job: the zipping ends early on Stop
    TempFolder root;
    MakeTree(root.Path(), {"pkg", "pkg/empty"}, {});
    CDocxXmlScanner scanner;
    CString archive = root.Join(L"out.docx");
    EXPECT_EQ(scanner.ZipFolder(archive, root.Join(L"pkg/")), 1);
    // 22 bytes is the size of a ZIP end of central directory record with no comment, so no local
    // entry or central directory entry was written for the empty folders.
    EXPECT_EQ(ReadFileBytes(archive).size(), 22u);
    EXPECT_EQ(ReadArchive(archive).entries.size(), 0u);
}

// The save job announces a repair only when the package really stands under its name.
TEST(ZipFolder, ReportsZeroAndLeavesNoArchiveWhenThePackageCannotBeWritten) {
    TestApp app;  // a running job: the zipping ends early on Stop
    struct Case {
        const char* name;
        const wchar_t* folder;
        const wchar_t* archive;
        // The limit caps how large a written file may grow for as long as the FileSizeLimit object
        // lives.
        rlim_t writeLimit;  // 0: none
    };
    const Case kCases[] = {
        {"a missing folder", L"missing/", L"out.docx", 0},
        {"an output folder that does not exist", L"pkg/", L"nowhere/out.docx", 0},
        {"an archive path that is a folder", L"pkg/", L"pkg", 0},
        {"a disk that fills up", L"pkg/", L"out.docx", 32 * 1024},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        std::string noise;
        // The loop appends decimal digits of a wrapping unsigned product until the text holds at
        // least 512 KiB, and that single part must be compressed into an archive under the 32 KiB
        // limit of the disk-full case.
        for (unsigned i = 0; noise.size() < 512 * 1024; ++i) noise += std::to_string(i * 2654435761u);
        MakeTree(root.Path(), {"pkg", "pkg/word"}, {{"pkg/word/document.xml", noise}});
        const std::vector<std::string> before = ListTree(root.Path());
        CDocxXmlScanner scanner;
        int result;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.writeLimit) limit = std::make_unique<FileSizeLimit>(c.writeLimit);
            result = scanner.ZipFolder(root.Join(c.archive), root.Join(c.folder));
        }
        // Each failing case must report 0, whether the folder is missing, the output folder is
        // missing, the archive path is a folder or the write runs out of room.
        EXPECT_EQ(result, 0);
        // Comparing the whole tree catches both a partial archive and any work file ZipFolder may
        // have made on its way.
        EXPECT_EQ(ListTree(root.Path()), before);  // no archive, no work file left behind
    }
}

TEST(ZipFolder, ReplacesAnEarlierPackageOfTheSameName) {
    TestApp app;  // a running job: the zipping ends early on Stop
    TempFolder root;
    MakeTree(root.Path(), {"pkg"}, {{"pkg/a.xml", "<a/>"}, {"out.docx", "an earlier package"}});
    CDocxXmlScanner scanner;
    EXPECT_EQ(scanner.ZipFolder(root.Join(L"out.docx"), root.Join(L"pkg/")), 1);
    // Only "a.xml" is listed, so the earlier file's bytes were replaced, not added to.
    EXPECT_EQ(ReadArchive(root.Join(L"out.docx")).Names(), std::vector<std::string> {"a.xml"});
}
