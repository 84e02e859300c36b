/*
 * Drives the template editor: a load fills the scope, the edited entry and an untouched copy of
 * it, setters change the edited entry, and comparing the two tells whether something is unsaved.
 * Backend work runs in jobs that get copies of what they need, and their results reach the members
 * in callbacks on the GUI thread. The AI section has its own path: generate() brings a proposal
 * and a revision, apply() turns the proposal into the draft, and previewDraft() and saveDraft()
 * send that draft back with the revision. Word and PDF files drawn for a preview belong to their
 * operation until the editor takes them over.
 */
#include "admin/templates/template_editor_model.h"

#include <chrono>
#include <memory>

#include "admin/branding/private_temp_file.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/templates/configuration_editor_model.h"
#include "admin/templates/template_editing.h"
#include "admin/templates/template_form_preview.h"
#include "admin/values/template_records.h"
#include "corvane/office/renderers/office_preview.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {


// What a load gathers on its job. The members change only once all of it is there, so a load that
// fails halfway leaves them as they were.
struct Loaded {
  NativeTemplateScope scope;
  JSONValue entry;
  JSONValue options;
};

// The pages of a Word file, drawn by the office renderer into a private
// temporary PDF file.
std::filesystem::path renderPages(const std::filesystem::path& docx) {
  const auto pdf = office::OfficePreview::pdf(docx);
  // A missing and an empty PDF both count as failure, so no blank file is written and shown.
  if (!pdf || pdf->empty()) throw unavailable("the document could not be drawn");
  return writePrivateTempFile("template-", "pdf", core::byteView(*pdf));
}

struct Document {
  std::filesystem::path docx;
  std::filesystem::path pdf;
};

// The files an operation drew for the editor, removed unless it takes them.
struct DrawnFiles {
  // The job and its GUI callback share one of these through a shared_ptr. When the operation
  // fails, or its callback is dropped unrun, the last holder to go removes the files.
  Document document;
  bool taken = false;
  ~DrawnFiles() {
    if (taken) return;
    if (!document.docx.empty()) removeTemplatePreview(document.docx);
    if (!document.pdf.empty()) removeTemplatePreview(document.pdf);
  }
};

// A Word file with its pages drawn; the Word file goes when they cannot be.
Document drawnDocument(std::filesystem::path docx) {
  Document document{std::move(docx), {}};
  try {
    // On failure the caller never gets the path of the Word file, so it has to be removed here
    // before the error goes on.
    document.pdf = renderPages(document.docx);
  } catch (...) {
    removeTemplatePreview(document.docx);
    throw;
  }
  return document;
}

}  // namespace

TemplateEditorModel::TemplateEditorModel(Services services, std::string school, std::optional<std::string> id,
                                         QObject* parent)
    : AdminSplitScreenState(parent), services_(services), school_(std::move(school)), id_(std::move(id)) {
  load();
}

TemplateEditorModel::~TemplateEditorModel() {
  // Only files that were taken over are listed here. Those of an operation still under way are in
  // its DrawnFiles and go with that.
  for (const auto& file : previewFiles_) removeTemplatePreview(file);
}

std::string TemplateEditorModel::t(const std::string& key) const { return services_.texts->text(key); }

// Also true while the administration is busy with work that this editor did not start.
bool TemplateEditorModel::busy() const { return loading_ || working_ || services_.admin->busy(); }

QString TemplateEditorModel::text(const char* key) const {
  const auto value = value_.string(key);
  return value ? toQString(*value) : QString();
}

// Both signals are needed, as the properties cross over: canGenerate compares the edited entry
// with the original, while hasChanges and canSave also depend on the proposal and the AI draft.
void TemplateEditorModel::changed() {
  Q_EMIT valueChanged();
  Q_EMIT aiChanged();
}

void TemplateEditorModel::setText(const char* key, const QString& value) {
  // A new template has no stored entry, so its details cannot be set here. A missing key reads as
  // empty text, so setting it to "" is no change and does not create the key.
  if (!canEdit() || !id_ || text(key) == value) return;
  value_[key] = value.toStdString();
  changed();
}

bool TemplateEditorModel::enabled() const { return value_.flag("enabled").value_or(true); }

