/*
 * Picture files are read whole, up to a size limit, and decoded from memory, with the format
 * judged by the content. A loaded picture is stretched to the square size and framed. It is then
 * drawn onto white, so translucent pixels take on the list's background. Any failure gives a null
 * image, which MakeFramedThumbnailOfFile passes on. The grey placeholder stands in for such items.
 */
#include "platform/ui/Thumbnail.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include "platform/core/File.h"

namespace {

// Pictures inside a document package are small; a larger file is not a picture
// worth reading whole into memory for a 200-pixel thumbnail.
constexpr ULONGLONG kLargestPictureFile = 256ull << 20;

constexpr QRgb kPlaceholderFill = 0xFFD4D4D4;
constexpr QRgb kPlaceholderCross = 0xFF808080;

// Gives an empty array when the file cannot be opened, is empty or is over 256 MiB, so LoadPicture
// needs only one failure test.
QByteArray ReadWholeFile(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return {};
    const ULONGLONG length = file.GetLength();
    if (length == 0 || length > kLargestPictureFile) return {};
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    const UINT read = file.Read(bytes.data(), static_cast<UINT>(length));
    // After a short read, the array holds only the bytes actually read.
    bytes.truncate(read);
    return bytes;
}

// Sets only the outermost rows and columns; with kThumbnailSize at 200, last is 199.
void DrawFrame(QImage& image) {
    const int last = kThumbnailSize - 1;
    for (int i = 0; i < kThumbnailSize; ++i) {
        image.setPixel(i, 0, kThumbnailFrameColour);
        image.setPixel(i, last, kThumbnailFrameColour);
        image.setPixel(0, i, kThumbnailFrameColour);
        image.setPixel(last, i, kThumbnailFrameColour);
    }
}

}  // namespace

QImage LoadPicture(const CString& path) {
    QByteArray bytes = ReadWholeFile(path);
    if (bytes.isEmpty()) return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pictures are shown as stored: no orientation tag or colour profile is applied.
    reader.setAutoTransform(false);
    QImage picture;
    if (!reader.read(&picture)) return {};
    return picture;
}

QImage MakeFramedThumbnail(const QImage& picture) {
    if (picture.isNull()) return {};
    // A 400 by 100 picture is stretched to 200 by 200, halving its width and doubling its height.
    QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                        .scaled(kThumbnailSize, kThumbnailSize, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    DrawFrame(scaled);
    QImage bitmap(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32);
    // Drawing onto opaque white blends translucent pixels with white and leaves every pixel
    // opaque.
    bitmap.fill(kThumbnailBackgroundColour);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return bitmap;
}

QImage MakeFramedThumbnailOfFile(const CString& path) { return MakeFramedThumbnail(LoadPicture(path)); }

QImage MakePlaceholderThumbnail() {
    QImage bitmap(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32);
    bitmap.fill(kPlaceholderFill);
    // i runs from 1 to 198: i = 1 marks (1,1) and (198,1). The frame drawn afterwards covers the
    // corners.
    for (int i = 1; i < kThumbnailSize - 1; ++i) {
        bitmap.setPixel(i, i, kPlaceholderCross);
        bitmap.setPixel(kThumbnailSize - 1 - i, i, kPlaceholderCross);
    }
    DrawFrame(bitmap);
    return bitmap;
}
