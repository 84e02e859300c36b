/*
 * Holds one workflow while it is edited: offers its fields, step rows and validation messages to a
 * QML window, and loads, saves, publishes and fetches AI proposals for it. open() has to come
 * first, since it fills document_ and takes savedSnapshot_, the measure for unsaved changes. An
 * edit changes document_ and then passes through fieldsEdited() or graphEdited(), which drop the
 * cached rows before they signal. Calls to the server run as jobs on worker_, and their results
 * reach the members only in a postQueued step back on the model, after a check that the model
 * still exists.
 */
#include "workflows/workflow_editor_model.h"

#include <algorithm>

#include <QPointer>
#include <QQmlEngine>

#include "assistants/assistant_backend.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/flamelink_store.h"
#include "ui/gui_tasks.h"
#include "assistants/file_library.h"
#include "assistants/tool_catalogue.h"
#include "ui/qt_conversions.h"
#include "workflows/graph/output_schema.h"
#include "workflows/graph/step_config.h"
#include "workflows/graph/step_switches.h"
#include "workflows/graph/workflow_validation.h"
#include "workflows/workflow_intake_designer.h"
#include "workflows/workflow_preset_catalogue.h"
#include "workflows/workflow_settings_draft.h"
#include "workspace/background_work.h"

namespace corvane::workflows {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONObject;
using core::JSONValue;

namespace {

constexpr const char* kProposeFunction = "proposeWorkflowWithAi";
// Nine minutes, passed along with the proposal call only.
constexpr double kProposeTimeoutSeconds = 540;
// The number of earlier chat messages sent with a new prompt; older ones stay in the window's list
// but are not sent.
constexpr std::size_t kAiHistory = 12;
// Counted after trimming, in code points; a prompt of exactly 10000 still goes through.
constexpr qsizetype kMaxPromptCharacters = 10000;
// Shared by applyLoaded() and write(), so opening such a workflow and trying to save it show the
// same message.
constexpr std::string_view kUnreadableGraph = "SHARED.WORKFLOW.STORED_GRAPH_UNREADABLE";

// A revision conflict is the callable error "aborted".
bool isConflict(const std::exception_ptr& error) {
  // An exception_ptr can only be inspected by rethrowing it. A null pointer skips the throw, and
  // an exception of another type is swallowed by the last handler, so both count as no conflict.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    return e.code() == backend::FunctionsErrorCode::aborted;
  } catch (...) {
  }
  return false;
}

// The icon the window draws for a node type's symbol: the symbol itself,
// or the nearest one the application's icon set holds.
QString iconOf(std::string_view symbol) {
  // The views point at string literals, so the table stays valid for the whole run.
  static const std::pair<std::string_view, std::string_view> kNearest[] = {
      {"function", "chevron.left.forwardslash.chevron.right"},
      {"square.stack.3d.up", "shippingbox"},
      {"arrow.triangle.merge", "checkmark.seal"},
      {"arrow.right", "chevron.right"},
      {"hand.thumbsup", "hand.raised"},
  };
  for (const auto& [from, to] : kNearest)
    if (from == symbol) return QString::fromUtf8(to.data(), static_cast<qsizetype>(to.size()));
  // A symbol without an entry in the table passes through unchanged. The length is given
  // explicitly because a string_view need not end in a null character.
  return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

QVariantList textList(const std::vector<std::string>& texts) {
  QVariantList out;
  for (const auto& t : texts) out.push_back(app::toQString(t));
  return out;
}

// A key that is missing and a value that is not a string both give the fallback; a stored number
// is not turned into text.
std::string textIn(const JSONObject& config, std::string_view key, std::string fallback = {}) {
  const JSONValue* value = config.find(key);
  return value != nullptr && value->isString() ? *value->stringValue() : fallback;
}

}  // namespace

// Without a recordId the workflow is new and gets its id here, so the first save and every later
// call use the same one. isNew_ then decides whether open() fetches a record and whether a write
// sends a revision.
WorkflowEditorModel::WorkflowEditorModel(Services services, std::optional<std::string> recordId, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      workflowId_(recordId.value_or(core::randomUuid())),
      isNew_(!recordId.has_value()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  // lookup() and write() call texts and now without testing them, so both need a value from here
  // on. The other optional services are tested where they are used.
  if (!services_.texts) services_.texts = applicationTexts();
  if (!services_.now)
    services_.now = [] { return assistants::isoMillisText(backend::Timestamp::fromTimePoint(std::chrono::system_clock::now())); };
}

// Defaulted here and not inline, where WorkerQueue is a complete type, as the deleter of the
// unique_ptr requires.
WorkflowEditorModel::~WorkflowEditorModel() = default;

std::string WorkflowEditorModel::lookup(std::string_view key, const foundation::TextParams& params) const {
  return services_.texts(key, params);
}

QString WorkflowEditorModel::text(const QString& key, const QVariantMap& params) const {
  // Relies on the constructor having filled in texts; an empty std::function would throw here.
  foundation::TextParams filled;
  // Each parameter goes in as its QVariant text, so the number 3 fills a placeholder as "3".
  for (auto it = params.begin(); it != params.end(); ++it) filled[app::toStdString(it.key())] = app::toStdString(it.value().toString());
  return app::toQString(lookup(app::toStdString(key), filled));
}

QString WorkflowEditorModel::workflowId() const { return app::toQString(workflowId_); }

// The settings sheet.

QObject* WorkflowEditorModel::settingsDraft() {
  auto* draft = new WorkflowSettingsDraft(*this);
  // Hands the draft to the QML engine, which deletes it once no script or binding refers to it any
  // more; C++ must not delete it as well.
  QQmlEngine::setObjectOwnership(draft, QQmlEngine::JavaScriptOwnership);
  // The engine may collect the draft before the scopes arrive, so the callback holds a weak
  // pointer and tests it. With no functions service the callback runs at once, before the draft is
  // returned.
  QPointer<WorkflowSettingsDraft> target(draft);
  requestOwnerships(draft, [target](std::vector<JSONObject> scopes) {
    if (WorkflowSettingsDraft* d = target.data()) d->setScopes(std::move(scopes));
  });
  return draft;
}

QObject* WorkflowEditorModel::intakeDesigner(const QString& form) {
  std::string language = services_.language ? services_.language() : std::string();
  // A missing language service and one that answers with an empty text both end in Dutch.
  if (language.empty()) language = "nl";
  // The designer gets its texts through a callback into this model, so the model has to outlive
  // it.
  auto* designer = new WorkflowIntakeDesigner(
      form, std::move(language), [this](const QString& key, const QVariantMap& params) { return text(key, params); });
  QQmlEngine::setObjectOwnership(designer, QQmlEngine::JavaScriptOwnership);
  return designer;
}

void WorkflowEditorModel::requestOwnerships(QObject* receiver, std::function<void(std::vector<JSONObject>)> done) {
  // Calls done directly, within this call, so a caller must be ready for the answer before
  // requestOwnerships() returns.
  if (services_.functions == nullptr) {
    done(ownershipScopes(nullptr));
    return;
  }
  // The server is asked about a stored workflow by its id. A new one is not stored yet, so the
  // session's school goes instead, or nothing but the type when the session has none.
  DocumentData payload{{"type", DocumentValue("workflow")}};
  if (isNew_) {
    if (const auto& school = services_.context.session.schoolID) payload["schoolId"] = DocumentValue(*school);
  } else {
    payload["id"] = DocumentValue(workflowId_);
  }
  QPointer<QObject> target(receiver);
  worker_->post([this, target, payload = std::move(payload), done = std::move(done)](std::stop_token stop) {
    // Stays empty when the call throws and also when the answer has no "ownerships"; both reach
    // ownershipScopes() as a null pointer.
    std::optional<JSONValue> ownerships;
    try {
      const DocumentData answer =
          assistants::AssistantBackend(*services_.functions, services_.context.tenant.tenant).call("editor", payload, stop);
      if (auto found = answer.find("ownerships"); found != answer.end()) ownerships = found->second.toJSON();
    } catch (...) {
      // Refused or unreachable: the personal scope alone, without a message.
    }
    // Posted even after a failure, so done runs once per request unless the receiver is gone by
    // then.
    app::postQueued(this, [target, ownerships, done] {
      if (target.isNull()) return;
      done(ownershipScopes(ownerships ? &*ownerships : nullptr));
    });
  });
}

// Changes the document in memory only; the settings are stored with the next save or publish.
// Clearing the expiry of the chosen files does not wait for that and is queued straight away.
void WorkflowEditorModel::applySettings(const WorkflowSettings& settings, const std::vector<JSONObject>& scopes) {
  const WorkflowSettings::Signer signer{services_.context.tenant.tenant, services_.context.session.schoolID,
                                        services_.studentOnly};
  settings.applyTo(document_, isNew_, scopes, signer);
  fieldsEdited();
  // Files and images share one list here because both are looked up by name in the same
  // collection.
  std::vector<std::string> names = settings.files;
  names.insert(names.end(), settings.images.begin(), settings.images.end());
  clearFileExpiry(std::move(names));
}

// The chosen library files stop expiring: each of the user's own records
// that has an expiry gets none, one after the other; a failure skips that
// file silently.
void WorkflowEditorModel::clearFileExpiry(std::vector<std::string> names) {
  if (names.empty() || services_.backend == nullptr) return;
  // The job gets copies of the user and tenant and the bare backend pointer, so it never touches
  // the model. The backend itself has to stay alive until the job ends.
  backend::Backend* store = services_.backend;
  const std::string uid = services_.context.uid;
  const std::string tenant = services_.context.tenant.tenant;
  worker_->post([store, uid, tenant, names = std::move(names)](std::stop_token stop) {
    foundation::FlamelinkStore records(*store, uid, tenant);
    for (const std::string& name : names) {
      // Tested between files, so a stop leaves the remaining names as they were.
      if (stop.stop_requested()) return;
      try {
        // The match on the creator keeps other people's records with the same file name out. Of
        // several own records with that name, limit(1) lets one through.
        const auto request = backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
                                 .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(uid))
                                 .whereEqualTo(backend::FieldPath("file"), DocumentValue(name))
                                 .limit(1);
        const auto found = records.database("bestanden").query(request);
        if (found.documents.empty() || !found.documents.front().exists()) continue;
        const backend::DocumentSnapshot& doc = found.documents.front();
        const DocumentValue* expiry = doc.get(backend::FieldPath("vervaltOp"));
        // A record without an expiry is left alone, which spares a needless write.
        if (expiry == nullptr || expiry->isNull()) continue;
        // Sends the one field with a null value, the same state that the test above treats as no
        // expiry.
        records.upsert("bestanden", doc.id(), {{"vervaltOp", DocumentValue(nullptr)}}, "publish", stop);
      } catch (const std::exception&) {
      }
    }
  });
}

void WorkflowEditorModel::setError(const QString& error) {
  // An unchanged message emits nothing. The functions that end a write set error_ directly, since
  // they change notice_ too and announce both with one signal.
  if (error_ == error) return;
  error_ = error;
  Q_EMIT messagesChanged();
}

// Generates a getter and a setter for a text member of document_. The setter returns on an equal
// value, so an input field that writes back what it has just read starts no new round of signals;
// a real change ends in fieldsEdited().
#define CORVANE_TEXT_FIELD(Getter, Setter, member)                \
  QString WorkflowEditorModel::Getter() const { return app::toQString(document_.member); } \
  void WorkflowEditorModel::Setter(const QString& value) {       \
    const std::string next = app::toStdString(value);                        \
    if (next == document_.member) return;                         \
    document_.member = next;                                      \
    fieldsEdited();                                               \
  }
CORVANE_TEXT_FIELD(name, setName, name)
CORVANE_TEXT_FIELD(summary, setSummary, summary)
CORVANE_TEXT_FIELD(model, setModel, model)
CORVANE_TEXT_FIELD(systemPrompt, setSystemPrompt, systemPrompt)
CORVANE_TEXT_FIELD(firstPrompt, setFirstPrompt, firstPrompt)
CORVANE_TEXT_FIELD(sourceText, setSourceText, sourceText)
#undef CORVANE_TEXT_FIELD

#define CORVANE_FLAG_FIELD(Setter, member)          \
  void WorkflowEditorModel::Setter(bool value) {    \
    if (value == document_.member) return;          \
    document_.member = value;                       \
    fieldsEdited();                                 \
  }
CORVANE_FLAG_FIELD(setCanViewFiles, canViewFiles)
CORVANE_FLAG_FIELD(setCanAddFiles, canAddFiles)
CORVANE_FLAG_FIELD(setCanViewImages, canViewImages)
CORVANE_FLAG_FIELD(setCanAddImages, canAddImages)
#undef CORVANE_FLAG_FIELD

void WorkflowEditorModel::forgetRows() const noexcept {
  // Both caches derive from document_, so they are dropped together; steps() and
  // validationMessages() rebuild them on the next read. A change to document_ that skips this
  // would leave the window with old rows and could let write() judge by old messages.
  rows_.reset();
  messages_.reset();
}

// The caches have to go before the signal, because a listener may read steps() while the signal is
// still being delivered. The error is compared as translated text, since error_ keeps no key.
void WorkflowEditorModel::fieldsEdited() {
  forgetRows();  // a row's texts read the workflow's settings too
  // A name given answers the refusal that asked for one.
  if (!document_.isNameMissing() && error_ == app::toQString(lookup("SHARED.WORKFLOW.FILL_REQUIRED"))) setError({});
  Q_EMIT fieldsChanged();
}

// For changes to steps or links and for replacing the whole document, as loading and restoring do.
// Unlike fieldsEdited(), it leaves the error message alone.
void WorkflowEditorModel::graphEdited() {
  forgetRows();
  Q_EMIT graphChanged();
  Q_EMIT fieldsChanged();  // the unsaved-changes flag follows the graph
}

bool WorkflowEditorModel::hasUnsavedChanges() const {
  // An empty snapshot means that nothing has been opened yet, which does not count as a change.
  // Because whole snapshots are compared, typing a letter and deleting it again brings this back
  // to false.
  return !savedSnapshot_.empty() && document_.snapshot() != savedSnapshot_;
}

QString WorkflowEditorModel::title() const {
  if (!document_.name.empty()) return app::toQString(document_.name);
  // Only a workflow without a name gets here; its title changes from new to edit once the first
  // save has cleared isNew_.
  return app::toQString(lookup(isNew_ ? "SHARED.WORKFLOW.NEW_TITLE" : "SHARED.WORKFLOW.EDIT_TITLE"));
}

QString WorkflowEditorModel::statusText() const { return app::toQString(lookup(document_.statusKey())); }

QString WorkflowEditorModel::versionText() const {
  const auto active = document_.activeVersion();
  // Empty unless the active version is both known and published, so a draft shows no version at
  // all.
  if (!document_.hasPublishedActiveVersion() || !active) return {};
  return app::toQString(lookup("SHARED.WORKFLOW.PUBLISHED_VERSION", {{"version", std::to_string(*active)}}));
}

QVariantList WorkflowEditorModel::steps() const {
  // Built on the first read after an edit and reused until forgetRows(), so several bindings
  // reading the list cost one validation.
  if (!rows_) rows_ = buildRows();
  return *rows_;
}

QVariantList WorkflowEditorModel::buildRows() const {
  const auto& g = document_.graph;
  // The whole graph is validated once and each row then picks its own issues by step id.
  const graph::Validation validation = graph::validate(g.steps, g.links, services_.texts);
  // Built once for this graph and shared by all the target and move checks below; it describes the
  // graph as it is now and must not be kept across an edit.
  const LinkIndex index(g);
  QVariantList rows;
  // Rows follow the display order derived from the links, not the order in which the steps are
  // stored; routeChoices() uses the stored order.
  for (const WorkflowStep& step : graph::displayOrder(g.steps, g.links)) {
    const graph::NodeType& row = graph::nodeType(step.type);
    QVariantList routes;
    const std::vector<std::string> branches = graph::conditionBranches(step);
    // A route has three states. Unlinked, both target and targetLabel are empty. Linked to an
    // existing step, both come from that step, though its label may be blank. Linked to an id that
    // no step has, target holds the id and targetLabel is empty.
    auto addRoutes = [&](const std::vector<std::string>& handles, bool required) {
      for (const std::string& handle : handles) {
        const auto target = index.target(step.id, handle);
        const WorkflowStep* to = target ? index.step(*target) : nullptr;
        routes.push_back(QVariantMap{{"handle", app::toQString(handle)},
                                     {"label", app::toQString(graph::routeLabel(handle, branches, services_.texts))},
                                     {"target", target ? app::toQString(*target) : QString()},
                                     {"targetLabel", to != nullptr ? app::toQString(to->label) : QString()},
                                     {"required", required}});
      }
    };
    // Required handles come first in the list, so a view that keeps the order shows them above the
    // optional ones.
    addRoutes(graph::requiredHandles(step), true);
    addRoutes(graph::optionalRoutes(step), false);
    auto issues = validation.nodeIssues.find(step.id);
    // The configuration in short, as stored: what the step's type says.
    std::string details;
    if (step.type == graph::kApproval) {
      details = textIn(step.config, "question");
    } else if (step.type == graph::kEnd) {
      details = textIn(step.config, "eindBericht");
    } else if (step.type == graph::kCondition) {
      for (const std::string& branch : graph::conditionBranches(step)) {
        // Blank branches are left out, so the branches "A", "" and "B" give two lines, A and B,
        // with no empty line between them.
        if (branch.empty()) continue;
        if (!details.empty()) details += '\n';
        details += branch;
      }
    } else if (step.type == graph::kStart) {
      // Configured only by a form the sheet can read too.
      details = storedIntakeForm(step.config) != nullptr ? lookup("SHARED.WORKFLOW.INTAKE_FORM_CONFIGURED")
                                                         : std::string();
    } else {
      // Step types without a case of their own show the system prompt from their configuration.
      details = stepSystemPrompt(step.config);
    }
    // The two move flags only ask whether a move is possible; moveUpPlan() gives a plan when there
    // is one, and nothing is moved here.
    rows.push_back(QVariantMap{
        {"id", app::toQString(step.id)},
        {"type", app::toQString(step.type)},
        {"label", app::toQString(step.label)},
        {"description", app::toQString(step.description)},
        {"typeLabel", app::toQString(lookup(row.labelKey))},
        {"symbol", app::toQString(std::string(row.symbol))},
        {"icon", iconOf(row.symbol)},
        {"issues", issues == validation.nodeIssues.end() ? QVariantList{} : textList(issues->second)},
        {"routes", routes},
        {"canMoveUp", g.moveUpPlan(step.id, index).has_value()},
        {"canMoveDown", g.canMoveDown(step.id, index)},
        {"details", app::toQString(details)},
    });
  }
  return rows;
}

QStringList WorkflowEditorModel::validationMessages() const {
  // A cache of its own, filled by a separate validation, so reading the messages does not build
  // the rows. write() refuses as long as this list is not empty.
  if (!messages_) {
    QStringList out;
    for (const auto& m : graph::validate(document_.graph.steps, document_.graph.links, services_.texts).messages)
      out.push_back(app::toQString(m));
    messages_ = std::move(out);
  }
  return *messages_;
}

QVariantList WorkflowEditorModel::nodeTypes() const {
  // The palette's two groups; a workflow has its one start, and function
  // steps are not added by hand.
  static constexpr std::pair<std::string_view, std::string_view> kPalette[] = {
      {"llm", "SHARED.WORKFLOW.NODE_GROUP_CORE"},        {"subagent", "SHARED.WORKFLOW.NODE_GROUP_CORE"},
      {"evaluate", "SHARED.WORKFLOW.NODE_GROUP_CORE"},   {"note", "SHARED.WORKFLOW.NODE_GROUP_CORE"},
      {"end", "SHARED.WORKFLOW.NODE_GROUP_CORE"},        {"condition", "SHARED.WORKFLOW.NODE_GROUP_LOGIC"},
      {"approval", "SHARED.WORKFLOW.NODE_GROUP_LOGIC"},  {"passthrough", "SHARED.WORKFLOW.NODE_GROUP_LOGIC"},
  };
  // Entries come out in the order of the table above, and a step type is offered only if it has a
  // line there.
  QVariantList out;
  for (const auto& [type, group] : kPalette) {
    const graph::NodeType& row = graph::nodeType(type);
    out.push_back(QVariantMap{{"type", app::toQString(std::string(row.type))},
                              {"label", app::toQString(lookup(row.labelKey))},
                              {"description", app::toQString(lookup(row.descriptionKey))},
                              {"symbol", app::toQString(std::string(row.symbol))},
                              {"icon", iconOf(row.symbol)},
                              {"group", app::toQString(lookup(group))}});
  }
  return out;
}

// aiError_ holds a text key that is translated on each read, unlike error_, which holds the
// finished text.
QString WorkflowEditorModel::aiErrorText() const { return aiError_.isEmpty() ? QString() : app::toQString(lookup(app::toStdString(aiError_))); }

// Opening.

WorkflowEditorModel::Loaded WorkflowEditorModel::loadBlocking(std::stop_token stop) const {
  // Blocks until the server answers, so it belongs on the worker. It uses the functions service
  // without a test; both callers return early when there is none.
  assistants::AssistantBackend client(*services_.functions, services_.context.tenant.tenant);
  const DocumentData editor =
      client.call("editor", {{"id", DocumentValue(workflowId_)}, {"type", DocumentValue("workflow")}}, stop);
  // The revision was fetched before the record on purpose: if someone else writes between the two
  // calls, the revision is older than the record and a later save ends in a conflict. The other
  // way round, an old record could be saved under a new revision and overwrite that work.
  Loaded loaded;
  loaded.record = client.read(workflowId_, stop);
  // A missing revision or one that is not a string leaves the field empty, and loading still
  // succeeds.
  if (auto found = editor.find("revision"); found != editor.end() && found->second.stringValue() != nullptr)
    loaded.revision = *found->second.stringValue();
  return loaded;
}

void WorkflowEditorModel::applyLoaded(const Loaded& loaded) {
  // The revision and the record are replaced together, because the next write sends this revision
  // and takes the school from this record.
  revision_ = loaded.revision;
  storedRecord_ = loaded.record;
  // The JSON form feeds the document, while storedRecord_ keeps the typed values, among them the
  // school reference that wireFields() copies.
  const JSONValue record = backend::documentDataToJSON(loaded.record);
  document_.applyRecord(record.isObject() ? *record.objectValue() : JSONObject{}, services_.texts);
  // Taken after the record has been applied, so a workflow that has just been opened shows no
  // unsaved changes.
  savedSnapshot_ = document_.snapshot();
  if (document_.storedGraphUnreadable) setError(app::toQString(lookup(kUnreadableGraph)));
  graphEdited();
  Q_EMIT stateChanged();
}

void WorkflowEditorModel::open(const QString& presetId, const QString& defaultModel) {
  if (!isNew_) {
    if (services_.functions == nullptr) {
      loading_ = false;
      Q_EMIT stateChanged();
      return;
    }
    // The job uses this for the blocking load; the weak pointer is for the queued step, which may
    // run after the editor has closed.
    QPointer<WorkflowEditorModel> self(this);
    worker_->post([this, self](std::stop_token stop) {
      std::optional<Loaded> loaded;
      std::string failure;
      try {
        loaded = loadBlocking(stop);
      } catch (...) {
        failure = assistants::friendlyErrorMessage(std::current_exception());
      }
      // Exactly one of loaded and failure is meaningful. loading_ ends and opened() is emitted in
      // either case, so a failed load also lets the window go on, with the error showing.
      app::postQueued(this, [self, loaded, failure] {
        WorkflowEditorModel* m = self.data();
        if (m == nullptr) return;
        if (loaded) m->applyLoaded(*loaded);
        else m->setError(app::toQString(failure));
        m->loading_ = false;
        Q_EMIT m->stateChanged();
        Q_EMIT m->opened();
      });
    });
    return;
  }
  // An empty presetId gives the blank graph whatever the lookup returns, and so does an id for
  // which there is no preset.
  if (auto preset = presetInCurrentEdition(app::toStdString(presetId)); preset && !presetId.isEmpty())
    document_.applyPreset(*preset, services_.texts);
  else
    document_.resetToBlankGraph(services_.texts);
  // The model comes from the preset, else from the caller's default, else from the services. It is
  // filled in before the snapshot below, so that choosing a default does not count as an unsaved
  // change.
  if (document_.model.empty()) document_.model = defaultModel.isEmpty() ? services_.defaultModel : app::toStdString(defaultModel);
  savedSnapshot_ = document_.snapshot();
  loading_ = false;
  graphEdited();
  Q_EMIT stateChanged();
  Q_EMIT opened();
}

void WorkflowEditorModel::restoreSavedState() {
  // Goes back to the state of the last open or successful write, without asking the server.
  // revision_ stays, as nothing was stored in between.
  document_.restore(savedSnapshot_);
  graphEdited();
}

// Editing.

QString WorkflowEditorModel::addStep(const QString& type, const QString& after) {
  // An empty text from QML means no anchor and becomes nullopt, so the graph never has to look for
  // a step with an empty id.
  const std::optional<std::string> anchor = after.isEmpty() ? std::nullopt : std::optional(app::toStdString(after));
  const std::string id = document_.graph.addStep(app::toStdString(type), anchor, services_.texts);
  graphEdited();
  // The new step's id goes back to the caller, which has no other way to tell it from the existing
  // steps.
  return app::toQString(id);
}

void WorkflowEditorModel::removeStep(const QString& id) {
  document_.graph.removeStep(app::toStdString(id));
  graphEdited();
}

// An empty target is passed on as nullopt, meaning no target step, and is not taken for an id.
void WorkflowEditorModel::connectRoute(const QString& source, const QString& handle, const QString& target) {
  document_.graph.connect(app::toStdString(source), app::toStdString(handle),
                          target.isEmpty() ? std::nullopt : std::optional(app::toStdString(target)));
  graphEdited();
}

void WorkflowEditorModel::moveUp(const QString& id) {
  document_.graph.moveUp(app::toStdString(id));
  graphEdited();
}

void WorkflowEditorModel::moveDown(const QString& id) {
  document_.graph.moveDown(app::toStdString(id));
  graphEdited();
}

void WorkflowEditorModel::removeBrokenLinks() {
  // Signals only if something was removed, so calling this on a sound graph leaves the cached rows
  // in place.
  if (document_.graph.removeBrokenLinks() > 0) graphEdited();
}

namespace {




// An evaluate step's schema fields for its sheet, in name order: {name,
// type, values, custom}; `custom` is the stored text a custom field shows.
QVariantList schemaRows(const WorkflowStep& step) {
  QVariantList rows;
  for (const SchemaField& field : schemaFields(step.config.find("outputSchema"))) {
    QString custom;
    // A stored string is shown as it is, without quotes; other JSON is shown as its JSON text. For
    // fields that were not loaded as custom the text stays empty.
    if (field.loaded && field.loaded->first == "custom" && field.original)
      custom = app::toQString(field.original->isString() ? *field.original->stringValue() : field.original->jsonString());
    rows.push_back(QVariantMap{{"name", app::toQString(field.name)},
                               {"type", app::toQString(field.type)},
                               {"values", app::toQString(field.values)},
                               {"custom", custom}});
  }
  return rows;
}

// The sheet's schema rows back as fields: a row with an `origin` is the
// stored field of that position, renamed and retyped; one without is new.
std::vector<SchemaField> schemaFieldsFrom(const QVariantList& rows, const WorkflowStep& stored) {
  // An origin is a position in this list, the same one schemaRows() walks, so both must read the
  // stored schema in the same order.
  const std::vector<SchemaField> before = schemaFields(stored.config.find("outputSchema"));
  std::vector<SchemaField> fields;
  for (const QVariant& value : rows) {
    const QVariantMap row = value.toMap();
    // Example with stored fields a and b: one row named c with origin 1 gives a copy of b, renamed
    // c, and a is dropped because no row refers to it. The copy keeps what was loaded with b. A
    // missing, negative or too large origin starts an empty field.
    const int origin = row.value("origin", -1).toInt();
    SchemaField field = origin >= 0 && origin < static_cast<int>(before.size()) ? before[static_cast<std::size_t>(origin)]
                                                                               : SchemaField{};
    field.name = app::toStdString(row.value("name").toString());
    // The default applies only when the row has no type at all; an empty type stays empty.
    field.type = app::toStdString(row.value("type", "string").toString());
    field.values = app::toStdString(row.value("values").toString());
    fields.push_back(std::move(field));
  }
  return fields;
}

bool takesResources(const WorkflowStep& step) { return step.type == graph::kLlm || step.type == graph::kSubagent; }

// A value that is missing or not a map gives an empty result, so a group of switches the sheet
// leaves out names no switch.
std::map<std::string, bool> switchMap(const QVariant& value) {
  std::map<std::string, bool> out;
  const QVariantMap map = value.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) out[app::toStdString(it.key())] = it.value().toBool();
  return out;
}


}  // namespace

