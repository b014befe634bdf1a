// Thumbnails of recovered pictures: exactly 200 x 200 whatever the picture's
// proportions, a one-pixel opaque black frame, white shown as the list's background.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>

#include "platform/ui/ListCtrl.h"
#include "platform/ui/Thumbnail.h"
#include "TestSupport.h"

using testing_support::TempFolder;
using testing_support::WriteFileBytes;

namespace {

// Encodes the image in memory with Qt's writer for the named format and returns the bytes, so a
// case can write them under any file name, even one whose extension does not match, as the gif
// case does.
std::string Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// What the preview's image list keeps of a thumbnail: white shows the list's background.
QImage Masked(const QImage& thumbnail) {
    // A one-slot, thumbnail-sized 32-bit list with a mask; adding with white as the mask colour is
    // what turns white pixels transparent, which the tests then read back as alpha 0.
    CImageList list;
    list.Create(kThumbnailSize, kThumbnailSize, ILC_COLOR32 | ILC_MASK, 1, 0);
    list.Add(thumbnail, RGB(255, 255, 255));
    return list.GetImage(0);
}

// ARGB32 keeps the alpha channel, so a fully transparent fill such as 0x00000000 reaches the
// encoder as transparent.
QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Checks rows 0 and kThumbnailSize-1 and columns 0 and kThumbnailSize-1 pixel by pixel; an ASSERT
// here ends only this helper, so one broken frame gives one failure and the calling test goes on.
void ExpectFrame(const QImage& image) {
    for (int i = 0; i < kThumbnailSize; ++i) {
        ASSERT_EQ(image.pixel(i, 0), kThumbnailFrameColour) << "top row at " << i;
        ASSERT_EQ(image.pixel(i, kThumbnailSize - 1), kThumbnailFrameColour) << "bottom row at " << i;
        ASSERT_EQ(image.pixel(0, i), kThumbnailFrameColour) << "left column at " << i;
        ASSERT_EQ(image.pixel(kThumbnailSize - 1, i), kThumbnailFrameColour) << "right column at " << i;
    }
}

// One picture to thumbnail; an interior with alpha 0 means the inside must be transparent after
// masking, otherwise opaque and near that colour.
struct PictureCase {
    const char* name;
    std::string fileName;
    QImage picture;
    const char* format;
    QRgb interior;  // expected colour inside the frame once masked with white
};

}  // namespace

// Each case is encoded, written under its file name and thumbnailed from the file, then checked
// both as made and as the masked list keeps it.
TEST(PreviewThumbnail, EveryPictureBecomesAFramed200Square) {
    const PictureCase cases[] = {
        {"wide png", "wide.png", Filled(400, 100, 0xFFCC2020), "PNG", 0xFFCC2020},
        {"tall bmp", "tall.bmp", Filled(10, 900, 0xFF2040C0), "BMP", 0xFF2040C0},
        {"tiny jpeg", "tiny.jpg", Filled(3, 3, 0xFF000000), "JPEG", 0xFF000000},
        {"white picture shows the background", "white.png", Filled(300, 300, 0xFFFFFFFF), "PNG", 0x00000000},
        {"transparent picture lies on white, so it shows the background", "clear.png",
         Filled(50, 80, 0x00000000), "PNG", 0x00000000},
        {"name says gif, bytes are png", "odd.gif", Filled(20, 20, 0xFF10A010), "PNG", 0xFF10A010},
    };
    TempFolder folder;
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = folder.Join(std::wstring(c.fileName.begin(), c.fileName.end()));
        ASSERT_TRUE(WriteFileBytes(path, Encode(c.picture, c.format)));

        const QImage thumbnail = MakeFramedThumbnailOfFile(path);
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSize, kThumbnailSize));
        ExpectFrame(thumbnail);

        const QImage masked = Masked(thumbnail);
        ExpectFrame(masked);
        // All four points lie just inside the one-pixel frame or at its centre, so even for the
        // 400 x 100 and 10 x 900 pictures the whole inside must carry the interior colour.
        for (QPoint p : {QPoint(1, 1), QPoint(100, 100), QPoint(198, 198), QPoint(1, 198)}) {
            const QRgb pixel = masked.pixel(p);
            // Both the white and the transparent picture land here: white is masked directly, and
            // transparency lies on white before masking.
            if (qAlpha(c.interior) == 0) {
                EXPECT_EQ(qAlpha(pixel), 0) << "at " << p.x() << "," << p.y();
            } else {
                // JPEG's loss allows a small drift in each channel.
                EXPECT_EQ(qAlpha(pixel), 255);
                EXPECT_NEAR(qRed(pixel), qRed(c.interior), 6);
                EXPECT_NEAR(qGreen(pixel), qGreen(c.interior), 6);
                EXPECT_NEAR(qBlue(pixel), qBlue(c.interior), 6);
            }
        }
    }
}

// The dot's black pixels must stay opaque while only the surrounding white is masked.
TEST(PreviewThumbnail, AWhitePictureKeepsItsOtherPixels) {
    // White background with a black dot: only the white goes transparent.
    QImage picture = Filled(200, 200, 0xFFFFFFFF);
    // A 20 x 20 black square over 90..109 on both axes, so (100,100) falls inside it and (50,50)
    // in the white.
    for (int y = 90; y < 110; ++y)
        for (int x = 90; x < 110; ++x) picture.setPixel(x, y, 0xFF000000);
    const QImage masked = Masked(MakeFramedThumbnail(picture));
    EXPECT_EQ(qAlpha(masked.pixel(50, 50)), 0);
    EXPECT_EQ(masked.pixel(100, 100), 0xFF000000u);
    ExpectFrame(masked);
}

// Every case must fail both in LoadPicture and in MakeFramedThumbnailOfFile, so that the caller
// shows the placeholder instead.
TEST(PreviewThumbnail, UnloadablePicturesGiveNoThumbnailAndThePlaceholderStandsIn) {
    TempFolder folder;
    const struct {
        const char* name;
        const wchar_t* fileName;
        std::string bytes;
        bool write;
    } cases[] = {
        {"missing file", L"gone.png", "", false},
        {"empty file", L"empty.jpg", "", true},
        {"not a picture", L"text.png", "this is not a picture", true},
        {"truncated png", L"cut.png", Encode(Filled(64, 64, 0xFF123456), "PNG").substr(0, 40), true},
        {"metafile the decoder does not know", L"drawing.wmf", std::string("\xD7\xCD\xC6\x9A\0\0", 6) + "data", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = folder.Join(c.fileName);
        // The missing-file case writes nothing, so its path never exists.
        if (c.write) {
            ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        }
        EXPECT_TRUE(LoadPicture(path).isNull());
        EXPECT_TRUE(MakeFramedThumbnailOfFile(path).isNull());
    }
    // The placeholder keeps the same size and frame as a real thumbnail.
    const QImage placeholder = MakePlaceholderThumbnail();
    EXPECT_EQ(placeholder.size(), QSize(kThumbnailSize, kThumbnailSize));
    ExpectFrame(placeholder);
    // Not white, so the mask leaves it visible.
    EXPECT_EQ(qAlpha(Masked(placeholder).pixel(60, 20)), 255);
}
