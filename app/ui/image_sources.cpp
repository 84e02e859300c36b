/*
 * Vets a picture before its reader decodes it. SVG content is scanned as XML tokens for
 * references, while other formats skip that scan. The memory check works from the declared size
 * alone, and sets the scaled size on the reader, so it has to run before the read.
 */
#include "ui/image_sources.h"

#include <QImageReader>
#include <QIODevice>
#include <QXmlStreamReader>

namespace corvane::app {

bool svgReachesOutside(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // A style sheet named by a processing instruction is another file.
    if (token == QXmlStreamReader::ProcessingInstruction &&
        xml.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
      return true;
    if (token != QXmlStreamReader::StartElement) continue;
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
      if (attribute.name() != QLatin1String("href")) continue;
      // Only a fragment passes: " #a" does once trimmed, while "b.svg#a" and an empty value do
      // not.
      if (!attribute.value().trimmed().startsWith(u'#')) return true;
    }
  }
  // A parse error also ends the loop, so reaching here does not prove the whole document was seen.
  return xml.hasError();
}

bool drawsOnlyItself(QImageReader& reader) {
  const QByteArray format = reader.format().toLower();
  if (format == "svgz") return false;
  if (format != "svg") return true;
  QIODevice* device = reader.device();
  // A sequential device cannot be rewound, so scanning it would use up the bytes the decoder
  // needs.
  if (device == nullptr || device->isSequential()) return false;
  const qint64 at = device->pos();
  if (!device->seek(0)) return false;
  const QByteArray bytes = device->readAll();
  const bool restored = device->seek(at);
  return restored && !svgReachesOutside(bytes);
}

bool decodesScaledUnderCeiling(QImageReader& reader, QSize wanted) {
  const QSize declared = reader.size();
  if (!declared.isValid()) return true;
  const QByteArray format = reader.format().toLower();
  const bool decodesScaled = format == "jpeg" || format == "jpg" || format == "svg";
  if (wanted.isValid() && wanted != declared) reader.setScaledSize(wanted);
  const int ceilingMiB = QImageReader::allocationLimit();
  if (ceilingMiB <= 0) return true;
  const QSize decoded = decodesScaled && wanted.isValid() ? wanted : declared;
  // Widened before multiplying, so large dimensions cannot overflow int: 8000 x 6000 gives
  // 192,000,000 bytes, over a 128 MiB ceiling but under 256.
  const qint64 bytes = qint64(decoded.width()) * qint64(decoded.height()) * 4;
  return bytes <= qint64(ceilingMiB) * 1024 * 1024;
}

}  // namespace corvane::app
