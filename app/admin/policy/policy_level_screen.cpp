/*
 * Lists policy targets and handles the common life of an editor opened on one of them. The Levels
 * value given at construction supplies the function that fetches the targets and the captions for
 * their scopes. Loading fills the list, searching only filters what is shown, and openable finds
 * the target for an id. A completed operation and a confirmed close both end in finishEditor,
 * which empties the editor and loads the list again. While busy() holds, no load, opening or
 * operation starts.
 */
#include "admin/policy/policy_level_screen.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

PolicyLevelScreenModel::PolicyLevelScreenModel(NativeAdminModel& model, const AdminTexts& texts, Levels levels,
                                               QObject* parent)
    : AdminListEditorState(parent), model_(model), texts_(texts), levels_(std::move(levels)) {}

PolicyLevelScreenModel::~PolicyLevelScreenModel() = default;

bool PolicyLevelScreenModel::busy() const { return model_.busy() || running_ > 0; }

bool PolicyLevelScreenModel::tenantRights() const { return model_.hasRole("badmin") || model_.hasRole("super"); }

void PolicyLevelScreenModel::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  Q_EMIT rowsChanged();
}

QVariantList PolicyLevelScreenModel::rows() const {
  const QString needle = search_.trimmed();
  QVariantList out;
  for (const auto& target : targets_) {
    if (!lists(target)) continue;
    // Matches any part of the title, ignoring case; a search of only spaces filters nothing.
    if (!needle.isEmpty() && !toQString(target.title).contains(needle, Qt::CaseInsensitive)) continue;
    out.push_back(QVariantMap{{"id", toQString(target.id())},
                              {"title", toQString(target.title)},
                              {"caption", toQString(texts_.text(levels_.captionKey(target.scope)))}});
  }
  return out;
}

void PolicyLevelScreenModel::load() {
  if (loading_ || busy()) return;
  loading_ = true;
  loadError_.clear();
  Q_EMIT rowsChanged();
  // The job gets the model's address and its own copy of the load function, so it does not reach
  // into this object while running.
  jobs().run(
      this, [model = &model_, load = levels_.load](std::stop_token stop) { return load(*model, stop); },
      [this](std::vector<NativeAiPolicyTarget> targets) {
        targets_ = std::move(targets);
        loading_ = false;
        Q_EMIT rowsChanged();
      },
      [this](std::exception_ptr error) {
        // A failed load empties the list, so no old rows stand beside the error. As on success,
        // loading_ is cleared before the signal, because load and openable refuse while it is set.
        targets_.clear();
        loadError_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT rowsChanged();
      });
}

// The pointer refers to an element of targets_ and is valid only until a load replaces or clears
// that list, so a caller that needs the target longer must copy it.
const NativeAiPolicyTarget* PolicyLevelScreenModel::openable(const QString& id) const {
  if (busy() || loading_) return nullptr;
  const auto found = std::find_if(targets_.begin(), targets_.end(),
                                  [&](const NativeAiPolicyTarget& t) { return toQString(t.id()) == id; });
  return found == targets_.end() ? nullptr : &*found;
}

QString PolicyLevelScreenModel::editorTitle() const { return editing_ ? toQString(editing_->title) : QString(); }

bool PolicyLevelScreenModel::runEditorOperation(std::function<void(NativeAdminModel&, std::stop_token)> operation,
                                                std::string notice) {
  // False here means that nothing was started: no editor is open or something else is running.
  if (!editing_ || busy()) return false;
  // The editor stays open as it is when the operation did not complete;
  // the model's message says why.
  return startFramedShown(
      jobs(), this, model_, running_, editorError_,
      [operation = std::move(operation)](NativeAdminModel& model, std::stop_token stop) { operation(model, stop); },
      [this] {
        Q_EMIT busyChanged();
        Q_EMIT editorChanged();
      },
      [this](bool completed) {
        // Completion closes the editor directly, without the question about unsaved changes that
        // close() may raise.
        if (completed) finishEditor();
        else Q_EMIT editorChanged();
      },
      std::move(notice));
}

void PolicyLevelScreenModel::close() {
  if (!editing_ || busy()) return;
  // When leaving needs the user's answer, the editor stays open and the signal lets the view ask.
  // confirmLeave or stay then settles it.
  if (!unsaved_.requestLeave()) {
    Q_EMIT editorChanged();
    return;
  }
  finishEditor();
}

void PolicyLevelScreenModel::confirmLeave() { finishEditor(); }

void PolicyLevelScreenModel::stay() {
  unsaved_.stay();
  Q_EMIT editorChanged();
}

// The shared state and clearEditor come before the signal, so listeners find the editor already
// empty. The load goes last and refreshes the rows with what the editor may have changed.
void PolicyLevelScreenModel::finishEditor() {
  editing_.reset();
  unsaved_.clear();
  editorError_.clear();
  clearEditor();
  Q_EMIT editorChanged();
  load();
}

}  // namespace corvane::app::admin
