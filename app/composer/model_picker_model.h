#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "composer/model_controls.h"

namespace corvane::composer {

class ComposerTexts;

// The menu that chooses the chat model before the first prompt: the local
// server's models first, then the cloud models (not offline), the current
// one checked. The choice lives in the host; the picker keeps none.
class ModelPickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  Q_PROPERTY(QString localHeader READ localHeader NOTIFY changed)
  Q_PROPERTY(QString localNote READ localNote NOTIFY changed)
  Q_PROPERTY(QVariantList localRows READ localRows NOTIFY changed)
  Q_PROPERTY(bool showsCloud READ showsCloud NOTIFY changed)
  Q_PROPERTY(QString cloudHeader READ cloudHeader NOTIFY changed)
  Q_PROPERTY(QVariantList cloudRows READ cloudRows NOTIFY changed)
  // Under the cloud models: which local model answers them on this
  // installation's own backend; empty elsewhere.
  Q_PROPERTY(QString cloudNote READ cloudNote NOTIFY changed)

 public:
  // `host` and `texts` must outlive the model; `chatId` is none on the
  // start screen.
  ModelPickerModel(ComposerControlsHost& host, const ComposerTexts& texts, std::optional<std::string> chatId,
                   QObject* parent = nullptr);

  const PickerMenu& menu() const { return menu_; }
  QString title() const;
  QString symbol() const { return QString::fromStdString(menu_.symbol); }
  QString tooltip() const;
  QString localHeader() const;
  QString localNote() const;
  QVariantList localRows() const;
  bool showsCloud() const { return menu_.showsCloud; }
  QString cloudHeader() const;
  QVariantList cloudRows() const;
  QString cloudNote() const;

  // The picker came on screen: the local list is asked for again.
  Q_INVOKABLE void appeared();
  Q_INVOKABLE void choose(const QString& id);
  // Reads the host again (its models, choice or offline mode changed).
  Q_INVOKABLE void refresh();

 Q_SIGNALS:
  void changed();

 private:
  ComposerControlsHost& host_;
  const ComposerTexts& texts_;
  std::optional<std::string> chatId_;
  PickerMenu menu_;
};

}  // namespace corvane::composer
