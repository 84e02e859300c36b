// Which pictures from outside may be drawn: an SVG that names other files
// or addresses is refused before Qt's SVG reader draws them in, whatever
// the file is named; every other picture, and an SVG that refers only to
// itself, is read as before.

#include "ui/image_sources.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <zlib.h>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

// The body goes in unescaped before the closing tag, so a case can also pass markup that breaks
// the document. The xlink prefix is declared here, which keeps xlink:href well-formed in the
// bodies that use it.
QByteArray svgWith(const QString& body) {
  return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                         "width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" fill=\"#00ff00\"/>") +
          body + QStringLiteral("</svg>"))
      .toUtf8();
}

// Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own. The output
// buffer is at least deflateBound() long, so a single deflate() with Z_FINISH must reach the end
// of the stream; the buffer is then cut to the bytes written.
QByteArray gzipped(const QByteArray& bytes) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(static_cast<qsizetype>(zs.total_out));
  deflateEnd(&zs);
  return out;
}

// Asks drawsOnlyItself() about each case twice, through a reader on a buffer and through one on a
// file, and expects the same answer.
TEST(ImageSources, SVGsNamingOtherFilesAreRefusedWhateverTheFileIsCalled) {
  corvane::testing::TempDir folder;
  QImage secret(16, 16, QImage::Format_RGB32);
  secret.fill(qRgb(255, 0, 255));
  // The target really exists, in the same folder as the drawing written below, so a refusal comes
  // from the reference itself and not from a missing file.
  const QString picture = QString::fromStdString((folder / "secret.png").string());
  ASSERT_TRUE(secret.save(picture, "PNG"));
  QByteArray png;
  {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(secret.save(&out, "PNG"));
  }
  // %1 is the attribute's name and %2 its target; arg() with two strings fills both in one pass,
  // so a percent sign in the path is left alone.
  const QString image = QStringLiteral("<image %1=\"%2\" width=\"64\" height=\"64\"/>");
  struct Case {
    const char* name;
    QByteArray bytes;
    bool drawn;
  };
  // Two refused cases name nothing outside: the compressed SVG is refused for its form, and the
  // unclosed g element makes the closing svg tag a mismatch, so the XML cannot be read to its end.
  const Case cases[] = {
      {"a picture by its path", svgWith(image.arg("xlink:href", picture)), false},
      {"a picture by a file address", svgWith(image.arg("xlink:href", "file://" + picture)), false},
      {"a picture by plain href", svgWith(image.arg("href", picture)), false},
      {"a picture beside the file", svgWith(image.arg("xlink:href", "secret.png")), false},
      {"a web address", svgWith(image.arg("xlink:href", "https://example.invalid/p.png")), false},
      {"a style sheet instruction", "<?xml-stylesheet href=\"/abs/style.css\"?>" + svgWith(QString()), false},
      {"a compressed SVG", gzipped(svgWith(QString())), false},
      {"unreadable XML", svgWith("<g><rect width=\"1\" height=\"1\"/>"), false},
      {"only its own parts",
       svgWith("<defs><rect id=\"box\" width=\"16\" height=\"16\" fill=\"#0000ff\"/></defs><use xlink:href=\"#box\"/>"),
       true},
      {"a PNG", png, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In memory, and as a file whose name says PNG.
    QByteArray bytes = c.bytes;
    // QBuffer works on the array it is given and needs it writable, hence the copy of the const
    // case, which outlives the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader fromBytes(&buffer);
    EXPECT_EQ(drawsOnlyItself(fromBytes), c.drawn);
    // Every case reuses this one path, so the file is truncated each time, and the inner block
    // closes it so that the bytes are on disk before the reader opens it.
    const QString path = QString::fromStdString((folder / "drawing.png").string());
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.bytes);
    }
    QImageReader fromFile(path);
    EXPECT_EQ(drawsOnlyItself(fromFile), c.drawn);
    if (!c.drawn) continue;
    // The look left the reader where it was: the picture still reads whole.
    const QImage read = fromFile.read();
    ASSERT_FALSE(read.isNull()) << fromFile.errorString().toStdString();
    // The sizes tell the two drawn kinds apart: 16 is the PNG's side, 64 the width svgWith()
    // declares.
    EXPECT_EQ(read.width(), c.bytes == png ? 16 : 64);
  }
}

// Calls the rule on bare bytes, without a reader: a target that is only a fragment stays inside, a
// file name before the # leads out even with a fragment, and a document cut off in its first tag
// counts as reaching outside.
TEST(ImageSources, TheSVGRuleReadsOnlyTheDocument) {
  EXPECT_FALSE(svgReachesOutside(svgWith("<a xlink:href=\"#top\"><text>up</text></a>")));
  EXPECT_TRUE(svgReachesOutside(svgWith("<use href=\"other.svg#part\"/>")));
  EXPECT_TRUE(svgReachesOutside("<svg"));
}

}  // namespace
}  // namespace corvane::app
