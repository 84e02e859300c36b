#pragma once

#include <map>
#include <memory>

#include <QAbstractListModel>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "forms/form_file_service.h"
#include "forms/survey_engine.h"

namespace corvane::forms {

// The rows of a form, one per field name. A new list of names moves the
// rows by removals and insertions, so the rows that stay keep their views
// (and the entry being typed in) when an evaluation shows or hides others.
class FormFieldRows final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { nameRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  void setNames(const QStringList& names);
  const QStringList& names() const { return names_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QStringList names_;
};

// The state behind one form renderer (FormFields.qml): the fields to draw,
// the answers dictionary they write into, the file service of "file" fields
// and the renderer's own state (date sheet, image import, typed custom
// choices). Every edit writes one field's answer and then signals
// `answersEdited`, so the owner can evaluate the form again.
//
// "object" fields and the rows of "array" fields are drawn by nested
// renderers, each with a model of its own (`objectModel`, `rowModel`) that
// reads and writes its dictionary inside this model's answers.
class FormFieldsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that shows the form")
  // The names of the fields in order: the rows of the form. Changes only
  // when fields come or go, so an evaluation that changes messages or
  // choices leaves the rows (and the entry being typed in) in place.
  Q_PROPERTY(QStringList fieldNames READ fieldNames NOTIFY fieldNamesChanged)
  // The same names as a list model (role "fieldName") for the form's rows.
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  // Grows with every new list of fields; views read it beside `field()`.
  Q_PROPERTY(int fieldsRevision READ fieldsRevision NOTIFY fieldsChanged)
  Q_PROPERTY(QVariantMap values READ valueMap NOTIFY valuesChanged)
  // Grows with every change of the answers; views read it in the bindings
  // that ask for an answer.
  Q_PROPERTY(int revision READ revision NOTIFY valuesChanged)
  Q_PROPERTY(corvane::forms::FormFileService* files READ files NOTIFY filesChanged)
  Q_PROPERTY(QString imageField READ imageField NOTIFY imageStateChanged)
  Q_PROPERTY(bool choosingImage READ choosingImage NOTIFY imageStateChanged)
  Q_PROPERTY(QString imageError READ imageError NOTIFY imageStateChanged)
  Q_PROPERTY(QString dateField READ dateField NOTIFY dateStateChanged)
  Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateStateChanged)
  Q_PROPERTY(bool choosingDate READ choosingDate NOTIFY dateStateChanged)
  Q_PROPERTY(QString dateTitle READ dateTitle NOTIFY dateStateChanged)
  // The shown month for the sheet's calendar (month 0 to 11, as the views count).
  Q_PROPERTY(int dateYear READ dateYear NOTIFY dateStateChanged)
  Q_PROPERTY(int dateMonth READ dateMonth NOTIFY dateStateChanged)
  Q_PROPERTY(QString dateMonthTitle READ dateMonthTitle NOTIFY dateStateChanged)
  Q_PROPERTY(QVariantMap customChoices READ customChoiceMap NOTIFY customChoicesChanged)

 public:
  explicit FormFieldsModel(QObject* parent = nullptr);
  ~FormFieldsModel() override;

  // --- For the owner (C++) ---
  void setFields(const QList<NativeTemplateField>& fields);
  const QList<NativeTemplateField>& fields() const { return fields_; }
  // Replaces the whole answers dictionary (no answersEdited).
  void setValues(const QJsonObject& values);
  QJsonObject values() const;
  void setFiles(FormFileService* files);
  FormFileService* files() const { return files_; }

