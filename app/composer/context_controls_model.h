#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "composer/model_controls.h"

namespace corvane::composer {

class ComposerPreferences;
class ComposerTexts;

// The bottom bar's run settings for the next prompt: the reasoning effort
// of the chat's model (kept per chat in the preferences) and plan mode
// (kept in the host's plan-mode keys); the start screen also shows the
// model picker.
class ContextControlsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(bool effortShown READ effortShown NOTIFY changed)
  Q_PROPERTY(bool effortActive READ effortActive NOTIFY changed)
  Q_PROPERTY(QString effortTitle READ effortTitle NOTIFY changed)
  Q_PROPERTY(QString effortTooltip READ effortTooltip NOTIFY changed)
  Q_PROPERTY(QVariantList effortRows READ effortRows NOTIFY changed)
  Q_PROPERTY(bool planShown READ planShown NOTIFY changed)
  Q_PROPERTY(bool planOn READ planOn WRITE setPlanOn NOTIFY changed)
  Q_PROPERTY(QString planLabel READ planLabel NOTIFY changed)
  Q_PROPERTY(QString planTooltip READ planTooltip NOTIFY changed)
  Q_PROPERTY(bool pickerShown READ pickerShown CONSTANT)

 public:
  // All three must outlive the model; `chatId` is none on the start screen.
  ContextControlsModel(ComposerControlsHost& host, ComposerPreferences& preferences, const ComposerTexts& texts,
                       std::optional<std::string> chatId, bool isStartScreen, QObject* parent = nullptr);

  const EffortMenu& effort() const { return menu_; }
  const std::optional<std::string>& effortValue() const { return effort_; }
  bool effortShown() const { return menu_.shown; }
  bool effortActive() const { return menu_.active; }
  QString effortTitle() const;
  QString effortTooltip() const;
  QVariantList effortRows() const;
  bool planShown() const { return planShown_; }
  bool planOn() const { return planOn_; }
  void setPlanOn(bool on);
  QString planLabel() const;
  QString planTooltip() const;
  bool pickerShown() const { return isStartScreen_; }

  // A row of the effort menu: "default" or an effort level.
  Q_INVOKABLE void chooseEffort(const QString& value);
  // Reads the host again (the chat's model, plan mode or interface mode
  // changed). The stored effort stays as it is when the model changes.
  Q_INVOKABLE void refresh();

 Q_SIGNALS:
  void changed();

 private:
  ComposerControlsHost& host_;
  ComposerPreferences& preferences_;
  const ComposerTexts& texts_;
  std::optional<std::string> chatId_;
  bool isStartScreen_;
  std::optional<std::string> effort_;
  EffortMenu menu_;
  bool planShown_ = true;
  bool planOn_ = false;
};

}  // namespace corvane::composer
