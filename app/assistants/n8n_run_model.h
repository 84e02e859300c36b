#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "chatmodel/n8n_run.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/foundation/temporary_download.h"
#include "workspace/background_work.h"

namespace corvane::chatmodel {
class ChatMessagesStore;
struct ChatMessage;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::backend {
class Backend;
}

namespace corvane::assistants {

// Each private-file link of a backend text reduced to its label: such
// files are offered as the run's outputs instead.
std::string withoutPrivateFileLinks(const std::string& text);

// The page of an automation run: the run's state from the chat record
// ("n8nRun") and its steps from the chat's message records, both as the
// open chat's store keeps them live, so the page has no listener of its
// own. Its own effects are the answer to a waiting step and the recovery
// of an unconfirmed start, and the opening of an output file: a private
// local copy of the user's own stored file, handed to the desktop.
class N8nRunModel final : public QObject {
  Q_OBJECT
  // The chat is an automation run's ("chatType" "n8n-workflow").
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool hasRun READ hasRun NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY changed)
  Q_PROPERTY(QString statusTint READ statusTint NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString step READ step NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString runError READ runError NOTIFY changed)
  Q_PROPERTY(bool canRecover READ canRecover NOTIFY changed)
  Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
  Q_PROPERTY(bool showsApproval READ showsApproval NOTIFY changed)
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)
  Q_PROPERTY(QString details READ details NOTIFY changed)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  // An output file is being fetched.
  Q_PROPERTY(bool opening READ opening NOTIFY busyChanged)

 public:
  // Where output files come from and go to: the user's stored files, and
  // the desktop's opener of a local file (false: nothing took it).
  struct Outputs {
    backend::Backend* backend = nullptr;
    std::string uid;
    std::function<bool(const std::string& path)> openFile;
  };
  N8nRunModel(chatmodel::ChatMessagesStore& store, std::string chatId, std::string tenant,
              foundation::FunctionGateway* functions, QObject* parent = nullptr);
  N8nRunModel(chatmodel::ChatMessagesStore& store, std::string chatId, std::string tenant,
              foundation::FunctionGateway* functions, Outputs outputs, QObject* parent = nullptr);
  ~N8nRunModel() override;

  bool shown() const;
  bool hasRun() const { return run().has_value(); }
  bool loaded() const;
  bool waiting() const;
  QString statusSymbol() const;
  QString statusTint() const;
  QString heading() const;
  QString step() const;
  QString message() const;
  QString runError() const;
  bool canRecover() const;
  QVariantList steps() const;
  bool showsApproval() const;
  QVariantList choices() const;
  QVariantList outputs() const;
  QString details() const;
  QString draft() const { return draft_; }
  void setDraft(const QString& draft);
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  bool opening() const noexcept { return opening_; }

  // Answers the waiting step with its choice at `index`.
  Q_INVOKABLE void resume(int index);
  // Asks the backend to recover an unconfirmed start.
  Q_INVOKABLE void recover();
  // Fetches the output at `index` (one of the user's own stored files) and
  // opens it; a file that cannot be fetched says why, one that nothing
  // opens says the download failed.
  Q_INVOKABLE void openOutput(int index);

  // A private preview copy of the user's stored file of the output, read
  // through its record (FileFailure when the user is not the one signed
  // in, or the file is not theirs in this tenant, or not there); public for
  // its test.
  static foundation::TemporaryDownload outputCopy(backend::Backend& backend, const foundation::SignedInContext& user,
                                                  const chatmodel::NativeN8nRun::Output& output,
                                                  std::stop_token stop = {});

  static QString symbolFor(const std::string& status);
  static QString tintFor(const std::string& status);

 Q_SIGNALS:
  void changed();
  void draftChanged();
  void busyChanged();
  void errorChanged();

 private:
  std::optional<chatmodel::NativeN8nRun> run() const;
  const chatmodel::ChatMessage* waitingMessage() const;
  void storeChanged();
  void callEnded(const QString& error, const QString& typed, bool resumed);
  void setError(const QString& error);

  chatmodel::ChatMessagesStore& store_;
  std::string chatId_;
  std::string tenant_;
  foundation::FunctionGateway* functions_;
  QString draft_;
  bool busy_ = false;
  QString error_;
  bool opening_ = false;
  Outputs outputs_;
  // The copies handed to the desktop, removed with the page.
  std::vector<std::shared_ptr<foundation::TemporaryDownload>> copies_;
  std::string lastStatus_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::assistants