  // --- Reading, for the views ---
  QStringList fieldNames() const;
  int fieldsRevision() const { return fieldsRevision_; }
  QAbstractItemModel* rows() { return &rows_; }
  // One field with every member (NativeTemplateField::toVariantMap); empty
  // when there is none of that name.
  Q_INVOKABLE QVariantMap field(const QString& name) const;
  QVariantMap valueMap() const;
  int revision() const { return revision_; }
  Q_INVOKABLE bool hasAnswer(const QString& name) const;
  // The text value of text-like fields: a string as is, a number in its
  // shortest form, anything else empty.
  Q_INVOKABLE QString textValue(const QString& name) const;
  Q_INVOKABLE bool booleanValue(const QString& name) const;
  // Is `choice` switched on in an "imagechoice" or "checkbox" field.
  Q_INVOKABLE bool choiceOn(const QString& name, const QString& choice) const;
  Q_INVOKABLE QString choiceLabel(const QString& name, const QString& choice) const;
  Q_INVOKABLE QString storedDate(const QString& name) const;
  // The ranking as stored (a list of strings, else empty) and the choices not in it.
  Q_INVOKABLE QStringList ranking(const QString& name) const;
  Q_INVOKABLE QStringList unrankedChoices(const QString& name) const;
  // Slider: the stored number (NaN when none), the value text ("%g"), the
  // positions of the one slider (index 0) or the two range sliders.
  Q_INVOKABLE QString sliderText(const QString& name) const;
  Q_INVOKABLE double sliderPosition(const QString& name, int index) const;
  // Rows of an "array" field as stored (0 when not a list of dictionaries).
  Q_INVOKABLE int rowCount(const QString& name) const;
  Q_INVOKABLE QVariantList attachmentsFor(const QString& name) const;
  Q_INVOKABLE bool fileOn(const QString& name, const QString& fileName) const;
  // The stored picture of a "signature" field as bytes (empty when none or
  // not Base64).
  Q_INVOKABLE QByteArray signatureBytes(const QString& name) const;
  // The control that draws a field of this type, compared exactly: the type
  // itself for the kinds the renderer knows, "text" for any other, and ""
  // (nothing) for "file" without a file service.
  Q_INVOKABLE QString controlFor(const QString& type) const;
  // The renderer's own button texts in the interface language.
  Q_INVOKABLE QString text(const QString& key) const;

  // --- Edits, from the views ---
  Q_INVOKABLE void setText(const QString& name, const QString& text);
  Q_INVOKABLE void setBoolean(const QString& name, bool on);
  Q_INVOKABLE void setChoice(const QString& name, const QString& choice, bool on);
  Q_INVOKABLE void setCustomChoiceText(const QString& name, const QString& text);
  Q_INVOKABLE bool canAddCustomChoice(const QString& name) const;
  Q_INVOKABLE void addCustomChoice(const QString& name);
  Q_INVOKABLE void beginDateEdit(const QString& name);
  void setDate(const QDate& date);
  // The date sheet's month buttons: the shown day moves by whole months.
  Q_INVOKABLE void moveDate(int months);
  Q_INVOKABLE void setDay(int year, int month, int day);
  Q_INVOKABLE bool isDateDay(int year, int month, int day) const;
  Q_INVOKABLE void saveDate();
  Q_INVOKABLE void cancelDateEdit();
  Q_INVOKABLE void beginImageImport(const QString& name);
  // The importer's outcome: the picked file, or an empty URL with the
  // importer's error text (empty when the user cancelled).
  Q_INVOKABLE void importImage(const QUrl& file, const QString& importerError = {});
  Q_INVOKABLE void removeAnswer(const QString& name);
  Q_INVOKABLE void setSignature(const QString& name, const QByteArray& png);
  Q_INVOKABLE void setFileChosen(const QString& name, const QString& fileName, bool on);
  Q_INVOKABLE void uploadFile(const QUrl& localFile);
  Q_INVOKABLE void moveRanked(const QString& name, int index, int delta);
  Q_INVOKABLE void removeRanked(const QString& name, const QString& value);
  Q_INVOKABLE void addRanked(const QString& name, const QString& value);
  Q_INVOKABLE void setSlider(const QString& name, int index, double value);
  Q_INVOKABLE void addRow(const QString& name);
  Q_INVOKABLE void removeRow(const QString& name, int index);
  // The nested renderers' models: of an "object" field and of row `index`
  // of an "array" field. Owned by this model.
  Q_INVOKABLE corvane::forms::FormFieldsModel* objectModel(const QString& name);
  Q_INVOKABLE corvane::forms::FormFieldsModel* rowModel(const QString& name, int index);

