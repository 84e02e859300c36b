#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "assistants/library_chat.h"
#include "assistants/n8n_intake.h"
#include "session/signed_in_context.h"
#include "workspace/background_work.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::assistants {

// The window's assistants: the library list of the "assistants" screen,
// the start of a chat from one of its items, and the opening card of a
// chat that belongs to an item. Backend work runs on the model's worker;
// a failure becomes `error`, and nothing the user chose or typed is lost.
class AssistantsModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  // Bumped when a chat's card is known, so bindings on intro() re-read.
  Q_PROPERTY(int introRevision READ introRevision NOTIFY introsChanged)
  // The intake of an automation being started; null while none is open.
  Q_PROPERTY(QObject* intake READ intakeObject NOTIFY intakeChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* functions = nullptr;
    workspace::WorkspaceModel* workspace = nullptr;  // offline flag, place, model, the chat shown
    LibraryChats* chats = nullptr;                   // the process's table when null
  };

  AssistantsModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~AssistantsModel() override;

  QVariantList items() const { return items_; }
  bool loading() const noexcept { return loading_; }
  bool starting() const noexcept { return starting_; }
  QString error() const { return error_; }
  int introRevision() const noexcept { return introRevision_; }
  QObject* intakeObject() const;
  N8nIntakeModel* intake() const { return intake_.get(); }

  // Reads the library's published items.
  Q_INVOKABLE void load();
  // Starts (or reopens) a chat with the listed item of that record id and
  // shows it.
  Q_INVOKABLE void start(const QString& recordId);

  // The opening card of a chat: {name, summary, firstPrompt, documents,
  // symbol}, empty while unknown or for a chat of no item.
  Q_INVOKABLE QVariantMap intro(const QString& chatId) const;
  // Finds the chat's item (once per chat), so its card shows and its runs
  // carry the item's context.
  Q_INVOKABLE void loadIntro(const QString& chatId);

  // Opens the intake of an automation workflow (no chat is made yet).
  void openIntake(const LibraryItem& item);
  Q_INVOKABLE void closeIntake();
  // The run page of an open chat (an OpenChat of the chat screens), made
  // once per chat; null for anything else.
  Q_INVOKABLE QObject* runPage(QObject* openChat);

  // The start of an item, as the list and other screens use it: the chat
  // id, or an error text. Blocking; for the worker and tests.
  struct Started {
    std::string chatId;
    std::string error;
  };
  Started startItem(const LibraryItem& item, const StartPlace& place, bool offline, std::stop_token stop = {});

  StartUser startUser() const;
  LibraryReads reads() const;

 Q_SIGNALS:
  void itemsChanged();
  void stateChanged();
  void introsChanged();
  void intakeChanged();

 private:
  void setError(const QString& error);
  void listed(std::vector<LibraryItem> items, const std::string& error);
  void finishStart(const Started& started);
  void introLoaded(const std::string& chatId, bool found);
  LibraryChats& chats() const;

  app::session::SignedInContext context_;
  Services services_;
  QVariantList items_;
  std::vector<LibraryItem> records_;
  bool loading_ = false;
  bool starting_ = false;
  QString error_;
  int introRevision_ = 0;
  std::vector<std::string> introsAsked_;
  std::unique_ptr<N8nIntakeModel> intake_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

// The window's model for the views of Corvane.Assistants, reached through
// the QML singleton `Assistants` (null while no one is signed in).
class AssistantsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* model READ model NOTIFY modelChanged)

 public:
  static AssistantsHub& shared();
  QObject* model() const { return model_.data(); }
  void setModel(AssistantsModel* model);

 Q_SIGNALS:
  void modelChanged();

 private:
  QPointer<AssistantsModel> model_;
};

}  // namespace corvane::assistants
