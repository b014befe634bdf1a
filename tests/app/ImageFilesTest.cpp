// Finding a package's pictures by their names, listing them and copying them flat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/ParlowenApp.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "TestSupport.h"

using testing_support::FileExists;
using testing_support::ListTree;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

namespace {

// Reduces each collected path to its part below root, or keeps it whole behind "(elsewhere) " when
// it does not start with root. A stray path then shows plainly in a failure message instead of
// being cut at the wrong place.
std::vector<std::string> Collected(const CParlowenApp& app, const CString& root) {
    std::vector<std::string> out;
    for (const CString& path : app.m_arrImageFiles) {
        // Find(...) == 0 means root is a prefix of the path.
        out.push_back(path.Find(root) == 0 ? ToUtf8(path.Mid(root.GetLength())) : "(elsewhere) " + ToUtf8(path));
    }
    return out;
}

// Files of the given names below root, each holding its own name; "x/" makes a folder.
void MakeFiles(const CString& root, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
        // A name ending in '/' makes a folder; every other name becomes a file whose bytes are its
        // own name in UTF-8. The copy test reads those bytes back to tell which namesake won.
        if (name.back() == L'/') {
            ASSERT_TRUE(CreateDirectoryW(root + CString(name)));
        } else {
            ASSERT_TRUE(WriteFileBytes(root + CString(name), ToUtf8(name)));
        }
    }
}

// gtest builds a new fixture for every test, so each test gets three empty temporary folders and a
// fresh application object.
class ImageFilesTest : public ::testing::Test {
protected:
    TempFolder m_package;
    TempFolder m_images;
    TempFolder m_outside;
    CParlowenApp m_app;
};

// Taken together, the cases fix the picture extensions as jpg, jpeg, wmf, emf, bmp, gif and png in
// any case. "a.b.jpg" counts and "a.jpg.txt" does not, since only the text after the last full
// stop matters. "a.png." has an empty extension. tif, tiff and jpe are not pictures.
TEST_F(ImageFilesTest, AnImageIsKnownByTheExtensionAfterTheLastFullStopInAnyCase) {
    struct Case {
        const wchar_t* name;
        bool image;
    };
    const Case kCases[] = {
        {L"photo.JPG", true},    {L"Photo.Jpeg", true},  {L"x.WMF", true},       {L"chart.emf", true},
        {L"scan.bmp", true},     {L"anim.gif", true},    {L"image1.png", true},  {L".png", true},
        {L"a.b.jpg", true},      {L"a.jpg.txt", false},  {L"jpg", false},        {L"a.jpe", false},
        {L"a.tif", false},       {L"a.tiff", false},     {L"a.png.", false},     {L"document.xml", false},
        {L"a.pngx", false},      {L"a.xpng", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.name));
        // A new folder per case, so the previous case's file is not collected again.
        TempFolder folder;
        MakeFiles(folder.Path(), {c.name});
        // Collecting appends to the list, so it is emptied before each case.
        m_app.m_arrImageFiles.RemoveAll();
        // Collecting succeeds whether or not a picture is found.
        EXPECT_TRUE(m_app.CollectImageFiles(folder.Path()));
        EXPECT_EQ(m_app.m_arrImageFiles.GetSize(), c.image ? 1 : 0);
    }
}

// A package as the salvage leaves it, with pictures at several depths and a folder
// that is named like a picture.
const std::vector<std::wstring> kPackage = {
    L"[Content_Types].xml", L"docProps/", L"docProps/thumbnail.jpeg", L"docProps/app.xml",
    L"word/", L"word/document.xml", L"word/media/", L"word/media/image1.png", L"word/media/image2.EMF",
    L"word/media/pictures.png/", L"word/media/pictures.png/inner.gif", L"word/zz.wmf", L"a.bmp", L"z.jpg",
};
// Depth first, in the order the finder gives the names.
const std::vector<std::string> kExpectedWalk = {
    "a.bmp", "docProps/thumbnail.jpeg", "word/media/image1.png", "word/media/image2.EMF",
    "word/media/pictures.png/inner.gif", "word/zz.wmf", "z.jpg",
};

TEST_F(ImageFilesTest, CollectsEveryPictureDepthFirstWithOrWithoutATrailingSeparator) {
    MakeFiles(m_package.Path(), kPackage);
    // The same package is collected once with its trailing separator and once without.
    for (bool trailingSeparator : {true, false}) {
        SCOPED_TRACE(trailingSeparator ? "with trailing separator" : "without trailing separator");
        m_app.m_arrImageFiles.RemoveAll();
        // A leftover entry shows whether collecting appends or empties the list first.
        m_app.m_arrImageFiles.Add(L"kept from before");
        const CString folder = m_package.Path();
        // Left(length - 1) cuts off the trailing separator.
        EXPECT_TRUE(m_app.CollectImageFiles(trailingSeparator ? folder : folder.Left(folder.GetLength() - 1)));

        ASSERT_GE(m_app.m_arrImageFiles.GetSize(), 1);
        EXPECT_EQ(m_app.m_arrImageFiles[0], CString(L"kept from before"));  // appended to, never emptied
        // The leftover entry is removed before the paths are compared with the expected walk.
        m_app.m_arrImageFiles.RemoveAt(0);
        // Paths are cut at the folder with its separator. A doubled separator would leave a
        // leading '/' on every entry and fail here. Per the expected walk, the folder
        // "pictures.png" is not collected but is entered, so its inner.gif is.
        EXPECT_EQ(Collected(m_app, folder), kExpectedWalk);
        for (const CString& path : m_app.m_arrImageFiles) EXPECT_TRUE(FileExists(path)) << ToUtf8(path);
    }
}