  // The image import's limits.
  static constexpr qint64 kMaxImageFileBytes = 10'485'760;
  static constexpr qsizetype kMaxImagePngBytes = 196'608;
  static constexpr int kMaxCustomChoiceLength = 200;

 signals:
  void fieldsChanged();
  void fieldNamesChanged();
  void valuesChanged();
  void filesChanged();
  void imageStateChanged();
  void dateStateChanged();
  void customChoicesChanged();
  // The user changed an answer (here or in a nested renderer).
  void answersEdited();

 private:
  const NativeTemplateField* definition(const QString& name) const;
  QJsonValue entry(const QString& name) const;
  void store(const QString& name, const QJsonValue& value);
  void erase(const QString& name);
  void write(const QJsonObject& values);
  void valuesMoved();
  void updateNestedFields();
  QList<NativeTemplateField> nestedFields() const;
  void fail(const std::exception& error);

  QList<NativeTemplateField> fields_;
  int fieldsRevision_ = 0;
  FormFieldRows rows_;
  QJsonObject ownValues_;
  int revision_ = 0;
  QPointer<FormFileService> files_;
  QString imageField_;
  bool choosingImage_ = false;
  QString imageError_;
  QString dateField_;
  QDate date_;
  bool choosingDate_ = false;
  QMap<QString, QString> customChoices_;

 public:
  QVariantMap customChoiceMap() const;
  QString imageField() const { return imageField_; }
  bool choosingImage() const { return choosingImage_; }
  QString imageError() const { return imageError_; }
  QString dateField() const { return dateField_; }
  QDate date() const { return date_; }
  bool choosingDate() const { return choosingDate_; }
  QString dateTitle() const;
  int dateYear() const { return date_.year(); }
  int dateMonth() const { return date_.month() - 1; }
  QString dateMonthTitle() const;

 private:
  // A nested model reads and writes through its parent.
  FormFieldsModel* parentModel_ = nullptr;
  QString parentField_;
  int parentRow_ = -1;  // -1: the object of `parentField_`
  std::map<QString, std::unique_ptr<FormFieldsModel>> nested_;
};

// A form on screen: the engine, the renderer's model and the result of the
// last evaluation. The owner gives the definition once, the form is evaluated
// at once and again after every edit.
class SurveyFormModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that shows the form")
  Q_PROPERTY(corvane::forms::FormFieldsModel* form READ form CONSTANT)
  Q_PROPERTY(bool valid READ valid NOTIFY evaluated)
  Q_PROPERTY(QString prompt READ prompt NOTIFY evaluated)
  Q_PROPERTY(QStringList fileNames READ fileNames NOTIFY evaluated)
  // The user message of the last failed evaluation; empty after a good one.
  Q_PROPERTY(QString error READ error NOTIFY evaluated)

 public:
  explicit SurveyFormModel(QObject* parent = nullptr);
  explicit SurveyFormModel(NativeSurveyEngine::Options options, QObject* parent = nullptr);
  ~SurveyFormModel() override;

  FormFieldsModel* form() { return &form_; }
  // Sets the form and evaluates it with `answers`.
  void load(const QJsonObject& definition, const QJsonObject& answers = {},
            const QStringList& availableFiles = {}, const std::optional<QString>& language = std::nullopt);
  void setAvailableFiles(const QStringList& files);
  // Evaluates again with the current answers; false (and `error`) on failure,
  // which leaves the answers and the fields shown as they were.
  Q_INVOKABLE bool evaluate();

  bool valid() const { return result_.valid; }
  QString prompt() const { return result_.prompt; }
  QStringList fileNames() const { return result_.fileNames; }
  QString error() const { return error_; }
  QString errorDetail() const { return errorDetail_; }
  const NativeSurveyResult& result() const { return result_; }
  QJsonObject answers() const { return form_.values(); }

 signals:
  void evaluated();

 private:
  NativeSurveyEngine::Options options_;
  std::unique_ptr<NativeSurveyEngine> engine_;
  FormFieldsModel form_;
  QJsonObject definition_;
  QStringList availableFiles_;
  std::optional<QString> language_;
  NativeSurveyResult result_;
  QString error_;
  QString errorDetail_;
};

}  // namespace corvane::forms