StepResources WorkflowEditorModel::resources() const {
  // Read from the document on every call, so the sheet and updateStep() work with the workflow's
  // present tools, servers, files and images.
  return {document_.tools, document_.mcpServers, document_.files, document_.images};
}

QVariantMap WorkflowEditorModel::stepResources(const WorkflowStep& step) const {
  // Only the two step types that use resources get the four lists; the others get an empty map,
  // without even the keys.
  if (!takesResources(step)) return {};
  const StepResources workflow = resources();
  // Combines the step's own switches with the workflow's resources. The at() calls below throw for
  // a name without an entry, so the result has to cover each active tool, file and image.
  const StepSwitches on = StepSwitches::read(step.config, workflow);
  QVariantList tools;
  for (const std::string& tool : workflow.activeTools())
    tools.push_back(QVariantMap{{"id", app::toQString(tool)},
                                {"label", app::toQString(assistants::tools::label(tool))},
                                {"icon", app::toQString(std::string(assistants::tools::icon(tool)))},
                                {"on", on.toolsOn.at(tool)}});
  QVariantList servers;
  for (const JSONObject& server : workflow.activeServers()) {
    const std::string serverKey = serverId(server);
    const JSONValue* name = server.find("name");
    // Servers are looked up more loosely than tools: one without a switch counts as on.
    const auto found = on.serversOn.find(serverKey);
    servers.push_back(QVariantMap{{"id", app::toQString(serverKey)},
                                  {"label", name != nullptr && name->isString() ? app::toQString(*name->stringValue()) : app::toQString(serverKey)},
                                  {"on", found == on.serversOn.end() || found->second}});
  }
  // "name" is the stored file name and serves as the key of the switch; "display" is for showing
  // only and must not be sent back in its place.
  auto named = [](const std::vector<std::string>& names, const std::map<std::string, bool>& switches) {
    QVariantList out;
    for (const std::string& name : names)
      out.push_back(QVariantMap{{"name", app::toQString(name)},
                                {"display", app::toQString(assistants::strippedStoredFileName(name))},
                                {"on", switches.at(name)}});
    return out;
  };
  return {{"tools", tools}, {"servers", servers}, {"files", named(workflow.files, on.filesOn)},
          {"images", named(workflow.images, on.imagesOn)}};
}

