/*
 * Turns the symbol names used by the views into tinted images drawn from an icon theme's SVG
 * files, with a text glyph for each name besides. IconsBridge::source looks the symbol up, checks
 * its file and builds an image URL; the QML engine passes the id in that URL to IconImageProvider,
 * which reads symbol and colour back out, gets the shape and paints it. File checks and drawn
 * shapes are kept for the whole process, each store under its own mutex. A root given to
 * setThemeRoot counts for bridges created after it.
 */
#include "ui/icon_map.h"

#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include <QDebug>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

// Guards gThemeRoot, which setThemeRoot() writes and create() reads.
std::mutex gRootMutex;
// Empty until setThemeRoot() is called; create() then uses defaultThemeRoot().
std::optional<fs::path> gThemeRoot;

// Every icon binding of the views looks its symbol up.
const IconEntry* findEntry(std::string_view symbol) {
  // Built at the first lookup; C++ makes that safe across threads, and the map never changes
  // afterwards, so lookups need no lock. The pointers lead into the static vector of entries(),
  // which is complete before this index and therefore also outlives it at exit.
  static const auto index = [] {
    std::unordered_map<std::string_view, const IconEntry*> bySymbol;
    for (const IconEntry& entry : IconMap::entries()) bySymbol.emplace(entry.symbol, &entry);  // the first one counts
    return bySymbol;
  }();
  const auto found = index.find(symbol);
  // Null means an unknown symbol, and each caller settles that its own way: file() gives nullopt,
  // glyph() a hollow square, and source() a warning.
  return found == index.end() ? nullptr : found->second;
}

// A size's icons past this many are drawn again rather than kept.
constexpr std::size_t kMaxShapes = 1024;

// The drawn shapes of every provider of the process; images are asked for
// on the GUI thread, the image reader's thread and the start's warm-up.
struct KeptShapes {
  std::mutex mutex;
  // Keyed by file path, width and height. The colour is left out because requestImage paints it on
  // afterwards: one file at 16x16 in red and in blue takes one place, at 16x16 and 32x32 it takes
  // two. A null image is kept as well, so a file that cannot be drawn is not parsed at every
  // request.
  std::map<std::tuple<std::string, int, int>, QImage> shapes;
};
KeptShapes& keptShapes() {
  static KeptShapes kept;
  return kept;
}

}  // namespace

// The root is taken as given. If it does not exist, that shows only later, as file() finding
// nothing for any symbol.
IconMap::IconMap(fs::path themeRoot) : root_(std::move(themeRoot)) {}

// The themeFile paths in entries() are relative to this folder, including their subfolder, such as
// "actions" or "status".
fs::path IconMap::defaultThemeRoot() { return "/usr/share/icons/Adwaita/scalable"; }

