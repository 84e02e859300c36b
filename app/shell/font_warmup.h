#pragma once

#include <functional>
#include <span>
#include <string_view>

#include <QFont>

#include "ui/icon_map.h"

namespace corvane::app {

// A font the window shows: the application font at a pixel size (0 keeps
// the application font's own size) and a weight, and the characters the
// window shows in it when those are a fixed few (a button's symbol; empty:
// words, for which the small letters are loaded).
struct WarmFont {
  int pixelSize = 0;
  QFont::Weight weight = QFont::Normal;
  std::u16string_view only = {};
};

// The fonts of the signed-in window's first frame (its views' sizes and
// weights), in the order the window first needs them.
std::span<const WarmFont> firstFrameFonts();

// The symbols of the signed-in window's first frame at their sizes (the
// sidebar, its footer, the toolbar and the composer of a teacher's window,
// the start view's place picker; the composer's hidden send-options button
// draws its symbol too), for warmIcons on a thread of its own while the
// window is made.
std::span<const WarmIcon> firstFrameIcons();

// The application font as `font` asks for it.
QFont applicationFont(const WarmFont& font);

// Loads `fonts` on this thread while `pending()` holds, one at a time: each
// font's engine (fontconfig's match, the FreeType face, the shaping tables),
// the advances of the small letters (or of the font's few characters), and
// those glyphs rasterised where the
// software scene graph first asks for each (on a whole pixel: it measures
// every glyph of a text it draws there). Qt keeps these per thread, so a
// window made on this thread then finds them ready.
//
// Meant for the GUI thread while it waits for the QML loader thread: between
// fonts it delivers the calls the loader thread makes to this thread (Qt's
// type loader posts them as QEvent::User events to its object here), so the
// loader never waits longer than one font. Returns how many fonts it loaded.
int warmFonts(std::span<const WarmFont> fonts, const std::function<bool()>& pending);

}  // namespace corvane::app
