// The folder search behind the file-list page's "Search files".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <string>
#include <vector>

#include "SpecialFiles.h"
#include "TestSupport.h"
#include "app/PathHelpers.h"
#include "app/pages/FileSearch.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// Drops the last character of the temp folder's path, its trailing separator, so the search is
// given a folder name without one, as a user's pick would be.
CString Folder(const TempFolder& root) { return root.Path().Left(root.Path().GetLength() - 1); }

// Copies the hits into standard strings so a whole result compares with one EXPECT_EQ and gtest
// can print both lists on failure.
std::vector<std::wstring> Found(const CStringArray& found) { return {found.begin(), found.end()}; }

void MakeLink(const CString& target, const CString& link) {
    // An ASSERT inside a void helper returns only from the helper, but gtest still marks the test
    // failed, so a link that could not be made fails the test.
    ASSERT_EQ(::symlink(ToUtf8(target).c_str(), ToUtf8(link).c_str()), 0);
}

// One rule for typed paths, the dialogs and the search: the last piece ends in ".docx".
TEST(FileListSearch, DocumentIsAPathWhoseNameEndsInDocxWithoutRegardToCase) {
    // One expected answer per path.
    struct Case {
        const wchar_t* path;
        bool document;
    };
    const Case kCases[] = {
        {L"/d/a.DOCX", true},        {L"/d/b.docx", true},          {L"/d/.docx", true},
        {L"/d/c.docx.bak", false},   {L"/d/d.doc", false},          {L"/d/docx", false},
        {L"/d/e.dOcX", true},        {L"/d/f.docx.", false},        {L"/d/g.\u00C4docx", false},
        {L"relative.docx", true},    {L"/my.docx.d/notes.txt", false}, {L"/my.docx/", false},
        {L"/d/caf\xDCE9.docx", true}, {L"", false},
    };
    for (const Case& c : kCases) {
        // Names the path in any failure, since all cases share one EXPECT.
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(IsDocumentPath(c.path), c.document);
    }
}

// The expected order is the names sorted by their characters: '.' before 'a', 'b', 'm', 'z'. The
// hits inside "m sub" appear at that folder's place in the order, so a folder is searched when it
// is reached, not after its siblings. The extension is given as "Docx" and still matches ".DOCX"
// and ".docx".
TEST(FileListSearch, FindsMatchingFilesDepthFirstInWalkOrder) {
    TempFolder root;
    for (const wchar_t* name : {L"a.DOCX", L"b.docx", L"c.docx.bak", L"d.doc", L".docx", L"docx", L"z.docx"})
        ASSERT_TRUE(WriteFileBytes(root.Join(name), "x"));
    ASSERT_TRUE(CreateDirectoryW(root.Join(L"m sub")));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"m sub/inner.Docx"), "x"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"m sub/inner.txt"), "x"));
    ASSERT_TRUE(CreateDirectoryW(root.Join(L"empty.docx")));  // a folder is never a hit

    // A non-zero flag lets the walk run; the cleared-flag test starts it at zero.
    std::atomic<int> running{1};
    CStringArray found;
    // The search carries the run flag and the array the hits are appended to.
    FileSearch search{running, found};
    FindFilesByExtensionIn(Folder(root), L"Docx", search);

    const CString base = Folder(root) + L"/";
    const std::vector<std::wstring> expected = {base + L".docx", base + L"a.DOCX", base + L"b.docx",
                                                base + L"m sub/inner.Docx", base + L"z.docx"};
    EXPECT_EQ(Found(found), expected);

    // A folder given with its trailing separator (as the root is) yields the same paths,
    // without a doubled separator.
    CStringArray again;
    // A fresh array, so the second walk's hits do not pile onto the first's.
    FileSearch second{running, again};
    FindFilesByExtensionIn(root.Path(), L"Docx", second);
    EXPECT_EQ(Found(again), expected);
}

TEST(FileListSearch, FolderWithoutMatchesOrMissingFindsNothing) {
    TempFolder root;
    ASSERT_TRUE(WriteFileBytes(root.Join(L"notes.txt"), "x"));
    std::atomic<int> running{1};
    CStringArray found;
    FileSearch search{running, found};
    FindFilesByExtensionIn(Folder(root), L"Docx", search);
    // The same search is reused for a folder that does not exist; that call neither fails nor adds
    // anything.
    FindFilesByExtensionIn(root.Join(L"missing"), L"Docx", search);
    EXPECT_EQ(found.GetSize(), 0);
}

// Pipes and sockets may carry a matching name; only regular files (and links to
// them) are documents. A link whose target is gone is no file either.
TEST(FileListSearch, OnlyRegularFilesAreFound) {
    TempFolder root;
    ASSERT_TRUE(WriteFileBytes(root.Join(L"real.docx"), "x"));
    ASSERT_TRUE(testing_support::MakeFifo(ToUtf8(root.Join(L"pipe.docx"))));
    // The socket object must live until the search is done, or its file may be gone.
    const testing_support::BoundSocket socket(ToUtf8(root.Join(L"socket.docx")));
    ASSERT_TRUE(socket.IsBound());
    // The target is never created, so the link dangles.
    MakeLink(root.Join(L"nowhere"), root.Join(L"dangling.docx"));

    std::atomic<int> running{1};
    CStringArray found;
    FileSearch search{running, found};
    FindFilesByExtensionIn(Folder(root), L"Docx", search);
    EXPECT_EQ(Found(found), (std::vector<std::wstring>{Folder(root) + L"/real.docx"}));
}

// Expected: far.docx is reached once, through link1 only; the second link to the same folder is
// skipped. The link back to the root is not walked again, so the walk ends. A link to a file is
// reported under the link's own name, not its target's.
TEST(FileListSearch, LinksToFoldersAreWalkedOnceAndCyclesEnd) {
    TempFolder outside;
    ASSERT_TRUE(WriteFileBytes(outside.Join(L"far.docx"), "x"));
    TempFolder root;
    ASSERT_TRUE(CreateDirectoryW(root.Join(L"sub")));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"sub/near.docx"), "x"));
    // Leads back to the root, so a walk that followed it without remembering visited folders would
    // never end.
    MakeLink(Folder(root), root.Join(L"sub/back-to-root"));  // a cycle
    MakeLink(Folder(outside), root.Join(L"link1"));
    MakeLink(Folder(outside), root.Join(L"link2"));  // the same folder again
    MakeLink(outside.Join(L"far.docx"), root.Join(L"linked.docx"));  // a link to a file is a file

    std::atomic<int> running{1};
    CStringArray found;
    FileSearch search{running, found};
    FindFilesByExtensionIn(Folder(root), L"Docx", search);

    const CString base = Folder(root) + L"/";
    EXPECT_EQ(Found(found), (std::vector<std::wstring>{base + L"link1/far.docx", base + L"linked.docx",
                                                       base + L"sub/near.docx"}));
}

TEST(FileListSearch, ClearedFlagEndsTheWalk) {
    TempFolder root;
    ASSERT_TRUE(CreateDirectoryW(root.Join(L"a")));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"a/1.docx"), "x"));
    ASSERT_TRUE(WriteFileBytes(root.Join(L"2.docx"), "x"));
    // Cleared before the call: not even the top-level 2.docx is recorded, so the flag is read
    // before the first hit is added.
    std::atomic<int> running{0};
    CStringArray found;
    FileSearch search{running, found};
    FindFilesByExtensionIn(Folder(root), L"Docx", search);
    EXPECT_EQ(found.GetSize(), 0);
}

}  // namespace