void TemplateEditorModel::setEnabled(bool on) {
  if (!canEdit() || !id_ || enabled() == on) return;
  value_["enabled"] = on;
  changed();
}

QVariantList TemplateEditorModel::visualTypes() const {
  QVariantList out;
  for (const auto& type : templateVisualTypes())
    out.push_back(QVariantMap{{"key", toQString(std::string(type.key))}, {"label", toQString(t(std::string(type.labelKey)))}});
  return out;
}

// A stored type that is not in the table gives -1, the index Qt views use for no selection.
int TemplateEditorModel::visualTypeIndex() const {
  const std::string current = visualType().toStdString();
  const auto types = templateVisualTypes();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i].key == current) return static_cast<int>(i);
  return -1;
}

QString TemplateEditorModel::audienceMode() const { return toQString(templateAudienceMode(value_)); }

QVariantList TemplateEditorModel::audienceItems() const {
  QVariantList out;
  for (const auto& item : templateAudienceItems(value_, options_, t("BRANDING.AUDIENCE.UNAVAILABLE")))
    out.push_back(QVariantMap{
        {"id", toQString(item.id)}, {"name", toQString(item.name)}, {"selected", templateAudienceSelected(value_, item.id)}});
  return out;
}

void TemplateEditorModel::setAudienceMode(const QString& mode) {
  // Tenant templates have no audience to edit, and the load fetches no options for them.
  if (!canEdit() || !id_ || !isSchool()) return;
  setTemplateAudienceMode(value_, mode.toStdString());
  changed();
}

void TemplateEditorModel::setAudienceSelected(const QString& id, bool on) {
  if (!canEdit() || !id_ || !isSchool()) return;
  setTemplateAudienceSelected(value_, id.toStdString(), on);
  changed();
}

bool TemplateEditorModel::hasChanges() const {
  if (!(value_ == original_)) return true;
  // An applied draft counts as unsaved until saveDraft() succeeds, even when the entry itself
  // equals the original.
  return proposal_.has_value() || savingAi_;
}

bool TemplateEditorModel::canSave() const {
  // A pending proposal or AI draft blocks this save, since it would store the entry without them;
  // the draft goes through saveDraft(). Of the cases in hasChanges() only a changed entry is
  // therefore left here.
  return id_ && canEdit() && hasChanges() && !proposal_ && !savingAi_ && !name().trimmed().isEmpty();
}

QObject* TemplateEditorModel::fieldsEditor() const { return fieldsEditor_.data(); }
QObject* TemplateEditorModel::surveyEditor() const { return surveyEditor_.data(); }
QObject* TemplateEditorModel::draftEditor() const { return draftEditor_.data(); }
QObject* TemplateEditorModel::formPreview() const { return formPreview_.data(); }

void TemplateEditorModel::makeEditors() {
  // The editors are made once and reach the entry and the draft through callbacks, so the objects
  // QML holds stay the same across loads.
  if (!fieldsEditor_) {
    // The form fields: only "fields" of the edited object is kept.
    fieldsEditor_ = new ConfigurationEditorModel(
        [this] {
          const JSONValue* fields = value_.member("fields");
          return JSONValue::object({{"fields", fields && fields->isArray() ? *fields : JSONValue::array()}});
        },
        [this](JSONValue object) {
          const JSONValue* fields = object.member("fields");
          // When the user removes the "fields" key itself, an empty list is stored in its place.
          value_["fields"] = fields ? *fields : JSONValue::array();
          changed();
        },
        *services_.texts, this);
    surveyEditor_ = new ConfigurationEditorModel(
        [this] {
          const JSONValue* survey = value_.member("surveyJson");
          return survey && survey->isObject() ? *survey : JSONValue::object();
        },
        [this](JSONValue object) {
          value_["surveyJson"] = std::move(object);
          changed();
        },
        *services_.texts, this);
    draftEditor_ = new ConfigurationEditorModel([this] { return draft_; },
                                                [this](JSONValue object) {
                                                  // The draft is separate from the entry, so only the
                                                  // AI properties need to be read again.
                                                  draft_ = std::move(object);
                                                  Q_EMIT aiChanged();
                                                },
                                                *services_.texts, this);
    Q_EMIT editorsChanged();
    return;
  }
  // The entry or the draft may have been replaced as a whole, which the editors do not learn by
  // themselves.
  fieldsEditor_->refresh();
  surveyEditor_->refresh();
  draftEditor_->refresh();
}

