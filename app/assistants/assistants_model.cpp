/*
 * Turns a library item into an open chat and ties the model that does so to one signed-in user and
 * tenant. start() picks a route on the model's thread: an automation's intake, the live voice
 * panel, or startItem() on the worker. The last two end in finishStart(), which clears the
 * starting flag and then shows an error or hands the chat to the workspace. startItem() also puts
 * the chat's context in the chats table, from which intro() builds the opening card; loadIntro()
 * looks up the context of a chat the table does not hold yet. AssistantsModels replaces the model
 * when the user or tenant changes and otherwise re-attaches it to the new context and window.
 */
#include "assistants/assistants_model.h"

#include <algorithm>
#include <chrono>

#include "assistants/assistant_backend.h"
#include "assistants/intake_file_service.h"
#include "assistants/n8n_run_model.h"
#include "assistants/record_fields.h"
#include "chatmodel/chat_messages_store.h"
#include "ui/l10n_bridge.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_path.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"
#include "workspace/workspace_model.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// Blocking read of one record at schema/id. An absent record gives nullopt, while a failed read
// throws to the caller, so the two cases stay apart.
std::optional<DocumentData> readDocument(backend::DocumentDatabase& database, std::string_view schema,
                                         const std::string& id, std::stop_token stop) {
  const auto snapshot = database.get(backend::DocumentPath::fromSegments({std::string(schema), id}),
                                     backend::Source::defaultSource, std::move(stop));
  if (!snapshot.exists()) return std::nullopt;
  return *snapshot.data;
}

// An assistant whose record marks it as a voice assistant (the boolean
// true only).
bool isVoiceAssistant(const LibraryItem& item) {
  // The kind is checked first, so a workflow that carries the same field does not count as a voice
  // assistant.
  if (item.kind != ItemKind::assistant) return false;
  const auto voice = item.data.find("isSpraakChatBot");
  return voice != item.data.end() && voice->second.boolValue() == true;
}

}  // namespace

