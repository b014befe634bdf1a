// The test package builder itself: what it builds as sound must be a ZIP package
// that an independent reader accepts, or every fixture built on it proves little.
#include <cstdlib>

#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::PackageBuilder;

// Runs "unzip -v" with all output discarded; a zero exit status means Info-ZIP's unzip can be
// invoked.
bool HaveInfoZip() { return std::system("unzip -v >/dev/null 2>&1") == 0; }

TEST(PackageBuilderTest, SoundPackagesPassInfoZipsTest) {
    if (!HaveInfoZip()) GTEST_SKIP() << "unzip is not installed";
    testing_support::TempFolder folder;
    PackageBuilder b;
    b.AddDeflated("[Content_Types].xml", "<Types/>");
    b.Add(PackageBuilder::Directory("word/"));
    b.AddDeflated("word/document.xml", std::string(100000, 'w'));
    b.AddStored("word/media/image1.png", testing_support::IncompressibleBytes(4000));
    // The entry's sizes and CRC follow its data in a descriptor, so the reader must handle that
    // layout as well as plain headers.
    PackageBuilder::UseDataDescriptor(b.AddDeflated("word/streamed.xml", "<streamed/>"));
    const CString path = folder.Join(L"sound.zip");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, b.Build().bytes));
    // "unzip -tqq" tests every entry quietly and exits with 0 only if the whole archive checks
    // out; the path is single-quoted for the shell.
    const std::string command = "unzip -tqq '" + ToUtf8(path) + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PackageBuilderTest, OffsetsPointAtHeadersAndData) {
    PackageBuilder b;
    b.AddStored("a.txt", "alpha");
    // Raw bytes become no entry, so only two local header offsets are recorded.
    b.AddRaw("garbage");
    b.AddStored("bb.txt", "beta");
    const testing_support::BuiltPackage p = b.Build();
    ASSERT_EQ(p.localHeaderOffsets.size(), 2u);
    EXPECT_EQ(p.localHeaderOffsets[0], 0u);
    EXPECT_EQ(p.bytes.substr(p.dataOffsets[0], 5), "alpha");
    // 30-byte fixed header, plus "a.txt" (5), plus "alpha" (5), plus "garbage" (7).
    EXPECT_EQ(p.localHeaderOffsets[1], 30u + 5 + 5 + 7);
    EXPECT_EQ(p.bytes.substr(p.localHeaderOffsets[1], 4), "PK\x03\x04");
    EXPECT_EQ(p.bytes.substr(p.dataOffsets[1], 4), "beta");
    EXPECT_EQ(p.bytes.substr(p.centralDirectoryOffset, 4), "PK\x01\x02");
    // Without the central directory the package ends exactly where that directory would begin.
    EXPECT_EQ(b.Build(false).bytes.size(), p.centralDirectoryOffset);
}

}  // namespace
}  // namespace zip_tests