QVariantMap WorkflowEditorModel::stepForSheet(const QString& id) const {
  const WorkflowStep* step = document_.graph.step(app::toStdString(id));
  // An unknown id, such as that of a step removed in the meantime, gives an empty map.
  if (step == nullptr) return {};
  const StepSheetFields f = readStepConfig(*step, resources());
  // Stays empty for other step types, even if their configuration yields branches.
  QVariantList branches;
  if (step->type == graph::kCondition)
    for (const auto& b : f.branches) branches.push_back(app::toQString(b));
  return {{"id", app::toQString(step->id)},
          {"type", app::toQString(step->type)},
          {"typeLabel", app::toQString(lookup(graph::nodeType(step->type).labelKey))},
          {"label", app::toQString(f.label)},
          {"description", app::toQString(f.explanation)},
          {"systemPrompt", app::toQString(f.systemPrompt)},
          {"question", app::toQString(f.question)},
          {"branches", branches},
          {"outputType", app::toQString(f.outputType)},
          {"maxIterations", f.maxIterations ? static_cast<qlonglong>(*f.maxIterations) : qlonglong{-1}},
          {"schema", schemaRows(*step)},
          {"intakeForm", app::toQString(f.intakeForm ? f.intakeForm->jsonString() : std::string())},
          {"endMessage", app::toQString(f.endMessage)},
          {"returnRoute", app::toQString(f.returnRoute)},
          {"returnLabel", app::toQString(f.returnLabel)},
          {"waitForInput", f.waitForInput},
          {"itemsSource", app::toQString(f.itemsSource)},
          {"itemLabelField", app::toQString(f.itemLabelField)},
          {"maxParallel", static_cast<int>(std::clamp(f.maxParallel, -1000000LL, 1000000LL))},
          {"resultMemoryKey", app::toQString(f.resultMemoryKey)},
          {"resources", stepResources(*step)}};
}