// Each row holds a symbol, a file relative to the theme root and a fallback glyph. Several symbols
// may name the same file, as "play.fill" and "play.circle" do, and they then share its file check
// and kept shapes. A symbol listed twice gets its first row. Keep the file path relative: joining
// an absolute path to the root would drop the root. The vector must not change once built, since
// findEntry() keeps pointers into it.
const std::vector<IconEntry>& IconMap::entries() {
  // Glyphs are what the views drew before the theme was used.
  static const std::vector<IconEntry> kEntries{
      {"doc.on.doc", "actions/edit-copy-symbolic.svg", "\u29C9"},
      // The chat tools of assistants, roles and workflows, and the file library's upload.
      {"cloud.sun", "status/weather-few-clouds-symbolic.svg", "\u2601"},
      {"book", "legacy/accessories-dictionary-symbolic.svg", "\u25A4"},
      {"map", "actions/find-location-symbolic.svg", "\u25A6"},
      {"mappin.and.ellipse", "actions/mark-location-symbolic.svg", "\u25C9"},
      {"function", "legacy/accessories-calculator-symbolic.svg", "\u0192"},
      {"arrow.up.doc", "actions/document-send-symbolic.svg", "\u2191"},
      {"checkmark", "actions/object-select-symbolic.svg", "\u2713"},
      // The knowledge base: the new videos, links, empty lists, the browser.
      {"sparkles.tv", "places/folder-videos-symbolic.svg", "\u2726"},
      {"link", "actions/insert-link-symbolic.svg", "\u2197"},
      {"sidebar.right", "actions/sidebar-show-right-symbolic.svg", "\u25E8"},
      {"tray", "places/folder-symbolic.svg", "\u25AD"},
      {"safari", "legacy/web-browser-symbolic.svg", "\u2316"},
      // The local commands: kinds, safety chips and settings.
      {"terminal", "legacy/utilities-terminal-symbolic.svg", ">_"},
      {"server.rack", "places/network-server-symbolic.svg", "\u2630"},
      {"globe", "legacy/web-browser-symbolic.svg", "\u25CE"},
      {"eye", "actions/view-reveal-symbolic.svg", "\u25C9"},
      {"arrow.right.doc.on.clipboard", "actions/edit-paste-symbolic.svg", "\u2192"},
      {"trash", "places/user-trash-symbolic.svg", "\u2715"},
      {"wifi", "status/network-wireless-signal-excellent-symbolic.svg", "\u25E0"},
      {"wifi.slash", "status/network-wireless-offline-symbolic.svg", "\u2300"},
      {"lock.shield", "status/security-high-symbolic.svg", "\u25C6"},
      // The AI alerts screen: no access, no alerts, a false positive, reopening and the alerted chat.
      {"lock", "status/changes-prevent-symbolic.svg", "\u25A3"},
      {"checkmark.shield", "status/security-high-symbolic.svg", "\u2713"},
      {"xmark.seal", "actions/process-stop-symbolic.svg", "\u2715"},
      {"arrow.uturn.backward", "actions/edit-undo-symbolic.svg", "\u21B6"},
      {"bubble.left.and.text.bubble.right", "actions/chat-message-new-symbolic.svg", "\u25AD"},
      // The weekly reports' change in conversations.
      {"chart.line.uptrend.xyaxis", "actions/go-up-symbolic.svg", "\u2197"},
      {"chart.line.downtrend.xyaxis", "actions/go-down-symbolic.svg", "\u2198"},
      {"chart.line.flattrend.xyaxis", "actions/go-next-symbolic.svg", "\u2192"},
      {"exclamationmark.shield", "status/security-low-symbolic.svg", "\u25C7"},
      {"slider.horizontal.3", "categories/preferences-system-symbolic.svg", "\u2261"},
      {"bolt", "actions/system-run-symbolic.svg", "\u26A1"},
      {"checkmark.circle", "emblems/emblem-ok-symbolic.svg", "\u2713"},
      {"checkmark.circle.fill", "emblems/emblem-default-symbolic.svg", "\u2714"},
      {"checkmark.seal", "emblems/emblem-ok-symbolic.svg", "\u2713"},
      {"xmark.circle", "actions/process-stop-symbolic.svg", "\u2715"},
      {"chevron.down", "ui/pan-down-symbolic.svg", "\u2304"},
      {"chevron.up", "ui/pan-up-symbolic.svg", "\u2303"},
      {"chevron.left", "ui/pan-start-symbolic.svg", "\u25C2"},
      {"text.quote", "actions/format-justify-left-symbolic.svg", "\u201C"},
      {"text.badge.checkmark", "actions/format-text-plaintext-symbolic.svg", "\u2713"},
      {"xmark.circle.fill", "actions/edit-clear-symbolic.svg", "\u2716"},
      {"list.bullet.clipboard", "actions/edit-paste-symbolic.svg", "\u2630"},
      {"shippingbox", "mimetypes/package-x-generic-symbolic.svg", "\u25A3"},
      {"arrow.down.circle", "places/folder-download-symbolic.svg", "\u2193"},
      {"photo", "mimetypes/image-x-generic-symbolic.svg", "\U0001F5BC"},
      {"photo.badge.exclamationmark", "status/image-missing-symbolic.svg", "\u26A0"},
      {"doc", "mimetypes/text-x-generic-symbolic.svg", "\u25A4"},
      {"paperclip", "status/mail-attachment-symbolic.svg", "\U0001F4CE"},
      {"doc.text", "mimetypes/x-office-document-symbolic.svg", "\u25A4"},
      {"doc.richtext", "mimetypes/x-office-document-symbolic.svg", "\u25A4"},
      {"tablecells", "mimetypes/x-office-spreadsheet-symbolic.svg", "\u25A6"},
      {"rectangle.on.rectangle", "mimetypes/x-office-presentation-symbolic.svg", "\u25A3"},
      {"waveform", "mimetypes/audio-x-generic-symbolic.svg", "\u266B"},
      {"waveform.slash", "status/audio-volume-muted-symbolic.svg", "\u2298"},
      {"film", "mimetypes/video-x-generic-symbolic.svg", "\u25B6"},
      {"exclamationmark.triangle", "status/dialog-warning-symbolic.svg", "\u26A0"},
      {"exclamationmark.triangle.fill", "status/dialog-warning-symbolic.svg", "\u26A0"},
      {"eye.slash", "actions/view-conceal-symbolic.svg", "\u2298"},
      {"text.alignleft", "actions/format-justify-left-symbolic.svg", "\u2261"},
      {"text.line.first.and.arrowtriangle.forward", "actions/format-indent-more-symbolic.svg", "\u21E5"},
      {"speaker.wave.2", "status/audio-volume-high-symbolic.svg", "\u266A"},
      {"play.fill", "actions/media-playback-start-symbolic.svg", "\u25B6"},
      {"play.circle", "actions/media-playback-start-symbolic.svg", "\u25B6"},
      {"play.circle.fill", "actions/media-playback-start-symbolic.svg", "\u25B6"},
      {"pause.fill", "actions/media-playback-pause-symbolic.svg", "\u2016"},
      {"pause.circle", "actions/media-playback-pause-symbolic.svg", "\u2016"},
      {"stop.circle", "actions/media-playback-stop-symbolic.svg", "\u25A0"},
      {"arrow.clockwise", "actions/view-refresh-symbolic.svg", "\u21BB"},
      {"clock.arrow.circlepath", "actions/document-open-recent-symbolic.svg", "\u21BA"},
      {"square.and.arrow.up", "actions/document-send-symbolic.svg", "\u21EA"},
      {"arrow.up", "actions/go-up-symbolic.svg", "\u2191"},
      {"arrow.down", "actions/go-down-symbolic.svg", "\u2193"},
      {"paperplane.fill", "actions/mail-send-symbolic.svg", "\u27A4"},
      {"person.fill", "status/avatar-default-symbolic.svg", "\u263A"},
      {"hourglass", "status/alarm-symbolic.svg", "\u231B"},
      {"wrench.and.screwdriver", "categories/applications-engineering-symbolic.svg", "\u2692"},
      {"brain", "status/dialog-information-symbolic.svg", "\u2731"},
      {"chevron.right", "ui/pan-end-symbolic.svg", "\u25B8"},
      {"flag.checkered", "categories/emoji-flags-symbolic.svg", "\u2691"},
      {"hand.raised", "status/changes-prevent-symbolic.svg", "\u270B"},
      {"hand.raised.fill", "status/changes-prevent-symbolic.svg", "\u270B"},
      {"repeat", "status/media-playlist-repeat-symbolic.svg", "\u21BB"},
      {"info.circle", "actions/help-about-symbolic.svg", "i"},
      {"arrow.triangle.branch", "status/media-playlist-shuffle-symbolic.svg", "\u2442"},
      {"arrow.turn.down.right", "actions/go-next-symbolic.svg", "\u21B3"},
      {"person", "status/avatar-default-symbolic.svg", "\u263A"},
      {"person.circle", "status/avatar-default-symbolic.svg", "\u263A"},
      {"sparkles", "status/starred-symbolic.svg", "\u2728"},
      {"star", "status/starred-symbolic.svg", "\u2606"},
      {"point.3.connected.trianglepath.dotted", "actions/view-list-symbolic.svg", "\u2237"},
      {"memorychip", "devices/computer-symbolic.svg", "\u25A3"},
      {"magnifyingglass", "actions/edit-find-symbolic.svg", "\u2315"},
      // The goal row and the follow-up panel.
      {"flag", "categories/emoji-flags-symbolic.svg", "\u2690"},
      {"circle", "ui/radio-symbolic.svg", "\u25CB"},
      {"exclamationmark.bubble", "status/dialog-warning-symbolic.svg", "\u26A0"},
      {"ellipsis.circle", "actions/view-more-horizontal-symbolic.svg", "\u22EF"},
      {"paperplane", "actions/mail-send-symbolic.svg", "\u27A4"},
      {"pencil", "actions/document-edit-symbolic.svg", "\u270E"},
      {"xmark", "ui/window-close-symbolic.svg", "\u2715"},
      {"mic", "devices/audio-input-microphone-symbolic.svg", "\u25CF"},
      {"mic.slash", "status/microphone-sensitivity-muted-symbolic.svg", "\u2298"},
      // The command palette's actions and chats, and the destinations.
      // Something new to write (a chat, a note), not the editing of what
      // exists: its own shape beside "pencil".
      {"square.and.pencil", "actions/document-new-symbolic.svg", "\u270D"},
      {"gearshape", "categories/preferences-system-symbolic.svg", "\u2699"},
      {"gearshape.2", "emblems/emblem-system-symbolic.svg", "\u2699"},
      {"folder", "places/folder-symbolic.svg", "\u25A1"},
      // The inspector's progress steps, file kinds and file actions.
      {"hammer", "categories/applications-engineering-symbolic.svg", "\u2692"},
      {"xmark.octagon", "status/dialog-error-symbolic.svg", "\u2716"},
      {"arrow.up.forward.app", "ui/window-new-symbolic.svg", "\u2197"},
      {"chevron.left.forwardslash.chevron.right", "mimetypes/application-x-executable-symbolic.svg", "</>"},
      {"folder.badge.questionmark", "status/dialog-question-symbolic.svg", "?"},
      {"questionmark.folder", "status/dialog-question-symbolic.svg", "?"},
      {"doc.questionmark", "status/dialog-question-symbolic.svg", "?"},
      {"plus.forwardslash.minus", "actions/document-edit-symbolic.svg", "\u00B1"},
      {"checklist", "actions/view-list-bullet-symbolic.svg", "\u2630"},
      {"keyboard", "devices/input-keyboard-symbolic.svg", "\u2328"},
      {"bubble.left", "actions/chat-message-new-symbolic.svg", "\u25AD"},
      {"bubble.left.and.bubble.right", "actions/chat-message-new-symbolic.svg", "\u25AD"},
      {"sparkles.rectangle.stack", "status/starred-symbolic.svg", "\u2726"},
      {"books.vertical", "legacy/accessories-dictionary-symbolic.svg", "\u25A5"},
      // The administration's areas and tiles.
      {"building.2", "places/user-home-symbolic.svg", "\u2302"},
      {"person.2", "legacy/system-users-symbolic.svg", "\u263A"},
      {"externaldrive.connected.to.line.below", "devices/drive-harddisk-symbolic.svg", "\u25A4"},
      {"cloud", "status/weather-overcast-symbolic.svg", "\u2601"},
      {"puzzlepiece.extension", "mimetypes/application-x-addon-symbolic.svg", "\u2756"},
      {"book.closed", "legacy/accessories-dictionary-symbolic.svg", "\u25A5"},
      {"briefcase", "places/folder-documents-symbolic.svg", "\u25A3"},
      {"building.columns", "places/user-home-symbolic.svg", "\u2302"},
      {"chart.bar", "mimetypes/x-office-spreadsheet-symbolic.svg", "\u2587"},
      {"clock", "legacy/preferences-system-time-symbolic.svg", "\u25F7"},
      {"cpu", "devices/computer-symbolic.svg", "\u25A6"},
      {"creditcard", "actions/document-properties-symbolic.svg", "\u25AD"},
      {"doc.plaintext", "mimetypes/text-x-generic-symbolic.svg", "\u25A4"},
      {"doc.text.magnifyingglass", "actions/edit-find-symbolic.svg", "\u2315"},
      {"doc.text.viewfinder", "actions/system-search-symbolic.svg", "\u2315"},
      {"envelope", "status/mail-unread-symbolic.svg", "\u2709"},
      {"eurosign.circle", "mimetypes/x-office-spreadsheet-symbolic.svg", "\u20AC"},
      {"graduationcap", "legacy/accessories-dictionary-symbolic.svg", "\u25A5"},
      // The lesson builder: its AI edit, worksheet printing and file rows.
      {"wand.and.stars", "status/starred-symbolic.svg", "\u2728"},
      {"printer", "devices/printer-symbolic.svg", "\u2399"},
      {"minus.circle", "actions/list-remove-symbolic.svg", "\u2296"},
      {"key", "status/dialog-password-symbolic.svg", "\u26BF"},
      {"key.fill", "status/dialog-password-symbolic.svg", "\u26BF"},
      {"list.bullet.rectangle", "actions/view-list-symbolic.svg", "\u2630"},
      {"newspaper", "mimetypes/x-office-presentation-symbolic.svg", "\u25A4"},
      // The news cards' date, update, link and web-page symbols.
      {"calendar", "mimetypes/x-office-calendar-symbolic.svg", "\u25A6"},
      {"arrow.triangle.2.circlepath", "emblems/emblem-synchronizing-symbolic.svg", "\u21BB"},
      {"arrow.up.forward.square", "ui/window-new-symbolic.svg", "\u2197"},
      {"arrow.forward", "actions/go-next-symbolic.svg", "\u2192"},
      // The project page's primary folder and a folder row's reveal button.
      {"star.circle.fill", "status/starred-symbolic.svg", "\u2605"},
      {"arrow.forward.circle", "actions/go-next-symbolic.svg", "\u2192"},
      // The support entry of the navigation.
      {"lifepreserver", "categories/system-help-symbolic.svg", "?"},
      {"lifepreserver.fill", "legacy/help-browser-symbolic.svg", "?"},
      {"note.text", "mimetypes/text-x-generic-symbolic.svg", "\u25A4"},
      {"paintpalette", "legacy/preferences-color-symbolic.svg", "\u25D0"},
      {"person.3", "legacy/system-users-symbolic.svg", "\u263A"},
      // The groups dashboard and the group page: lesson groups, several
      // selected groups, access states, chat rows and student removal.
      {"person.2.badge.gearshape", "legacy/system-users-symbolic.svg", "\u263A"},
      {"person.3.sequence", "legacy/system-users-symbolic.svg", "\u263A"},
      {"timer", "status/alarm-symbolic.svg", "\u23F2"},
      {"nosign", "status/dialog-error-symbolic.svg", "\u2298"},
      {"chevron.forward", "ui/pan-end-symbolic.svg", "\u25B8"},
      {"minus.circle.fill", "actions/list-remove-symbolic.svg", "\u2296"},
      {"person.badge.key", "status/dialog-password-symbolic.svg", "\u26BF"},
      {"person.crop.circle.badge.checkmark", "status/avatar-default-symbolic.svg", "\u263A"},
      {"person.text.rectangle", "status/avatar-default-symbolic.svg", "\u263A"},
      {"play.rectangle", "mimetypes/video-x-generic-symbolic.svg", "\u25B6"},
      {"shield.lefthalf.filled", "status/security-high-symbolic.svg", "\u25C6"},
      {"square.grid.2x2", "actions/view-app-grid-symbolic.svg", "\u25A6"},
      {"switch.2", "ui/checkbox-checked-symbolic.svg", "\u2611"},
      {"text.bubble", "actions/chat-message-new-symbolic.svg", "\u25AD"},
      // The group chats: archive, pins, reply, send, offline and back.
      {"archivebox", "mimetypes/package-x-generic-symbolic.svg", "\u25A4"},
      {"pin", "actions/view-pin-symbolic.svg", "\u2020"},
      {"pin.fill", "actions/view-pin-symbolic.svg", "\u2020"},
      {"pin.slash", "ui/window-close-symbolic.svg", "\u2715"},
      {"arrowshape.turn.up.left", "actions/mail-reply-sender-symbolic.svg", "\u21A9"},
      {"arrow.up.circle.fill", "actions/go-up-symbolic.svg", "\u2191"},
      {"icloud.slash", "status/network-offline-symbolic.svg", "\u2601"},
      // The file manager: the source filter, drive uploads, the drop overlay, pictures and no expiry.
      {"line.3.horizontal.decrease.circle", "actions/view-list-symbolic.svg", "\u2261"},
      {"line.3.horizontal.decrease.circle.fill", "actions/view-list-bullet-symbolic.svg", "\u2263"},
      {"icloud.and.arrow.up", "status/network-transmit-symbolic.svg", "\u2191"},
      {"arrow.down.doc", "actions/document-save-symbolic.svg", "\u2193"},
      {"photo.on.rectangle", "emblems/emblem-photos-symbolic.svg", "\U0001F5BC"},
      {"infinity", "status/media-playlist-repeat-symbolic.svg", "\u221E"},
      {"exclamationmark.circle", "emblems/emblem-important-symbolic.svg", "!"},
      {"exclamationmark.circle.fill", "emblems/emblem-important-symbolic.svg", "!"},
      {"arrow.up.circle", "actions/go-up-symbolic.svg", "\u2191"},
      {"chevron.backward", "actions/go-previous-symbolic.svg", "\u2039"},
      {"plus", "actions/list-add-symbolic.svg", "+"},
      // The settings' Advanced tab: the chain states, its buttons and alerts.
      {"circle.dotted", "status/dialog-question-symbolic.svg", "\u25CC"},
      {"clock.badge.exclamationmark", "status/alarm-symbolic.svg", "\u23F1"},
      {"stethoscope", "legacy/preferences-system-details-symbolic.svg", "\u2695"},
      {"square.and.arrow.down", "actions/document-save-symbolic.svg", "\u2193"},
      {"exclamationmark.octagon", "status/dialog-error-symbolic.svg", "\u26D4"},
      {"lock.trianglebadge.exclamationmark", "status/security-low-symbolic.svg", "\u26A0"},
      // The settings window's tabs, its placeholder and the sign-out button.
      {"desktopcomputer", "devices/computer-symbolic.svg", "\u2395"},
      {"person.crop.circle", "status/avatar-default-symbolic.svg", "\u263A"},
      {"person.crop.circle.badge.questionmark", "status/avatar-default-symbolic.svg", "?"},
      {"rectangle.portrait.and.arrow.right", "actions/system-log-out-symbolic.svg", "\u21E5"},
      {"largecircle.fill.circle", "ui/radio-checked-symbolic.svg", "\u25C9"},
  };
  return kEntries;
}

