#include "shell/font_warmup.h"

#include <array>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace corvane::app {

namespace {

// Plain texts and the controls take the application font; the composer's
// input 14 px. The rest are the sizes the first frame's views set: the
// sidebar's footer and chat rows 13, its section and group headers 12 and
// 13 bold, the composer's symbols 15 and 20, the start view's title 26
// bold and the first-run sheet's 22 bold. The composer's symbol fonts show
// one character each (the effort button's half circle, the attach button's
// plus): those alone are loaded. The sidebar's headers come before the
// sheet's title, which only a first run shows.
constexpr std::array kFirstFrameFonts = {
    WarmFont{14, QFont::Normal},
    WarmFont{0, QFont::Normal},
    WarmFont{12, QFont::Normal},
    WarmFont{13, QFont::Normal},
    WarmFont{15, QFont::Normal, u"\u25D0"},
    WarmFont{20, QFont::Normal, u"+"},
    WarmFont{26, QFont::Bold},
    WarmFont{12, QFont::Bold},
    WarmFont{22, QFont::Bold},
    WarmFont{13, QFont::Bold},
};

// How many of a font's sample glyphs are drawn between two deliveries of the
// loader thread's calls.
constexpr qsizetype kGlyphsAtATime = 12;

// The glyphs most texts are made of: the small letters. The rest (a
// text's capitals, digits, marks) rasterise as they first show, a few
// microseconds each; drawing them all here took longer than the first
// frame spends on the few it shows.
const QString& sampleText() {
  static const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz ");
  return text;
}

constexpr std::array kFirstFrameIcons = {
    WarmIcon{"square.and.pencil", 16},      WarmIcon{"shippingbox", 16},   WarmIcon{"clock.arrow.circlepath", 16},
    WarmIcon{"person.3", 16},               WarmIcon{"sparkles.rectangle.stack", 16},
    WarmIcon{"books.vertical", 16},         WarmIcon{"checklist", 16},     WarmIcon{"doc.on.doc", 16},
    WarmIcon{"gearshape.2", 16},            WarmIcon{"waveform", 16},      WarmIcon{"person.fill", 18},
    WarmIcon{"lifepreserver.fill", 18},     WarmIcon{"wifi", 14},          WarmIcon{"slider.horizontal.3", 16},
    WarmIcon{"magnifyingglass", 12},        WarmIcon{"mic", 18},           WarmIcon{"doc", 14},
    WarmIcon{"folder", 16},                 WarmIcon{"chevron.down", 18},
};

}  // namespace

std::span<const WarmFont> firstFrameFonts() { return kFirstFrameFonts; }
std::span<const WarmIcon> firstFrameIcons() { return kFirstFrameIcons; }

QFont applicationFont(const WarmFont& font) {
  QFont result = QGuiApplication::font();
  if (font.pixelSize > 0) result.setPixelSize(font.pixelSize);
  result.setWeight(font.weight);
  return result;
}

int warmFonts(std::span<const WarmFont> fonts, const std::function<bool()>& pending) {
  // The software scene graph draws text with QPainter into a 32-bit image,
  // as here: the glyphs land in the same glyph caches.
  QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  // A font's glyphs are drawn a few at a time, with the loader thread's
  // calls delivered in between: each call (a plugin's set-up, a compiled
  // file handed over) holds that thread until it is delivered, and a whole
  // font takes a couple of milliseconds.
  int loaded = 0;
  for (const WarmFont& font : fonts) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
    if (!pending()) break;
    const QFont shown = applicationFont(font);
    const QString text = font.only.empty()
                             ? sampleText()
                             : QString::fromUtf16(font.only.data(), static_cast<qsizetype>(font.only.size()));
    // The advances, as a text's layout shapes them.
    (void)QFontMetricsF(shown).horizontalAdvance(text);
    // Before it draws a text the software scene graph takes each glyph's
    // bounds from the glyph rasterised on a whole pixel, so every glyph it
    // shows is rasterised there first: here too, each glyph on the same
    // spot. (Drawn along a line they fell between pixels, where each text
    // of the window puts them differently: the first frame found few.)
    const QRawFont raw = QRawFont::fromFont(shown);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    for (qsizetype at = 0; at < glyphs.size(); at += kGlyphsAtATime) {
      if (at > 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
      const QList<quint32> some = glyphs.mid(at, kGlyphsAtATime);
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(some);
      run.setPositions(QList<QPointF>(some.size()));
      painter.drawGlyphRun(QPointF(0, 24), run);
    }
    ++loaded;
  }
  return loaded;
}

}  // namespace corvane::app
