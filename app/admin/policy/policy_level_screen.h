#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// The base of the screens that list the policy levels (the tenant, the
// selected school, its groups and, where the screen has them, students),
// searchable, and edit one level at a time (AI policy, system prompts):
// the level list and its load, the open editor's unsaved changes and
// guarded leave, and the editor's operations in the administration's frame
// (admin_screen_support.h), counted in `busy` until their answer is
// handled. An operation that completed closes the editor and reads the
// list again; one that did not keeps the editor as it is, the model's
// error in `editorError`.
class PolicyLevelScreenModel : public AdminListEditorState {
  Q_OBJECT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)

 public:
  ~PolicyLevelScreenModel() override;

  // Per shown level: id, title, caption (its scope's caption).
  QVariantList rows() const override;
  QString search() const { return search_; }
  void setSearch(const QString& text);
  bool loading() const override { return loading_; }
  QString loadError() const override { return loadError_; }
  bool showsEmpty() const override { return !loading_ && loadError_.isEmpty() && targets_.empty(); }
  // An operation of the model, or of this screen until its answer is handled, runs.
  bool busy() const override;
  bool editorOpen() const override { return editing_.has_value(); }
  QString editorTitle() const override;
  bool dirty() const override { return unsaved_.dirty(); }
  bool leaveAsked() const override { return unsaved_.leaveAsked(); }
  QString editorError() const override { return editorError_; }

  // Reads the levels again; not while loading or busy.
  Q_INVOKABLE void load();
  // Closes at once without changes, else asks first (leaveAsked); not while busy.
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

 Q_SIGNALS:

 protected:
  // The screen's levels: how it reads them (on a job's thread) and the
  // caption key of a level's scope.
  struct Levels {
    std::vector<NativeAiPolicyTarget> (*load)(NativeAdminModel& model, std::stop_token stop);
    std::function<std::string_view(std::string_view scope)> captionKey;
  };

  PolicyLevelScreenModel(NativeAdminModel& model, const AdminTexts& texts, Levels levels, QObject* parent = nullptr);

  // Whether the list shows `target` (before the search).
  virtual bool lists(const NativeAiPolicyTarget& target) const = 0;
  // The screen's own part of a closed editor (the base's part is reset).
  virtual void clearEditor() = 0;
  // The screen's jobs (its last member, so they end before it goes).
  virtual AdminJobs& jobs() = 0;

  // The level of id `id` an editor may open now; none while loading or busy.
  const NativeAiPolicyTarget* openable(const QString& id) const;
  // Starts `operation(model, stop)` on the open editor in the frame, with
  // `notice` when it completed. False, starting nothing, without an editor
  // or while busy.
  bool runEditorOperation(std::function<void(NativeAdminModel&, std::stop_token)> operation,
                          std::string notice = {});
  // Whether the board's or the platform's administrator's rights are held.
  bool tenantRights() const;

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  std::vector<NativeAiPolicyTarget> targets_;
  std::optional<NativeAiPolicyTarget> editing_;
  UnsavedChanges unsaved_;
  QString editorError_;

 private:
  void finishEditor();

  Levels levels_;
  QString search_;
  bool loading_ = false;
  QString loadError_;
  int running_ = 0;  // this screen's operations whose answer is not handled yet
};

}  // namespace corvane::app::admin