void WorkflowEditorModel::updateStep(const QString& id, const QVariantMap& changes, const QVariantList& branchOrigins) {
  // Points into the graph itself, so it is used only up to the graph's updateStep() at the end;
  // the edited step is built as a separate value first.
  const WorkflowStep* found = document_.graph.step(app::toStdString(id));
  if (found == nullptr) return;
  // The sheet's fields as stored, with what the sheet changed on top; the
  // codec decides what each type keeps.
  StepSheetFields f = readStepConfig(*found, resources());
  // A key that is absent keeps the stored text, while a key with an empty text clears it. The
  // sheet therefore needs to send only what was changed.
  const auto text = [&](const char* key, std::string& field) {
    if (changes.contains(key)) field = app::toStdString(changes.value(key).toString());
  };
  text("label", f.label);
  text("description", f.explanation);
  text("systemPrompt", f.systemPrompt);
  text("question", f.question);
  text("endMessage", f.endMessage);
  text("returnRoute", f.returnRoute);
  text("returnLabel", f.returnLabel);
  text("itemsSource", f.itemsSource);
  text("itemLabelField", f.itemLabelField);
  text("resultMemoryKey", f.resultMemoryKey);
  text("outputType", f.outputType);
  if (changes.contains("waitForInput")) f.waitForInput = changes.value("waitForInput").toBool();
  if (changes.contains("maxParallel")) f.maxParallel = changes.value("maxParallel").toLongLong();
  if (changes.contains("maxIterations")) {
    // Zero is kept as a number; only a negative value means none.
    const long long rounds = changes.value("maxIterations").toLongLong();
    f.maxIterations = rounds < 0 ? std::nullopt : std::optional(rounds);
  }
  // Replaces the whole list, so a stored field without a row is gone. The stored step is needed to
  // resolve the origins.
  if (changes.contains("schema")) f.schema = schemaFieldsFrom(changes.value("schema").toList(), *found);
  if (changes.contains("branches")) {
    // The two lists run in parallel and are refilled together; they must keep the same length for
    // an origin to belong to its branch.
    f.branches.clear();
    f.branchOrigins.clear();
    const QVariantList typed = changes.value("branches").toList();
    for (qsizetype i = 0; i < typed.size(); ++i) {
      f.branches.push_back(app::toStdString(typed.at(i).toString()));
      // Example: branches A, C, B with origins 0, null, 1 mark A and B as the stored branches 0
      // and 1 and C as new. A list of origins shorter than the branches makes the rest new.
      const bool known = i < branchOrigins.size() && !branchOrigins.at(i).isNull() && branchOrigins.at(i).toInt() >= 0;
      f.branchOrigins.push_back(known ? std::optional(branchOrigins.at(i).toInt()) : std::nullopt);
    }
  }
  // This one key stands for all four groups: sent without it, the other three are ignored, and
  // with it a missing group becomes an empty map.
  if (changes.contains("toolsOn")) {
    // A switch the sheet does not name counts as on.
    f.switches.toolsOn = switchMap(changes.value("toolsOn"));
    f.switches.serversOn = switchMap(changes.value("serversOn"));
    f.switches.filesOn = switchMap(changes.value("filesOn"));
    f.switches.imagesOn = switchMap(changes.value("imagesOn"));
  }
  if (changes.contains("intakeForm")) {
    // The designer's JSON object, or none.
    const auto form = JSONValue::tryParse(app::toStdString(changes.value("intakeForm").toString()));
    // Text that does not parse, an empty text and JSON other than an object all remove the form.
    f.intakeForm = form && form->isObject() ? std::optional(*form) : std::nullopt;
  }
  // Starts from the stored step and the merged fields; the graph is still untouched at this point.
  WorkflowStep edited = updatedStep(*found, f, resources());
  // The function name is not among the sheet's fields, so it is written into the finished
  // configuration, after updatedStep() can no longer replace it.
  if (changes.contains("functionName"))
    edited.config.set("functionName", app::toStdString(changes.value("functionName").toString()));
  document_.graph.updateStep(edited, keptBranchOrigins(*found, f));
  graphEdited();
}