// Gives nullopt both for an unknown symbol and for a known one whose file is missing. A caller
// that must tell the two apart asks findEntry() first, as source() does.
std::optional<fs::path> IconMap::file(std::string_view symbol) const {
  const IconEntry* entry = findEntry(symbol);
  if (!entry) return std::nullopt;
  // With the default root, "doc.on.doc" becomes
  // /usr/share/icons/Adwaita/scalable/actions/edit-copy-symbolic.svg.
  fs::path path = root_ / entry->themeFile;
  // Every icon binding asks, and the theme's files stay put while the app
  // runs: each file is looked for once per process.
  static std::mutex mutex;
  // Keyed by the full path rather than the symbol, so maps with different roots never mix their
  // answers. Absence is remembered too: a file that appears after its first lookup stays missing
  // for this process, so a test must put its theme files in place before it asks for them.
  static std::unordered_map<std::string, bool> present;
  {
    // Held for the lookup only. The disk check below runs without it, so a slow disk does not hold
    // up threads whose answer is already known.
    std::lock_guard lock(mutex);
    if (const auto found = present.find(path.native()); found != present.end()) {
      if (!found->second) return std::nullopt;
      return path;
    }
  }
  std::error_code error;
  // The overload with an error code returns false on trouble, such as a folder that cannot be
  // read, where the other would throw. Symbolic links are followed, so a link to a regular file
  // counts as present.
  const bool regular = fs::is_regular_file(path, error);
  {
    std::lock_guard lock(mutex);
    // If two threads checked the same path at once, the first answer stays and this emplace does
    // nothing.
    present.emplace(path.native(), regular);
  }
  if (!regular) return std::nullopt;
  return path;
}

