/*
 * Runs the chat part of a window: a host that owns the run coordinator, the stores, the start view
 * and the export and dictation services, and one open chat at a time that ties its message store,
 * composer, controller and page together. Signals from the store, the coordinator and the
 * workspace end in OpenChat::refresh, which reads the whole state anew and brings the page's
 * models in line. A new chat goes from startChat to a worker that writes its record, back to
 * started, then through the workspace's destination change to followDestination, which builds the
 * chat and submits the waiting prompt. The host must be attached to a workspace before any of this
 * moves.
 */
#include "chatscreen/chat_screen_host.h"

#include "chatmodel/native_file_service.h"
#include "chatscreen/chat_screen_views.h"
#include "chatrun/system_prompts.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "ui/speed_marks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QTextDocument>
#include <QVariantMap>

#include "chatmodel/chat_messages_store.h"
#include "chatrun/workflow_run.h"
#include "chatscreen/chat_dialogs_model.h"
#include "review/tracked_changes_model.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/composer_command.h"
#include "chatscreen/follow_up_panel_model.h"
#include "chatscreen/goal_row_model.h"
#include "chatscreen/recovery_card_model.h"
#include "chatscreen/run_progress_model.h"
#include "chatscreen/start_view_model.h"
#include "composer/annotation_sheet_model.h"
#include "composer/attachment_store.h"
#include "composer/cloud_file_library.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/composer_model.h"
#include "composer/composer_preferences.h"
#include "composer/composer_texts.h"
#include "composer/context_controls_model.h"
#include "composer/dictation_controller.h"
#include "composer/dictation_module.h"
#include "composer/model_picker_model.h"
#include "composer/pocketsphinx_engine.h"
#include "composer/runtime_draft_store.h"
#include "rendering/export_controller.h"
#include "rendering/math_renderer.h"
#include "rendering/message_view_model.h"
#include "rendering/rich_text.h"
#include "rendering/speech_module.h"
#include "rendering/storage_file_cache.h"
#include "rendering/stored_files.h"
#include "rendering/url_opener.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"
#include "workspace/chat_list_operations.h"
#include "workspace/workspace_model.h"

