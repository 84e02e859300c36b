/*
 * Backs the composer's effort menu and plan toggle with a snapshot of the host's state. The
 * constructor fills the snapshot, and both user actions write their change first and then call
 * refresh, which recomputes everything and signals only on a difference. The chosen effort is held
 * here as well as in the preferences, so a failed read or write does not stop the menu from
 * working.
 */
#include "composer/context_controls_model.h"

#include <QVariantMap>

#include "composer/composer_preferences.h"
#include "composer/composer_texts.h"

namespace corvane::composer {

namespace {
bool sameMenu(const EffortMenu& a, const EffortMenu& b) {
  return a.shown == b.shown && a.active == b.active && a.rows == b.rows;
}
}  // namespace

ContextControlsModel::ContextControlsModel(ComposerControlsHost& host, ComposerPreferences& preferences,
                                           const ComposerTexts& texts, std::optional<std::string> chatId,
                                           bool isStartScreen, QObject* parent)
    : QObject(parent),
      host_(host),
      preferences_(preferences),
      texts_(texts),
      chatId_(std::move(chatId)),
      isStartScreen_(isStartScreen) {
  // The stored effort has to be read before the menu is built, because the menu is computed from
  // it.
  try {
    effort_ = preferences_.reasoningEffort(chatId_);
  } catch (const std::exception&) {
    // Unreadable preferences: the model's own default.
  }
  const auto model = host_.model(chatId_);
  // Without a model the host is not asked for options and the menu gets an empty list.
  menu_ = effortMenu(model, model ? host_.reasoningOptions(*model) : std::vector<std::string>{}, effort_);
  planShown_ = planToggleShown(host_.interfaceMode());
  planOn_ = host_.planMode(planModeKey(chatId_));
}

QString ContextControlsModel::effortTitle() const {
  return texts_.text(QStringLiteral("DESKTOP_COMPOSER.REASONING_LABEL"));
}

QString ContextControlsModel::effortTooltip() const {
  return effortTitle() + QStringLiteral(". ") + texts_.text(QStringLiteral("DESKTOP_COMPOSER.REASONING_TOOLTIP"));
}

QVariantList ContextControlsModel::effortRows() const {
  QVariantList list;
  for (const auto& row : menu_.rows) {
    QVariantMap entry;
    entry[QStringLiteral("title")] = texts_.text(QString::fromStdString(row.titleKey));
    entry[QStringLiteral("value")] = QString::fromStdString(row.value);
    entry[QStringLiteral("checked")] = row.checked;
    list.append(entry);
  }
  return list;
}

void ContextControlsModel::setPlanOn(bool on) {
  // Setting the value already shown, or any value while the toggle is hidden, never reaches the
  // host.
  if (!planShown_ || on == planOn_) return;
  host_.setPlanMode(planModeKey(chatId_), on);
  refresh();
}

QString ContextControlsModel::planLabel() const { return texts_.text(QStringLiteral("DESKTOP_PLAN_GOAL.PLAN_MODE")); }

QString ContextControlsModel::planTooltip() const {
  return texts_.text(QStringLiteral("DESKTOP_PLAN_GOAL.PLAN_MODE_TOOLTIP"));
}

void ContextControlsModel::chooseEffort(const QString& value) {
  std::optional<std::string> chosen = value.toStdString();
  // The default is held as no value, the same form the preferences return for it.
  if (*chosen == kDefaultEffort) chosen.reset();
  effort_ = chosen;
  try {
    preferences_.setReasoningEffort(chosen, chatId_);
  } catch (const std::exception&) {
    // Not stored: the choice still holds for this composer.
  }
  refresh();
}

void ContextControlsModel::refresh() {
  const auto model = host_.model(chatId_);
  auto menu = effortMenu(model, model ? host_.reasoningOptions(*model) : std::vector<std::string>{}, effort_);
  const bool shown = planToggleShown(host_.interfaceMode());
  // Read back from the host, so the toggle shows the host's state and not merely the requested
  // one.
  const bool on = host_.planMode(planModeKey(chatId_));
  // Avoids a signal when nothing visible changed; the members are replaced before it is emitted,
  // so listeners read the new state.
  if (sameMenu(menu, menu_) && shown == planShown_ && on == planOn_) return;
  menu_ = std::move(menu);
  planShown_ = shown;
  planOn_ = on;
  emit changed();
}

}  // namespace corvane::composer
