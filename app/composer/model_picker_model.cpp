/*
 * Turns the host's model lists and current choice into the values a QML menu shows, and passes a
 * picked row back to the host. The constructor and refresh() build a PickerMenu snapshot that
 * title(), localNote() and the row getters read. choose() writes to the host first and then
 * refreshes, so the checked row follows the host's choice. changed() is emitted when a rebuilt
 * snapshot differs from the held one.
 */
#include "composer/model_picker_model.h"

#include <QVariantMap>

#include "composer/composer_texts.h"

namespace corvane::composer {

namespace {
QVariantList rowList(const std::vector<PickerRow>& rows) {
  QVariantList list;
  for (const auto& row : rows) {
    QVariantMap entry;
    entry[QStringLiteral("id")] = QString::fromStdString(row.id);
    entry[QStringLiteral("label")] = QString::fromStdString(row.label);
    entry[QStringLiteral("checked")] = row.checked;
    list.append(entry);
  }
  return list;
}

// PickerMenu has no operator== of its own, so a field added to it must be compared here too, or
// refresh() would drop a change in that field alone.
bool sameMenu(const PickerMenu& a, const PickerMenu& b) {
  return a.title == b.title && a.symbol == b.symbol && a.localNoteKey == b.localNoteKey &&
         a.localRows == b.localRows && a.showsCloud == b.showsCloud && a.cloudRows == b.cloudRows;
}
}  // namespace

ModelPickerModel::ModelPickerModel(ComposerControlsHost& host, const ComposerTexts& texts,
                                   std::optional<std::string> chatId, QObject* parent)
    : QObject(parent), host_(host), texts_(texts), chatId_(std::move(chatId)) {
  menu_ = modelPickerMenu(host_.model(chatId_), host_.localModels(), host_.localServerConnected(), host_.cloudModels(),
                          host_.offlineMode());
}

QString ModelPickerModel::title() const {
  return menu_.title ? QString::fromStdString(*menu_.title) : texts_.text(QStringLiteral("CHAT.MODEL_MISSING"));
}

QString ModelPickerModel::tooltip() const { return texts_.text(QStringLiteral("SHARED.SIDENAV.MODEL")); }

QString ModelPickerModel::localHeader() const {
  return texts_.text(QStringLiteral("LOCAL.OLLAMA.AVAILABLE_MODELS"));
}

QString ModelPickerModel::localNote() const {
  return menu_.localNoteKey ? texts_.text(QString::fromStdString(*menu_.localNoteKey)) : QString();
}

QVariantList ModelPickerModel::localRows() const { return rowList(menu_.localRows); }

QString ModelPickerModel::cloudHeader() const { return texts_.text(QStringLiteral("SHARED.SIDENAV.MODEL")); }

QVariantList ModelPickerModel::cloudRows() const { return rowList(menu_.cloudRows); }

QString ModelPickerModel::cloudNote() const {
  // None and an empty name differ: none gives no note, "" gives the no-local-model text, and a
  // name such as "m1" is filled into the answered-locally text.
  const auto answeredBy = host_.cloudModelsAnsweredBy();
  if (!answeredBy || !menu_.showsCloud) return {};
  if (answeredBy->empty()) return texts_.text(QStringLiteral("CHAT.CLOUD_MODELS_NO_LOCAL_MODEL"));
  return texts_.text("CHAT.CLOUD_MODELS_ANSWERED_LOCALLY", foundation::TextParams{{"model", *answeredBy}});
}

void ModelPickerModel::appeared() { host_.refreshLocalModels(); }

void ModelPickerModel::choose(const QString& id) {
  // Looked up in the host's present lists rather than in menu_, so the id of a model that has gone
  // meanwhile changes nothing.
  const auto model = pickerModel(id.toStdString(), host_.localModels(), host_.cloudModels(), host_.offlineMode());
  if (!model) return;
  host_.chooseModel(*model, chatId_);
  refresh();
}

void ModelPickerModel::refresh() {
  auto menu = modelPickerMenu(host_.model(chatId_), host_.localModels(), host_.localServerConnected(),
                              host_.cloudModels(), host_.offlineMode());
  if (sameMenu(menu, menu_)) return;
  menu_ = std::move(menu);
  emit changed();
}

}  // namespace corvane::composer