std::string IconMap::glyph(std::string_view symbol) const {
  const IconEntry* entry = findEntry(symbol);
  // Depends on the table alone, not on whether the theme file exists. An unknown symbol gets
  // U+25A1, which is also the glyph of "folder", so the result does not reveal that the symbol was
  // unknown.
  return std::string(entry ? entry->glyph : "\u25A1");
}

// The Image type makes Qt call requestImage(), and a QImage may be drawn outside the GUI thread.
// That is why everything requestImage() shares with others is behind a mutex.
IconImageProvider::IconImageProvider(IconMap map)
    : QQuickImageProvider(QQuickImageProvider::Image), map_(std::move(map)) {}

// Gives the untinted shape of a file at exactly this size, from the store or freshly drawn. The
// result is null when the file is not a valid SVG. The size must be positive, because an empty
// size gives no image to paint on; requestImage() sees to that with its default of 16.
QImage IconImageProvider::shape(const fs::path& file, QSize size) {
  auto key = std::make_tuple(file.string(), size.width(), size.height());
  KeptShapes& kept = keptShapes();
  {
    std::lock_guard lock(kept.mutex);
    // The copy made here shares its pixels with the kept image, so a hit costs little. A caller
    // that paints on its copy gets pixels of its own first.
    if (const auto found = kept.shapes.find(key); found != kept.shapes.end()) return found->second;
  }
  // Drawn outside the lock: a window asking for another shape meanwhile
  // does not wait for this one. Two threads drawing the same shape keep the
  // first.
  QImage image;
  QSvgRenderer renderer(QString::fromStdString(file.string()));
  // For an invalid file the image stays null and is kept that way. requestImage() then falls back
  // to a transparent image, and warmIcons() does not count it.
  if (renderer.isValid()) {
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. They must be cleared, because the tint in requestImage()
    // follows the alpha found here and would colour any leftovers.
    image.fill(Qt::transparent);
    // Lives only inside this block, so painting has ended before the image is moved into the
    // store.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without bounds the drawing fills the whole image and does not keep its proportions: at 32x16
    // a square icon comes out twice as wide as it is high.
    renderer.render(&painter);
  }
  std::lock_guard lock(kept.mutex);
  // The limit counts all files and sizes together, and reaching it empties the whole store rather
  // than dropping the oldest shape. With 1024 kept, the next shape to arrive ends up alone and the
  // others are drawn again when asked for. Images already handed out stay valid, as they share
  // ownership of their pixels.
  if (kept.shapes.size() >= kMaxShapes) kept.shapes.clear();
  // When another thread has stored the same key meanwhile, emplace leaves that image in place and
  // it is returned; the one drawn here is dropped.
  return kept.shapes.emplace(std::move(key), std::move(image)).first->second;
}