TEST_F(ImageFilesTest, CopiesFlatIntoTheImagesFolderTheLaterOfTwoNamesakesWinning) {
    MakeFiles(m_package.Path(), kPackage);
    // An extra image1.png that the walk reaches before word/media/image1.png, so the word one is
    // copied last.
    MakeFiles(m_package.Path(), {L"docProps/image1.png"});  // walked before word/media/image1.png
    ASSERT_TRUE(WriteFileBytes(m_images.Path() + L"z.jpg", "an older z.jpg"));
    m_app.m_strImageFolder = FromUtf8(m_images.NativePath());

    // The package is passed without its trailing separator.
    EXPECT_TRUE(m_app.CopyImageFiles(m_package.Path().Left(m_package.Path().GetLength() - 1)));

    // The copies land flat in the images folder, with no subfolders. The two image1.png collapse
    // into one name, leaving seven files.
    EXPECT_EQ(ListTree(m_images.Path()),
              (std::vector<std::string>{"a.bmp", "image1.png", "image2.EMF", "inner.gif", "thumbnail.jpeg", "z.jpg",
                                        "zz.wmf"}));
    // The file's bytes are the source's name, proving the later copy overwrote the earlier.
    EXPECT_EQ(ReadFileBytes(m_images.Path() + L"image1.png"), "word/media/image1.png");
    EXPECT_EQ(ReadFileBytes(m_images.Path() + L"z.jpg"), "z.jpg");  // overwritten without a question
    // The list of collected paths is empty after copying.
    EXPECT_TRUE(m_app.m_arrImageFiles.GetSize() == 0);
    // Worked count: the seven pictures of the package plus the extra docProps/image1.png make 8,
    // one more than the seven files left in the folder.
    EXPECT_EQ(m_app.m_nImagesCopied, 8) << "each copy counts, the two image1.png as two";
}

TEST_F(ImageFilesTest, EmptyOrMissingFolderGivesNothingAndSucceeds) {
    m_app.m_strImageFolder = FromUtf8(m_images.NativePath());
    // An empty package, a missing folder with a trailing separator and one without.
    for (const CString& folder : {m_package.Path(), m_package.Path() + L"missing/", m_package.Path() + L"missing"}) {
        SCOPED_TRACE(ToUtf8(folder));
        EXPECT_TRUE(m_app.CollectImageFiles(folder));
        // A non-zero count shows that copying resets it even when there is nothing to copy.
        m_app.m_nImagesCopied = 3;  // from an earlier file
        EXPECT_TRUE(m_app.CopyImageFiles(folder));
        EXPECT_EQ(m_app.m_nImagesCopied, 0);
        EXPECT_EQ(m_app.m_arrImageFiles.GetSize(), 0);
        EXPECT_TRUE(ListTree(m_images.Path()).empty());
    }
}

// The package holds one real picture, a link to a picture outside it and a link to a folder of
// pictures. Only the real picture may be collected or copied.
TEST_F(ImageFilesTest, LinksAreNeitherFollowedNorCopied) {
    MakeFiles(m_outside.Path(), {L"secret.png", L"photos/", L"photos/holiday.jpg"});
    MakeFiles(m_package.Path(), {L"word/", L"word/media/", L"word/media/image1.png"});
    ASSERT_EQ(::symlink(ToUtf8(m_outside.Path() + L"secret.png").c_str(),
                        ToUtf8(m_package.Path() + L"word/media/image2.png").c_str()), 0);
    ASSERT_EQ(::symlink(m_outside.NativePath().c_str(), ToUtf8(m_package.Path() + L"word/linked").c_str()), 0);
    m_app.m_strImageFolder = FromUtf8(m_images.NativePath());

    EXPECT_TRUE(m_app.CollectImageFiles(m_package.Path()));
    EXPECT_TRUE(m_app.CopyImageFiles(m_package.Path()));

    EXPECT_EQ(Collected(m_app, m_package.Path()), std::vector<std::string>{"word/media/image1.png"});
    EXPECT_EQ(ListTree(m_images.Path()), std::vector<std::string>{"image1.png"});

    // A package folder that is itself a link is not walked.
    m_app.m_arrImageFiles.RemoveAll();
    // The folder is reached through the link made above, so its pictures exist but must not be
    // found.
    EXPECT_TRUE(m_app.CollectImageFiles(m_package.Path() + L"word/linked/"));
    EXPECT_EQ(m_app.m_arrImageFiles.GetSize(), 0);
}

TEST_F(ImageFilesTest, WithoutAnImagesFolderNothingIsCopiedAnywhere) {
    // The process id keeps the name unique when several test runs share a machine. The name is
    // then looked for directly under the file-system root.
    const std::wstring name = L"parlowen-image-test-" + std::to_wstring(::getpid()) + L".png";
    MakeFiles(m_package.Path(), {name});
    m_app.m_strImageFolder.Empty();
    EXPECT_TRUE(m_app.CopyImageFiles(m_package.Path()));
    const CString stray = CString(L"/") + CString(name);
    EXPECT_FALSE(FileExists(stray));
    // Removes the file if a copy did land there, so a failed run leaves nothing behind.
    if (FileExists(stray)) DeleteFileW(stray);
}

}  // namespace