AssistantsModel::AssistantsModel(app::session::SignedInContext context, Services services, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      services_(services),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

AssistantsModel::~AssistantsModel() {
  // Teardown order: listeners go first so that they start nothing new, then the window's signal,
  // then the worker, while the members its tasks use through the raw model pointer still exist.
  listeners_.clear();
  QObject::disconnect(workspaceGone_);
  worker_.reset();
}

void AssistantsModel::attach(app::session::SignedInContext context, workspace::WorkspaceModel* workspace) {
  context_ = std::move(context);
  // Drops the previous window's connection before the pointer changes, so at most one window is
  // watched. On the first call the connection is still empty and this does nothing.
  QObject::disconnect(workspaceGone_);
  services_.workspace = workspace;
  if (workspace != nullptr) {
    workspaceGone_ = connect(workspace, &QObject::destroyed, this, [this, workspace] {
      // The captured pointer is only compared, not followed, because the window is already being
      // destroyed. The comparison keeps a late signal from clearing a newer window.
      if (services_.workspace == workspace) services_.workspace = nullptr;
    });
  }
  touchLibrary();
}

std::string AssistantsModels::keyOf(const app::session::SignedInContext& context) {
  // User "u1" in tenant "t1" gives "u1|t1". Role view and school are not part of the key, so
  // changing them keeps the same model.
  return context.uid + "|" + context.tenant.tenant;
}

AssistantsModel& AssistantsModels::shared(const app::session::SignedInContext& context,
                                          workspace::WorkspaceModel* workspace, const Make& make) {
  const std::string key = keyOf(context);
  // The null check also covers a make() that threw earlier: key_ is then already the new key, but
  // no model is held, so the next call makes one. make() must return a model, as it is used right
  // away.
  if (model_ == nullptr || key != key_) {
    model_.reset();  // another user's library goes before this one is made
    key_ = key;
    model_ = make();
  }
  // Runs for a reused model too, since its role view, school or window may differ from last time.
  model_->attach(context, workspace);
  return *model_;
}

void AssistantsModels::detach() {
  if (model_ == nullptr) return;
  model_->stopListening();
  model_->closeIntake();  // its uploads and start were the window's
  // attach() takes the context by value, so the model's own context is copied before it is moved
  // back in. The model and key_ stay, so the same user returning finds the lists as they were.
  model_->attach(model_->context(), nullptr);
}

LibraryChats& AssistantsModel::chats() const {
  return services_.chats != nullptr ? *services_.chats : LibraryChats::shared();
}

void AssistantsModel::setError(const QString& error) {
  // An unchanged text emits nothing. finishStart() sets error_ directly instead, because there the
  // starting flag changes as well and one signal serves both.
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

StartUser AssistantsModel::startUser() const {
  StartUser user;
  user.roles = context_.roles();
  if (context_.session.profile) {
    const auto it = context_.session.profile->find("id");
    // An "id" that is missing or not a string leaves profileId at its default.
    if (it != context_.session.profile->end() && it->second.stringValue() != nullptr) {
      user.profileId = *it->second.stringValue();
    }
  }
  user.schoolID = context_.session.schoolID;
  user.lessonGroupIDs = context_.session.lessonGroupIDs;
  user.memberGroupIDs = context_.session.memberGroupIDs;
  return user;
}

// The readers capture copies of the uid and tenant, and call on plain backend pointers. They can
// therefore run on the worker while attach() replaces context_, but the backend and functions must
// outlive them and must not be null when a reader is called.
LibraryReads AssistantsModel::reads() const {
  LibraryReads reads;
  auto* backend = services_.backend;
  auto* functions = services_.functions;
  const std::string uid = context_.uid;
  const std::string tenant = context_.tenant.tenant;
  reads.chat = [backend, uid, tenant](const std::string& chatId, std::stop_token stop) {
    foundation::FlamelinkStore store(*backend, uid, tenant);
    return readDocument(store.database("chats"), "chats", chatId, std::move(stop));
  };
  reads.record = [functions, tenant](const std::string& id, std::stop_token stop) {
    return AssistantBackend(*functions, tenant).read(id, std::move(stop));
  };
  reads.lesson = [backend, uid, tenant](const std::string& id, std::stop_token stop) {
    foundation::FlamelinkStore store(*backend, uid, tenant);
    return readDocument(store.database("lessen"), "lessen", id, std::move(stop));
  };
  std::vector<DocumentData> roles;
  if (context_.session.account) {
    const auto it = context_.session.account->find("rollen");
    if (it != context_.session.account->end() && it->second.arrayValue() != nullptr) {
      for (const auto& role : *it->second.arrayValue()) {
        // Entries of "rollen" that are not maps are skipped, so one malformed role does not lose
        // the others.
        if (role.mapValue() != nullptr) roles.push_back(*role.mapValue());
      }
    }
  }
  reads.accountRoles = [roles] { return roles; };
  return reads;
}

void AssistantsModel::load() { reload(); }

// Runs the refusals first, so a refused item writes nothing. Failures come back as text in `error`
// instead of being thrown, and the caller passes in what it needs from the window because this may
// run on the worker.
AssistantsModel::Started AssistantsModel::startItem(const LibraryItem& item, const StartPlace& place, bool offline,
                                                    std::stop_token stop) {
  Started started;
  if (const auto failure = startFailure(item.kind, item.data, offline)) {
    started.error = foundation::L10n::localized(startFailureKey(*failure));
    return started;
  }
  // A voice assistant talks in the live voice panel; without one it is
  // refused rather than opened as a text chat.
  if (isVoiceAssistant(item)) {
    started.error = foundation::L10n::localized(startFailureKey(StartFailure::voiceUnavailable));
    return started;
  }
  if (services_.backend == nullptr) {
    started.error = foundation::L10n::localized("ERRORS.GENERIC");
    return started;
  }
  try {
    const StartUser user = startUser();
    const std::string chatId = chatIdFor(item, user, core::randomUuid());
    const foundation::RecordFields chat = chatDocument(item, chatId, user, place);
    foundation::FlamelinkStore store(*services_.backend, context_.uid, context_.tenant.tenant);
    std::optional<DocumentData> existing;
    try {
      existing = readDocument(store.database("chats"), "chats", chatId, stop);
    } catch (const std::exception&) {
      existing.reset();  // unreadable: written anew
    }
    // The chosen id may belong to a chat that already exists. That record is left as it is, so
    // starting the item again reopens the chat instead of overwriting it.
    if (!existing) store.create("chats", chatId, chat, foundation::FlamelinkStore::kStatusPublished, stop);
    // The model comes from the stored record when there is one: if the chat was stored with model
    // A and the item would now give B, the chat goes on with A.
    const DocumentData& modelSource = existing ? *existing : foundation::strippingAbsentValues(chat);
    if (const std::string* model = textField(modelSource, "modelIdentifier"); model != nullptr && !model->empty())
      started.model = *model;
    LibraryChatContext context =
        buildContext(item.kind, item.recordID, sourceRecord(item.kind, item.data), foundation::strippingAbsentValues(chat));
    const auto version = item.data.find("activeVersion");
    if (version != item.data.end() && version->second.isNumber()) {
      // A number that has no integer value is cut toward zero, so 3.7 becomes 3. A missing or
      // non-numeric version leaves the context's own default.
      context.run.workflowVersion = version->second.integerValue().value_or(
          static_cast<std::int64_t>(version->second.numberValue().value_or(0)));
    }
    chats().remember(chatId, std::move(context));
    // Set last: finishStart() takes an empty chatId as "no chat", so a throw in any earlier step
    // leaves only the error.
    started.chatId = chatId;
  } catch (const std::exception& e) {
    started.error = friendlyErrorMessage(e);
  }
  return started;
}

void AssistantsModel::start(const QString& recordId) {
  // A second start is ignored while one is running, since finishStart() is what clears starting_.
  if (starting_ || services_.backend == nullptr) return;
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const LibraryItem& item) { return item.recordID == recordId.toStdString(); });
  if (found == records_.end()) return;
  StartPlace place;
  bool offline = false;
  std::optional<std::string> project;
  // The window's state is read here, on the model's thread, and handed to the worker as copies, so
  // the task does not touch the workspace.
  if (auto* workspace = services_.workspace) {
    offline = workspace->offlineMode();
    if (workspace->place().kind == workspace::ChatPlace::Kind::project) project = workspace->place().value;
    if (const auto model = workspace->model(std::nullopt)) place.defaultModel = model->identifier;
    place.workingDirectory = workspace->folder(workspace->place());
  }
  // An automation that may not start falls through to the worker route, where startItem() makes
  // the same check and reports the reason. starting_ is not set for the intake, which has its own
  // course.
  if (found->kind == ItemKind::workflow && !startFailure(found->kind, found->data, offline)) {
    const auto kind = found->data.find("workflowKind");
    if (kind != found->data.end() && kind->second.stringValue() != nullptr && *kind->second.stringValue() == "n8n") {
      setError({});
      openIntake(*found);  // the automation's intake takes over
      return;
    }
  }
  // Without a voice service this branch is skipped and startItem() refuses the item with the
  // voice-unavailable text.
  if (isVoiceAssistant(*found) && services_.startVoiceAssistant) {
    // A voice assistant talks in the live voice panel: the window's voice
    // controller writes the chat and opens it.
    if (const auto failure = startFailure(found->kind, found->data, offline)) {
      setError(app::toQString(foundation::L10n::localized(startFailureKey(*failure))));
      return;
    }
    starting_ = true;
    error_.clear();
    Q_EMIT stateChanged();
    QPointer<AssistantsModel> self(this);
    services_.startVoiceAssistant(backend::documentDataToJSON(found->data), found->recordID,
                                  [self](std::optional<std::string> chatId, bool explained) {
                                    AssistantsModel* m = self.data();
                                    if (m == nullptr) return;
                                    Started started;
                                    // A chat id opens the chat. No id with explained true leaves
                                    // both fields empty, so finishStart() only ends the start; no
                                    // id with explained false shows the voice-unavailable text.
                                    if (chatId) started.chatId = *chatId;
                                    else if (!explained)
                                      started.error = foundation::L10n::localized(
                                          startFailureKey(StartFailure::voiceUnavailable));
                                    m->finishStart(started);
                                  });
    return;
  }
  starting_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  QPointer<AssistantsModel> self(this);
  // The worker is joined before the model goes, so it may use the model.
  worker_->post([this, self, item = *found, place, offline, project](std::stop_token stop) {
    Started started = startItem(item, place, offline, stop);
    started.project = project;
    // finishStart() emits signals and drives the workspace, so it is queued back to the model
    // instead of running on the worker.
    app::postQueued(this, [self, started] {
      if (AssistantsModel* m = self.data()) m->finishStart(started);
    });
  });
}