QVariantList WorkflowEditorModel::routeChoices(const QString& source) const {
  // Leaves out the source itself, so a step cannot be routed to itself from here, and start and
  // note steps, which are not offered as targets.
  QVariantList out;
  // In stored order; a step without a name is offered by its type's.
  for (const WorkflowStep& step : document_.graph.steps)
    if (app::toQString(step.id) != source && step.type != graph::kStart && step.type != graph::kNote)
      out.push_back(QVariantMap{
          {"id", app::toQString(step.id)},
          {"label", app::toQString(step.label.empty() ? lookup(graph::nodeType(step.type).labelKey) : step.label)}});
  return out;
}

// Saving and publishing.

DocumentData WorkflowEditorModel::wireFields(const JSONObject& fields) const {
  // The school has to be a document reference, which plain JSON does not express, so it is added
  // afterwards as a typed value.
  DocumentData data = backend::documentDataFromJSON(JSONValue(fields));
  if (auto school = storedRecord_.find("school");
      school != storedRecord_.end() && school->second.kind() == DocumentValue::Kind::reference) {
    // A reference in the stored record wins over the session's school, so someone from another
    // school who saves the workflow does not move it.
    data["school"] = school->second;
  } else if (const auto& schoolId = services_.context.session.schoolID) {
    const std::string& tenant = services_.context.tenant.tenant;
    // The tenant called "default" lives under the backend's own default database name; any other
    // tenant's name is the database name. With school id 12 the path becomes scholen/12.
    const std::string database = tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant;
    data["school"] = DocumentValue(backend::DocumentReference{database, "scholen/" + *schoolId});
  }
  return data;
}

