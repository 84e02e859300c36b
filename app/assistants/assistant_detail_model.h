#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "assistants/assistant_detail.h"
#include "chatmodel/desktop_model.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::assistants {

class AssistantsModel;

// The detail window of one library item: its name, favourite star,
// description, start and edit, its facts, files, tools, sharing with the
// share code of this hour, the user's own chats with it and its
// instructions. load() reads the share code, the creator's name and the
// chats once per showing; everything else follows the library model.
class AssistantDetailModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString key READ key CONSTANT)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  // Bumped when the library or the loaded values change.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(bool showsStar READ showsStar NOTIFY changed)
  Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
  Q_PROPERTY(QString startText READ startText CONSTANT)
  // Why the item cannot start now; empty when it can.
  Q_PROPERTY(QString startFailure READ startFailure NOTIFY changed)
  Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  // What the Edit button does, as the item menu names it ("edit",
  // "editLesson", "editWorkflow", "workflowInfo").
  Q_PROPERTY(QString editAction READ editAction CONSTANT)
  // A lesson with a worksheet the user may manage.
  Q_PROPERTY(bool showsWorksheet READ showsWorksheet NOTIFY changed)
  // {label, value} rows.
  Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
  // {icon, name} rows: files, then images.
  Q_PROPERTY(QVariantList files READ files NOTIFY changed)
  // {label, icon} rows.
  Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
  Q_PROPERTY(bool showsSharing READ showsSharing CONSTANT)
  Q_PROPERTY(QStringList sharingLines READ sharingLines NOTIFY changed)
  Q_PROPERTY(QString sharedNames READ sharedNames NOTIFY changed)
  Q_PROPERTY(bool showsCode READ showsCode NOTIFY changed)
  Q_PROPERTY(QString code READ code NOTIFY changed)
  // {id, title, date} rows, newest first.
  Q_PROPERTY(QVariantList chats READ chats NOTIFY changed)
  Q_PROPERTY(bool chatsLoaded READ chatsLoaded NOTIFY changed)
  Q_PROPERTY(QString instructions READ instructions NOTIFY changed)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    app::session::SignedInContext context;
    std::vector<chatmodel::DesktopModel> models;
    QPointer<AssistantsModel> library;
    std::function<bool()> offline;
    std::function<void(const QString& chatId)> openChat;
    // The share code of this hour; the library's own when unset.
    std::function<std::string(const std::string& recordId)> shareCode;
    // The edition the application runs as (the owners' words follow it).
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  };

  AssistantDetailModel(Services services, AssistantItem item, QObject* parent = nullptr);
  ~AssistantDetailModel() override;

  QString key() const;
  QString kind() const;
  int revision() const noexcept { return revision_; }
  QString title() const;
  QString summary() const;
  bool showsStar() const;
  bool favorite() const;
  QString startText() const;
  QString startFailure() const;
  bool canManage() const;
  bool canEdit() const;
  QString editAction() const;
  bool showsWorksheet() const;
  QVariantList facts() const;
  QVariantList files() const;
  QVariantList tools() const;
  bool showsSharing() const { return item_.kind != ItemKind::role; }
  QStringList sharingLines() const;
  QString sharedNames() const;
  bool showsCode() const;
  QString code() const { return code_; }
  QVariantList chats() const;
  bool chatsLoaded() const noexcept { return chatsLoaded_; }
  QString instructions() const;
  const AssistantItem& item() const noexcept { return item_; }
  std::optional<std::string> creatorName() const { return creatorName_; }

  // The share code, the creator's name, then the chats.
  Q_INVOKABLE void load();
  Q_INVOKABLE void toggleFavorite();
  Q_INVOKABLE void start();
  Q_INVOKABLE void edit();
  // Puts the code on the clipboard and says so in the library's banner.
  Q_INVOKABLE void copyCode();
  Q_INVOKABLE void openChat(const QString& chatId);

 Q_SIGNALS:
  void changed();

 private:
  bool schoolEdition() const { return services_.brand == foundation::DesktopBrand::school; }
  void refreshItem();
  std::optional<std::string> ownProfileId() const;

  Services services_;
  AssistantItem item_;
  int revision_ = 0;
  QString code_;
  std::optional<std::string> creatorName_;
  std::vector<ItemChat> chats_;
  bool chatsLoaded_ = false;
  app::BackgroundJobs jobs_;  // last: stopped first
};

}  // namespace corvane::assistants
