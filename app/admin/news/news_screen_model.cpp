/*
 * Keeps the news list in records_ and derives the rows and dialog texts from it on request. A
 * successful read fills records_ and then starts the listener, whose later snapshots replace them
 * through the same apply(). An action passes from ask(), which stores a copy of the record in
 * pending_, to confirm(), which runs it as a job and reads the list again. The editor and the
 * assistant creation start just when the model is idle and the list is not loading.
 */
#include "admin/news/news_screen_model.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/news/news_editor_model.h"
#include "admin/news/news_operations.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/backend/backend.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using backend::DocumentData;

namespace {


// A missing key and a value of another type both read as empty text; a caller that must tell them
// from stored empty text has to look for itself, as rows() does for the title.
std::string textOf(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

// The status sits in a nested map. Without that map the result is empty, which rows() treats as
// not published.
std::string recordStatusOf(const DocumentData& data) {
  const auto it = data.find("_fl_meta_");
  const auto* meta = it == data.end() ? nullptr : it->second.mapValue();
  return meta ? textOf(*meta, "status") : std::string();
}

// The label of each action's confirm button.
const char* actionTitleKey(std::string_view action) {
  if (action == "linkedin") return "ADMIN.ADMIN_NEWS.TRIGGER_N8N_FLOW_TITLE";
  if (action == "delete") return "ADMIN.ADMIN_NEWS.DELETE_NEWS";
  if (action == "publish") return "ADMIN.ADMIN_NEWS.PUBLISHED_STATUS";
  if (action == "draft") return "ADMIN.ADMIN_NEWS.DRAFT_STATUS";
  if (action == "testen") return "ADMIN.ADMIN_NEWS.SEND_TEST";
  if (action == "verzenden") return "ADMIN.ADMIN_NEWS.SEND_FINAL";
  // ask() lets through just the six actions handled above, so a pending action does not get here.
  return "ADMIN.ADMIN_NEWS.ACTIONS";
}

// The administration offers no chat of its own to start the prepared
// assistant in: it tells the administrator which assistant is ready.
NewsScreenModel::Opener administrationOpener(AdminWorkspace& workspace) {
  // The workspace is captured by reference and must outlive the opener. The source id is the
  // fallback name: with "naam" empty and "name" set to "Writer", the notice says "Writer".
  return {true, [&workspace](const PreparedAssistant& assistant) {
            std::string name = assistant.sourceID;
            for (const char* key : {"naam", "name", "titel"})
              if (const auto text = assistant.data.isObject() ? assistant.data.string(key) : std::nullopt;
                  text && !text->empty()) {
                name = *text;
                break;
              }
            workspace.model().setNotice(workspace.texts().text("ADMIN.ADMIN_NEWS.AI_PREPARED", {{"name", name}}));
          }};
}

}  // namespace

NewsScreenModel::NewsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : NewsScreenModel(workspace, administrationOpener(workspace), parent) {}

NewsScreenModel::NewsScreenModel(AdminWorkspace& workspace, Opener opener, QObject* parent)
    : AdminSplitScreenState(parent),
      workspace_(workspace),
      opener_(std::move(opener)),
      model_(workspace.model()),
      target_(std::make_shared<Target>()) {
  // Set before load(), since the listener started after the read finds the screen through this
  // pointer.
  target_->screen = this;
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &NewsScreenModel::stateChanged);
  load();
}

NewsScreenModel::~NewsScreenModel() {
  {
    // Taking the mutex waits for a delivery that is just posting; a later one finds null and
    // returns. The listener is removed outside the lock, so a delivery waiting for the mutex can
    // still finish.
    std::lock_guard lock(target_->mutex);
    target_->screen = nullptr;
  }
  listener_.remove();
}

std::string NewsScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

bool NewsScreenModel::busy() const { return model_.busy(); }

void NewsScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT rowsChanged();
}

// Shared by the read and the listener. Error and loading state are settled before the signals, so
// whoever reads the screen in response sees the new state whole.
void NewsScreenModel::apply(std::vector<AdminManagedRecord> records) {
  records_ = std::move(records);
  error_.clear();
  loading_ = false;
  Q_EMIT rowsChanged();
  Q_EMIT stateChanged();
}

