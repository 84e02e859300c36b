#pragma once

#include <functional>
#include <map>
#include <string>

#include <QObject>
#include <QVariantList>

#include "shell/menu_commands.h"

namespace corvane::app {

// The menus as the QML menu bar shows them, rebuilt (labels and enabled
// states) whenever the focused window's state or the language changes.
// Commands go to handlers the application and the focused workspace
// install; a command without a handler does nothing.
class MenuModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
  // [{ id, title }] of the menus: what the bar shows before their items are
  // made, without the items (a read of `menus` turns all of them into
  // script values). Told apart from the items' changes, which the bar
  // ignores until it has made its items.
  Q_PROPERTY(QVariantList titles READ titles NOTIFY titlesChanged)

 public:
  using Text = std::function<std::string(std::string_view key)>;

  MenuModel(Text text, std::string productName, QObject* parent = nullptr);

  // Built on the first read: the labels wait for the interface language's
  // catalogue, which is still being read while the application is set up.
  QVariantList menus() const;
  QVariantList titles() const;
  void setFocus(MenuFocus focus);
  const MenuFocus& focus() const noexcept { return focus_; }
  // "go:" commands share the handler "go", "inspector:" ones "inspector";
  // they get the rest of the command as argument.
  void setHandler(const std::string& command, std::function<void(const std::string& argument)> handler);
  Q_INVOKABLE void trigger(const QString& command);
  Q_INVOKABLE void rebuild();
  // The keys shown beside a command's item ("" without an item or keys),
  // for a view that must answer them where the menu cannot.
  Q_INVOKABLE QString keysOf(const QString& command) const;

 Q_SIGNALS:
  // Any change of the menus, their titles' too.
  void menusChanged();
  // A change of a menu's id or title (before menusChanged).
  void titlesChanged();

 private:
  Text text_;
  std::string productName_;
  MenuFocus focus_;
  std::map<std::string, std::function<void(const std::string&)>> handlers_;
  // The menus with the platform's standard titles and items, as shown.
  std::vector<Menu> build() const;
  const std::vector<Menu>& built() const;

  // Built on the first read; a rebuild compares these and tells the views
  // only of a change. Their script values (`menus_`) are made when the items
  // are first read after a change: until the menu bar makes its items it
  // reads only the titles.
  mutable std::vector<Menu> built_;
  mutable bool isBuilt_ = false;
  mutable QVariantList menus_;
  mutable bool converted_ = false;
  // The titles as the bar reads them: a script reads a list property again
  // at each access of an element, so they are made once per change.
  mutable QVariantList titles_;
  mutable bool titled_ = false;
};

}  // namespace corvane::app
