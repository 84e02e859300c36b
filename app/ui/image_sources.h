#pragma once

#include <QByteArray>
#include <QSize>

class QImageReader;

namespace corvane::app {

// Which pictures may be drawn from a file or bytes that came from outside:
// Qt's SVG reader draws whatever an SVG document names (a picture or PDF of
// this computer by its path, a data address holding another SVG) into the
// picture it makes, so a hostile SVG would carry local files into a chat
// image, a form or an upload. Any thread.

// Whether an SVG document names anything outside itself: any "href" (plain
// or xlink) other than a "#fragment" within the document, or a style sheet
// instruction. Unreadable XML counts as naming something: it is not drawn
// either.
bool svgReachesOutside(const QByteArray& bytes);

// Whether the picture `reader` is about to decode draws only itself: false
// for a compressed SVG and for an SVG that reaches outside; true for every
// other format (and for no readable picture, which the read then refuses).
// The format is the one the content shows, whatever the file is named. An
// SVG's device is read from its start and left where it was.
bool drawsOnlyItself(QImageReader& reader);

// Readies `reader` to decode its picture at `wanted` (its declared size
// scaled down by the caller's rule; nothing is set when `wanted` is that size
// or invalid): a JPEG or SVG is then decoded at that size and never held
// whole, so a phone's photo passes the reader's memory ceiling. Returns
// whether the decode stays under that ceiling, QImageReader::allocationLimit(),
// which is process-wide and which no caller raises (every untrusted picture
// of the process is decoded under it): false for a format decoded whole
// first whose declared pixels, 4 bytes each, pass it. True when the reader
// declares no size: its read decides.
bool decodesScaledUnderCeiling(QImageReader& reader, QSize wanted);

}  // namespace corvane::app
