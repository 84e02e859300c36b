#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include "assistants/library_chat.h"
#include "chatmodel/desktop_model.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

class AssistantDetailModel;
class AssistantEditorModel;

// Where the library's editors and shared sheets come from: the QML singleton
// `AssistantEditors` (Corvane.Assistants). `fileLibrary(kind)` makes the
// state of one file library sheet (any area may show FileLibrarySheet);
// `newAssistant(kind)` and `edit(key)` show the assistant editor window,
// `showDetail(key)` the detail window of a library item. Without a
// signed-in window (no services) nothing opens.
class AssistantEditorHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(QObject* editor READ editorObject NOTIFY windowsChanged)
  Q_PROPERTY(QObject* detail READ detailObject NOTIFY windowsChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    app::session::SignedInContext context;
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    // The chat models the user may choose, in catalogue order.
    std::function<std::vector<chatmodel::DesktopModel>()> models;
    // The identifier of the user's favourite chat model, or empty.
    std::function<std::string()> favouriteModel;
    // Shows a chat of the window.
    std::function<void(const QString& chatId)> openChat;
    // Whether the window works offline.
    std::function<bool()> offline;
  };

  static AssistantEditorHub& shared();

  void setServices(std::optional<Services> services);
  const std::optional<Services>& services() const noexcept { return services_; }
  void setEngine(QQmlEngine* engine) { engine_ = engine; }
  bool available() const { return services_.has_value(); }

  // The state of one file library sheet of "files" or "images", owned by
  // the caller (QML's); null without a signed-in window.
  Q_INVOKABLE QObject* fileLibrary(const QString& kind);

  // The editor of a new "assistant" or "role".
  Q_INVOKABLE bool newAssistant(const QString& kind);
  // The editor of the library item of that selection key.
  Q_INVOKABLE bool edit(const QString& key);
  // The detail window of the library item of that selection key.
  Q_INVOKABLE bool showDetail(const QString& key);
  // The details (an AssistantDetailModel) of the library item of that
  // selection key for the library's detail pane, owned by `owner`; null
  // when the key names no item or no window is signed in.
  Q_INVOKABLE QObject* detailFor(const QString& key, QObject* owner) const;
  Q_INVOKABLE void closeEditor();
  Q_INVOKABLE void closeDetail();

  QObject* editorObject() const;
  QObject* detailObject() const;
  QQuickWindow* editorWindow() const { return editorWindow_.data(); }
  QQuickWindow* detailWindow() const { return detailWindow_.data(); }

 Q_SIGNALS:
  void availableChanged();
  void windowsChanged();

 private:
  // Shows the window of `file` over `model`, held in `slot` and `modelSlot`
  // until it closes; the model goes after the window.
  QQuickWindow* showWindow(const QString& file, QObject* model, QPointer<QQuickWindow>& slot,
                           QPointer<QObject>& modelSlot);
  AssistantEditorModel* makeEditor(std::optional<LibraryItem> item, bool role);
  AssistantDetailModel* newDetail(const QString& key) const;
  bool openEditor(AssistantEditorModel* model);

  std::optional<Services> services_;
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> editorWindow_;
  QPointer<QObject> editor_;
  QPointer<QQuickWindow> detailWindow_;
  QPointer<QObject> detail_;
};

}  // namespace corvane::assistants
