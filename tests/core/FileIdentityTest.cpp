// Which file a path names: spellings of one file agree, letter cases do not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {

using testing_support::TempFolder;

// Each case compares FileIdentityOf for two spellings. When the identities are equal they must
// also hash equal, which keeps FileIdentityHash consistent with ==.
TEST(FileIdentity, SpellingsOfOneFileAgreeAndOtherFilesDiffer) {
    TempFolder root;
    ASSERT_TRUE(CreateDirectoryW(root.Join(L"sub")));
    // Two names that differ only in case are two separate files here.
    for (const wchar_t* name : {L"Report.docx", L"report.docx"})
        ASSERT_TRUE(testing_support::WriteFileBytes(root.Join(name), "PK"));
    // The byte \xE9 on its own is not valid UTF-8. FromUtf8 keeps it, so the name reaches the file
    // system as that byte.
    ASSERT_TRUE(testing_support::WriteFileBytes(root.Join(FromUtf8("caf\xE9.docx")), "PK"));
    // A relative target resolves beside the link, so link.docx names Report.docx.
    ASSERT_EQ(::symlink("Report.docx", ToUtf8(root.Join(L"link.docx")).c_str()), 0);
    // sub/up leads back to root, so sub/up/Report.docx reaches Report.docx through a folder link.
    ASSERT_EQ(::symlink(root.NativePath().c_str(), ToUtf8(root.Join(L"sub/up")).c_str()), 0);

    struct Case {
        const char* name;
        CString a, b;
        bool same;
    };
    const Case kCases[] = {
        {"the path itself", root.Join(L"Report.docx"), root.Join(L"Report.docx"), true},
        {"through a link to the file", root.Join(L"Report.docx"), root.Join(L"link.docx"), true},
        {"through '..'", root.Join(L"Report.docx"), root.Join(L"sub/../Report.docx"), true},
        {"through '.' and a doubled separator", root.Join(L"Report.docx"), root.Join(L".//Report.docx"), true},
        {"through a link to the folder", root.Join(L"Report.docx"), root.Join(L"sub/up/Report.docx"), true},
        {"names differing in case", root.Join(L"Report.docx"), root.Join(L"report.docx"), false},
        {"a name that is not UTF-8", root.Join(FromUtf8("caf\xE9.docx")), root.Join(L"sub/../") + FromUtf8("caf\xE9.docx"), true},
        {"a gone file under '..'", root.Join(L"gone.docx"), root.Join(L"sub/../gone.docx"), true},
        {"a gone file under a folder link", root.Join(L"gone.docx"), root.Join(L"sub/up/gone.docx"), true},
        {"gone files differing in case", root.Join(L"gone.docx"), root.Join(L"Gone.docx"), false},
        {"a gone file and one that exists", root.Join(L"gone.docx"), root.Join(L"Report.docx"), false},
    };
    // Files that do not exist still get identities. Spellings that reach the same folder and name
    // agree, while a difference in case, or comparison with an existing file, tells them apart.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileIdentityOf(c.a) == FileIdentityOf(c.b), c.same) << ToUtf8(c.a) << " / " << ToUtf8(c.b);
        if (c.same) {
            EXPECT_EQ(FileIdentityHash{}(FileIdentityOf(c.a)), FileIdentityHash{}(FileIdentityOf(c.b)));
        }
    }
}

}  // namespace