void WorkflowEditorModel::saveDraft() { write(false); }
void WorkflowEditorModel::publish() { write(true); }

void WorkflowEditorModel::write(bool publishing) {
  // One write at a time: a second click waits for the first one's answer.
  if (saving_ || publishing_) return;
  // The checks run from the most basic to the most detailed, and the first that fails sets the
  // message. Each refusal also emits writeFinished(false), so a window waiting for the outcome
  // gets an answer. A stored graph that could not be read must not be replaced by what the editor
  // holds.
  if (document_.storedGraphUnreadable) {
    setError(app::toQString(lookup(kUnreadableGraph)));
    Q_EMIT writeFinished(false, publishing);
    return;
  }
  if (document_.isNameMissing()) {
    setError(app::toQString(lookup("SHARED.WORKFLOW.FILL_REQUIRED")));
    Q_EMIT writeFinished(false, publishing);
    return;
  }
  // Any message about the graph blocks a draft just as it blocks publishing.
  if (!validationMessages().isEmpty()) {
    setError(app::toQString(lookup("SHARED.WORKFLOW.VALIDATION_SAVE_BLOCKED")));
    Q_EMIT writeFinished(false, publishing);
    return;
  }
  (publishing ? publishing_ : saving_) = true;
  Q_EMIT stateChanged();
  const std::string now = services_.now();
  const auto write = publishing ? document_.publishWrite(workflowId_, services_.context.uid, now)
                                : document_.draftWrite(workflowId_, services_.context.uid, now);
  DocumentData fields = wireFields(write.fields);
  // Laid over the document's fields last, so a key that occurs in both takes the governance value.
  if (document_.governance)
    for (const auto& [key, value] : *document_.governance) fields[key] = DocumentValue::fromJSON(value);
  // A workflow that was never stored has no revision to compare with; for others the revision is
  // what lets the server notice a change by someone else.
  const std::optional<std::string> revision = isNew_ ? std::nullopt : revision_;
  // The busy flag is already set here, so the way out goes through finishWrite(), which clears it
  // and reports the failure.
  if (services_.functions == nullptr) {
    finishWrite(publishing, false, std::nullopt, app::toQString(lookup("ERRORS.GENERIC")));
    return;
  }
  // Remembers exactly what is being sent. The user can go on typing during the write, and the
  // finishing functions compare against this to tell those edits apart.
  sentSnapshot_ = document_.snapshot();
  QPointer<WorkflowEditorModel> self(this);
  // The fields, status and revision travel with the job, so edits made in the meantime cannot slip
  // into this write.
  worker_->post([this, self, publishing, fields = std::move(fields), status = write.status, revision,
                 isNew = isNew_](std::stop_token stop) {
    // Kept apart from loaded because the save can succeed and the reading back fail; that case
    // must not be reported as a failed save.
    bool stored = false;
    std::optional<Loaded> loaded;
    QString failure;
    try {
      assistants::AssistantBackend(*services_.functions, services_.context.tenant.tenant)
          .save(fields, status, revision, isNew, stop);
      stored = true;
      loaded = loadBlocking(stop);
    } catch (...) {
      const auto error = std::current_exception();
      failure = app::toQString(isConflict(error) ? lookup("ASSISTANTS.AI_EDIT.CONFLICT") : assistants::friendlyErrorMessage(error));
    }
    app::postQueued(this, [self, publishing, stored, loaded, failure] {
      WorkflowEditorModel* m = self.data();
      if (m == nullptr) return;
      // Three outcomes: stored and read back, stored only, or not stored. The second has its own
      // ending, and the failure text from the reading is not shown.
      if (stored && !loaded) {
        m->finishUnreadWrite(publishing);
        return;
      }
      // Cleared before finishWrite(), whose signals make the window read title() and other values
      // that depend on it.
      if (stored) m->isNew_ = false;
      m->finishWrite(publishing, loaded.has_value(), loaded, failure);
    });
  });
}

