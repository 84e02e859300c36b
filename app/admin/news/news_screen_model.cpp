#include "admin/news/news_screen_model.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/news/news_editor_model.h"
#include "admin/news/news_operations.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/backend/backend.h"
#include "ui/gui_tasks.h"

namespace corvane::app::admin {

using backend::DocumentData;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string textOf(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

std::string statusOf(const DocumentData& data) {
  const auto it = data.find("_fl_meta_");
  const auto* meta = it == data.end() ? nullptr : it->second.mapValue();
  return meta ? textOf(*meta, "status") : std::string();
}

}  // namespace

NewsScreenModel::NewsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()), target_(std::make_shared<Target>()) {
  target_->screen = this;
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &NewsScreenModel::stateChanged);
  load();
}

NewsScreenModel::~NewsScreenModel() {
  {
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

void NewsScreenModel::apply(std::vector<AdminManagedRecord> records) {
  records_ = std::move(records);
  error_.clear();
  loading_ = false;
  Q_EMIT rowsChanged();
  Q_EMIT stateChanged();
}

void NewsScreenModel::load() {
  const int generation = ++generation_;
  loading_ = records_.empty();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadNews(*model, stop); },
      [this, generation](std::vector<AdminManagedRecord> records) {
        if (generation != generation_) return;
        apply(std::move(records));
        startListening();
        Q_EMIT loaded();
      },
      [this, generation](std::exception_ptr failure) {
        if (generation != generation_) return;
        error_ = q(foundation::nativeErrorMessage(failure));
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

void NewsScreenModel::startListening() {
  listener_.remove();
  std::weak_ptr<Target> target = target_;
  const auto deliver = [target](std::optional<std::vector<AdminManagedRecord>> records, std::exception_ptr failure) {
    const auto held = target.lock();
    if (!held) return;
    std::lock_guard lock(held->mutex);
    if (held->screen == nullptr) return;
    NewsScreenModel* screen = held->screen;
    postQueued(screen, [screen, records = std::move(records), failure]() mutable {
      if (failure) {
        screen->error_ = q(foundation::nativeErrorMessage(failure));
        Q_EMIT screen->stateChanged();
      } else if (records) {
        screen->apply(std::move(*records));
      }
    });
  };
  try {
    listener_ = listenNews(model_, deliver);
  } catch (...) {
    error_ = q(foundation::nativeErrorMessage(std::current_exception()));
    Q_EMIT stateChanged();
  }
}

QVariantList NewsScreenModel::rows() const {
  const QString needle = query_.trimmed();
  QVariantList out;
  for (const auto& record : records_) {
    const std::string title = textOf(record.data, "titel");
    if (!needle.isEmpty() && !q(title).contains(needle, Qt::CaseInsensitive) &&
        !q(textOf(record.data, "categorie")).contains(needle, Qt::CaseInsensitive))
      continue;
    const bool published = statusOf(record.data) == "publish";
    out.push_back(QVariantMap{{"id", q(record.id)},
                              {"title", q(title)},
                              {"date", q(textOf(record.data, "datum"))},
                              {"published", published},
                              {"status", q(text(published ? "ADMIN.ADMIN_NEWS.PUBLISHED_STATUS" : "ADMIN.ADMIN_NEWS.DRAFT_STATUS"))},
                              {"email", q(text(std::string(newsEmailStatusKey(record.data))))},
                              {"locked", newsMailPending(record.data)}});
  }
  return out;
}

bool NewsScreenModel::showsEmpty() const { return !loading_ && rows().isEmpty(); }

void NewsScreenModel::ask(const QString& id, const QString& action) {
  static const QStringList actions{"publish", "draft", "testen", "verzenden", "delete", "linkedin"};
  if (!actions.contains(action) || busy()) return;
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const AdminManagedRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  pending_ = Pending{*it, action.toStdString()};
  Q_EMIT pendingChanged();
}

QString NewsScreenModel::pendingQuestion() const {
  if (!pending_) return {};
  const std::string& action = pending_->action;
  const char* key = action == "publish"   ? "ADMIN.ADMIN_NEWS.CONFIRM_PUBLISH"
                    : action == "draft"   ? "ADMIN.ADMIN_NEWS.CONFIRM_DRAFT"
                    : action == "testen"  ? "ADMIN.ADMIN_NEWS.CONFIRM_TEST"
                    : action == "verzenden" ? "ADMIN.ADMIN_NEWS.CONFIRM_SEND"
                    : action == "linkedin"  ? "ADMIN.ADMIN_NEWS.CONFIRM_LINKEDIN"
                                            : "ADMIN.ADMIN_NEWS.CONFIRM_DELETE";
  return q(text(key, {{"title", textOf(pending_->record.data, "titel")}}));
}

void NewsScreenModel::cancel() {
  if (!pending_) return;
  pending_.reset();
  Q_EMIT pendingChanged();
}

void NewsScreenModel::confirm() {
  if (!pending_) return;
  Pending chosen = std::move(*pending_);
  pending_.reset();
  Q_EMIT pendingChanged();
  if (!model_.claimBusy()) return;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, chosen](std::stop_token stop) {
        bool done = false;
        try {
          model->ensureAccess();
          if (chosen.action == "linkedin")
            publishNewsToLinkedIn(*model, chosen.record, stop);
          else
            model->applyNewsAction(chosen.record.id, chosen.record.data, chosen.action, stop);
          model->ensureAccess();
          done = true;
        } catch (...) {
          model->setError(model->errorMessage(std::current_exception()));
        }
        model->setBusy(false);
        return done;
      },
      [this](bool done) {
        Q_EMIT finished(done);
        load();
      },
      [this](std::exception_ptr) {
        Q_EMIT finished(false);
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
  if (it == records_.end() || newsMailPending(it->data)) return;
  openEditor(*it);
}

void NewsScreenModel::openEditor(std::optional<AdminManagedRecord> record) {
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
    if (editor_ == editor) editor_ = nullptr;
    editor->deleteLater();
    Q_EMIT editorChanged();
    load();
  });
  editor_ = editor;
  Q_EMIT editorChanged();
}

}  // namespace corvane::app::admin