// Fills the file checks and the shape store ahead of the first requests. It helps only where the
// size matches exactly: an icon warmed at 16 is drawn anew for a request at 24. The map must have
// the same root as the provider's, since the store is keyed by full path.
int warmIcons(const IconMap& map, std::span<const WarmIcon> icons) {
  int drawn = 0;
  for (const WarmIcon& icon : icons) {
    const auto file = map.file(icon.symbol);
    // Counts the icons that have a shape, not the drawings made: one that was already kept counts,
    // and so does one listed twice. A result below the size of the list means that some symbol was
    // unknown or its file missing or unusable.
    if (file && !IconImageProvider::shape(*file, QSize(icon.size, icon.size)).isNull()) ++drawn;
  }
  return drawn;
}

// Takes an id in the form source() writes, a symbol with an optional colour query. For
// "folder?color=%23ff0000ff" the question mark is at 6, so the symbol is "folder" and the colour
// opaque blue.
QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const qsizetype query = id.indexOf('?');
  // Without a question mark the index is -1, and left() then returns the whole id as the symbol.
  const QString symbol = id.left(query);
  QColor color(Qt::black);
  if (query >= 0) {
    // Full decoding turns %23 back into the "#" that QColor needs to read a hex colour. A missing
    // or unreadable colour is invalid and leaves the icon black.
    const QColor asked(QUrlQuery(id.mid(query + 1)).queryItemValue("color", QUrl::FullyDecoded));
    if (asked.isValid()) color = asked;
  }
  // Each side falls back to 16 on its own, so a request for 24x0 gives 24x16. An unset size, which
  // Qt passes as zero or negative, gives 16x16.
  const QSize target(requestedSize.width() > 0 ? requestedSize.width() : 16,
                     requestedSize.height() > 0 ? requestedSize.height() : 16);
  // The pointer may be null. The size reported is that of the image returned, also when that image
  // is the transparent one.
  if (size) *size = target;
  const auto file = map_.file(symbol.toStdString());
  QImage image = file ? shape(*file, target) : QImage();
  // Covers an unknown symbol, a missing file and a file that is not a valid SVG. A transparent
  // image of the asked size is returned because a null one would make the QML Image report a load
  // error.
  if (image.isNull()) {
    image = QImage(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }
  // The symbolic icons are one-colour shapes: paint them in the asked colour
  // (on this image's own copy of the kept shape).
  QPainter painter(&image);
  // SourceIn replaces the colour of each pixel and multiplies the new alpha by the alpha already
  // there. Opaque red on a half-covered edge pixel gives half-transparent red, so edges stay
  // smooth, and a pixel outside the shape stays transparent. A translucent colour makes the whole
  // icon translucent.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), color);
  return image;
}

