#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::chatscreen {
class ChatScreenHost;
}
namespace corvane::foundation {
class L10n;
}
namespace corvane::settings {
class SettingsModel;
}
namespace corvane::workspace {
class WorkerQueue;
class WorkspaceModel;
}  // namespace corvane::workspace

namespace corvane::chatsettings {

class ChatSettingsModel;

// The chat settings panel of a window's open chat: made for each chat the
// chat screens show, over that chat's store, composer and model picker, the
// workspace's model choice and closed mode, and the user's settings. Its
// writes of a chat's tool modes run in order on its own worker. Lives on
// the GUI thread, as a child of the chat screens.
class ChatSettingsHost final : public QObject {
  Q_OBJECT
  // The open chat's panel; null on the start view.
  Q_PROPERTY(QObject* panel READ panelObject NOTIFY panelChanged)

 public:
  struct Services {
    chatscreen::ChatScreenHost* screens = nullptr;
    workspace::WorkspaceModel* workspace = nullptr;
    settings::SettingsModel* settings = nullptr;
    backend::Backend* backend = nullptr;  // null: nothing is saved
    foundation::L10n* l10n = nullptr;
    app::session::SignedInContext context;
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  };

  // Everything in `services` must outlive the host.
  explicit ChatSettingsHost(Services services, QObject* parent = nullptr);
  ~ChatSettingsHost() override;

  ChatSettingsModel* panel() const;
  QObject* panelObject() const;

 Q_SIGNALS:
  void panelChanged();

 private:
  void followChat();

  Services services_;
  QPointer<ChatSettingsModel> panel_;
  // Declared last: its jobs end before the rest goes.
  std::unique_ptr<workspace::WorkerQueue> worker_;
};

}  // namespace corvane::chatsettings
