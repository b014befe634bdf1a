// A deflated part with inverted bytes: the file written begins with exactly what
// the stream decodes before its first error, wherever in the decoder's 16 KB output
// blocks the damage falls. Sound parts beside it come out unchanged.
#include <zlib.h>

#include <functional>

#include "ZipTestFixture.h"

namespace zip_tests {
namespace {

using testing_support::DecodablePrefix;
using testing_support::IncompressibleBytes;
using testing_support::PackageBuilder;
using testing_support::PackageEntry;
using testing_support::RawDeflate;
using testing_support::WordText;

// Larger than three of the decoder's 16,384-byte output blocks.
const std::string kDocument = WordText(60000, 51);
constexpr std::size_t kInvertedBytes = 16;

// The offset in raw deflate data at which decoding has produced `position` bytes.
std::size_t InputOffsetOfOutput(const std::string& data, std::size_t position) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    std::string sink(position + 1, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(sink.data());
    stream.avail_out = static_cast<uInt>(position);
    std::size_t offset = 0;
    while (stream.total_out < position && offset < data.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
        stream.avail_in = 1;
        if (inflate(&stream, Z_NO_FLUSH) != Z_OK) break;
        offset += 1 - stream.avail_in;
    }
    inflateEnd(&stream);
    return offset;
}

// Whether raw deflate data fails before its end.
bool MeetsADataError(const std::string& data) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    std::string out(1u << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return result == Z_DATA_ERROR;
}

// Inverts a few bytes at from, or a little further on where they make the decoder
// fail: some inverted bytes still decode, to other text.
bool InvertBytesThatFail(std::string& data, std::size_t from) {
    for (std::size_t at = from; at < from + 64 && at + kInvertedBytes <= data.size(); ++at) {
        std::string damaged = data;
        for (std::size_t k = at; k < at + kInvertedBytes; ++k) damaged[k] = static_cast<char>(~damaged[k]);
        if (MeetsADataError(damaged)) {
            data = damaged;
            return true;
        }
    }
    return false;
}

struct DataErrorCase {
    const char* name;
    // Where in the document's output the inverted bytes' effect begins; npos: no damage.
    std::size_t outputPosition;
    bool zip64 = false;
};

constexpr std::size_t kSound = std::string::npos;

const DataErrorCase kDataErrorCases[] = {
    {"EarlyInTheFirstOutputBlock", 600},
    {"LateInTheFirstOutputBlock", 15500},
    // Within the first 32 KB, where a damaged distance reaches before the start.
    {"InALaterOutputBlock", 24000},
    {"Zip64EntryInALaterOutputBlock", 24000, true},
    {"SoundDeflatedPart", kSound},
};

class ZipDataErrorTest : public ZipFixture, public ::testing::WithParamInterface<DataErrorCase> {};

TEST_P(ZipDataErrorTest, KeepsWhatDecodesBeforeTheError) {
    const DataErrorCase& c = GetParam();
    const std::string picture = IncompressibleBytes(9000, 52);
    PackageEntry document = PackageBuilder::Deflated("word/document.xml", kDocument);
    ASSERT_GT(document.data.size(), 16384u);
    if (c.outputPosition != kSound) {
        ASSERT_TRUE(InvertBytesThatFail(document.data, InputOffsetOfOutput(document.data, c.outputPosition)));
    }
    if (c.zip64) PackageBuilder::UseZip64Sizes(document);
    const std::string before = DecodablePrefix(document.data);

    PackageBuilder b;
    b.AddStored("word/media/image1.png", picture);
    b.Add(document);
    b.AddDeflated("word/styles.xml", "<w:styles/>");
    EXPECT_EQ(Salvage(b.Build().bytes), 1);

    const auto out = Output();
    EXPECT_EQ(out.at("word/media/image1.png"), picture);
    EXPECT_EQ(out.at("word/styles.xml"), "<w:styles/>");
    const std::string& got = out.at("word/document.xml");
    if (c.outputPosition == kSound) {
        EXPECT_TRUE(got == kDocument);
        return;
    }
    ASSERT_GE(got.size(), before.size());
    EXPECT_TRUE(got.compare(0, before.size(), before) == 0) << "the file does not begin with the decodable part";
    // The decodable part reaches the damage, and nothing before it is lost.
    EXPECT_GE(before.size() + 300, c.outputPosition);
}

INSTANTIATE_TEST_SUITE_P(Damage, ZipDataErrorTest, ::testing::ValuesIn(kDataErrorCases), testing_support::CaseName());

}  // namespace
}  // namespace zip_tests
