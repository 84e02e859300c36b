#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/core/json_value.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::knowledge {

// One document of the organisation's central knowledge as the
// administrators' list shows it.
struct ManagedKnowledgeDocument {
  std::string id;  // empty: not stored yet
  std::string fileName;
  core::JSONValue knowledge = core::JSONValue::object();  // the backend's metadata map
  bool markdownEditable = false;
  std::string processingStatus;
  std::string processingMessage;

  // An entry of the list answer; none without a text "id" or a
  // "centralKnowledge" map.
  static std::optional<ManagedKnowledgeDocument> fromAnswer(const core::JSONValue& entry);
  // The unsaved document the list's add button opens: a tenant-wide one, or
  // one for the first manageable school.
  static ManagedKnowledgeDocument newDraft(bool tenantScope, const std::vector<std::string>& schoolIDs);
  // "title" of the metadata when it is a text (also an empty one), else the
  // file name.
  std::string title() const;
  friend bool operator==(const ManagedKnowledgeDocument&, const ManagedKnowledgeDocument&) = default;
};

// The central knowledge of the administered tenant, managed only through
// the backend's callables (600 s each): the list with the caller's rights,
// one document's Markdown, saving, importing a bundle, removing, the
// shared order and the export to a bundle file. A load while one runs is
// ignored; a change while a change or a load runs is refused. The list is
// never changed ahead of the backend: it always comes from the reload.
class CentralKnowledgeModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList documents READ documentRows NOTIFY changed)
  Q_PROPERTY(bool canManageTenantScope READ canManageTenantScope NOTIFY changed)
  Q_PROPERTY(QStringList manageableSchoolIDs READ manageableSchools NOTIFY changed)
  Q_PROPERTY(bool adminLoading READ adminLoading NOTIFY changed)
  Q_PROPERTY(QString adminError READ adminError WRITE setAdminError NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
  Q_PROPERTY(QString exportedFile READ exportedFile NOTIFY changed)

 public:
  using Caller = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload,
                                               std::optional<double> timeout, std::stop_token stop)>;
  using Messages = std::function<QString(const std::exception_ptr& error)>;
  static constexpr double kCallTimeoutSeconds = 600;

  struct Services {
    backend::Backend* backend = nullptr;
    // Whether the user and sign-in tenant the window was opened for are still
    // the signed-in ones (session::ownerSignedInCheck); unset: nobody is.
    std::function<bool()> ownerSignedIn;
    Caller call;                          // callables of region europe-west1
    Messages message;                     // the user message of a failure
    std::string tenant;                   // the administered tenant's key
    // Only the central knowledge callables may be called (an instance made
    // for a platform administrator of another tenant).
    bool adminOnly = false;
    // The school edition, whose documents may be shared with students alone.
    bool schoolEdition = true;
    // Where exports go ("knowledge-export/" below it); the system's
    // temporary folder when empty.
    std::filesystem::path temporaryFolder;
  };

  explicit CentralKnowledgeModel(Services services, QObject* parent = nullptr);
  ~CentralKnowledgeModel() override;

  const std::vector<ManagedKnowledgeDocument>& documents() const noexcept { return documents_; }
  QVariantList documentRows() const;
  // The rows whose title or file name hold `query` (all for an empty one).
  Q_INVOKABLE QVariantList matching(const QString& query) const;
  bool canManageTenantScope() const noexcept { return canManageTenantScope_; }
  const std::vector<std::string>& manageableSchoolIDs() const noexcept { return schoolIDs_; }
  QStringList manageableSchools() const;
  bool adminLoading() const noexcept { return adminLoading_; }
  QString adminError() const { return adminError_; }
  void setAdminError(const QString& error);
  // Shows the user message of a failure met around the list (an export, a
  // bundle file that cannot be taken).
  void reportFailure(const std::exception_ptr& error) { setAdminError(messageOf(error)); }
  bool busy() const noexcept { return busy_; }
  bool exporting() const noexcept { return exporting_; }
  QString exportedFile() const { return QString::fromStdString(exported_.string()); }

  // The list and the rights; a failure empties both and says why.
  Q_INVOKABLE void load();
  // The changing operations; false when refused at once (busy or loading).
  // Each tells `finished` with its outcome.
  bool save(const ManagedKnowledgeDocument& document, const std::optional<std::string>& markdown);
  bool importBundle(const std::string& bytes, const core::JSONValue& knowledge);
  Q_INVOKABLE bool remove(const QString& fileID);
  bool reorder(const std::vector<ManagedKnowledgeDocument>& order);
  // One place up (-1) or down (+1) in the whole list; nothing at the ends.
  Q_INVOKABLE void move(const QString& fileID, int offset);
  // Writes the exported bundle to a new folder; `exportedFile` names it.
  Q_INVOKABLE void exportBundle();
  // Removes the folder of the last export (the list screen closing).
  Q_INVOKABLE void discardExport();

  // For the editor: a new draft or a listed document, and saving it with
  // its title and Markdown text.
  Q_INVOKABLE QVariantMap draft() const;
  Q_INVOKABLE bool saveMarkdown(const QString& fileID, const QString& title, const QString& markdown);
  // The editor of a listed document, or of a new draft for an empty id,
  // owned by `parent` (its sheet); null for an id that is not listed.
  Q_INVOKABLE QObject* editor(const QString& fileID, QObject* parent);
  // Imports a bundle file as a new document with the draft's settings and
  // `title`; a file over 6 MiB or one that cannot be read is refused with
  // the error shown, before anything is sent.
  Q_INVOKABLE bool importBundleFile(const QUrl& file, const QString& title);
  // Reads one document's Markdown; `markdownRead` tells.
  Q_INVOKABLE void readMarkdown(const QString& fileID);

  // The blocking calls behind the operations (any thread).
  core::JSONValue callKnowledgeFunction(const std::string& name, core::JSONValue payload, std::stop_token stop) const;
  std::string markdown(const std::string& fileID, std::stop_token stop) const;
  std::filesystem::path writeExport(std::stop_token stop) const;

  static const std::vector<std::string>& centralKnowledgeFunctions();

 Q_SIGNALS:
  void changed();
  void finished(bool accepted);
  void markdownRead(const QString& fileID, const QString& markdown, const QString& error);

 private:
  bool change(std::function<void(std::stop_token)> request);
  void verifySession() const;
  void runLoad(std::function<void()> then);
  QString messageOf(const std::exception_ptr& error) const;
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }

  Services services_;
  std::vector<ManagedKnowledgeDocument> documents_;
  bool canManageTenantScope_ = false;
  std::vector<std::string> schoolIDs_;
  bool adminLoading_ = false;
  QString adminError_;
  bool busy_ = false;
  bool exporting_ = false;
  std::filesystem::path exported_;
  QPointer<CentralKnowledgeModel> self_;
  app::BackgroundJobs jobs_;  // last: its threads read the services
};

}  // namespace corvane::knowledge
