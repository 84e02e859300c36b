#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "assistants/library_chat.h"
#include "assistants/library_items.h"
#include "assistants/n8n_intake.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "ui/in_flight.h"
#include "workspace/background_work.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
class SettingsStore;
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
  // The library: bumped whenever its lists or the user's preferences
  // change, so bindings on rows() and the other readers re-read.
  Q_PROPERTY(int revision READ revision NOTIFY libraryChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY libraryChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
  // Set while the backend cannot serve the library at all (the embedded
  // backend: it needs the organisation's cloud backend): the screen says so
  // in place of an error alert.
  Q_PROPERTY(QString cloudNotice READ cloudNotice NOTIFY stateChanged)
  // The share-code sheet's own error line: why the last code was not added.
  Q_PROPERTY(QString codeError READ codeError NOTIFY stateChanged)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY libraryChanged)
  Q_PROPERTY(bool canCreateWithAi READ canCreateWithAi NOTIFY libraryChanged)
  Q_PROPERTY(bool studentOnly READ studentOnly CONSTANT)
  Q_PROPERTY(bool lessonsAvailable READ lessonsAvailable CONSTANT)
  Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
  // The screen's last tab and filter, kept in the user's preferences.
  Q_PROPERTY(QString storedTab READ storedTab WRITE setStoredTab NOTIFY preferencesChanged)
  // The width of the detail pane beside the list ("native.assistants.detailWidth",
  // 380 when unset or not a positive number); nothing here changes it.
  Q_PROPERTY(double detailWidth READ detailWidth NOTIFY preferencesChanged)
  Q_PROPERTY(QString storedFilter READ storedFilter WRITE setStoredFilter NOTIFY preferencesChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* functions = nullptr;
    workspace::WorkspaceModel* workspace = nullptr;  // offline flag, place, model, the chat shown
    LibraryChats* chats = nullptr;                   // the process's table when null
    // Whether the window's user and sign-in tenant are still signed in
    // (session::ownerSignedInCheck); an intake started without it never
    // opens its chat.
    std::function<bool()> ownerSignedIn = {};
    // The edition the application runs as (lessons are the school's).
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    // The wall clock and time zone of share codes (the system's when unset).
    std::function<std::chrono::system_clock::time_point()> now = {};
    std::string timeZone = {};
    // Runs `next` once the poll interval has passed; a 30-second timer on
    // the model's thread when unset.
    std::function<void(std::function<void()> next)> schedulePoll = {};
    // Where the screen keeps its tab and filter ("native.assistants.tab",
    // "native.assistants.filter"); not kept when null.
    foundation::SettingsStore* preferences = nullptr;
    // The interface language sent with "creation-capabilities" and presets.
    std::function<std::string()> language = {};
    // Opens a web address in the user's browser; nothing opens when unset.
    std::function<void(const std::string& url)> openURL = {};
    // Hands a local file to the desktop; false when nothing took it.
    std::function<bool(const std::string& path)> openFile = {};
    // Starts a live voice chat with a voice assistant (its record as JSON
    // and its id); `done` hears the chat's id, or none with whether the
    // voice panel shows the reason. Voice assistants are refused when unset.
    std::function<void(const core::JSONValue& record, const std::string& recordID,
                       std::function<void(std::optional<std::string> chatId, bool explained)> done)>
        startVoiceAssistant = {};
  };

  static constexpr std::chrono::seconds kPollInterval{30};

  AssistantsModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~AssistantsModel() override;

  // The same user in the same tenant seen again (another role view, school
  // or sign-in): their context and the window whose chats they start. The
  // lists stay; the listeners restart with the screen. A window that goes
  // is let go of; null lets go of it now.
  void attach(app::session::SignedInContext context, workspace::WorkspaceModel* workspace);
  const app::session::SignedInContext& context() const noexcept { return context_; }

  QVariantList items() const { return items_; }
  bool loading() const noexcept { return loading_.active(); }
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
    // The backend answered that this start needs the organisation's cloud
    // backend (`error` then says so).
    bool needsCloud = false;
    // The model the chat runs on: its stored "modelIdentifier" (the item's
    // own "model", else the window's default when it was made).
    std::string model;
    // The project the place was when the start began: the chat joins it.
    std::optional<std::string> project;
  };
  Started startItem(const LibraryItem& item, const StartPlace& place, bool offline, std::stop_token stop = {});

  StartUser startUser() const;
  LibraryReads reads() const;

  // --- The library ---------------------------------------------------
  int revision() const noexcept { return revision_; }
  bool loaded() const noexcept { return loaded_; }
  bool busy() const noexcept { return busy_.active(); }
  QString notice() const { return notice_; }
  QString cloudNotice() const { return cloudNotice_; }
  QString codeError() const { return codeError_; }
  bool canCreate() const noexcept { return canCreate_; }
  bool canCreateWithAi() const noexcept { return canCreateWithAi_; }
  bool studentOnly() const;
  bool staff() const;
  // The school edition, an employee, and a teacher.
  bool lessonsAvailable() const;
  QStringList tabs() const;
  QString storedTab() const;
  double detailWidth() const;
  // Whether a selection key names an item of the library now.
  Q_INVOKABLE bool hasItem(const QString& key) const { return item(key.toStdString()).has_value(); }
  void setStoredTab(const QString& tab);
  QString storedFilter() const;
  void setStoredFilter(const QString& filter);

  const std::vector<AssistantItem>& assistants() const noexcept { return assistants_; }
  const std::vector<AssistantItem>& drafts() const noexcept { return drafts_; }
  const std::vector<AssistantItem>& workflows() const noexcept { return workflows_; }
  const std::vector<AssistantItem>& lessons() const noexcept { return lessons_; }
  const std::vector<AssistantItem>& roles() const noexcept { return roles_; }
  const backend::DocumentData& account() const noexcept { return account_; }
  LibraryState libraryState() const;
  std::optional<AssistantItem> item(const std::string& key) const;

  // Listens to the account record (and a teacher's lessons) and reloads
  // now and every poll interval, until stopListening(). Starting again
  // replaces what ran.
  Q_INVOKABLE void startListening();
  Q_INVOKABLE void stopListening();
  bool listening() const noexcept { return !listeners_.empty(); }
  // Reads the published records and the user's own in review.
  Q_INVOKABLE void reload();
  void refreshCreationCapabilities();

  // The rows of a tab under a filter ("all", "favorites", ...) and search:
  // {key, id, kind, name, summary, symbol, favorite, mine, organization,
  // badges ({key, text, tone}), fileCount, canManage, canHide}. drafts()
  // gives the user's assistants in review.
  Q_INVOKABLE QVariantList rows(const QString& tab, const QString& filter, const QString& search) const;
  Q_INVOKABLE QVariantList draftRows(const QString& tab, const QString& filter, const QString& search) const;
  // The effective tab of a stored tab text.
  Q_INVOKABLE QString effectiveTab(const QString& stored) const;
  // Whether the shown list may be reordered by dragging.
  Q_INVOKABLE bool canReorder(const QString& tab, const QString& filter, const QString& search) const;
  // Moves the row at `from` of the shown list (filter all, no search) to
  // `to` and keeps that order in the library preferences.
  Q_INVOKABLE void moveRow(const QString& tab, int from, int to);
  // The create menu of a tab: {id, text, enabled, help} entries and
  // {separator}; `templates` are the workflow editor's presets ({id,
  // label, description}), offered as "template:<id>" in the "submenu" of
  // the entry "templates".
  Q_INVOKABLE QVariantList createEntries(const QString& tab, const QVariantList& templates = {}) const;
  // The create menu's entry that Ctrl+Shift+N chooses on a tab: a new
  // assistant ("editor") or a blank workflow ("blank-workflow") where the
  // menu offers it; empty elsewhere.
  Q_INVOKABLE QString newItemShortcutEntry(const QString& tab) const;
  // The delete confirmation of an item: {title, message}; the same for
  // removing a shared item from the user's list.
  Q_INVOKABLE QVariantMap deleteConfirmation(const QString& key) const;
  Q_INVOKABLE QVariantMap hideConfirmation(const QString& key) const;
  // The texts around a tab's list: {title, count, empty, searchPrompt}.
  Q_INVOKABLE QVariantMap listTexts(const QString& tab, const QString& filter, const QString& search) const;

  // Preference changes: in `account` at once, stored in the background;
  // a failed write restores the account and shows the error key's text
  // (with no key, the failure's friendly text).
  // `done`, when given, runs on this thread once the write has ended: with
  // an empty text after it was stored, else with the failure's friendly
  // text (after the account was restored).
  void updateAccount(const AccountChange& change, std::string_view errorKey,
                     std::function<void(const std::string& error)> done = {});
  Q_INVOKABLE void toggleFavorite(const QString& key);
  Q_INVOKABLE void hide(const QString& key);
  Q_INVOKABLE void restoreHidden();
  void saveOrder(const std::vector<std::string>& ids, bool lessons);
  Q_INVOKABLE bool createCollection(const QString& name, bool lessons, const QString& assigningKey = {});
  void deleteCollection(const std::string& collectionId, bool lessons);
  // A new name for a collection of the group; false (nothing written) when
  // it is empty or another collection of the group has it.
  Q_INVOKABLE bool renameCollection(const QString& collectionId, const QString& name, bool lessons);
  Q_INVOKABLE void removeCollection(const QString& collectionId, bool lessons) {
    deleteCollection(collectionId.toStdString(), lessons);
  }
  // The collections of a tab's group: {id, name} in their stored order.
  Q_INVOKABLE QVariantList collectionList(const QString& tab) const;
  // The current name of a collection of the group; empty when it has none.
  Q_INVOKABLE QString collectionName(const QString& collectionId, bool lessons) const;
  // The name sheet's field as typed: cut to the names' 60 characters.
  Q_INVOKABLE QString typedCollectionName(const QString& typed) const;
  // Whether a typed name is empty once spaces and tabs are cut from its ends.
  Q_INVOKABLE bool isBlankCollectionName(const QString& typed) const;
  // The delete confirmation of a collection: {title, message, confirm}.
  Q_INVOKABLE QVariantMap collectionConfirmation(const QString& collectionId, bool lessons) const;
  // Moves an item into a collection of its group; an empty id takes it out.
  Q_INVOKABLE void assign(const QString& key, const QString& collectionId);

  // The shown name of an item ("naam", else its record id).
  Q_INVOKABLE QString itemName(const QString& key) const;
  // The menu of an item: {id, text, enabled, separator, destructive}; `id`
  // is the action the view carries out. moveMenu() is its move-to submenu:
  // "assign:<collection id>" ("assign:" for none) and "newCollection".
  Q_INVOKABLE QVariantList itemMenu(const QString& key) const;
  Q_INVOKABLE QVariantList moveMenu(const QString& key) const;
  // The state of the share sheet of an item, owned by the caller (QML's);
  // null for no item.
  Q_INVOKABLE QObject* shareSheet(const QString& key);
  // The one-sheet route of a place that shows the library's sheets (a
  // LibrarySheetRoute over this library), owned by `owner`.
  Q_INVOKABLE QObject* sheetRoute(QObject* owner);
  // Makes a personal copy of an assistant ("openbaar" or "persoonlijk").
  Q_INVOKABLE void copyItem(const QString& key, const QString& visibility);
  // Turns the user's own assistant into a workflow; `converted` names it.
  Q_INVOKABLE void convertToWorkflow(const QString& key);
  // A workflow's name and description, saved as entered; `workflowSaved`
  // tells how it ended (an empty error on success, after the reload).
  Q_INVOKABLE void saveWorkflowInfo(const QString& key, const QString& name, const QString& summary);
  // The facts the workflow information sheet shows: {name, summary, steps,
  // webEditor}.
  Q_INVOKABLE QVariantMap workflowInfo(const QString& key) const;
  // Opens the workflow's steps in the web app's workflow editor.
  Q_INVOKABLE void openWorkflowEditor(const QString& key) const;

  // Actions through the backend; each sets `busy`, and `notice` or `error`.
  // A share code as entered; `redeemed` tells the name on success.
  Q_INVOKABLE void redeemShareCode(const QString& code);
  // The code field as typed: its letters and digits, the first six, in
  // lower case.
  Q_INVOKABLE QString typedShareCode(const QString& typed) const;
  // Whether a typed code has its six characters.
  Q_INVOKABLE bool isCompleteShareCode(const QString& code) const;
  // Deletes an item by its kind, after the user confirmed it.
  Q_INVOKABLE void deleteItem(const QString& key);
  // Starts one of the server's workflow presets in a new chat.
  Q_INVOKABLE void startPreset(const QString& presetId);
  // Starts a chat with the item of that selection key.
  Q_INVOKABLE void startKey(const QString& key);
  // A lesson's worksheet (or its answers) as the backend makes it: the
  // PDF is kept until the user picks where it goes; `worksheetReady`
  // proposes its file name. saveWorksheet() writes it there at once
  // (atomically), discardWorksheet() drops it.
  Q_INVOKABLE void downloadWorksheet(const QString& key, bool answers);
  Q_INVOKABLE bool saveWorksheet(const QUrl& file);
  Q_INVOKABLE void discardWorksheet();
  Q_INVOKABLE void clearError() { setError({}); }
  Q_INVOKABLE void clearNotice() { setNotice({}); }
  Q_INVOKABLE void clearCodeError() { setCodeError({}); }
  // For the editors and sheets after a write: shows `notice`, reloads the
  // lists and then runs `done` (on this thread).
  void announceAndReload(const QString& notice, std::function<void()> done) {
    setNotice(notice);
    reloadThen(std::move(done));
  }
  // Shows a confirmation in the screen's banner.
  Q_INVOKABLE void announce(const QString& notice) { setNotice(notice); }

 Q_SIGNALS:
  void itemsChanged();
  void stateChanged();
  void introsChanged();
  void intakeChanged();
  void libraryChanged();
  void preferencesChanged();
  void redeemed(const QString& name);
  // The proposed place: the file name in the user's documents folder.
  void worksheetReady(const QString& fileName, const QUrl& proposed);
  // An action through the backend ended (success or not).
  void actionFinished(bool ok);
  // An assistant became a workflow (its record id).
  void converted(const QString& workflowId);
  void workflowSaved(const QString& key, const QString& error);

 private:
  void setError(const QString& error);
  void finishStart(const Started& started);
  void introLoaded(const std::string& chatId, bool found);
  LibraryChats& chats() const;
  void setNotice(const QString& notice);
  // Actions in flight: `busy` holds until the last one ends, also when they
  // overlap.
  void beginBusy();
  void endBusy();
  void touchLibrary();
  void listedLibrary(std::vector<AssistantItem> published, std::vector<AssistantItem> review,
                     const std::string& error, bool needsCloud);
  void setCodeError(const QString& error);
  void accountDelivered(backend::DocumentData account);
  void lessonsDelivered(const std::string& status, std::vector<AssistantItem> lessons);
  void schedulePoll();
  // A reload that runs `done` on this thread once its lists are in.
  void reloadThen(std::function<void()> done);
  // Runs `operation` on the worker under `busy`; on success shows the key's
  // text and reloads, on failure shows the friendly message.
  void perform(std::string_view successKey, std::function<void(std::stop_token)> operation);
  std::string language() const;
  LibraryUser libraryUser() const;
  QVariantMap libraryRow(const AssistantItem& item) const;
  // Whether a tab's list shows the user's collections as its sections.
  bool showsCollections(const QString& tab, const QString& filter, const QString& search) const;

  app::session::SignedInContext context_;
  Services services_;
  QVariantList items_;
  std::vector<LibraryItem> records_;
  app::InFlight loading_;
  bool starting_ = false;
  QString error_;
  int introRevision_ = 0;
  std::vector<std::string> introsAsked_;
  std::unique_ptr<N8nIntakeModel> intake_;
  std::vector<AssistantItem> assistants_;
  std::vector<AssistantItem> drafts_;
  std::vector<AssistantItem> workflows_;
  std::vector<AssistantItem> lessons_;
  std::vector<AssistantItem> roles_;
  std::map<std::string, std::vector<AssistantItem>> lessonBuckets_;
  backend::DocumentData account_;
  bool loaded_ = false;
  app::InFlight busy_;
  bool canCreate_ = false;
  bool canCreateWithAi_ = false;
  QString notice_;
  QString cloudNotice_;
  // Set once a preset start was answered that it needs the organisation's
  // cloud backend: the presets' entries then stand unavailable with it.
  QString presetsCloudNotice_;
  QString codeError_;
  QByteArray worksheet_;
  int revision_ = 0;
  int pollGeneration_ = 0;
  std::vector<std::unique_ptr<backend::ListenerRegistration>> listeners_;
  QMetaObject::Connection workspaceGone_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

// The library of the signed-in user: one model per user and tenant
// ("uid|tenant"), shared by everything that shows that library, kept while
// the same user comes back in the same tenant (another role view, school
// or sign-in), and replaced (the old one destroyed) as soon as another
// user or tenant asks, so no view ever reads a previous user's items.
class AssistantsModels {
 public:
  using Make = std::function<std::unique_ptr<AssistantsModel>()>;

  static std::string keyOf(const app::session::SignedInContext& context);

  // The model of the context's user and tenant, attached to the context
  // and `workspace`; `make` makes it when the one held is another's.
  AssistantsModel& shared(const app::session::SignedInContext& context, workspace::WorkspaceModel* workspace,
                          const Make& make);
  // The model held, or null; it outlives the windows.
  AssistantsModel* current() const noexcept { return model_.get(); }
  // Signed out: the model stops listening and lets go of its window.
  void detach();

 private:
  std::string key_;
  std::unique_ptr<AssistantsModel> model_;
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