// Stored, but not read back: what was written is saved, and the stale
// revision makes a further write end in a conflict rather than in a second
// version built on the old record; the message says to reopen.
void WorkflowEditorModel::finishUnreadWrite(bool publishing) {
  isNew_ = false;
  // The sent state and not the current one, so edits typed during the write still count as
  // unsaved.
  savedSnapshot_ = sentSnapshot_;
  notice_ = app::toQString(lookup(publishing ? "SHARED.WORKFLOW.PUBLISHED" : "SHARED.WORKFLOW.SAVED"));
  // Shown together with the notice: the write did succeed, but the editor has no fresh record to
  // go on with.
  error_ = app::toQString(lookup("SHARED.WORKFLOW.SAVED_NOT_RELOADED"));
  if (services_.reloadLibrary) services_.reloadLibrary();
  (publishing ? publishing_ : saving_) = false;
  // Clears only the message about a missing name, so the error set above survives; the signal
  // refreshes the unsaved-changes flag.
  fieldsEdited();
  Q_EMIT messagesChanged();
  Q_EMIT stateChanged();
  Q_EMIT writeFinished(true, publishing);
}

void WorkflowEditorModel::finishWrite(bool publishing, bool ok, const std::optional<Loaded>& loaded,
                                      const QString& errorText) {
  if (ok && loaded) {
    // Edits made while the write ran stay, unsaved, over what was stored.
    const std::string current = document_.snapshot();
    // Makes the stored record the saved state, and overwrites document_, which is why the current
    // state was taken first.
    applyLoaded(*loaded);
    // Example: the name A is sent and the user changes it to B while waiting. The saved snapshot
    // then holds A, and restoring puts B back in the document, so the change is kept and shows as
    // unsaved.
    if (current != sentSnapshot_) {
      document_.restore(current);
      graphEdited();
    }
    // Assigned directly and announced together with the notice by the one signal below.
    error_.clear();
    notice_ = app::toQString(lookup(publishing ? "SHARED.WORKFLOW.PUBLISHED" : "SHARED.WORKFLOW.SAVED"));
    if (services_.reloadLibrary) services_.reloadLibrary();
  } else {
    // The document, revision and saved snapshot are left as they were, so the user loses nothing
    // and can try again.
    error_ = app::toQString(lookup(publishing ? "SHARED.WORKFLOW.PUBLISH_ERROR" : "SHARED.WORKFLOW.SAVE_ERROR")) + ": " + errorText;
  }
  (publishing ? publishing_ : saving_) = false;
  // Signals come after the flag is cleared, so a listener may start the next write right away.
  Q_EMIT messagesChanged();
  Q_EMIT stateChanged();
  Q_EMIT writeFinished(ok, publishing);
}

