/*
 * Exercises the file and folder layer on the real file system, inside temporary folders made per
 * test. It covers opening, sharing, reading and writing through CFile, tree removal, directory
 * listing, move and copy, and the per-user temp path. The parameterised part plants one kind of
 * object at a name: nothing, a file, a link out of the tree, a FIFO or a folder. It then checks
 * that CFile::OpenIn and CFolder::OpenChild, working relative to an opened CFolder, either replace
 * what stands there or refuse it, never writing through a link. Make plants the object, and KindAt
 * reports with lstat what stands at the name afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

using testing_support::TempFolder;

// Reading at offset 6 asks for 16 bytes, but only 5 of the 11 written remain. The zeroed buffer
// lets EXPECT_STREQ read the result as a string.
TEST(CFile, ReadWriteSeekAndLength) {
    TempFolder dir;
    CString path = dir.Join(L"f.bin");
    CFile out;
    ASSERT_TRUE(out.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    ASSERT_TRUE(out.Write("hello world", 11));
    EXPECT_EQ(out.GetPosition(), 11u);
    EXPECT_EQ(out.Seek(6, CFile::begin), 6u);
    char buf[16] = {};
    EXPECT_EQ(out.Read(buf, 16), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(out.GetLength(), 11u);
    out.Close();
    ASSERT_TRUE(out.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(out.GetLength(), 0u) << "modeCreate empties an existing file";
}

// An exclusive holder blocks a second exclusive open. The refusal has to come before modeCreate
// would truncate the file, so its data survives. Once the first holder closes, the file opens
// again.
TEST(CFile, OpenWithoutSharingFailsWhileAnotherHolderHasIt) {
    TempFolder dir;
    CString path = dir.Join(L"locked.docx");
    testing_support::WriteFileBytes(path, "data");
    CFile first, second;
    ASSERT_TRUE(first.Open(path, CFile::modeRead | CFile::shareExclusive));
    EXPECT_FALSE(second.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_EQ(testing_support::ReadFileBytes(path), "data") << "a refused open must not empty the file";
    first.Close();
    EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareExclusive));
}

// A missing name, a folder and an empty path all fail to open for reading.
TEST(CFile, MissingFilesAndFoldersDoNotOpen) {
    TempFolder dir;
    CFile f;
    EXPECT_FALSE(f.Open(dir.Join(L"missing"), CFile::modeRead));
    EXPECT_FALSE(f.Open(dir.Path(), CFile::modeRead));
    EXPECT_FALSE(f.Open(L"", CFile::modeRead));
}

// The link inside sub points at outside. RemoveTree must delete the link entry without descending
// into it, so keep.txt survives. A path with a trailing separator is accepted.
TEST(FileSystem, RemoveTreeDeletesLinksWithoutFollowingThem) {
    TempFolder outside, inside;
    testing_support::WriteFileBytes(outside.Join(L"keep.txt"), "keep");
    ASSERT_TRUE(CreateDirectoryW(inside.Join(L"sub")));
    testing_support::WriteFileBytes(inside.Join(L"sub/a.txt"), "a");
    ASSERT_EQ(::symlink(outside.NativePath().c_str(), ToUtf8(inside.Join(L"sub/link")).c_str()), 0);
    EXPECT_TRUE(RemoveTree(inside.Join(L"sub/")));
    EXPECT_FALSE(PathFileExistsW(inside.Join(L"sub")));
    EXPECT_EQ(testing_support::ReadFileBytes(outside.Join(L"keep.txt")), "keep");
}

// FindFile only starts the search. Each FindNextFile steps to the next entry and reports whether
// another remains, so the loop reads the current entry after stepping. Entries arrive in name
// order, "*.*" also matches a name without a dot, and IsDots skips the "." and ".." entries.
TEST(FileSystem, FinderListsMatchesInNameOrderAndReportsKinds) {
    TempFolder dir;
    testing_support::WriteFileBytes(dir.Join(L"b.png"), "");
    testing_support::WriteFileBytes(dir.Join(L"a.docx"), "");
    testing_support::WriteFileBytes(dir.Join(L"noext"), "");
    CreateDirectoryW(dir.Join(L"media"));
    CFileFind finder;
    BOOL more = finder.FindFile(dir.Join(L"*.*"));
    std::vector<std::wstring> seen;
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        seen.push_back(finder.GetFileName() + (finder.IsDirectory() ? L"/" : L""));
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a.docx", L"b.png", L"media/", L"noext"}));
    // A pattern without wildcards finds the one file, and GetFilePath gives back its full path in
    // the searched folder.
    EXPECT_TRUE(finder.FindFile(dir.Join(L"a.docx")));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), dir.Join(L"a.docx"));
}

// MoveFileW refuses an existing target. CopyFileW overwrites only when its third argument is
// FALSE, after which b holds a's bytes.
TEST(FileSystem, MoveNeverReplacesAndCopyHonoursFailIfExists) {
    TempFolder dir;
    testing_support::WriteFileBytes(dir.Join(L"a"), "A");
    testing_support::WriteFileBytes(dir.Join(L"b"), "B");
    EXPECT_FALSE(MoveFileW(dir.Join(L"a"), dir.Join(L"b")));
    EXPECT_FALSE(CopyFileW(dir.Join(L"a"), dir.Join(L"b"), TRUE));
    EXPECT_TRUE(CopyFileW(dir.Join(L"a"), dir.Join(L"b"), FALSE));
    EXPECT_EQ(testing_support::ReadFileBytes(dir.Join(L"b")), "A");
    EXPECT_TRUE(MoveFileW(dir.Join(L"a"), dir.Join(L"c")));
    EXPECT_FALSE(PathFileExistsW(dir.Join(L"a")));
}

// A TMPDIR the user set is used unchanged. Under /tmp, the path becomes a folder named with the
// user's uid that carries no group or other permission bits. TMPDIR is restored at the end, and
// unset if it was absent or empty.
TEST(FileSystem, TempPathIsAPrivateFolderOfTheUsersOwn) {
    TempFolder own;
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", own.NativePath().c_str(), 1);
    EXPECT_EQ(GetTempPathW(), own.Path()) << "a TMPDIR of one's own is used as it is";
    ::setenv("TMPDIR", "/tmp", 1);
    CString shared = GetTempPathW();
    EXPECT_EQ(shared, CString(L"/tmp/parlowen-") + CString(std::to_wstring(::getuid())) + L"/");
    struct stat st {};
    ASSERT_EQ(::lstat(ToUtf8(shared).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "nobody else may look into it";
    if (saved.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", saved.c_str(), 1);
}

namespace {

// What may stand at a name before it is opened for writing or as a folder.
enum class Standing { Nothing, File, LinkToOutsideFile, LinkToOutsideFolder, Fifo, Folder };

// Plants one kind of object at path. Both kinds of link point outside, at the victim file or at
// the folder, so following either would change outside. The ASSERTs return only from this helper.
void Make(Standing what, const std::string& path, const TempFolder& outside) {
    switch (what) {
        case Standing::Nothing: break;
        case Standing::File: testing_support::WriteFileBytes(FromUtf8(path), "old"); break;
        case Standing::LinkToOutsideFile:
            ASSERT_EQ(::symlink(ToUtf8(outside.Join(L"victim")).c_str(), path.c_str()), 0);
            break;
        case Standing::LinkToOutsideFolder: ASSERT_EQ(::symlink(outside.NativePath().c_str(), path.c_str()), 0); break;
        case Standing::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Standing::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
    }
}

// lstat does not follow links, so a link reports S_IFLNK. A result of 0 means nothing stands at
// the name.
mode_t KindAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// One row per planted object: whether the open must succeed, and which file type lstat must find
// at the name afterwards.
struct StandingCase {
    const char* name;
    Standing standing;
    bool opens;
    mode_t kindAfter;  // what stands at the name afterwards
};

// Only a folder makes OpenIn fail. A file is emptied in place, and a link or a FIFO is replaced by
// a new regular file.
const StandingCase kOpenInCases[] = {
    {"Nothing", Standing::Nothing, true, S_IFREG},
    {"FileIsEmptied", Standing::File, true, S_IFREG},
    {"LinkIsReplaced", Standing::LinkToOutsideFile, true, S_IFREG},
    {"FifoIsReplaced", Standing::Fifo, true, S_IFREG},
    {"FolderIsRefused", Standing::Folder, false, S_IFDIR},
};

class CFileOpenIn : public ::testing::TestWithParam<StandingCase> {};

// After "new" is written, reading the file by its path gives "new", and the victim the link
// pointed to still reads "untouched".
TEST_P(CFileOpenIn, NeverWritesThroughWhatStandsAtTheName) {
    TempFolder dir, outside;
    testing_support::WriteFileBytes(outside.Join(L"victim"), "untouched");
    const std::string path = dir.NativePath() + "/part.xml";
    Make(GetParam().standing, path, outside);
    CFolder folder;
    ASSERT_TRUE(folder.Open(dir.Path()));
    CFile file;
    // OpenIn returns a BOOL, compared here as a bool.
    EXPECT_EQ(file.OpenIn(folder, L"part.xml", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive) != 0,
              GetParam().opens);
    if (GetParam().opens) {
        EXPECT_EQ(file.GetLength(), 0u);
        EXPECT_TRUE(file.Write("new", 3));
        file.Close();
        EXPECT_EQ(testing_support::ReadFileBytes(FromUtf8(path)), "new");
    }
    EXPECT_EQ(KindAt(path), GetParam().kindAfter);
    EXPECT_EQ(testing_support::ReadFileBytes(outside.Join(L"victim")), "untouched");
}

INSTANTIATE_TEST_SUITE_P(Standing, CFileOpenIn, ::testing::ValuesIn(kOpenInCases), testing_support::CaseName());

// OpenChild makes a missing folder and reuses a real one. It replaces a link or a FIFO with a
// folder, and refuses a regular file, leaving it in place.
const StandingCase kOpenChildCases[] = {
    {"NothingIsMade", Standing::Nothing, true, S_IFDIR},
    {"FolderIsUsed", Standing::Folder, true, S_IFDIR},
    {"LinkIsReplaced", Standing::LinkToOutsideFolder, true, S_IFDIR},
    {"FifoIsReplaced", Standing::Fifo, true, S_IFDIR},
    {"FileIsLeftAlone", Standing::File, false, S_IFREG},
};

class CFolderOpenChild : public ::testing::TestWithParam<StandingCase> {};

TEST_P(CFolderOpenChild, NeverFollowsALink) {
    TempFolder dir, outside;
    testing_support::WriteFileBytes(outside.Join(L"victim"), "untouched");
    const std::string path = dir.NativePath() + "/word";
    Make(GetParam().standing, path, outside);
    CFolder parent, child;
    ASSERT_TRUE(parent.Open(dir.Path()));
    EXPECT_EQ(child.OpenChild(parent, L"word") != 0, GetParam().opens);
    // Creating a file inside the child proves the handle is a usable folder. Had the link been
    // followed, that file would appear in outside, which the ListTree check rules out.
    if (GetParam().opens) {
        CFile file;
        EXPECT_TRUE(file.OpenIn(child, L"document.xml", CFile::modeCreate | CFile::modeReadWrite));
    }
    EXPECT_EQ(KindAt(path), GetParam().kindAfter);
    EXPECT_EQ(testing_support::ListTree(outside.Path()), (std::vector<std::string>{"victim"}));
}

INSTANTIATE_TEST_SUITE_P(Standing, CFolderOpenChild, ::testing::ValuesIn(kOpenChildCases), testing_support::CaseName());

// regularFileOnly refuses a FIFO, a folder and a device. A plain file still opens, and its 5 bytes
// read back into the 8-byte buffer.
TEST(CFile, RegularFileOnlyRefusesOtherKindsWithoutWaiting) {
    TempFolder dir;
    const std::string fifo = dir.NativePath() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing_support::WriteFileBytes(dir.Join(L"plain"), "plain");
    const UINT flags = CFile::modeRead | CFile::regularFileOnly;
    CFile f;
    EXPECT_FALSE(f.Open(FromUtf8(fifo), flags));  // a blocking open would wait here for a writer
    EXPECT_FALSE(f.Open(dir.Path(), flags));
    EXPECT_FALSE(f.Open(L"/dev/null", flags));
    ASSERT_TRUE(f.Open(dir.Join(L"plain"), flags));
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u);
}

}  // namespace