namespace corvane::chatscreen {

namespace {

// Marks the id of a chat kept on this device. The literal "offline-" tested in
// followTrackedChanges and saveAnswer must stay the same text, or a chat made offline would be
// written to the backend.
constexpr std::string_view kOfflinePrefix = "offline-";

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be. startChat uses this for new chat ids.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A folder name for an account id: its letters, digits, "-" and "_" (what
// the backend's ids consist of), "account" when nothing is left.
std::string accountFolderName(const std::string& uid) {
  // Keeps the allowed characters in order and drops the rest, so no dot or path separator gets
  // into the cache path built from the result. "a.b/c_1" becomes "abc_1", and "../" leaves nothing
  // and becomes "account".
  std::string name;
  for (const char c : uid) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') name.push_back(c);
  }
  return name.empty() ? std::string("account") : name;
}

// Text counts as blank when it is empty or all white space, since all_of is true for an empty
// range. "  \n" alone is nothing to send, but the same text with one attachment is.
bool hasSomethingToSend(const ComposerContent& content) {
  const bool blank = std::all_of(content.text.begin(), content.text.end(),
                                 [](unsigned char c) { return std::isspace(c) != 0; });
  return !blank || !content.attachments.empty() || !content.images.empty();
}

// What the exchange of a live run shows while it streams.
rendering::LiveAnswer liveAnswerOf(const chatrun::LiveRun& live) {
  // Used both for the streaming answer and for the one rememberEnded keeps after the run. Only the
  // presence of a plan is carried over, not the plan itself.
  rendering::LiveAnswer answer;
  answer.text = live.text();
  answer.reasoning = live.reasoning();
  answer.steps = live.steps();
  answer.hasPlan = live.plan().has_value();
  return answer;
}

}  // namespace

// ---- OpenChat ------------------------------------------------------------------------

OpenChat::OpenChat(ChatScreenHost& host, std::string chatId, std::optional<std::string> initialFolder, QObject* parent)
    : QObject(parent), host_(host), chatId_(std::move(chatId)) {
  // The order of this constructor matters: stores and composer first, then the context and
  // controller built on them, then the page and its connections, and the first load last. It is
  // reached from followDestination, which returns early without a workspace, so the pointer is
  // used here without a check.
  chatrun::ChatRunCoordinator& coordinator = host_.coordinator();
  workspace::WorkspaceModel* workspace = host_.workspace();
  const auto& run = host_.services().run;

  chatmodel::ChatMessagesStore::Services stores;
  stores.backend = run.backend;
  stores.runtime = run.store;
  stores.context = run.context;
  // The store asks about runs through this callback. The guarded pointer makes the answer false
  // once the coordinator is gone, instead of reaching into a deleted object.
  stores.isRunning = [coordinator = QPointer<chatrun::ChatRunCoordinator>(&coordinator)](const std::string& id) {
    return coordinator && coordinator->isRunning(id);
  };
  // Passes the chat's last message on to the workspace, and does nothing once the workspace is
  // gone.
  stores.setLastMessage = [workspace = QPointer<workspace::WorkspaceModel>(workspace)](
                              const std::string& id, const chatmodel::ChatMessage* last) {
    if (workspace) workspace->setLastMessage(id, last);
  };
  store_ = new chatmodel::ChatMessagesStore(chatId_, std::move(stores), this);

  // A child of this object, but the destructor deletes it by hand, because it saves its draft
  // through the host's stores on the way out.
  composer_ = new composer::ComposerModel(*host_.attachments_, *host_.drafts_, chatId_, core::Clock::system(),
                                          core::UuidSource::random(), this);
  composerPort_ = std::make_unique<ComposerModelPort>(*composer_);
  host_.giveDictation(*composer_, microphone_, dictation_);
  // Without preferences or composer texts both controls_ and picker_ stay null, which is why
  // followChatDocument tests them before each refresh.
  if (host_.preferences_ && host_.composerTexts_) {
    controls_ = new composer::ContextControlsModel(*host_.controls_, *host_.preferences_, *host_.composerTexts_,
                                                   chatId_, false, this);
    connect(host_.controls_.get(), &WorkspaceComposerControls::changed, controls_,
            &composer::ContextControlsModel::refresh);
    // The chat's model choice, in the window's toolbar.
    picker_ = new composer::ModelPickerModel(*host_.controls_, *host_.composerTexts_, chatId_, this);
    connect(host_.controls_.get(), &WorkspaceComposerControls::changed, picker_,
            &composer::ModelPickerModel::refresh);
  }

  OpenChatContext::Services context;
  context.workspace = workspace;
  context.messages = store_;
  context.texts = host_.texts();
  agent::RuntimeStore* runtime = run.store;
  const agent::AccountScope scope = host_.accountScope();
  // Answers with the project's primary folder, or with none when there is no runtime store, no
  // project, or the read throws. The scope is captured by value, so the closure does not depend on
  // the host.
  context.projectFolder = [runtime, scope](const std::string& id) -> std::optional<std::string> {
    if (runtime == nullptr) return std::nullopt;
    try {
      if (const auto project = runtime->project(id, scope)) return project->primaryFolder;
    } catch (const std::exception&) {
      // A project that cannot be read counts as none: the chat's own folder rules.
    }
    return std::nullopt;
  };
  // The default folder is asked of the workspace on each call, so a change of that folder is seen
  // without building the context again.
  context.defaultRoot = [workspace = QPointer<workspace::WorkspaceModel>(workspace)]() -> std::optional<std::string> {
    if (!workspace) return std::nullopt;
    return workspace->folder(workspace::ChatPlace::defaultFolder());
  };
  context.setGoal = [runtime, scope, workspace = QPointer<workspace::WorkspaceModel>(workspace)](
                        const std::string& id, const std::string& text) {
    if (runtime == nullptr) return false;
    try {
      // The goal is stored first and only then given to the workspace, whose copy is what
      // refreshGoal draws. A throw from the store leaves the workspace's goal as it was and turns
      // into false.
      const auto goal = agent::runner::GoalStore(*runtime).setGoal(text, {}, std::nullopt, agent::ChatScope{scope, id});
      if (workspace) workspace->updateGoal(goal);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (initialFolder) {
    // Until the new chat's record has been read back, its folder is the one
    // it was made in.
    auto readBack = context.projectFolder;
    // readBack is a copy taken before the member is replaced; calling context.projectFolder from
    // in here would be calling this same closure. The raw store pointer holds because context_ is
    // a member, and members are destroyed before the QObject children, to which store_ belongs.
    context.projectFolder = [readBack, initialFolder, store = store_](const std::string& id) {
      // A project's folder wins. After that, a chat whose record already has a working directory
      // gets no answer, so that directory counts; before that, the initial folder fills in. A chat
      // made in /work/a answers "/work/a" until its record is loaded, then nothing.
      if (auto found = readBack(id)) return found;
      return store->workingDirectory() ? std::optional<std::string>() : initialFolder;
    };
  }
  context_ = std::make_unique<OpenChatContext>(std::move(context));
  // The page shown last sends the window's follow-ups: each as a typed
  // prompt of its chat, through the workspace (model, folder, tool settings).
  FollowUpQueue& followUps = workspace->followUps();
  followUps.setSend([workspace = QPointer<workspace::WorkspaceModel>(workspace)](
                        const std::string& id, const std::string& text, std::function<void(bool)> done) {
    // The queue waits for its callback, so it is told of the failure even when there is no
    // workspace to send through.
    if (!workspace) {
      done(false);
      return;
    }
    workspace->submit(text, id, {}, std::move(done));
  });
  // Built after the context and the composer port because it works through both, and on the host's
  // run port, which is shared by the chats of the window.
  controller_ = std::make_unique<SubmissionController>(chatId_, *context_, *composerPort_, *host_.runPort_, followUps);

  goal_ = new GoalRowModel(this);
  followUps_ = new FollowUpPanelModel(followUps, chatId_, host_.texts(), this);
  // The window's queue tells the shown chat's panel of every change (a
  // delivery during a run, an edit, a pause); the chat shown last listens.
  followUps.onItemsChanged = [panel = QPointer<FollowUpPanelModel>(followUps_)] {
    if (panel) panel->queueItemsChanged();
  };
  followUps.onPausedChanged = [panel = QPointer<FollowUpPanelModel>(followUps_)] {
    if (panel) panel->queuePausedChanged();
  };
  ChatPageModel::WidthStore widths{host_.services().readInspectorWidth, host_.services().writeInspectorWidth};
  page_ = new ChatPageModel(chatId_, host_.texts(), goal_, followUps_, std::move(widths), this);
  // The chat's shown file is the workspace's to keep across the chats
  // shown; the page follows it both ways.
  page_->setShownFile(QString::fromStdString(workspace->shownFile(chatId_)));
  // The starting file was set before these two connections were made, so showing it does not write
  // it straight back to the workspace.
  connect(workspace, &workspace::WorkspaceModel::shownFileChanged, page_, [this, workspace] {
    page_->setShownFile(QString::fromStdString(workspace->shownFile(chatId_)));
  });
  connect(page_, &ChatPageModel::shownFileChanged, workspace,
          [this, workspace] { workspace->setShownFile(chatId_, page_->shownFile().toStdString()); });
  // The chat's tracked-changes switch starts as the runs know it.
  page_->setTrackedChanges(coordinator.trackedChangesChats().contains(chatId_));
  // Connected after the starting value was set, so that value does not reach followTrackedChanges
  // through the signal. The next line makes the call by hand when the switch starts on.
  connect(page_, &ChatPageModel::trackedChangesChanged, this, &OpenChat::followTrackedChanges);
  if (page_->trackedChanges()) followTrackedChanges();

  // The composer only says what the user asked for; the controller decides what happens with it.
  // These four connections are the way from typed text to a run.
  connect(composer_, &composer::ComposerModel::submitRequested, this, [this] { controller_->submit(); });
  connect(composer_, &composer::ComposerModel::steerRequested, this,
          [this](const QString& text) { controller_->steer(text.toStdString()); });
  connect(composer_, &composer::ComposerModel::queueRequested, this,
          [this](const QString& text) { controller_->queue(text.toStdString()); });
  connect(composer_, &composer::ComposerModel::stopRequested, this, [this] { controller_->stop(); });
  host_.connectComposer(*composer_);
  // The host has no file picker when it was built without a backend or without composer texts.
  if (host_.filePicker() != nullptr) composer_->setFilePicker(host_.filePicker());

  // The slots below pass no details of what changed. refresh reads everything again, so two
  // signals for the same change cost time but do no harm.
  connect(store_, &chatmodel::ChatMessagesStore::messagesChanged, this, &OpenChat::refresh);
  connect(store_, &chatmodel::ChatMessagesStore::loadedChanged, this, &OpenChat::refresh);
  // Offline mode changes what an answer's actions may do (export refuses).
  connect(workspace, &workspace::WorkspaceModel::offlineModeChanged, this, &OpenChat::refresh);
  // Must be connected before the refresh on the next line: Qt calls slots in the order they were
  // connected. followChatDocument first tells the workspace the chat's model, and refresh then
  // asks the workspace whether that model resolves.
  connect(store_, &chatmodel::ChatMessagesStore::chatChanged, this, &OpenChat::followChatDocument);
  connect(store_, &chatmodel::ChatMessagesStore::chatChanged, this, &OpenChat::refresh);
  connect(&coordinator, &chatrun::ChatRunCoordinator::liveRunsChanged, this, &OpenChat::refresh);
  connect(&coordinator, &chatrun::ChatRunCoordinator::preparingChanged, this, &OpenChat::refresh);
  connect(&coordinator, &chatrun::ChatRunCoordinator::runEnded, this, &OpenChat::refresh);
  // A quiz's submission keeps the chat busy while it runs, like a run.
  connect(&coordinator, &chatrun::ChatRunCoordinator::submittingQuizChanged, this, &OpenChat::refresh);
  if (store_->isOffline()) {
    // An offline chat's records live in the runtime store, which nobody
    // listens to: read them again when a run of this chat starts or ends.
    connect(&coordinator, &chatrun::ChatRunCoordinator::liveRunsChanged, store_, [this] {
      // liveRunsChanged carries no chat id and is raised for runs of other chats too, so the
      // reload is limited to the moments when this chat has a live run.
      if (host_.coordinator().liveRun(chatId_) != nullptr) store_->reloadLocal();
    });
    connect(&coordinator, &chatrun::ChatRunCoordinator::runEnded, store_, [this](const QString& ended) {
      if (ended.toStdString() == chatId_) store_->reloadLocal();
    });
  }

  // Each shot adds one step of older exchanges. showOlder calls refresh, and refresh starts the
  // timer again while some are still left out.
  olderTimer_.setSingleShot(true);
  olderTimer_.setInterval(kOlderStepPause);
  connect(&olderTimer_, &QTimer::timeout, this, &OpenChat::showOlder);
  connect(page_, &ChatPageModel::olderRequested, this, &OpenChat::showOlder);
  // Made late, after followTrackedChanges may already have run above. Closures made there
  // therefore look up screenViews_ when they are called instead of capturing it.
  screenViews_ = new OpenChatViews(*this, host_);
  // Answers show formulas: the typesetter's process loads while the
  // messages are read, so their pictures follow the first frame closely.
  rendering::MathRenderer::shared().prepare();
  // The load starts once every connection is in place, so no change is missed. The refresh after
  // it draws the page at once, with its loading state, even when no message has come yet.
  store_->start();
  refresh();
}

OpenChat::~OpenChat() {
  // The composer keeps what was typed as the chat's draft; it goes before
  // the stores it writes through.
  delete composer_;
  composer_ = nullptr;
}

QObject* OpenChat::pageObject() const { return page_; }
QObject* OpenChat::composerObject() const { return composer_; }
QObject* OpenChat::viewsObject() const { return screenViews_; }
QObject* OpenChat::controlsObject() const { return controls_; }
QObject* OpenChat::pickerObject() const { return picker_; }

// Null for a message that is not in the chat and also for an older one that has not joined the
// shown list yet, so callers must test the result.
rendering::MessageViewModel* OpenChat::messageView(const std::string& messageId) const {
  const auto found = views_.find(messageId);
  return found == views_.end() ? nullptr : found->second;
}

// The path reaches the workspace through the page's shownFileChanged connection made in the
// constructor. Here only the inspector is opened on its files panel, after the file is set.
void OpenChat::openWorkspaceFile(const QString& path) {
  page_->setShownFile(path);
  if (workspace::WorkspaceModel* workspace = host_.workspace()) {
    workspace->setInspectorState({workspace::InspectorPanel::files, true}, chatId_);
  }
}

// Moves the connections from the run followed so far to the chat's present one. Calling it again
// for the same run returns early, which keeps refresh from connecting the same signals twice.
void OpenChat::followLiveRun() {
  chatrun::LiveRun* live = host_.coordinator().liveRun(chatId_);
  if (live == live_) return;
  if (live_) disconnect(live_, nullptr, this, nullptr);
  live_ = live;
  if (live != nullptr) {
    // The connection ends with the live run, so the pointer is good inside.
    connect(live, &chatrun::LiveRun::textChanged, this, &OpenChat::showLive);
    // Text, reasoning, steps, phase and to-dos change often during a run, so they go to showLive,
    // which touches one view and the progress line instead of the whole page.
    connect(live, &chatrun::LiveRun::reasoningChanged, this, &OpenChat::showLive);
    connect(live, &chatrun::LiveRun::stepsChanged, this, &OpenChat::showLive);
    connect(live, &chatrun::LiveRun::phaseChanged, this, &OpenChat::showLive);
    connect(live, &chatrun::LiveRun::todosChanged, this, &OpenChat::showLive);
    // The end of a run changes more than its own view, such as the actions of the other messages
    // and the recovery card, so it takes the full refresh.
    connect(live, &chatrun::LiveRun::finishedChanged, this, &OpenChat::refresh);
  }
}

// Bridges the gap between the end of a run and the moment its answer is in the message record. A
// run without text has nothing to bridge. A later call for the same message replaces the kept
// answer.
void OpenChat::rememberEnded(const chatrun::LiveRun& live) {
  if (live.text().empty()) return;
  endedLive_.insert_or_assign(live.chatberichtId(), liveAnswerOf(live));
}

// Gives the kept answer only while the message is in the store with an empty response. Once the
// record has text, or the message is gone, the entry is erased and the caller gets none, so the
// view falls back to the record.
std::optional<rendering::LiveAnswer> OpenChat::endedAnswer(const std::string& messageId) {
  const auto found = endedLive_.find(messageId);
  if (found == endedLive_.end()) return std::nullopt;
  const auto& messages = store_->messages();
  const auto stored = std::find_if(messages.begin(), messages.end(),
                                   [&](const chatmodel::ChatMessage& m) { return m.id == messageId; });
  if (stored != messages.end() && stored->response.empty()) return found->second;
  // The record has its answer (or is gone): from now on it is what shows.
  endedLive_.erase(found);
  return std::nullopt;
}

// The short way from a change of the live run to the screen. It is a slot of the run's signals and
// also the last word of refresh on the streaming view.
void OpenChat::showLive() {
  const chatrun::LiveRun* live = live_.data();
  if (live == nullptr) return;
  // Done before the view is looked up, so the progress line follows the run even while its message
  // is not in the shown list.
  if (progress_) {
    progress_->setStatusText(QString::fromStdString(
        liveStatusText(live->todos(), live->phase(), live->phaseTools(), host_.texts())));
  }
  rendering::MessageViewModel* view = messageView(live->chatberichtId());
  if (view == nullptr) return;
  if (live->finished()) {
    // The answer must be kept before endedAnswer looks for it on the next line. After the end
    // there is no new chunk to time and no reason to scroll, hence the early return.
    rememberEnded(*live);
    view->setLive(endedAnswer(live->chatberichtId()));
    return;
  }
  view->setLive(liveAnswerOf(*live));
  // Notes when output last arrived, with the same clock the progress model was given.
  if (progress_) progress_->setLastChunkAt(core::Clock::system().now());
  page_->requestScrollToEnd();
}

QObject* OpenChat::trackedChangesObject() const { return tracked_; }

// Brings two things in line with the page's switch: the coordinator's set of tracked chats, which
// outlasts this chat and gives the switch its start value next time, and the model in tracked_,
// which exists only while the switch is on.
void OpenChat::followTrackedChanges() {
  std::set<std::string>& tracked = host_.coordinator().trackedChangesChats();
  const bool on = page_->trackedChanges();
  if (on) {
    tracked.insert(chatId_);
  } else {
    tracked.erase(chatId_);
  }
  // Nothing more to do when the model already matches the switch: on with a model, or off without
  // one. Only a real change passes this line, so the signal below is raised once for each.
  if (on == (tracked_ != nullptr)) return;
  if (!on) {
    // The editor's view lets go of it first.
    tracked_->deleteLater();
    tracked_ = nullptr;
    Q_EMIT trackedChangesChanged();
    return;
  }
  // With no translations at hand the plain lookup answers by key alone.
  foundation::L10n* l10n = host_.services().l10n;
  review::TextLookup texts = [l10n, fallback = host_.texts()](std::string_view key, const foundation::TextParams& params) {
    return l10n != nullptr ? l10n->text(key, params) : fallback(key);
  };
  // A quick edit goes as a new request of the chat, its tool settings over
  // the chat's stored ones.
  auto send = [this](const std::string& prompt, const std::map<std::string, std::string>& settings) {
    workspace::WorkspaceModel* workspace = host_.workspace();
    if (workspace == nullptr) return;
    // Without a model for the chat nothing is sent or renamed. The user sees the error through the
    // coordinator instead.
    if (!workspace->model(chatId_)) {
      host_.coordinator().setLastError(host_.texts()("CHAT.MODEL_MISSING"));
      return;
    }
    // The settings go along as one JSON object with string values, so {"a": "1"} arrives as the
    // string "1" and not as a number.
    core::JSONValue overrides = core::JSONValue::object();
    for (const auto& [key, value] : settings) overrides[key] = core::JSONValue(value);
    // May run later, from the callback of the rename, when the chat can be closed already. So it
    // holds a guarded pointer and asks for the workspace again. It moves its overrides out, so it
    // can be called only once.
    auto submit = [self = QPointer<OpenChat>(this), prompt, overrides = std::move(overrides)]() mutable {
      OpenChat* chat = self.data();
      if (chat == nullptr) return;
      if (workspace::WorkspaceModel* shown = chat->host_.workspace()) {
        shown->submit(prompt, chat->chatId_, {}, {}, std::move(overrides));
      }
    };
    // The chat keeps the title it has: a run's end names a chat whose title
    // no model made after its prompt, and a quick edit's prompt is the
    // editing instruction, not what the chat is about. So the title is
    // written as a settled one first, and the edit goes once it is stored.
    const auto summary = workspace->chats()->chat(chatId_);
    // A chat that is not in the list, or whose title is blank after trimming, has no title to keep
    // and goes straight to submit().
    if (summary && !workspace::ChatListOperations::trimmedTitle(summary->titel).empty()) {
      // The same title is written again on purpose. The edit is submitted from the callback, and
      // so after the rename and not beside it.
      workspace->chats()->rename(*summary, summary->titel,
                                 [submit = std::move(submit)](const std::optional<std::string>&) mutable { submit(); });
      return;
    }
    submit();
  };
  // A restore asks first, as a message's restore does.
  auto restore = [this](int index) {
    // Looked up at the time of the call: when the switch starts on, this closure is made in the
    // constructor before screenViews_ exists.
    if (screenViews_ != nullptr && screenViews_->dialogs() != nullptr) screenViews_->dialogs()->requestRestore(index);
  };
  tracked_ = new review::TrackedChangesModel(std::move(texts), std::move(send), std::move(restore), this);
  review::TrackedChangesModel::Actions actions;
  actions.save = [this](const std::string& messageId, const std::string& text,
                        std::function<void(std::optional<std::string>)> done) {
    // The write happens on the host's worker and its answer comes back on the UI thread, by which
    // time this chat may be closed. Only the reload depends on the chat; done is called either
    // way.
    host_.saveAnswer(chatId_, messageId, text,
                     [self = QPointer<OpenChat>(this), done = std::move(done)](std::optional<std::string> failure) {
                       // An offline chat's store reads the message again; a
                       // cloud chat's listener brings the record back.
                       OpenChat* chat = self.data();
                       if (chat != nullptr && !failure && chat->chatId_.starts_with("offline-")) chat->store_->reloadLocal();
                       done(std::move(failure));
                     });
  };
  actions.exportAnswer = [this](const std::string& response, const std::string& format, bool includeHeaders,
                                const std::string& suggestedName) {
    if (rendering::ExportController* exporter = host_.exporter()) {
      exporter->start(QString::fromStdString(response), QString::fromStdString(format), includeHeaders,
                      QString::fromStdString(suggestedName));
    }
  };
  actions.notice = [this](const std::string& text) {
    if (workspace::WorkspaceModel* workspace = host_.workspace()) workspace->setNotice(text);
  };
  actions.copy = [](const std::string& markdown) { rendering::copyMarkdownToClipboard(QString::fromStdString(markdown)); };
  tracked_->setActions(std::move(actions));
  tracked_->setOffline(chatId_.starts_with("offline-"));
  tracked_->follow(*store_);
  // refresh passes on only changes of running_, so a model made in the middle of a run has to be
  // told the present state here.
  tracked_->setRunning(running_);
  Q_EMIT trackedChangesChanged();
}

// Hands the chat record's model and workflow to the parts that need them. seenModel_ and
// seenWorkflow_ hold what was handed on last, so a change elsewhere in the record does not repeat
// the work.
void OpenChat::followChatDocument() {
  const backend::DocumentData& chat = store_->chat();
  // A record without a model identifier leaves the earlier choice alone. The order inside matters:
  // the workspace must know the model before the picker and the controls are refreshed.
  if (const auto identifier = store_->modelIdentifier(); identifier && seenModel_ != identifier) {
    seenModel_ = identifier;
    if (workspace::WorkspaceModel* workspace = host_.workspace()) workspace->setChatModelIdentifier(chatId_, *identifier);
    // The toolbar's picker and the run controls name the chat's own model now.
    if (picker_ != nullptr) picker_->refresh();
    if (controls_ != nullptr) controls_->refresh();
  }
  std::optional<std::string> workflowId;
  // A missing field and one that is not a string both count as no workflow.
  if (const auto found = chat.find("workflowId"); found != chat.end() && found->second.stringValue() != nullptr) {
    workflowId = *found->second.stringValue();
  }
  if (workflowId == seenWorkflow_) return;
  seenWorkflow_ = workflowId;
  // The map belongs to the coordinator and outlasts this chat. An entry must be erased when the
  // record has no usable workflow any more, or later runs would still find the old one.
  auto& workflows = host_.coordinator().workflowChats();
  if (const auto workflow = chatrun::chatWorkflow(chat)) {
    workflows[chatId_] = *workflow;
  } else {
    workflows.erase(chatId_);
  }
}

// Brings every model of the page in line with the store, the coordinator and the workspace. It may
// run at any time and repeatedly: views are reused by message id, and the list is replaced only
// when the shown ids change.
void OpenChat::refresh() {
  app::speedMark("refresh", static_cast<std::int64_t>(store_->messages().size()));
  chatrun::ChatRunCoordinator& coordinator = host_.coordinator();
  const bool running = coordinator.isRunning(chatId_);
  composer_->setRunning(running);
  followUps_->setRunning(running);
  // Only the change between idle and running makes or removes the progress line. A refresh in the
  // middle of a run leaves it alone, so its time goes on.
  if (running != running_) {
    running_ = running;
    if (tracked_ != nullptr) tracked_->setRunning(running);
    if (running) {
      // The line counts from the run's own start: a chat opened again
      // mid-run goes on from there instead of from 0.
      const chatrun::LiveRun* live = coordinator.liveRun(chatId_);
      // The chat can be busy without a live run, for instance while a quiz is being submitted. The
      // line then counts from now.
      const auto startedAt = live != nullptr ? live->startedAt() : core::Clock::system().now();
      progress_ = new RunProgressModel(core::Clock::system(), host_.texts(), startedAt, this);
      connect(progress_, &RunProgressModel::stopRequested, this, [this] { controller_->stop(); });
      page_->setProgress(progress_);
      showLive();
    } else {
      // The page lets go of the model before it is deleted. deleteLater is used because the
      // model's own stopRequested signal may still be on the call stack.
      page_->setProgress(nullptr);
      if (progress_) progress_->deleteLater();
      progress_ = nullptr;
    }
    Q_EMIT runningChanged();
  }
  refreshGoal();
  host_.refreshComposerGates(*composer_, chatId_);
  page_->setLoading(!store_->loaded());
  const QString title = store_->title();
  // An empty title is passed as none, so the page can tell an untitled chat from a titled one.
  page_->setDocumentTitle(title.isEmpty() ? std::nullopt : std::optional<std::string>(title.toStdString()));

  const auto& messages = store_->messages();
  const bool offline = host_.workspace() != nullptr && host_.workspace()->offlineMode();
  const bool modelResolves = host_.workspace() != nullptr && host_.workspace()->model(chatId_).has_value();
  // The interface mode comes from an optional function; without it the view counts as not basic.
  const bool basic = host_.services().interfaceMode && host_.services().interfaceMode() == "basic";
  // Read aloud needs the user's voice support and the speech library to speak with.
  const bool speech = host_.services().speechSupport && host_.services().speechSupport() &&
                      rendering::speechModuleInstalled();
  // A long chat shows its newest exchanges first; the older ones join in
  // steps (showOlder), so only what the first frame shows is made now.
  if (!messages.empty() || shownFrom_) shownFrom_ = firstShownExchange(shownFrom_, messages.size());
  // shownFrom_ stays unset until the first messages arrive, so the starting exchange is picked
  // from a real count. Until then 0 stands in for it, over an empty list.
  const std::size_t first = shownFrom_.value_or(0);
  // Must come before live_ is read below, so that the views are filled from the chat's present run
  // and not from the one before it.
  followLiveRun();
  const chatrun::LiveRun* live = live_.data();
  // The answer has to be kept before the loop, where endedAnswer looks it up for the message of
  // this run.
  if (live != nullptr && live->finished()) rememberEnded(*live);
  // Stays empty without an unfinished run. The loop tests for that first, so an empty id does not
  // match anything by accident.
  const std::string streaming = live != nullptr && !live->finished() ? live->chatberichtId() : std::string();
  std::vector<std::string> ids;
  // Needs first to be no larger than the message count, since the unsigned difference would wrap
  // otherwise. With 40 messages shown from index 30, it reserves 10.
  ids.reserve(messages.size() - first);
  for (std::size_t i = first; i < messages.size(); ++i) {
    const auto& message = messages[i];
    ids.push_back(message.id);
    // A reference into the map, so the assignment below fills the entry itself. A message that is
    // already shown keeps its view object, and connectView runs once for each view.
    rendering::MessageViewModel*& view = views_[message.id];
    if (view == nullptr) {
      view = new rendering::MessageViewModel(this);
      connectView(*view, message.id);
    }
    view->setMessage(message);
    // Counted against the whole chat, not the shown part. Only the front is left out, so the last
    // message is the same in both.
    const bool last = i + 1 == messages.size();
    view->setContext(rendering::ResponseContext{chatId_, last, offline, running},
                     rendering::ActionContext{last, speech, basic, modelResolves, running});
    // Restoring removes messages, so a chat in the cloud needs the right to delete them. A chat
    // kept on this device does not depend on that right.
    view->setRestoreAllowed(host_.services().canDeleteOwnMessages || store_->isOffline());
    // The exchange of a run still streaming keeps its live answer. Cleared
    // here even for a moment, it would show the record's text (empty, or
    // what was stored last) and its Markdown view would drop every block
    // and make them all again: seconds for a long answer.
    if (!streaming.empty() && message.id == streaming) {
      view->setLive(liveAnswerOf(*live));
    } else {
      view->setLive(endedAnswer(message.id));
    }
  }
  for (auto it = views_.begin(); it != views_.end();) {
    // Views are matched against the ids shown now. Erasing gives back the next iterator, so the
    // loop must not step on after it.
    if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
      // The list lets go of a delegate later than any deleteLater would
      // run, and a view still drawn without its model fails every binding:
      // a message gone from the chat (a restore) keeps its view until the
      // chat goes.
      disconnect(it->second, nullptr, this, nullptr);
      // The new parent is a member that lives as long as the chat, so the view does too. Its
      // signals to this chat were cut above, and if the same id comes back it gets a new view.
      it->second->setParent(&retiredViews_);
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  app::speedMark("messageViewModels", static_cast<std::int64_t>(views_.size()));
  // Repeated here although a new progress line was filled above: only now is the present run
  // followed and its view made, so this call gives both their current state.
  showLive();
  refreshRecovery(running);

  // A change within a message reaches the screen through its view object. The list itself is
  // replaced only when messages come, go or change places.
  if (ids != shownIds_) {
    // Older exchanges joining the top keep the list where it is; anything
    // new at the end (or the first messages) scrolls to it.
    const bool newEnd = shownIds_.empty() || ids.empty() || ids.back() != shownIds_.back();
    // The new end was judged above by the last id, while shownIds_ still held the old list. From
    // [c, d] to [a, b, c, d] the last id stays d and the list keeps its place; from [c, d] to [c,
    // d, e] it scrolls.
    shownIds_ = ids;
    QVariantList list;
    for (std::size_t i = first; i < messages.size(); ++i) {
      const auto& message = messages[i];
      QVariantMap entry;
      entry.insert(QStringLiteral("id"), QString::fromStdString(message.id));
      entry.insert(QStringLiteral("role"), QStringLiteral("assistant"));
      entry.insert(QStringLiteral("status"), QString::fromStdString(message.status));
      // The loop above made a view for every id in this range, so the lookup finds one and does
      // not add an empty entry.
      entry.insert(QStringLiteral("view"), QVariant::fromValue<QObject*>(views_[message.id]));
      list.push_back(entry);
    }
    page_->setMessages(std::move(list));
    app::speedMark("pageMessages", static_cast<std::int64_t>(shownIds_.size()));
    if (newEnd) {
      page_->requestScrollToEnd();
      app::speedMark("scrolledToEnd");
    }
    Q_EMIT messagesChanged();
  }
  // The index of the first shown exchange is also the number still left out. The timer below leads
  // back here through showOlder until that number is 0.
  page_->setHasOlder(first > 0);
  // The rest joins in the background, a step at a time between frames.
  if (first > 0 && !olderTimer_.isActive()) olderTimer_.start();
}

// Called once for each view, when refresh makes it. The closures keep the message id and look the
// view up again when a signal comes, so they act on the message as it is then.
void OpenChat::connectView(rendering::MessageViewModel& view, const std::string& messageId) {
  connect(&view, &rendering::MessageViewModel::actionRequested, this, [this, messageId](const QString& action) {
    const rendering::MessageViewModel* shown = messageView(messageId);
    if (shown == nullptr) return;
    if (action == QLatin1String("regenerate")) {
      controller_->regenerate(messageId);
    } else if (action == QLatin1String("scrollToStart")) {
      // A position in the shown list, which is what the page scrolls by. With 40 messages shown
      // from index 30, message 32 is at position 2.
      const auto found = std::find(shownIds_.begin(), shownIds_.end(), messageId);
      if (found != shownIds_.end()) page_->requestScrollTo(static_cast<int>(found - shownIds_.begin()));
    } else if (action == QLatin1String("annotate")) {
      annotate(shown->message(), "response");
    } else if (action == QLatin1String("setAsGoal")) {
      // The goal row is drawn again right away instead of waiting for the next refresh.
      controller_->setAsGoal(shown->message().prompt);
      refreshGoal();
    }
  });
  connect(&view, &rendering::MessageViewModel::versionRequested, this,
          [this, messageId](const chatmodel::MessageVersion& version) {
            const rendering::MessageViewModel* shown = messageView(messageId);
            if (shown == nullptr) return;
            // A chat kept on this device has no listener: its rows are read
            // again once the switch is written.
            host_.coordinator().useVersion(version, shown->message(), chatId_,
                                           [store = QPointer<chatmodel::ChatMessagesStore>(store_)] {
                                             if (store && store->isOffline()) store->reloadLocal();
                                           });
          });
  connect(&view, &rendering::MessageViewModel::restoreRequested, this, [this, messageId] {
    // Searches the whole chat and not the shown ids, because a restore counts from the chat's
    // first message. It opens the dialog and does not remove anything by itself.
    const auto& messages = store_->messages();
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const chatmodel::ChatMessage& m) { return m.id == messageId; });
    if (found == messages.end() || screenViews_ == nullptr || screenViews_->dialogs() == nullptr) return;
    screenViews_->dialogs()->requestRestore(static_cast<int>(found - messages.begin()));
  });
  connect(&view, &rendering::MessageViewModel::noticeRequested, this, [this](const QString& text) {
    if (workspace::WorkspaceModel* workspace = host_.workspace()) workspace->setNotice(text.toStdString());
  });
  connect(&view, &rendering::MessageViewModel::quizSubmitted, this, [this, messageId] {
    rendering::MessageViewModel* shown = messageView(messageId);
    workspace::WorkspaceModel* workspace = host_.workspace();
    if (shown == nullptr || workspace == nullptr) return;
    // Without a model for the chat there is nothing to answer with.
    const auto model = workspace->model(chatId_);
    if (!model) return;
    // Takes the answers from the quiz as it stands at the moment of submitting. While the
    // submission runs, the coordinator reports the chat as busy and refresh shows it as running.
    host_.coordinator().submitQuiz(shown->message(), shown->quiz()->answers(), chatId_, *model);
  });
  connect(&view, &rendering::MessageViewModel::workflowResponded, this,
          [this](const QVariantMap& payload, const QString& text) {
            controller_->respondToWorkflow(app::toJSON(QVariant(payload)), text.toStdString());
          });
  connect(&view, &rendering::MessageViewModel::exportConfirmed, this,
          [this](const rendering::MessageExportRequest& request, bool includeHeaders) {
            rendering::ExportController* exporter = host_.exporter();
            if (exporter == nullptr) return;
            // The format's raw value is handed over with its size, because such a view of
            // characters need not end in a null character.
            exporter->start(QString::fromStdString(request.response),
                            QString::fromUtf8(rendering::rawValue(request.format).data(),
                                              static_cast<qsizetype>(rendering::rawValue(request.format).size())),
                            includeHeaders, QString::fromStdString(request.suggestedName));
          });
}

// Only one sheet is open at a time, and a request made while one is shown is ignored. The sheet
// gets copies of the texts, so the message may change or go while it is open.
void OpenChat::annotate(const chatmodel::ChatMessage& message, const std::string& field) {
  if (page_->annotating() != nullptr) return;
  composer::AnnotationSheetModel::Source source;
  source.messageId = message.id;
  source.field = field;
  source.prompt = message.prompt;
  source.response = message.response;
  // The answer as the view shows it: its text without the Markdown marks.
  QTextDocument rendered;
  rendered.setMarkdown(QString::fromStdString(message.response));
  source.renderedText = rendered.toPlainText().toStdString();
  auto* sheet = new composer::AnnotationSheetModel(
      std::move(source),
      [composer = QPointer<composer::ComposerModel>(composer_)](const chatmodel::ChatTextAnnotation& annotation) {
        // The finished annotation goes into the chat's composer, where it waits for the next
        // prompt.
        if (composer) composer->addAnnotation(annotation);
      },
      this);
  // The page is cleared only if it still shows this very sheet. The deletion waits for the event
  // loop because the sheet is just then sending the signal.
  connect(sheet, &composer::AnnotationSheetModel::closeRequested, this, [this, sheet] {
    if (page_->annotating() == sheet) page_->setAnnotating(nullptr);
    sheet->deleteLater();
  });
  page_->setAnnotating(sheet);
}

// Reached from the timer and from the page's own request for older messages. Nothing happens
// before the first messages are in or once the start is at 0; otherwise the start moves back one
// step and refresh makes the missing views.
void OpenChat::showOlder() {
  if (!shownFrom_ || *shownFrom_ == 0) return;
  shownFrom_ = olderStepFrom(*shownFrom_);
  refresh();
}

// Copies the workspace's goal into the row's own type. Without a goal the row is emptied, so a
// goal that was removed does not stay on screen.
void OpenChat::refreshGoal() {
  workspace::WorkspaceModel* workspace = host_.workspace();
  const auto goal = workspace != nullptr ? workspace->goal(chatId_) : std::nullopt;
  if (!goal) {
    goal_->setGoal(std::nullopt);
    return;
  }
  GoalRowModel::Goal shown;
  shown.text = goal->text;
  for (const auto& criterion : goal->criteria) shown.criteria.push_back({criterion.text, criterion.met});
  shown.blockedReason = goal->blockedReason;
  // There is no default case on purpose for readers: a status added to the agent's goal needs its
  // own line here, or the row would keep its starting status.
  switch (goal->status) {
    case agent::DesktopGoal::Status::active: shown.status = GoalStatus::active; break;
    case agent::DesktopGoal::Status::paused: shown.status = GoalStatus::paused; break;
    case agent::DesktopGoal::Status::achieved: shown.status = GoalStatus::achieved; break;
  }
  goal_->setGoal(std::move(shown));
}

// The recovery card belongs to the chat's last message. A new one is made only when that message
// changes; otherwise the present card just gets new state, which keeps it in place on screen.
void OpenChat::refreshRecovery(bool running) {
  const auto& messages = store_->messages();
  const std::string lastId = messages.empty() ? std::string() : messages.back().id;
  if (lastId != recoveryFor_) {
    // The page lets go of the old card before it is deleted, and it is left without one when the
    // chat has no messages.
    page_->setRecovery(nullptr);
    if (recovery_) recovery_->deleteLater();
    recovery_ = nullptr;
    recoveryFor_ = lastId;
    if (!lastId.empty()) {
      recovery_ = new RecoveryCardModel(*controller_, lastId, host_.texts(), this);
      page_->setRecovery(recovery_);
    }
  }
  // Also guards messages.back() below: a card exists only for a last message with an id, and an
  // emptied chat has lost its card just above.
  if (!recovery_) return;
  const auto& last = messages.back();
  std::vector<RecoveryCardModel::UncertainCall> calls;
  // Calls the user has dropped are left out, so the card gets an empty list and a count of 0
  // although the coordinator still holds them.
  if (!host_.runPort_->droppedUncertain(last.id)) {
    const auto& uncertain = host_.coordinator().uncertain();
    if (const auto found = uncertain.find(last.id); found != uncertain.end()) {
      for (const auto& call : found->second) calls.push_back({call.callId, call.name, call.summary});
    }
  }
  RecoveryInput input;
  input.isLastMessage = true;
  input.isLocalAgentRun = last.deepAgent.has_value();
  input.status = last.status;
  input.stopReason = last.stopReason.value_or("");
  input.chatRunning = running;
  input.hasModel = host_.workspace() != nullptr && host_.workspace()->model(chatId_).has_value();
  // The count must be read before the list is moved into the card on the next line.
  input.uncertainCalls = calls.size();
  recovery_->setState(input, std::move(calls));
}

// ---- ChatScreenHost ------------------------------------------------------------------

ChatScreenHost::ChatScreenHost(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Preferences come first because the coordinator, the open chats and the composers all read
  // them. They are optional, and so is what is built on them.
  if (services_.preferences != nullptr) {
    preferences_ = std::make_unique<composer::ComposerPreferences>(*services_.preferences);
  }
  // A copy, so the bridge and the effort lookup go to the coordinator while services_.run stays as
  // the caller gave it.
  chatrun::ChatRunCoordinator::Services run = services_.run;
  run.workspace = &bridge_;
  // A chat's run takes the effort its composer chose (the last choice for a
  // chat that has none of its own).
  if (preferences_ && !run.reasoningEffort) {
    // Set only when the caller brought no lookup of its own. The raw pointer holds because the
    // destructor resets the coordinator before the members, and the preferences with them, are
    // destroyed.
    run.reasoningEffort = [preferences = preferences_.get()](const std::string& chatId) {
      return preferences->reasoningEffort(chatId);
    };
  }
  coordinator_ = std::make_unique<chatrun::ChatRunCoordinator>(std::move(run));
  // The bridge knows the coordinator from here on but gets its workspace only in attach().
  bridge_.attach(nullptr, coordinator_.get());
  bridge_.goalUpdated = [this](const std::string& chatId) {
    // Goal reports come for any chat with a run, while only the open one has a row to draw.
    if (open_ && open_->chatId() == chatId) open_->refreshGoal();
  };
  runPort_ = std::make_unique<CoordinatorRunPort>(*coordinator_);
  views_ = std::make_unique<ChatScreenViews>(*this);
  connect(coordinator_.get(), &chatrun::ChatRunCoordinator::lastErrorChanged, this,
          &ChatScreenHost::lastErrorChanged);
  connect(coordinator_.get(), &chatrun::ChatRunCoordinator::noticeChanged, this, &ChatScreenHost::noticeChanged);

  const auto& context = services_.run.context;
  // Everything that reads or sends cloud files needs both the backend and its functions. Without
  // them the exporter and the stored files stay null, which their users test for.
  if (services_.run.backend != nullptr && services_.run.functions != nullptr) {
    files_ = std::make_unique<foundation::CloudFileStore>(*services_.run.backend, *services_.run.functions, context);
    // Each attachment asks the tenant's policy before it is sent.
    attachments_ = std::make_unique<composer::CloudAttachmentStore>(
        *files_, *services_.run.backend,
        [policy = chatmodel::NativeFileService(*services_.run.backend, services_.run.functions, context)](
            std::stop_token stop) { policy.checkUploadPolicy(stop); });
    // Downloads are kept per account: a file one user could read is never
    // served from the cache to another user of this computer.
    fileCache_ = std::make_unique<rendering::StorageFileCache>(
        rendering::backendDownloader(*services_.run.backend),
        rendering::StorageFileCache::defaultRoot() / accountFolderName(context.uid));
    // This and the exporter below both work through fileCache_, the exporter by a raw pointer. The
    // destructor therefore ends both before the cache.
    storedFiles_ = std::make_unique<rendering::StoredFiles>(*fileCache_,
                                                            rendering::backendFileRecords(*services_.run.backend));
    // Exported documents land in folders of their own in the same cache.
    exporter_ = std::make_unique<rendering::ExportController>(
        rendering::backendExportServices(*services_.run.functions, *services_.run.backend,
                                         [cache = fileCache_.get()] { return cache->newFolder(); }),
        rendering::ExportContext{context.tenant.tenant, services_.run.schoolId});
    connect(exporter_.get(), &rendering::ExportController::noticeChanged, this, [this](const QString& text) {
      if (workspace_ == nullptr) return;
      // An empty text from the exporter means that its notice is over, so the workspace's notice
      // is cleared instead of set to an empty line.
      if (text.isEmpty()) {
        workspace_->setNotice(std::nullopt);
      } else {
        workspace_->setNotice(text.toStdString());
      }
    });
    connect(exporter_.get(), &rendering::ExportController::readyToSave, this, [this](const QString& localFile) {
      // The dialog proposes the document's own name, as the backend made it.
      const QString proposed = QString::fromStdString(std::filesystem::path(localFile.toStdString()).filename().string());
      // Without a dialog function the question goes out as a signal, and the answer comes back
      // through saveExport. With one, a dialog that gives no destination saves nothing.
      if (!saveDialog_) {
        Q_EMIT saveRequested(localFile, proposed);
        return;
      }
      if (const auto destination = saveDialog_(proposed)) saveExport(localFile, *destination);
    });
  }
  if (services_.run.store != nullptr) {
    drafts_ = std::make_unique<composer::RuntimeDraftStore>(*services_.run.store, accountScope());
  }
  if (services_.l10n != nullptr) composerTexts_ = std::make_unique<composer::ComposerTexts>(*services_.l10n);
  startComposer_ = std::make_unique<composer::ComposerModel>(*attachments_, *drafts_, std::nullopt);
  if (services_.run.backend != nullptr && composerTexts_) {
    library_ = std::make_unique<composer::BackendCloudFileLibrary>(*services_.run.backend, context.uid);
    filePicker_ = new composer::CloudFilePickerModel(*library_, *composerTexts_, storedFiles_.get(), this);
    startComposer_->setFilePicker(filePicker_);
  }
  // Must exist before giveDictation, which builds the controller on it.
  speech_ = std::make_unique<composer::InstalledSpeechEngines>();
  giveDictation(*startComposer_, startMicrophone_, startDictation_);
  startPort_ = std::make_unique<ComposerModelPort>(*startComposer_);
  connect(startComposer_.get(), &composer::ComposerModel::submitRequested, this, &ChatScreenHost::startChat);
  controls_ = std::make_unique<WorkspaceComposerControls>(*coordinator_, services_.reasoningOptions);
  if (services_.interfaceMode) controls_->setInterfaceModeSource(services_.interfaceMode);
  controls_->setCloudModelsAnsweredLocally(services_.cloudModelsAnsweredLocally);
  if (preferences_ && composerTexts_) {
    // These belong to the start view, so they are given no chat id and speak for the chat that is
    // yet to be made.
    startPicker_ = new composer::ModelPickerModel(*controls_, *composerTexts_, std::nullopt, this);
    startControls_ = new composer::ContextControlsModel(*controls_, *preferences_, *composerTexts_, std::nullopt, true, this);
    connect(controls_.get(), &WorkspaceComposerControls::changed, startPicker_, &composer::ModelPickerModel::refresh);
    connect(controls_.get(), &WorkspaceComposerControls::changed, startControls_,
            &composer::ContextControlsModel::refresh);
  }
  start_ = std::make_unique<StartViewModel>(services_.texts);
  worker_ = std::make_unique<workspace::WorkerQueue>();
}

ChatScreenHost::~ChatScreenHost() {
  // The worker goes first, then the open chat, so that the coordinator and the stores they use are
  // still there while they end.
  worker_.reset();
  open_.reset();
  // Their drafts are written through this host's stores, so they go now.
  for (const QPointer<OpenChat>& retired : retired_) delete retired.data();
  // These are children of the host and would otherwise be deleted only by the QObject destructor,
  // after the controls, texts and library they refer to.
  delete startPicker_;
  delete startControls_;
  delete filePicker_;  // its reads end before the library goes
  filePicker_ = nullptr;
  // Its workers end before the cache they fetch through.
  exporter_.reset();
  storedFiles_.reset();
  fileCache_.reset();
  // The start composer ends here, while drafts_ still exists as a member. The coordinator is last
  // because the chats above were using it.
  startComposer_.reset();
  coordinator_.reset();
}

// Writes a changed answer on the worker, to the runtime store for a chat on this device and to the
// backend for any other. done is called once on the UI thread, with no value on success and the
// error's text on failure.
void ChatScreenHost::saveAnswer(const std::string& chatId, const std::string& messageId, const std::string& text,
                                std::function<void(std::optional<std::string> failure)> done) {
  const bool offline = chatId.starts_with("offline-");
  // Everything the job needs is copied into it, since the caller's references end when this method
  // returns.
  worker_->post([backend = services_.run.backend, runtime = services_.run.store, scope = accountScope(), offline, messageId,
                 text, done = std::move(done)](std::stop_token stop) mutable {
    std::optional<std::string> failure;
    try {
      if (offline) {
        // A missing store is thrown like any other error, so it takes the same way to done.
        if (runtime == nullptr) throw std::runtime_error("no runtime store");
        runtime->updateLocalMessage(scope, messageId, agent::LocalDocument{{"response", text}});
      } else {
        if (backend == nullptr) throw std::runtime_error("no backend");
        using backend::DocumentValue;
        foundation::FlamelinkStore(*backend, scope.uid, scope.locale)
            .upsert("chatberichten", messageId,
                    foundation::RecordFields{{"id", DocumentValue(messageId)}, {"response", DocumentValue(text)}},
                    foundation::FlamelinkStore::kStatusPublished, stop);
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Touches nothing of the host, so unlike the callback in startChat it needs no guarded pointer
    // to it.
    core::postToUi([done = std::move(done), failure = std::move(failure)]() mutable { done(std::move(failure)); });
  });
}

// The key under which this account's local records are kept. Drafts, local chats and projects are
// written and read with it, so a change here would hide what was stored before.
agent::AccountScope ChatScreenHost::accountScope() const {
  return {services_.run.context.uid, services_.run.context.tenant.tenant, "production"};
}

// The bridge, the views and the controls get the workspace before any signal is connected, since
// the slots below work through them.
void ChatScreenHost::attach(workspace::WorkspaceModel& workspace) {
  workspace_ = &workspace;
  bridge_.attach(&workspace, coordinator_.get());
  views_->attach(workspace);
  controls_->attach(workspace);
  connect(&workspace, &workspace::WorkspaceModel::destinationChanged, this, &ChatScreenHost::followDestination);
  connect(&workspace, &workspace::WorkspaceModel::placeChanged, this, &ChatScreenHost::refreshStart);
  connect(&workspace, &workspace::WorkspaceModel::projectsChanged, this, &ChatScreenHost::refreshStart);
  connect(&workspace, &workspace::WorkspaceModel::offlineModeChanged, this, &ChatScreenHost::refreshStart);
  connect(&workspace, &workspace::WorkspaceModel::localModelsChanged, this, &ChatScreenHost::refreshStart);
  // The place's title ("No folder") is a text of the interface language.
  if (app::L10nBridge* const languages = app::L10nBridge::instance())
    connect(languages, &app::L10nBridge::languageChanged, this, &ChatScreenHost::refreshStart, Qt::UniqueConnection);
  // Both composers depend on the restrictions. refreshStart covers the start view's composer, and
  // the open chat's needs its own call.
  connect(workspace.closedMode(), &workspace::ClosedModeAccess::restrictionsChanged, this, [this] {
    refreshStart();
    if (open_) refreshComposerGates(open_->composer(), open_->chatId());
  });
  connect(start_.get(), &StartViewModel::refreshRequested, &workspace, &workspace::WorkspaceModel::refreshLocalModels);
  // "Add folder": the folder dialog, then the approved folder becomes the
  // new chat's place.
  connect(start_.get(), &StartViewModel::addFolderRequested, &workspace,
          &workspace::WorkspaceModel::newChatInChosenFolder);
  connect(start_.get(), &StartViewModel::placeChosen, this, [this] {
    if (workspace_) workspace_->setPlace(start_->place());
  });
  connect(&workspace, &workspace::WorkspaceModel::pendingChatFilesChanged, this,
          &ChatScreenHost::takePendingChatFiles);
  connect(&workspace, &workspace::WorkspaceModel::pendingCommandChanged, this, &ChatScreenHost::followFocusCommand);
  connect(&workspace, &workspace::WorkspaceModel::composerFocusRequested, this, &ChatScreenHost::followFocusCommand);
  connectComposer(*startComposer_);
  // The connections report only later changes. These three calls take in what the workspace
  // already held: its places, its destination and any files waiting for a new chat.
  refreshStart();
  followDestination();
  takePendingChatFiles();
}

// The files are handed to the start composer and then cleared, so they are not added twice. If the
// clearing raises the change signal again, the test for an empty list ends it.
void ChatScreenHost::takePendingChatFiles() {
  if (workspace_ == nullptr || workspace_->pendingChatFiles().empty()) return;
  startComposer_->addPendingFiles(workspace_->pendingChatFiles());
  workspace_->setPendingChatFiles({});
}

// The microphone and the controller are stored with the caller, next to the composer they serve.
// The microphone is made first because the controller refers to it.
void ChatScreenHost::giveDictation(composer::ComposerModel& composer,
                                   std::unique_ptr<composer::AudioInput>& microphone,
                                   std::unique_ptr<composer::DictationController>& dictation) {
  microphone = services_.makeMicrophone ? services_.makeMicrophone() : nullptr;
  // Covers both a missing factory and a factory that returned nothing.
  if (!microphone) microphone = std::make_unique<composer::SystemMicrophone>();
  dictation = std::make_unique<composer::DictationController>(*speech_, *microphone);
  dictation->setTexts(composerTexts_.get());
  // Dictation listens in the interface language of the moment.
  foundation::L10n* l10n = services_.l10n;
  composer.setDictation(dictation.get(), [l10n] { return l10n != nullptr ? l10n->language() : std::string("nl"); });
}

// refresh is needed for the open chat because its views take the basic mode only from there.
void ChatScreenHost::interfaceModeChanged() {
  controls_->interfaceModeChanged();
  if (open_) open_->refresh();
}

// The connections that the start view's composer and a chat's composer have in common. What submit
// does is different for the two and is connected by their owners.
void ChatScreenHost::connectComposer(composer::ComposerModel& composer) {
  connect(&composer, &composer::ComposerModel::noticeRequested, this, [this](const QString& key) {
    // The composer sends the key of a text; it is looked up here, in the language of the moment.
    if (workspace_ != nullptr) workspace_->setNotice(textFor(services_.texts, key.toStdString()));
  });
  // A file the composer does not preview itself opens on the desktop.
  connect(&composer, &composer::ComposerModel::openExternallyRequested, this,
          [](const QUrl& file) { rendering::UrlOpener::system().open(file); });
  // A prompt sent during a run steers it or waits, as the user chose in the
  // settings at that moment.
  if (preferences_) {
    composer.setFollowUpSource([preferences = preferences_.get()] { return preferences->followUpBehavior(); });
  }
}

// Tells a composer what it may do now. No chat id means the chat that is yet to be made, and its
// model is then the new chat's choice.
void ChatScreenHost::refreshComposerGates(composer::ComposerModel& composer,
                                          const std::optional<std::string>& chatId) const {
  if (workspace_ == nullptr) return;
  composer.setOffline(workspace_->offlineMode());
  // Closed mode may forbid adding files; until its check answers nothing is allowed.
  composer.setFileUploadAllowed(workspace_->closedMode()->fileUpload());
  const auto model = workspace_->model(chatId);
  // Without a resolved model the composer is treated as having a cloud model.
  composer.setLocalModel(model.has_value() && model->isLocal);
}

// Gathers all the start view shows from the workspace and sets it in one go, so any of the
// connected signals can call it.
void ChatScreenHost::refreshStart() {
  if (workspace_ == nullptr) return;
  std::vector<StartViewModel::Project> projects;
  for (const auto& project : workspace_->projects()) projects.push_back({project.id, project.name});
  const auto root = workspace_->folder(workspace::ChatPlace::defaultFolder());
  // Every folder the user approved for the agent, in the order of approval.
  std::vector<std::string> roots;
  if (services_.run.store != nullptr) {
    try {
      roots = services_.run.store->allowedRoots();
    } catch (const std::exception&) {
      // An unreadable store lists the default folder alone.
    }
  }
  start_->setPlaces(std::move(projects), root, std::move(roots), workspace_->place(), workspace_->currentPlaceLabel());
  start_->setOffline(workspace_->offlineMode(), workspace_->ollamaConnected(), workspace_->localModels().size());
  refreshComposerGates(*startComposer_, std::nullopt);
  start_->checkFinished();
}

void ChatScreenHost::followFocusCommand() {
  if (!workspace_) return;
  const auto command = workspace_->pendingCommand();
  // Other kinds of command are left for whoever handles them. The focus command is only read here
  // and stays pending.
  if (!command || command->kind != workspace::WorkspaceCommand::Kind::focusComposer) return;
  composer::ComposerModel& shown =
      open_ && workspace_->destination().chatId() ? open_->composer() : *startComposer_;
  Q_EMIT shown.focusRequested();
}

// Brings open_ in line with the workspace's destination. The chat that is already open is left
// alone, so its composer and scroll position survive a repeated signal; a destination without a
// chat closes the open one.
void ChatScreenHost::followDestination() {
  if (workspace_ == nullptr) return;
  const auto chatId = workspace_->destination().chatId();
  if (open_ && chatId && open_->chatId() == *chatId) return;
  if (!open_ && !chatId) return;
  // The old chat is moved aside and not yet deleted, because the views still refer to it until
  // chatChanged has been delivered.
  std::unique_ptr<OpenChat> previous = std::move(open_);
  if (chatId) {
    std::optional<std::string> folder;
    // Only the chat that startChat has just made gets a starting folder. Its id is compared
    // because the destination may be some other chat by now.
    if (pendingStart_ && pendingStartChat_ == *chatId) folder = pendingStartFolder_;
    open_ = std::make_unique<OpenChat>(*this, *chatId, folder);
  }
  Q_EMIT chatChanged();
  // The views let go of the old chat first; it goes once that is delivered.
  if (previous) {
    // Drops the entries of chats that are already deleted. The list lets the destructor delete
    // those whose deleteLater has not run yet.
    retired_.erase(std::remove(retired_.begin(), retired_.end(), nullptr), retired_.end());
    retired_.emplace_back(previous.get());
    previous.release()->deleteLater();
  }

  if (open_ && pendingStart_ && pendingStartChat_ == open_->chatId()) {
    // The prompt is taken out and the pending state cleared before anything is submitted.
    // started() reads the emptied pendingStart_ as the sign that the prompt was delivered.
    ComposerContent content = std::move(*pendingStart_);
    pendingStart_.reset();
    pendingStartChat_.clear();
    // Must come before setContent: the port needs the start composer's records of the attachments
    // to put them back without a second upload.
    open_->composerPort().learnFrom(*startPort_);
    open_->composerPort().setContent(std::move(content));
    open_->controller().submit();
  }
}

// Makes a chat from the start view's prompt. The checks and all reading of the window's state
// happen here; the record is written on the worker, and started() goes on from there.
void ChatScreenHost::startChat() {
  // While one chat is being made a second request is ignored, or an impatient double press would
  // create two chats.
  if (starting_ || workspace_ == nullptr) return;
  ComposerContent content = startPort_->content();
  if (!hasSomethingToSend(content)) return;
  // A command alone makes no chat: the goal command asks for its goal, the
  // plan command switches the new chat to plan mode and empties the text.
  if (const auto command = ComposerCommand::parse(trimmedText(content.text)); command && command->text.empty()) {
    if (command->kind == ComposerCommand::Kind::goal) {
      coordinator_->setNotice(textFor(services_.texts, "DESKTOP_PLAN_GOAL.GOAL_COMMAND_HINT"));
      return;
    }
    // Stored under the key for no chat; started() carries it over to the chat once that has an id.
    controls_->setPlanMode(composer::planModeKey(std::nullopt), true);
    content.text.clear();
    startPort_->setContent(std::move(content));
    return;
  }
  const auto model = workspace_->model(std::nullopt);
  if (!model) {
    coordinator_->setLastError(textFor(services_.texts, "CHAT.MODEL_MISSING"));
    return;
  }
  const bool offline = workspace_->offlineMode();
  // Offline, "offline-" is put before the lowercased id, so "AB12" becomes "offline-ab12". The
  // prefix is how later code tells where the chat's records are kept.
  const std::string chatId = (offline ? std::string(kOfflinePrefix) : std::string()) + lowered(core::UuidSource::random().next());
  const workspace::ChatPlace place = workspace_->place();
  const std::optional<std::string> folder = workspace_->folder(place);
  const std::optional<std::string> project =
      place.kind == workspace::ChatPlace::Kind::project ? std::optional<std::string>(place.value) : std::nullopt;
  const std::string title = textFor(services_.texts, "CHAT.NEW_CHAT");
  // Put together here, before the job is posted, so the worker gets a finished string and does not
  // look up texts itself.
  const std::string systemPrompt = chatrun::defaultSystemPrompt(
      services_.run.prompts, [texts = services_.texts](std::string_view key) { return textFor(texts, key); });

  setStarting(true);
  coordinator_->setLastError(std::nullopt);
  // The host may be gone when the worker answers. The pointer is only looked at in the callback on
  // the UI thread.
  QPointer<ChatScreenHost> self(this);
  worker_->post([self, backend = services_.run.backend, runtime = services_.run.store, scope = accountScope(),
                 schoolId = services_.run.schoolId, chatId, offline, folder, project, title, systemPrompt,
                 identifier = model->identifier, content = std::move(content)](std::stop_token stop) mutable {
    std::optional<std::string> error;
    try {
      if (offline) {
        if (runtime == nullptr) throw std::runtime_error("no runtime store");
        // Has the same fields as the cloud record below, so a chat reads alike from both places. A
        // field added to one belongs in the other too.
        agent::LocalDocument record{{"id", chatId},           {"titel", title},        {"modelIdentifier", identifier},
                                    {"assistentId", ""},      {"lesId", ""},           {"rolId", ""},
                                    {"spraakId", ""},         {"systeemPrompt", systemPrompt},
                                    {"heeftTitel", false},    {"inputMode", "tekst"}};
        if (!schoolId.empty()) record.emplace("schoolId", schoolId);
        // Left out when there is no folder, instead of being stored empty, so a reader can tell
        // the two apart.
        if (folder) record.emplace("workingDirectory", *folder);
        runtime->saveLocalChat(scope, chatId, record, false);
      } else {
        if (backend == nullptr) throw std::runtime_error("no backend");
        using backend::DocumentValue;
        foundation::RecordFields record{{"id", DocumentValue(chatId)},
                                        {"titel", DocumentValue(title)},
                                        {"modelIdentifier", DocumentValue(identifier)},
                                        {"assistentId", DocumentValue(std::string())},
                                        {"lesId", DocumentValue(std::string())},
                                        {"rolId", DocumentValue(std::string())},
                                        {"spraakId", DocumentValue(std::string())},
                                        {"systeemPrompt", DocumentValue(systemPrompt)},
                                        {"heeftTitel", DocumentValue(false)},
                                        {"inputMode", DocumentValue(std::string("tekst"))}};
        if (!schoolId.empty()) record.emplace("schoolId", DocumentValue(schoolId));
        if (folder) record.emplace("workingDirectory", DocumentValue(*folder));
        foundation::FlamelinkStore(*backend, scope.uid, scope.locale).create("chats", chatId, record,
                                                                              foundation::FlamelinkStore::kStatusPublished,
                                                                              stop);
      }
      // The link between chat and project is kept in the runtime store for cloud chats as well, so
      // it is written after either kind of record.
      if (project && runtime != nullptr) {
        try {
          runtime->setProject(project, chatId, scope);
        } catch (const std::exception&) {
          // The chat stays without a project; it still works in its folder.
        }
      }
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    core::postToUi([self, chatId, folder, error, identifier, content = std::move(content)]() mutable {
      ChatScreenHost* host = self.data();
      if (host == nullptr) return;
      if (!error) {
        // The chat runs with the model it was made with, whatever the new
        // chat's choice becomes next.
        if (host->workspace_ != nullptr) host->workspace_->setChatModelIdentifier(chatId, identifier);
        // The prompt and its folder must be in place before started() runs, because opening the
        // chat in there leads to followDestination, which picks them up.
        host->pendingStart_ = std::move(content);
        host->pendingStartChat_ = chatId;
        host->pendingStartFolder_ = folder;
      }
      host->started(chatId, error);
    });
  });
}

// The second half of startChat, on the UI thread. It opens the new chat and finds out from
// pendingStart_ whether the prompt went along.
void ChatScreenHost::started(const std::string& chatId, std::optional<std::string> error) {
  // Comes first so that the start view is free again whichever way this method ends.
  setStarting(false);
  if (error) {
    // The prompt stays in the start view's composer for another try.
    coordinator_->setLastError(textFor(services_.texts, "CHAT.CREATE_CHAT_ERROR", {{"message", *error}}));
    return;
  }
  if (workspace_ == nullptr) return;
  // The new chat was linked to the project behind the workspace's back, so the projects are read
  // again.
  if (workspace_->place().kind == workspace::ChatPlace::Kind::project) workspace_->reloadProjects();
  // Plan mode chosen before the chat existed holds for its first prompt.
  controls_->carryNewChatPlanMode(chatId);
  workspace_->tracker().clearFinished(chatId);
  // The destination change runs followDestination, which builds the chat and submits the prompt.
  // That is why plan mode had to be carried over before this line.
  workspace_->openChat(QString::fromStdString(chatId));
  if (pendingStart_) {
    // The chat did not come up (the window went elsewhere): the prompt stays
    // in the start view's composer, the chat in the list.
    pendingStart_.reset();
    pendingStartChat_.clear();
    return;
  }
  // The prompt went over to the new chat's composer.
  startComposer_->reset();
}

void ChatScreenHost::setStarting(bool value) {
  if (value == starting_) return;
  starting_ = value;
  Q_EMIT startingChanged();
}

QObject* ChatScreenHost::startObject() const { return start_.get(); }
QObject* ChatScreenHost::startComposerObject() const { return startComposer_.get(); }
QObject* ChatScreenHost::composerTextsObject() const { return composerTexts_.get(); }
QObject* ChatScreenHost::viewsObject() const { return views_.get(); }
// Null when the host was built without a backend or its functions, so a view has to cope with no
// stored files.
QObject* ChatScreenHost::storedFilesObject() const { return storedFiles_.get(); }
QObject* ChatScreenHost::filePickerObject() const { return filePicker_; }

void ChatScreenHost::setChatSettings(QObject* host) {
  if (chatSettings_ == host) return;
  chatSettings_ = host;
  Q_EMIT chatSettingsChanged();
}
QObject* ChatScreenHost::startControlsObject() const { return startControls_; }
QObject* ChatScreenHost::startPickerObject() const { return startPicker_; }

// Without an exporter there is nothing to save and no notice. A failed save is shown as a notice
// in the workspace.
void ChatScreenHost::saveExport(const QString& localFile, const QUrl& destination) {
  if (exporter_ == nullptr || exporter_->saveTo(localFile, destination)) return;
  if (workspace_ != nullptr) workspace_->setNotice(textFor(services_.texts, "DOCUMENT_EXPORT.ERROR"));
}

// No error and an empty error both come out as an empty string, which stands for nothing to show.
QString ChatScreenHost::lastError() const {
  const auto& error = coordinator_->lastError();
  return error ? QString::fromStdString(*error) : QString();
}

QString ChatScreenHost::notice() const {
  const auto& notice = coordinator_->notice();
  return notice ? QString::fromStdString(*notice) : QString();
}

}  // namespace corvane::chatscreen