void TemplateEditorModel::load() {
  loading_ = true;
  Q_EMIT stateChanged();
  NativeAdminModel* admin = services_.admin;
  const std::string missing = t("BRANDING.TEMPLATE_UPLOAD_ERROR");
  // A load started meanwhile (after a save) overtakes this one.
  startLatestLoad(
      jobs_, this, loads_,
      [admin, school = school_, id = id_, missing](std::stop_token stop) {
        Loaded loaded;
        loaded.scope = documentTemplateScope(*admin, school, stop);
        if (id) {
          // The template may have been deleted since the list was shown; the load then fails with
          // the upload error text instead of opening an empty entry.
          auto entry = templateWithID(loaded.scope.templates, *id);
          if (!entry) throw AdminFailure(missing);
          loaded.entry = editorTemplateEntry(*entry);
          // The options are fetched only where the audience can be changed. Otherwise they stay an
          // empty map, and the audience rows are just the ids already chosen.
          if (!school.empty() && loaded.scope.canEdit)
            loaded.options = documentTemplateAudience(*admin, loaded.scope.school, loaded.scope.departments, stop);
        } else {
          loaded.entry = editorTemplateEntry(JSONValue::object());
        }
        if (!loaded.options.isObject()) loaded.options = JSONValue::object();
        return loaded;
      },
      [this](Loaded loaded) {
        options_ = std::move(loaded.options);
        scope_ = std::move(loaded.scope);
        // The entry and its original start equal, defaults included, so filling in a missing
        // "description" does not count as a change.
        value_ = loaded.entry;
        original_ = std::move(loaded.entry);
        error_.clear();
        loading_ = false;
        // The editors read the entry through their callbacks, so this must follow the assignments
        // above.
        makeEditors();
        changed();
        Q_EMIT stateChanged();
        Q_EMIT finished();
      },
      [this](std::exception_ptr failure) {
        // The scope and entry of an earlier load stay. If the first load fails there is no scope,
        // so canEdit() is false and the setters do nothing.
        error_ = toQString(services_.admin->errorMessage(failure));
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT finished();
      });
}

template <class Operation, class Done>
bool TemplateEditorModel::run(Operation operation, Done done) {
  // `done` runs before the signals, so whoever hears finished() sees its results. After a save
  // `done` starts a new load, which later sends a finished() of its own.
  return startFramedShown(jobs_, this, *services_.admin, working_, error_, std::move(operation),
                          [this] { Q_EMIT stateChanged(); },
                          [this, done = std::move(done)](bool completed) {
                            done(completed);
                            Q_EMIT stateChanged();
                            Q_EMIT finished();
                          });
}

void TemplateEditorModel::save() {
  // canSave() does not look at a running operation, hence the separate check.
  if (!id_ || !scope_ || working_ || !canSave()) return;
  // The record is based on the entry as it was loaded, without the defaults the editor filled in.
  const auto stored = templateWithID(scope_->templates, *id_);
  if (!stored) return;
  const auto record = makeTemplateRecord(*stored, value_, isSchool(), std::chrono::system_clock::now());
  if (!record) {
    // The edits stay for another try.
    error_ = toQString(t("BRANDING.SAVE_ERROR"));
    Q_EMIT stateChanged();
    Q_EMIT finished();
    return;
  }
  // Once saved the editor loads again, its changes then the stored ones.
  run([list = replacingTemplateByID(scope_->templates, *record), scope = *scope_](
          NativeAdminModel& admin, std::stop_token stop) { saveDocumentTemplates(admin, list, scope, stop); },
      [this](bool completed) {
        // After a failed save nothing is loaded, so the edits are still there and still count as
        // changes.
        if (completed) load();
      });
}

