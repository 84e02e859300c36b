#pragma once

#include <QByteArray>

namespace corvane::app::admin {

// The bytes of an image an administrator picked (any format Qt's image
// readers know) as PNG bytes safe to upload: decoded from the full image,
// turned upright by its orientation tag, its longer side at most 1600
// pixels and the PNG at most 5,242,880 bytes; when it is larger the sides
// step down through 1280, 1024, 768 and 512. Only the first frame of a
// multi-frame file is taken. Throws FileFailure(tooLarge) for more than
// 10,485,760 input bytes, bytes no reader takes, a picture whose decode
// would pass the process's ceiling for one picture
// (QImageReader::allocationLimit(), never raised here: a JPEG is decoded
// at its upload size, other formats whole; a small file declaring an
// enormous picture is refused before decoding) or no PNG within the limit
// at any size, and
// FileFailure(unavailable) when the reader yields no picture. The format is
// the one the bytes show, never a file name's. An SVG is drawn only when it
// names nothing outside itself: an "href" other than a "#fragment" (a local
// picture or PDF, a data address, a web address), a style sheet instruction,
// unreadable XML or a compressed SVG throw FileFailure(processing). Any
// thread.
QByteArray normalizedPNGImage(const QByteArray& bytes);

inline constexpr qsizetype kMaxUploadImageInputBytes = 10'485'760;
inline constexpr qsizetype kMaxUploadImagePNGBytes = 5'242'880;

}  // namespace corvane::app::admin