// Reads the table only and starts no lookup, which keeps it cheap for bindings; the bump of
// introRevision makes them ask again.
QVariantMap AssistantsModel::intro(const QString& chatId) const {
  const auto context = chats().cached(chatId.toStdString());
  if (!context) return {};
  return {{"name", app::toQString(context->name)},
          {"summary", app::toQString(context->summary)},
          {"firstPrompt", app::toQString(context->firstPrompt)},
          {"documents", static_cast<int>(context->run.fileNames.size())},
          {"workflow", context->run.kind == ItemKind::workflow}};
}

void AssistantsModel::loadIntro(const QString& chatId) {
  const std::string id = chatId.toStdString();
  if (id.empty() || services_.backend == nullptr || services_.functions == nullptr) return;
  if (chats().cached(id)) return;
  // introsAsked_ holds the ids whose lookup is still running. introLoaded() removes them, so a
  // chat that was not found can be asked for again later.
  if (std::find(introsAsked_.begin(), introsAsked_.end(), id) != introsAsked_.end()) return;
  introsAsked_.push_back(id);
  QPointer<AssistantsModel> self(this);
  // reads() and chats() are evaluated here, before the task is posted, so the worker does not read
  // context_ for them.
  worker_->post([model = this, self, id, reads = reads(), chats = &chats()](std::stop_token stop) {
    const bool found = chats->context(id, reads, stop).has_value();
    app::postQueued(model, [self, id, found] {
      if (AssistantsModel* m = self.data()) m->introLoaded(id, found);
    });
  });
}