void TemplateEditorModel::showDocument(const std::filesystem::path& docx, const std::filesystem::path& pdf) {
  // Each preview adds two files, and closing the pages does not remove them; they stay until the
  // editor is destroyed.
  previewFiles_.push_back(docx);
  previewFiles_.push_back(pdf);
  pages_ = QUrl::fromLocalFile(QString::fromStdString(pdf.string()));
  Q_EMIT pagesChanged();
}

void TemplateEditorModel::previewTemplate() {
  if (working_ || !scope_ || !id_) return;
  backend::ObjectStorage* storage = services_.storage;
  // The job fills this and the GUI callback reads it after the job has ended. The job draws the
  // original entry and not the edited one, so unsaved edits do not affect the preview.
  auto drawn = std::make_shared<DrawnFiles>();
  run(
      [storage, drawn, entry = original_](NativeAdminModel& admin, std::stop_token stop) {
        if (storage == nullptr) throw unavailable("no storage");
        drawn->document = drawnDocument(downloadDocumentTemplate(admin, *storage, entry, stop));
      },
      [this, drawn](bool completed) {
        if (!completed) return;
        // From here the files belong to the editor; without this mark they would be deleted while
        // they are shown.
        drawn->taken = true;
        showDocument(drawn->document.docx, drawn->document.pdf);
      });
}

void TemplateEditorModel::closePages() {
  if (pages_.isEmpty()) return;
  pages_.clear();
  Q_EMIT pagesChanged();
}

void TemplateEditorModel::openFormPreview() {
  // The preview is made from the entry as it is now. Calling this again while one is open keeps
  // that one, so it has to be closed first to show later edits.
  if (formPreview_) return;
  formPreview_ = new TemplateFormPreview(value_, this);
  Q_EMIT formPreviewChanged();
}

void TemplateEditorModel::closeFormPreview() {
  if (!formPreview_) return;
  // QML may still be using the object in this turn of the event loop, so its deletion waits, while
  // the cleared pointer makes the property null at once.
  formPreview_->deleteLater();
  formPreview_.clear();
  Q_EMIT formPreviewChanged();
}

void TemplateEditorModel::close() {
  if (busy()) return;
  // Values typed back to what was loaded are no change; a proposal not yet
  // applied is one.
  if (hasChanges()) unsaved_.change();
  else unsaved_.clear();
  // False means that the question is now open; leave() or cancelLeave() answers it.
  if (!unsaved_.requestLeave()) {
    Q_EMIT askingChanged();
    return;
  }
  Q_EMIT closed();
}

void TemplateEditorModel::cancelLeave() {
  if (!unsaved_.leaveAsked()) return;
  unsaved_.stay();
  Q_EMIT askingChanged();
}

// Closes without checking for changes again; the edits are lost with the editor.
void TemplateEditorModel::leave() {
  unsaved_.clear();
  Q_EMIT askingChanged();
  Q_EMIT closed();
}

void TemplateEditorModel::setRequest(const QString& value) {
  if (request() == value) return;
  request_ = value.toStdString();
  Q_EMIT aiChanged();
}

bool TemplateEditorModel::canGenerate() const {
  return canEdit() && canRequestTemplateProposal(request_, id_.has_value(), value_, original_);
}

QString TemplateEditorModel::proposalName() const {
  const auto name = proposal_ ? proposal_->string("name") : std::nullopt;
  return name ? toQString(*name) : QString();
}

QString TemplateEditorModel::proposalDescription() const {
  const auto description = proposal_ ? proposal_->string("description") : std::nullopt;
  return description ? toQString(*description) : QString();
}

QStringList TemplateEditorModel::proposalParagraphs() const {
  QStringList out;
  const JSONValue* paragraphs = proposal_ ? proposal_->member("paragraphs") : nullptr;
  if (!paragraphs || !paragraphs->isArray()) return out;
  // One entry that is not an object empties the whole list: of three paragraphs with a plain text
  // as the second, none is shown. Checking all of them first avoids a partial text.
  for (const auto& paragraph : *paragraphs->arrayValue())
    if (!paragraph.isObject()) return {};
  // A paragraph without a text keeps its place as an empty one.
  for (const auto& paragraph : *paragraphs->arrayValue()) out.push_back(toQString(paragraph.string("text").value_or("")));
  return out;
}