IconsBridge::IconsBridge(IconMap map, QObject* parent) : QObject(parent), map_(std::move(map)) {}

// Returns an empty URL when there is no file to draw, which lets a view show glyph() instead. The
// colour is part of the URL, so a changed colour makes a different URL and the QML Image asks the
// provider again rather than reusing its cached picture.
QUrl IconsBridge::source(const QString& symbol, const QColor& color) const {
  // An empty symbol means that no icon is wanted: it draws no warning, and since the table has no
  // such entry it ends in an empty URL below.
  if (!symbol.isEmpty() && findEntry(symbol.toStdString()) == nullptr) {
    // A view naming a symbol the map lacks draws a neutral square: say so
    // once, so the view tests catch it.
    static std::mutex mutex;
    // Shared by all bridges of the process. A symbol already told is not told again, so a
    // ViewFaultWatch that starts later in the same process does not see it.
    static std::set<QString> told;
    std::lock_guard lock(mutex);
    // For a symbol "foo" the text reads "Icons: no symbol foo in the icon map".
    // ViewFaultWatch::isFault matches its beginning, so change the two together.
    if (told.insert(symbol).second) qWarning().noquote() << "Icons: no symbol" << symbol << "in the icon map";
  }
  if (!map_.file(symbol.toStdString())) return {};
  QUrl url;
  url.setScheme("image");
  // Must be the id under which create() registers the provider, or the engine cannot find it for
  // this URL.
  url.setHost(kProviderId);
  url.setPath("/" + symbol);
  // HexArgb keeps the alpha, eight digits after a "#". That sign would start a URL's fragment, so
  // it is percent-encoded: opaque red is written as color=%23ffff0000.
  url.setQuery("color=" + QString(QUrl::toPercentEncoding(color.name(QColor::HexArgb))));
  return url;
}

QString IconsBridge::glyph(const QString& symbol) const {
  return QString::fromStdString(map_.glyph(symbol.toStdString()));
}

// Call this before the views' engine creates its bridge. A bridge and its provider hold their own
// IconMap, so a later change does not reach them.
void IconsBridge::setThemeRoot(fs::path root) {
  std::lock_guard lock(gRootMutex);
  gThemeRoot = std::move(root);
}

// Has the form of the factory function that Qt calls for a QML singleton. It makes the bridge and
// sees to it that the engine can serve the URLs the bridge hands out.
IconsBridge* IconsBridge::create(QQmlEngine* engine, QJSEngine*) {
  fs::path root;
  {
    std::lock_guard lock(gRootMutex);
    // Copied under the lock, so the map is built and the provider registered without holding it.
    root = gThemeRoot.value_or(IconMap::defaultThemeRoot());
  }
  IconMap map(root);
  // The engine takes ownership of the provider, hence the bare new. A provider already registered
  // under this id is kept together with its root, so the root has to be set before an engine's
  // first bridge.
  if (engine && !engine->imageProvider(kProviderId)) engine->addImageProvider(kProviderId, new IconImageProvider(map));
  return new IconsBridge(std::move(map));
}

}  // namespace corvane::app