void AssistantsModel::finishStart(const Started& started) {
  starting_ = false;
  error_ = app::toQString(started.error);
  Q_EMIT stateChanged();
  // Only the first such answer is kept. It copies error_, so it must come after error_ is set
  // above.
  if (started.needsCloud && presetsCloudNotice_.isEmpty()) {
    presetsCloudNotice_ = error_;
    touchLibrary();  // the menu's presets now say why they cannot be chosen
  }
  if (started.chatId.empty()) return;
  // startItem() has already put the chat's context in the table, so bindings that re-read now find
  // the card.
  ++introRevision_;
  Q_EMIT introsChanged();
  // The window may have gone while the start ran; the chat then exists but is not shown.
  if (services_.workspace == nullptr) return;
  // The chat runs on the item's own model, not on the window's choice.
  if (!started.model.empty()) services_.workspace->setChatModelIdentifier(started.chatId, started.model);
  // Started in a project, the chat belongs to it (a failed link leaves the
  // chat outside it; the projects are read again either way).
  if (started.project) services_.workspace->moveChat(started.chatId, started.project);
  // Comes last, after the model and project have been passed on for this chat.
  services_.workspace->openChat(app::toQString(started.chatId));
}

void AssistantsModel::introLoaded(const std::string& chatId, bool found) {
  introsAsked_.erase(std::remove(introsAsked_.begin(), introsAsked_.end(), chatId), introsAsked_.end());
  if (!found) return;
  ++introRevision_;
  Q_EMIT introsChanged();
}

QObject* AssistantsModel::intakeObject() const { return intake_.get(); }

void AssistantsModel::openIntake(const LibraryItem& item) {
  N8nIntakeModel::Services services;
  services.functions = services_.functions;
  services.ownerSignedIn = services_.ownerSignedIn;
  services.language = [] {
    auto* bridge = app::L10nBridge::instance();
    return bridge != nullptr ? bridge->language() : QStringLiteral("nl");
  };
  // Files of file fields go to the user's cloud files; the service goes
  // with the intake.
  IntakeFileService* files = nullptr;
  // Without a backend and functions the intake opens with no file service.
  if (services_.backend != nullptr && services_.functions != nullptr) {
    files = new IntakeFileService(*services_.backend, *services_.functions, context_.foundationContext());
    services.files = files;
  }
  // A new presentation: a new model, and so a new request id.
  intake_ = std::make_unique<N8nIntakeModel>(item, context_.uid, context_.tenant.tenant, std::move(services));
  // The parent is set only now because the intake needs the service at construction. As a QObject
  // child it is deleted in the base destructor, after the intake's own members are gone.
  if (files != nullptr) files->setParent(intake_.get());
  connect(intake_.get(), &N8nIntakeModel::started, this, [this](const QString& chatId) {
    // This closes the sender from inside its own signal. It works because closeIntake() defers the
    // deletion, which also keeps the intake alive while chatId is still used below.
    closeIntake();
    if (services_.workspace != nullptr) services_.workspace->openChat(chatId);
  });
  Q_EMIT intakeChanged();
  intake_->load();
}

void AssistantsModel::closeIntake() {
  if (!intake_) return;
  // Deleted once the views have let go of it.
  intake_.release()->deleteLater();
  Q_EMIT intakeChanged();
}

// The chat object itself serves as the cache: the run model is made as its direct child, so a
// later call finds it again and it is deleted with the chat. An object without a message store
// among its direct children gives null.
QObject* AssistantsModel::runPage(QObject* openChat) {
  if (openChat == nullptr) return nullptr;
  if (auto* existing = openChat->findChild<N8nRunModel*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  auto* store = openChat->findChild<chatmodel::ChatMessagesStore*>(QString(), Qt::FindDirectChildrenOnly);
  if (store == nullptr) return nullptr;
  return new N8nRunModel(*store, openChat->property("chatId").toString().toStdString(), context_.tenant.tenant,
                         services_.functions, N8nRunModel::Outputs{services_.backend, context_.uid, services_.openFile},
                         openChat);
}

AssistantsHub& AssistantsHub::shared() {
  static auto* hub = new AssistantsHub();  // lives as long as the engines that read it
  return *hub;
}

void AssistantsHub::setModel(AssistantsModel* model) {
  if (model_ == model) return;
  // Held through a QPointer: the hub does not own the model and reads null once it is destroyed.
  model_ = model;
  Q_EMIT modelChanged();
}

}  // namespace corvane::assistants