template <class Then, class Done>
void TemplateEditorModel::author(JSONValue payload, Then then, Done done) {
  // `then` runs on the job thread, so it must not touch the editor; it gets the school and the
  // answer as arguments. An exception there ends the operation as not completed.
  run(
      [school = school_, payload = std::move(payload), then = std::move(then)](NativeAdminModel& admin,
                                                                              std::stop_token stop) {
        then(admin, school, callTemplateFunction(admin, "authorDocumentTemplateWithAi", school, payload, stop), stop);
      },
      std::move(done));
}

void TemplateEditorModel::generate() {
  if (working_ || !canGenerate()) return;
  // After an apply the draft goes along, so a further request can build on it. The revision is
  // passed but left out of the payload for "propose".
  JSONValue payload = templateAuthoringPayload("propose", revision_, id_, draft_);
  payload["prompt"] = request_;
  auto proposed = std::make_shared<JSONValue>();
  author(
      std::move(payload),
      [proposed](NativeAdminModel&, const std::string&, JSONValue answer, std::stop_token) {
        const auto revision = answer.string("revision");
        // Previewing and saving the draft send this revision back, so an answer without one is
        // refused. The earlier proposal and revision then stay.
        if (!revision || revision->empty()) throw unavailable("the proposal has no revision");
        *proposed = std::move(answer);
      },
      [this, proposed](bool completed) {
        if (!completed) return;
        // Reading it without a check relies on the job having refused an answer with no revision.
        revision_ = *proposed->string("revision");
        const JSONValue* draft = proposed->member("draft");
        // An answer whose "draft" is missing or not an object also clears an earlier proposal.
        proposal_ = draft && draft->isObject() ? std::optional<JSONValue>(*draft) : std::nullopt;
        changed();
      });
}

void TemplateEditorModel::askApply() {
  if (!proposal_ || busy()) return;
  applying_ = true;
  Q_EMIT askingChanged();
}

void TemplateEditorModel::cancelApply() {
  if (!applying_) return;
  applying_ = false;
  Q_EMIT askingChanged();
}

void TemplateEditorModel::apply() {
  applying_ = false;
  Q_EMIT askingChanged();
  // The proposal becomes the draft before makeEditors() runs, so that the draft editor shows the
  // new content. An earlier draft and its edits are replaced.
  if (proposal_) draft_ = *proposal_;
  proposal_.reset();
  // From now on hasChanges() is true and canSave() false, and previewDraft() and saveDraft() start
  // to work.
  savingAi_ = true;
  makeEditors();
  changed();
}

void TemplateEditorModel::previewDraft() {
  if (working_ || !savingAi_) return;
  auto drawn = std::make_shared<DrawnFiles>();
  // The payload holds a copy of the draft, so edits made while the sample is being drawn do not
  // show in it.
  author(
      templateAuthoringPayload("preview", revision_, id_, draft_),
      [drawn](NativeAdminModel&, const std::string&, const JSONValue& answer, std::stop_token) {
        // The answer carries the sample as base64 text. It is written to a Word file first, which
        // is removed again if its pages cannot be drawn.
        drawn->document = drawnDocument(writeTemplateSample(answer.member("sampleBase64")));
      },
      [this, drawn](bool completed) {
        if (!completed) return;
        drawn->taken = true;
        showDocument(drawn->document.docx, drawn->document.pdf);
      });
}

void TemplateEditorModel::saveDraft() {
  if (working_ || !savingAi_) return;
  author(
      templateAuthoringPayload("save", revision_, id_, draft_),
      [](NativeAdminModel& admin, const std::string& school, const JSONValue&, std::stop_token stop) {
        // This runs only after the backend has answered the save. If it throws, the operation
        // counts as failed and the draft stays marked as unsaved.
        releaseTemplateFiles(admin, school, stop);
      },
      [this](bool completed) {
        if (!completed) return;
        // The marks are cleared before closed() goes out, so the editor has no unsaved draft when
        // the list takes it away.
        savingAi_ = false;
        proposal_.reset();
        changed();
        // run() still sends signals from this object afterwards, so a receiver must not delete the
        // editor directly in its handler.
        Q_EMIT closed();
      });
}

}  // namespace corvane::app::admin
