/*
 * Gives the QML menu bar the menus as script values and sends chosen commands to their handlers.
 * Reads go through built, which calls build once and keeps the result; menus and titles each
 * convert that result when first asked. setFocus stores the new state and calls rebuild, which
 * replaces the kept menus only if they differ, and then drops both conversions and signals. The
 * const getters fill these caches without a lock, so they have to be called from one thread.
 */
#include "shell/menu_model.h"

#include <algorithm>
#include <functional>

#include <QVariantMap>

#include "ui/qt_conversions.h"

namespace corvane::app {

namespace {

// The children list is set even when empty, so a script can read its length on each item. The
// label key and the rule stay behind: label and enabled already hold their outcome.
QVariantMap toVariant(const MenuItem& item) {
  QVariantMap map;
  map.insert(QStringLiteral("command"), toQString(item.command));
  map.insert(QStringLiteral("label"), toQString(item.label));
  map.insert(QStringLiteral("shortcut"), toQString(item.shortcut));
  map.insert(QStringLiteral("enabled"), item.enabled);
  map.insert(QStringLiteral("separator"), item.separator);
  QVariantList children;
  for (const MenuItem& child : item.children) children << toVariant(child);
  map.insert(QStringLiteral("children"), children);
  return map;
}

// The items as shown: a divider only between two groups. The command
// table ends some menus with one, where other platforms add their own
// groups after ours; here nothing follows it.
std::vector<MenuItem> shownItems(const std::vector<MenuItem>& items) {
  std::vector<MenuItem> shown;
  for (const MenuItem& item : items) {
    // Drops a divider at the start or right after another one: A, divider, divider, B becomes A,
    // divider, B. Those at the end go after the loop, when it is known that nothing follows.
    if (item.separator && (shown.empty() || shown.back().separator)) continue;
    shown.push_back(item);
    shown.back().children = shownItems(item.children);
  }
  while (!shown.empty() && shown.back().separator) shown.pop_back();
  return shown;
}

}  // namespace

MenuModel::MenuModel(Text text, std::string productName, QObject* parent)
    : QObject(parent), text_(std::move(text)), productName_(std::move(productName)) {}

const std::vector<Menu>& MenuModel::built() const {
  if (!isBuilt_) {
    built_ = build();
    isBuilt_ = true;
  }
  return built_;
}

QVariantList MenuModel::menus() const {
  if (!converted_) {
    QVariantList list;
    for (const Menu& menu : built()) {
      QVariantMap map;
      map.insert(QStringLiteral("id"), toQString(menu.id));
      map.insert(QStringLiteral("title"), toQString(menu.title));
      QVariantList items;
      for (const MenuItem& item : menu.items) items << toVariant(item);
      map.insert(QStringLiteral("items"), items);
      list << map;
    }
    menus_ = std::move(list);
    converted_ = true;
  }
  return menus_;
}

QVariantList MenuModel::titles() const {
  if (!titled_) {
    QVariantList out;
    for (const Menu& menu : built()) {
      out.push_back(QVariantMap{{QStringLiteral("id"), toQString(menu.id)}, {QStringLiteral("title"), toQString(menu.title)}});
    }
    titles_ = std::move(out);
    titled_ = true;
  }
  return titles_;
}

void MenuModel::setFocus(MenuFocus focus) {
  focus_ = std::move(focus);
  rebuild();
}

void MenuModel::setHandler(const std::string& command, std::function<void(const std::string&)> handler) {
  // A second call for the same command replaces the first handler, and an empty function switches
  // the command off, because trigger tests for it before calling.
  handlers_[command] = std::move(handler);
}

void MenuModel::trigger(const QString& command) {
  std::string name = toStdString(command);
  std::string argument;
  // Splits at the first colon: "inspector:files" calls the handler "inspector" with "files", and
  // "newChat" passes an empty argument. The argument is copied out before resize cuts it off the
  // name.
  if (const auto colon = name.find(':'); colon != std::string::npos) {
    argument = name.substr(colon + 1);
    name.resize(colon);
  }
  if (const auto handler = handlers_.find(name); handler != handlers_.end() && handler->second) {
    handler->second(argument);
  }
}

QString MenuModel::keysOf(const QString& command) const {
  const std::string wanted = toStdString(command);
  // Searches depth first in menu order, so a command that stands twice gives the keys of its first
  // item: newChat answers Ctrl+N from the File menu, not Ctrl+0 from Go.
  const std::function<const MenuItem*(const std::vector<MenuItem>&)> find =
      [&](const std::vector<MenuItem>& items) -> const MenuItem* {
    for (const MenuItem& item : items) {
      if (!item.separator && item.command == wanted) return &item;
      if (const MenuItem* inner = find(item.children)) return inner;
    }
    return nullptr;
  };
  for (const Menu& menu : built())
    if (const MenuItem* item = find(menu.items)) return toQString(item->shortcut);
  return {};
}

void MenuModel::rebuild() {
  if (!isBuilt_) return;  // nobody has read them yet: the first read builds them
  std::vector<Menu> menus = build();
  if (menus == built_) return;
  // Compared before built_ is overwritten. With both ends given, lists of different length count
  // as different, so a menu that comes or goes is a change of titles too.
  const bool sameTitles = std::equal(menus.begin(), menus.end(), built_.begin(), built_.end(),
                                     [](const Menu& a, const Menu& b) { return a.id == b.id && a.title == b.title; });
  built_ = std::move(menus);
  // Both flags fall before the signals, since a slot may read menus or titles at once and would
  // otherwise get the old values.
  converted_ = false;
  titled_ = false;
  if (!sameTitles) Q_EMIT titlesChanged();
  Q_EMIT menusChanged();
}

std::vector<Menu> MenuModel::build() const {
  auto menus = buildMenus(focus_, text_);
  // The standard menus of the platform: titles, and the quit item.
  for (Menu& menu : menus) {
    // Tested first because this menu has no title key either and would take the branch below. Its
    // items are added after buildMenus has resolved labels, so they bring their text, ellipsis
    // included, with them.
    if (menu.id == "app") {
      menu.title = productName_;
      menu.items.push_back(MenuItem{"", "", "", "", MenuRule::always, true, true, {}});
      menu.items.push_back(MenuItem{"settings", "NATIVE.MENU.SETTINGS", text_("NATIVE.MENU.SETTINGS") + "\u2026",
                                    "Ctrl+,", MenuRule::always, true, false, {}});
      menu.items.push_back(
          MenuItem{"quit", "NATIVE.MENU.QUIT", text_("NATIVE.MENU.QUIT"), "Ctrl+Q", MenuRule::always, true, false, {}});
    } else if (menu.titleKey.empty()) {
      std::string key = "NATIVE.MENU." + menu.id;
      // For "file" the key becomes NATIVE.MENU.FILE. The cast to unsigned char is needed because
      // toupper is undefined for negative values.
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      menu.title = text_(key);
    }
  }
  // As shown: a divider only between two groups.
  for (Menu& menu : menus) menu.items = shownItems(menu.items);
  return menus;
}

}  // namespace corvane::app