void NewsScreenModel::load() {
  if (busy()) return;
  // Marks this read as the newest. If a second load raises the number from 1 to 2, the first
  // read's captured 1 no longer matches and its predicate returns false.
  const int generation = ++generation_;
  // A reload with rows on show does not count as loading, so the list stays usable.
  loading_ = records_.empty();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  startRead(
      jobs_, this, [model](std::stop_token stop) { return loadNews(*model, stop); },
      [this, generation] { return generation == generation_; },
      [this](std::vector<AdminManagedRecord> records) {
        // Listening begins after the read has been applied, so snapshots replace a list that is
        // already there.
        apply(std::move(records));
        startListening();
        Q_EMIT loaded();
      },
      [this](std::string failure) {
        // A failed read leaves records_ and an earlier listener as they were.
        error_ = toQString(failure);
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

void NewsScreenModel::startListening() {
  listener_.remove();
  // The listener holds the target weakly, so a delivery that comes after the screen is gone finds
  // nothing to lock.
  std::weak_ptr<Target> target = target_;
  const auto deliver = [target](std::optional<std::vector<AdminManagedRecord>> records, std::exception_ptr failure) {
    const auto held = target.lock();
    if (!held) return;
    // Held until the post is made, so the destructor cannot finish between the null check and the
    // use of the pointer.
    std::lock_guard lock(held->mutex);
    if (held->screen == nullptr) return;
    NewsScreenModel* screen = held->screen;
    // The delivering thread just posts; the members are changed in the posted function. A failure
    // goes before records and leaves the rows in place.
    postQueued(screen, [screen, records = std::move(records), failure]() mutable {
      if (failure) {
        screen->error_ = toQString(foundation::nativeErrorMessage(failure));
        Q_EMIT screen->stateChanged();
      } else if (records) {
        screen->apply(std::move(*records));
      }
    });
  };
  // If listening cannot start, the rows just read stay and the error is shown with them.
  try {
    listener_ = listenNews(model_, deliver);
  } catch (...) {
    error_ = toQString(foundation::nativeErrorMessage(std::current_exception()));
    Q_EMIT stateChanged();
  }
}

QVariantList NewsScreenModel::rows() const {
  // An empty or blank query matches every record. Otherwise title or category must contain it in
  // any case: " upd " finds the category "Update".
  const QString needle = query_.trimmed();
  QVariantList out;
  for (const auto& record : records_) {
    const std::string title = textOf(record.data, "titel");
    if (!needle.isEmpty() && !toQString(title).contains(needle, Qt::CaseInsensitive) &&
        !toQString(textOf(record.data, "categorie")).contains(needle, Qt::CaseInsensitive))
      continue;
    const bool published = recordStatusOf(record.data) == "publish";
    const auto action = [&](const char* value, const char* label) {
      return QVariantMap{{"value", value}, {"label", toQString(text(label))}, {"destructive", std::string_view(value) == "delete"}};
    };
    // The first action is the opposite of the present state: a published item offers "draft", any
    // other "publish". The two mail actions are added for published items alone.
    QVariantList actions{action(published ? "draft" : "publish", "ADMIN.ADMIN_NEWS.STATUS_CHANGE")};
    if (published) {
      // Named by what they do; the sending-state texts are the mail column's.
      actions.push_back(action("testen", "ADMIN.ADMIN_NEWS.SEND_TEST"));
      actions.push_back(action("verzenden", "ADMIN.ADMIN_NEWS.SEND_FINAL"));
    }
    actions.push_back(action("linkedin", "ADMIN.ADMIN_NEWS.TRIGGER_N8N_FLOW"));
    actions.push_back(action("delete", "ADMIN.ADMIN_NEWS.DELETE_NEWS"));
    // The title falls back to the id when "titel" is missing or not text; a stored empty title
    // stays empty.
    out.push_back(QVariantMap{
        {"id", toQString(record.id)},
        {"title", toQString(record.data.contains("titel") && record.data.find("titel")->second.stringValue() ? title : record.id)},
        {"date", toQString(textOf(record.data, "datum"))},
        {"published", published},
        {"caption", toQString(text(published ? "ADMIN.ADMIN_NEWS.PUBLISHED_STATUS" : "ADMIN.ADMIN_NEWS.DRAFT_STATUS") + " · " +
                      text(std::string(newsEmailStatusKey(record.data))))},
        {"errorText", toQString(textOf(record.data, "error"))},
        {"locked", newsMailPending(record.data)},
        {"actions", actions}});
  }
  return out;
}

// Counts the filtered rows, so a query without hits and a failed first read also show as empty.
bool NewsScreenModel::showsEmpty() const { return !loading_ && rows().isEmpty(); }

void NewsScreenModel::ask(const QString& id, const QString& action) {
  static const QStringList actions{"publish", "draft", "testen", "verzenden", "delete", "linkedin"};
  if (!actions.contains(action) || busy()) return;
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const AdminManagedRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  // A copy, because a snapshot may replace records_ while the dialog is open. The confirmed action
  // works on the record as it was when asked.
  pending_ = Pending{*it, action.toStdString()};
  Q_EMIT pendingChanged();
}

QString NewsScreenModel::pendingTitle() const {
  return pending_ ? toQString(textOf(pending_->record.data, "titel")) : QString();
}

QString NewsScreenModel::pendingConfirmLabel() const {
  return pending_ ? toQString(text(actionTitleKey(pending_->action))) : QString();
}

QString NewsScreenModel::pendingMessage() const {
  return pending_ && pending_->action == "linkedin" ? toQString(text("ADMIN.ADMIN_NEWS.TRIGGER_N8N_FLOW_MESSAGE")) : QString();
}

void NewsScreenModel::cancel() {
  if (!pending_) return;
  pending_.reset();
  Q_EMIT pendingChanged();
}

void NewsScreenModel::confirm() {
  if (!pending_) return;
  // Taken out before the job starts, so a second confirm finds nothing pending and the dialog can
  // close at once.
  Pending chosen = std::move(*pending_);
  pending_.reset();
  Q_EMIT pendingChanged();
  startFramed(
      jobs_, this, model_,
      [chosen](NativeAdminModel& model, std::stop_token stop) {
        // LinkedIn has its own operation; the other five action words go to the model unchanged.
        if (chosen.action == "linkedin")
          publishNewsToLinkedIn(model, chosen.record, stop);
        else
          model.applyNewsAction(chosen.record.id, chosen.record.data, chosen.action, stop);
      },
      [this](bool done) {
        Q_EMIT finished(done);
        // Runs after success and failure alike.
        load();
      });
}

}  // namespace corvane::app::admin

namespace corvane::app::admin {

QObject* NewsScreenModel::editor() const { return editor_.data(); }

void NewsScreenModel::openNew() { openEditor(std::nullopt); }

void NewsScreenModel::openEdit(const QString& id) {
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const AdminManagedRecord& r) { return r.id == id.toStdString(); });
  // Refuses the same records that rows() marks as locked, as well as an id no longer listed.
  if (it == records_.end() || newsMailPending(it->data)) return;
  openEditor(*it);
}

void NewsScreenModel::openEditor(std::optional<AdminManagedRecord> record) {
  // One editor at a time, and none while the list is still loading.
  if (editor_ || busy() || loading_) return;
  NewsEditorModel::Services services;
  services.admin = &model_;
  services.texts = &workspace_.texts();
  services.schoolEdition = workspace_.setup().edition == foundation::DesktopBrand::school;
  if (backend::Backend* backend = workspace_.setup().backend) services.storage = &backend->storage();
  auto* editor = new NewsEditorModel(services, std::move(record), this);
  connect(&workspace_, &AdminWorkspace::messagesChanged, editor, &NewsEditorModel::stateChanged);
  // However the editor closes, the list is read again.
  connect(editor, &NewsEditorModel::closed, this, [this, editor] {
    // Cleared before editorChanged, so readers of the property find null. Deletion is deferred
    // because this runs inside the editor's own signal.
    if (editor_ == editor) editor_ = nullptr;
    editor->deleteLater();
    Q_EMIT editorChanged();
    load();
  });
  editor_ = editor;
  Q_EMIT editorChanged();
}

void NewsScreenModel::createWithAi() {
  if (!opener_.canStart || busy() || loading_) return;
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return createNewsWithAi(*model, stop); },
      [this](PreparedAssistant assistant) {
        // The opener may carry no start function; the creation still counts as succeeded.
        if (opener_.start) opener_.start(assistant);
        Q_EMIT prepared(true);
      },
      [this](std::exception_ptr failure) {
        error_ = toQString(foundation::nativeErrorMessage(failure));
        Q_EMIT stateChanged();
        Q_EMIT prepared(false);
      });
}

}  // namespace corvane::app::admin
