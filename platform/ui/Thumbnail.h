#pragma once
// Thumbnails of recovered pictures for the preview page's icon list: every picture
// becomes exactly 200 x 200 pixels, framed in black, with white standing for the
// list's background.
#include <QImage>

#include "platform/core/CString.h"

constexpr int kThumbnailSize = 200;
constexpr QRgb kThumbnailFrameColour = 0xFF000000;  // opaque black
// The colour the bitmap is flattened onto and the image list's mask colour: white
// pixels show the list's background.
constexpr QRgb kThumbnailBackgroundColour = 0xFFFFFFFF;

// Decodes the picture file at path (its format told by its bytes, not its name).
// A null image when the file cannot be read or decoded. Safe on any thread.
QImage LoadPicture(const CString& path);

// The framed thumbnail of a picture: scaled to 200 x 200 whatever its proportions,
// rows 0 and 199 and columns 0 and 199 opaque black, then flattened onto white as
// a bitmap converted with a white background is. Safe on any thread.
QImage MakeFramedThumbnail(const QImage& picture);

// The thumbnail of a picture file, or null when it cannot be loaded.
QImage MakeFramedThumbnailOfFile(const CString& path);

// The stand-in for a picture that cannot be loaded, so that list item k keeps image
// k: a framed grey square crossed from corner to corner.
QImage MakePlaceholderThumbnail();