// AI proposals.

void WorkflowEditorModel::requestAiProposal(const QString& prompt) {
  const QString trimmed = prompt.trimmed();
  // User-perceived characters, roughly: code points.
  if (trimmed.isEmpty() || trimmed.toUcs4().size() > kMaxPromptCharacters || isBusy()) return;
  // Set before the job is queued and cleared on each way out, here, in the queued step or in
  // applyAiResponse(); a path that forgot it would leave the editor busy.
  aiBusy_ = true;
  aiError_.clear();
  aiIssues_.clear();
  JSONValue::Array history;
  const qsizetype keep = static_cast<qsizetype>(kAiHistory);
  // With 15 messages the loop starts at 3 and sends 3 to 14, twelve in all; with 12 or fewer it
  // starts at 0.
  const qsizetype first = aiMessages_.size() > keep ? aiMessages_.size() - keep : 0;
  for (qsizetype i = first; i < aiMessages_.size(); ++i) {
    const QVariantMap m = aiMessages_[i].toMap();
    history.push_back(JSONValue::object({{"role", app::toStdString(m.value("role").toString())}, {"text", app::toStdString(m.value("text").toString())}}));
  }
  // Added after the history has been built, because the new prompt travels in a field of its own
  // and would otherwise be sent twice.
  aiMessages_.push_back(QVariantMap{{"id", app::toQString(core::randomUuid())}, {"role", "user"}, {"text", trimmed}});
  // "current" is the document as edited now, unsaved changes included, so the proposal builds on
  // what the user sees.
  JSONObject payload{{"tenant", services_.context.tenant.tenant},
                     {"env", std::string(assistants::AssistantBackend::kEnvironment)},
                     {"prompt", app::toStdString(trimmed)},
                     {"current", JSONValue(document_.aiCurrentPayload())},
                     {"history", JSONValue(std::move(history))}};
  if (!isNew_) {
    payload.set("id", workflowId_);
    if (revision_) payload.set("revision", *revision_);
  }
  // A proposal that was held back for its issues goes along with the next prompt.
  if (aiUnapplied_) payload.set("previous", JSONValue(*aiUnapplied_));
  Q_EMIT aiChanged();
  Q_EMIT stateChanged();
  if (services_.functions == nullptr) {
    aiError_ = QStringLiteral("ASSISTANTS.AI_EDIT.ERROR");
    aiBusy_ = false;
    Q_EMIT aiChanged();
    Q_EMIT stateChanged();
    return;
  }
  QPointer<WorkflowEditorModel> self(this);
  worker_->post([this, self, payload = backend::documentDataFromJSON(JSONValue(std::move(payload)))](std::stop_token stop) {
    std::optional<JSONObject> answer;
    QString failure;
    try {
      const DocumentData data = assistants::AssistantBackend(*services_.functions, services_.context.tenant.tenant)
                                    .callFunction(kProposeFunction, payload, kProposeTimeoutSeconds, stop);
      const JSONValue json = backend::documentDataToJSON(data);
      // An answer that is not an object becomes an empty one, which applyAiResponse() reports as
      // an error because it has no proposal.
      answer = json.isObject() ? *json.objectValue() : JSONObject{};
    } catch (...) {
      failure = isConflict(std::current_exception())
                    ? QStringLiteral("ASSISTANTS.AI_EDIT.CONFLICT")
                    : app::toQString(std::string(assistants::aiEditErrorKey(std::current_exception())));
    }
    app::postQueued(this, [self, answer, failure] {
      WorkflowEditorModel* m = self.data();
      if (m == nullptr) return;
      // applyAiResponse() clears the busy flag and signals by itself, so this path returns before
      // the failure handling below.
      if (answer) {
        m->applyAiResponse(*answer);
        return;
      }
      m->aiError_ = failure;
      m->aiBusy_ = false;
      Q_EMIT m->aiChanged();
      Q_EMIT m->stateChanged();
    });
  });
}

void WorkflowEditorModel::applyAiResponse(const JSONObject& answer) {
  // Without a proposal object nothing is applied and no assistant message is added; a proposal
  // held back earlier is kept.
  const JSONValue* proposed = answer.find("proposed");
  if (proposed == nullptr || !proposed->isObject()) {
    aiError_ = QStringLiteral("ASSISTANTS.AI_EDIT.ERROR");
    aiBusy_ = false;
    Q_EMIT aiChanged();
    Q_EMIT stateChanged();
    return;
  }
  const JSONObject& proposal = *proposed->objectValue();
  // The proposal is checked in full before the document is touched, so it is applied whole or not
  // at all.
  aiIssues_.clear();
  for (const auto& issue : WorkflowDocument::proposalIssues(proposal, services_.texts)) aiIssues_.push_back(app::toQString(issue));
  const JSONValue* explanation = answer.find("explanation");
  // Added whether or not the proposal is applied, so the explanation becomes part of the history
  // of the next request; a missing one leaves an empty text.
  aiMessages_.push_back(QVariantMap{
      {"id", app::toQString(core::randomUuid())},
      {"role", "assistant"},
      {"text", explanation != nullptr && explanation->isString() ? app::toQString(*explanation->stringValue()) : QString()}});
  if (aiIssues_.isEmpty()) {
    aiUnapplied_.reset();
    // The next save sends this revision. An answer without one leaves the known revision in place.
    if (const JSONValue* revision = answer.find("revision"); revision != nullptr && revision->isString())
      revision_ = *revision->stringValue();
    // savedSnapshot_ is not renewed, so an applied proposal counts as an unsaved change and
    // restoreSavedState() can undo it.
    document_.applyProposal(proposal);
    graphEdited();
  } else {
    // Kept for the next request; the document stays as it was, and the user sees the issues
    // instead.
    aiUnapplied_ = proposal;
  }
  aiBusy_ = false;
  Q_EMIT aiChanged();
  Q_EMIT stateChanged();
}

}  // namespace corvane::workflows
