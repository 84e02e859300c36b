// One agent run: set-up and restore, the step loop (between steps, model
// turn, answer, tool calls) and every way out of it.
#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "../text_units.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"
#include "corvane/agent/runner/chat_images.h"
#include "corvane/agent/runner/loop_guard.h"
#include "corvane/agent/runner/message_eviction.h"
#include "corvane/agent/runner/model_turn_stream.h"
#include "corvane/agent/runner/plans.h"
#include "corvane/agent/runner/request_history.h"
#include "corvane/agent/runner/run_bookkeeping.h"
#include "corvane/agent/runner/run_reporting.h"
#include "corvane/agent/runner/runtime_catalog.h"
#include "corvane/agent/runner/summariser.h"
#include "corvane/agent/runner/token_estimates.h"
#include "corvane/agent/runner/tool_call_repair.h"
#include "corvane/agent/runner/tool_dispatch.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

constexpr std::string_view kStartText = "Uitgebreide taak wordt gestart...";
constexpr std::string_view kWriteTodos = "write_todos";
constexpr std::string_view kEmptyReplyNudge =
    "Your last reply was empty. Continue with the task: call the tool you need next, or give your "
    "answer to the user.";
constexpr std::string_view kUncertainMessage =
    "A previous tool execution has an uncertain outcome. Inspect its result before starting a new "
    "task.";
constexpr std::string_view kThreadBusy = "Another run is already in progress for this chat.";
constexpr std::size_t kMaxSeedTodos = 30;
constexpr std::size_t kMaxSeedTodoCharacters = 500;
constexpr std::size_t kMaxNoteCharacters = 600;

std::optional<AgentPlan> planFromProposal(const JSONValue& args) {
  try {
    return runner::validatedPlan(args);
  } catch (const std::exception&) {
    return std::nullopt;  // a refused plan drops the run's plan
  }
}

AgentMessage requestOnlyHuman(std::string text, core::UuidSource& ids) {
  AgentMessage message = AgentMessage::human(std::move(text), ids);
  message.requestOnly = true;
  return message;
}

bool isStopRequested(const std::stop_token& stop) { return stop.stop_requested(); }

// Which entry of the between-steps sequence the loop takes next.
enum class Entry { newStep, afterEmptyAnswer, afterCompaction };

// The whole working context of one run, from entry to result.
class RunLoop {
 public:
  RunLoop(RuntimeStore& store, ActiveRuns& active, core::UuidSource& ids,
          const AgentRunRequest& request, const ChatModel& model, ToolContext& context,
          std::stop_token stop)
      : store_(store), active_(active), ids_(ids), request_(request), model_(model),
        context_(context), stop_(std::move(stop)), thread_(request.threadID),
        emitter_([&context](AgentEvent event) { context.emitEvent(std::move(event)); }) {}

  AgentRunResult run() {
    runID_ = ids_.next();
    std::transform(runID_.begin(), runID_.end(), runID_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (stop_.stop_possible()) {
      context_.setStopToken(stop_);
    } else {
      stop_ = context_.stopToken();
    }
    context_.setThreadID(thread_);
    metadata_.threadId = thread_;
    metadata_.runId = runID_;
    metadata_.modelIdentifier = model_.identifier();
    metadata_.agentRuntime = std::string(kDefaultAgentRuntime);
    metadata_.status = std::string(rawText(RunStatus::bezig));

    // One run per thread: a second run would save and prune checkpoints of
    // the same thread while the first still builds on them.
    if (!active_.tryBegin(thread_)) {
      return failedResult("Deep Agent error: " + std::string(kThreadBusy));
    }
    AgentRunResult result = guardedRun();
    closeRun();
    return result;
  }

 private:
  AgentRunResult guardedRun() {
    try {
      if (setUp()) return finish();
      return loop(Entry::newStep);
    } catch (...) {
      return outcomeOf(std::current_exception());
    }
  }

  // ---- Set-up ---------------------------------------------------------------

  // Returns true when a recovered run had already completed.
  bool setUp() {
    core::throwIfCancelled(stop_);
    emit(AgentEvent::status(RunStatus::initialiseren, std::string(kStartText)));
    store_.openThread(thread_, request_.scope, request_.expiresAtMillis, request_.retentionDays);

    const bool continuing = request_.resumeFromCheckpoint || request_.recoverInterruptedRun;
    const bool fromEmpty = request_.fromEmptyThread && !continuing;
    std::optional<CheckpointRecord> requested;
    if (fromEmpty) {
      requested = CheckpointRecord{};
    } else if (!request_.recoverInterruptedRun && request_.checkpointID) {
      requested = store_.checkpoint(thread_, request_.checkpointID);
    }
    // A run on the latest state works on the store's own messages, lent
    // instead of copied, and gives them back when it finishes.
    std::optional<CheckpointRecord> latest = continuing || !requested
                                                 ? store_.checkpointForRun(thread_)
                                                 : store_.checkpoint(thread_);
    // How many leading messages are the baseline's, as the store saved it:
    // its first save then compares only what this run added.
    std::size_t baselineMessages = 0;
    if (!continuing && requested) {
      state_ = requested->state;
    } else if (latest) {
      state_ = std::move(latest->state);
      baselineMessages = state_.messages.size();
    }
    if (request_.recoverInterruptedRun) {
      metadata_.inputCheckpointId = request_.checkpointID;
    } else if (fromEmpty) {
      // Started where the thread's first run started: from nothing.
    } else if (request_.checkpointID) {
      metadata_.inputCheckpointId = request_.checkpointID;
    } else if (latest) {
      metadata_.inputCheckpointId = latest->id;
    }
    const std::optional<std::string> baseline =
        latest ? std::optional<std::string>(latest->id) : std::nullopt;

    // Read before the row is registered again: "finishing" means the run
    // had its final answer and was saving it when it ended.
    const std::optional<std::string> priorStatus =
        request_.recoverInterruptedRun ? store_.recoverableRunStatus(thread_) : std::nullopt;

    if (!continuing) {
      // The restored conversation is exactly as long as it was saved: room
      // for this turn's messages and the steps to come, instead of moving
      // every message at the first append.
      const std::size_t needed = state_.messages.size() + request_.history.size() + 1;
      if (state_.messages.capacity() < needed) state_.messages.reserve(needed + needed / 4 + 16);
      for (const AgentMessage& message : request_.history) state_.messages.push_back(message);
      state_.messages.push_back(runner::humanMessage(request_.prompt, request_.images, store_, thread_, ids_));
      if (!request_.planMode && !request_.seedTodos.empty()) {
        state_.todos.clear();
        for (const std::string& seed : request_.seedTodos) {
          if (state_.todos.size() == kMaxSeedTodos) break;
          state_.todos.push_back(AgentTodo{
              std::string(detail::firstCharacters(seed, kMaxSeedTodoCharacters)),
              AgentTodo::Status::pending});
        }
        emit(AgentEvent::todos(state_.todos));
      }
      turnStart_ = state_.messages.size();
    } else {
      turnStart_ = 0;
      for (std::size_t i = state_.messages.size(); i > 0; --i) {
        if (state_.messages[i - 1].role == AgentMessage::Role::human) {
          turnStart_ = i;
          break;
        }
      }
    }

    canReadFiles_ = std::any_of(
        request_.tools.begin(), request_.tools.end(),
        [](const auto& tool) { return tool && tool->name() == "read_file"; });
    if (canReadFiles_) {
      // It may shorten the last user message, which can be the baseline's.
      std::size_t lastHuman = state_.messages.size();
      for (std::size_t i = state_.messages.size(); i-- > 0;) {
        if (state_.messages[i].role == AgentMessage::Role::human && !state_.messages[i].requestOnly) {
          lastHuman = i;
          break;
        }
      }
      if (runner::evictOversizedHumanMessage(state_, model_.maxInputTokens(), true, ids_)) {
        baselineMessages = std::min(baselineMessages, lastHuman);
      }
    }

    context_.setVirtualFiles(state_.files);
    context_.setTodoList(state_.todos);

    // The run's record and its first checkpoint land together, in one
    // durable commit.
    bool alreadyCompleted = false;
    std::string first;
    store_.durably([&] {
      alreadyCompleted = store_.beginRecoverableRun(
          thread_, request_.chatberichtId, baseline, request_.recoverInterruptedRun,
          request_.resumeFromCheckpoint, request_.acceptUncertainCallIDs);
      first = store_.saveCheckpoint(thread_, baseline, state_, baselineMessages);
    });
    currentCheckpoint_ = std::move(first);
    unchanged_.saved = state_.messages.size();

    // Killed after the final answer reached its checkpoint but before the
    // run was marked complete (a run of an earlier version, which saved
    // them apart): that answer is the run's answer. Asking the model again
    // would give another one (and could start new tool calls).
    if (!alreadyCompleted && priorStatus == "finishing" && finalAnswerSaved()) {
      alreadyCompleted = true;
    }

    active_.openInstructions(request_.chatberichtId, thread_);
    emit(AgentEvent::status(RunStatus::streaming));
    emit(AgentEvent::checkpoint(metadata_));

    localModel_ = model_.isLocal();
    offline_ = context_.offline();
    tools_ = runner::toolsByName(request_.tools);
    return alreadyCompleted;
  }

  // ---- The step loop ----------------------------------------------------------

  AgentRunResult loop(Entry entry) {
    // A resumed or recovered run whose last answer still has calls without
    // results continues that batch: the answer was saved before its tools
    // ran, finished calls answer from their receipts, and the model is not
    // asked again (which would repeat side effects under new call ids).
    if (request_.resumeFromCheckpoint || request_.recoverInterruptedRun) {
      if (auto pending = unfinishedBatch()) {
        core::throwIfCancelled(stop_);
        throwOnUncertainCalls();
        if (auto ended = resumeBatch(*pending)) return *ended;
      }
    }
    for (;;) {
      // D. Between steps.
      if (entry == Entry::newStep) {
        overflowCompacted_ = false;
        emptyReplyNudged_ = false;
      } else if (entry == Entry::afterEmptyAnswer) {
        overflowCompacted_ = false;
        emptyReplyNudged_ = true;
      }
      entry = Entry::newStep;
      core::throwIfCancelled(stop_);
      throwOnUncertainCalls();
      applyPendingInstructions();
      if (callIndex().hasPending()) {
        state_.messages = runner::cancelPendingToolCalls(state_.messages, ids_);
        messagesEdited(0);
      }
      if (stepCount_ >= request_.recursionLimit) throw AgentRunner::RecursionLimitReached();
      if (auto notice = runner::LoopGuard::stopMessage(guardState(), request_.language, offline_,
                                                         localModel_)) {
        state_.messages.push_back(AgentMessage::ai(*notice, {}, ids_));
        return finish();
      }
      summarize(false);

      // Model turn.
      AgentMessage answer;
      try {
        answer = runner::streamModelTurn(model_, buildRequest(), emitter_, stop_);
      } catch (const AgentError& error) {
        if (!error.isContextOverflow() || overflowCompacted_) throw;
        const AgentError overflow = error;
        if (!summarize(true)) throw overflow;
        overflowCompacted_ = true;
        entry = Entry::afterCompaction;
        continue;
      }

      // The answer.
      runner::collectLinks(answer, sourceURLs_);
      if (localModel_ && isEmptyAnswer(answer)) {
        if (!emptyReplyNudged_) {
          ++stepCount_;
          entry = Entry::afterEmptyAnswer;
          continue;
        }
        answer = AgentMessage::ai(runner::RuntimeCatalog::shared().stopTexts(request_.language).string("emptyAnswer").value_or(""), {}, ids_);
        emit(AgentEvent::token(answer.text()));
      }
      const std::int64_t answerStep = stepCount_ + 1;
      makeCallIDsUnique(answer);
      state_.messages.push_back(answer);

      if (answer.toolCalls.empty()) {
        if (!store_.pendingInstructions(thread_, request_.chatberichtId).empty()) {
          saveCheckpoint();
          stepCount_ = answerStep;
          continue;
        }
        // No instruction is taken from here on (AgentRunner::sendInstruction).
        // Not a durable commit: finish() marks the run complete together
        // with its final checkpoint.
        store_.markRunFinishing(thread_);
        return finish();
      }

      // Saved before any of its tools runs, so a crash in the middle of the
      // batch can be recovered by replaying exactly these calls: in the
      // commit that records the first call as started (runBatch).
      checkpointOwed_ = true;
      announce(answer, answer.toolCalls);
      if (auto ended = runBatch(answer.toolCalls, answerStep)) return *ended;
    }
  }

  // Whether the conversation ends with this turn's answer without tool calls.
  bool finalAnswerSaved() const {
    if (state_.messages.empty() || state_.messages.size() <= turnStart_) return false;
    const AgentMessage& last = state_.messages.back();
    return last.role == AgentMessage::Role::ai && last.toolCalls.empty();
  }

  // The calls of the conversation's last answer that have no result yet,
  // when everything after that answer is results of its calls.
  std::optional<std::vector<ToolCall>> unfinishedBatch() const {
    const auto& messages = state_.messages;
    std::set<std::string> answered;
    for (std::size_t i = messages.size(); i > 0; --i) {
      const AgentMessage& message = messages[i - 1];
      if (message.role == AgentMessage::Role::tool) {
        if (message.toolCallID) answered.insert(*message.toolCallID);
        continue;
      }
      if (message.role != AgentMessage::Role::ai || message.toolCalls.empty()) return std::nullopt;
      std::vector<ToolCall> open;
      for (const ToolCall& call : message.toolCalls) {
        if (answered.count(call.id) == 0) open.push_back(call);
      }
      if (open.empty()) return std::nullopt;
      return open;
    }
    return std::nullopt;
  }

  std::optional<AgentRunResult> resumeBatch(const std::vector<ToolCall>& calls) {
    const AgentMessage* answer = nullptr;
    for (std::size_t i = state_.messages.size(); i > 0; --i) {
      if (state_.messages[i - 1].role == AgentMessage::Role::ai) {
        answer = &state_.messages[i - 1];
        break;
      }
    }
    // The write_todos rule counts the calls of the whole answer.
    std::vector<ToolCall> all = answer ? answer->toolCalls : calls;
    emit(AgentEvent::toolStart(names(calls)));
    for (const ToolCall& call : calls) emit(AgentEvent::step(runningStep(call)));
    return runBatch(calls, stepCount_ + 1, writeTodosCount(all));
  }

  void announce(const AgentMessage& answer, const std::vector<ToolCall>& calls) {
    const std::string whole = answer.text();
    const std::string_view text = detail::trimWhitespaceAndNewlines(whole);
    if (!text.empty()) {
      AgentTimelineStep note;
      note.id = "note-" + answer.id;
      note.label = detail::characterCount(text) > kMaxNoteCharacters
                       ? std::string(detail::firstCharacters(text, kMaxNoteCharacters - 1)) +
                             "\u2026"
                       : std::string(text);
      note.status = AgentTimelineStep::Status::completed;
      note.kind = AgentTimelineStep::Kind::note;
      emit(AgentEvent::step(std::move(note)));
      emit(AgentEvent::retract());
    }
    emit(AgentEvent::toolStart(names(calls)));
    for (const ToolCall& call : calls) emit(AgentEvent::step(runningStep(call)));
  }

  std::optional<AgentRunResult> runBatch(const std::vector<ToolCall>& calls,
                                         std::int64_t answerStep,
                                         std::optional<std::size_t> todosCount = std::nullopt) {
    const std::size_t writeTodos = todosCount.value_or(writeTodosCount(calls));
    bool runEndedByTool = false;
    const runner::ReceiptCompanion companion{
        [this] { writeOwed(false); }, [this] { owedWritten(); },
        [this](const std::string& callID, RuntimeStore::StoredToolResult result) {
          heldResult_ = HeldResult{callID, std::move(result)};
        }};
    try {
      for (const ToolCall& original : calls) {
        const ToolCall call = original;
        core::throwIfCancelled(stop_);
        ToolOutput output;
        if (writeTodos >= 2 && call.name == kWriteTodos) {
          output = ToolOutput{JSONValue(std::string(runner::kParallelWriteTodosText)), true, false};
        } else {
          const auto it = tools_.find(call.name);
          const AgentTool* tool = it == tools_.end() ? nullptr : it->second.get();
          output = runner::runToolCall(call, tool, request_, context_, store_, thread_, &companion);
        }
        processOutput(call, output);
        runEndedByTool = runEndedByTool || output.endsRun;
      }
    } catch (...) {
      // Stopped or failed part-way: what the finished calls returned and
      // the answer's checkpoint still reach the disk.
      settleOwedWrites();
      throw;
    }

    // C. End of the answer's calls.
    stepCount_ = answerStep + 1;
    state_.files = context_.virtualFiles();
    std::vector<AgentTodo> todos = context_.todoList();
    if (todos != state_.todos) {
      state_.todos = todos;
      emit(AgentEvent::todos(std::move(todos)));
    }
    if (heldResult_) {
      // The last call's result and the batch's checkpoint: one durable commit.
      try {
        store_.durably([this] { writeOwed(true); });
      } catch (...) {
        settleOwedWrites();  // the result alone, if the disk still takes it
        throw;
      }
      owedWritten();
    } else {
      saveCheckpoint();
      checkpointOwed_ = false;
    }
    if (runEndedByTool) return finish();
    return std::nullopt;
  }

  void processOutput(const ToolCall& call, const ToolOutput& output) {
    if (std::find(toolUse_.begin(), toolUse_.end(), call.name) == toolUse_.end()) {
      toolUse_.push_back(call.name);
    }
    AgentMessage message;
    message.id = ids_.next();
    std::transform(message.id.begin(), message.id.end(), message.id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    message.role = AgentMessage::Role::tool;
    message.content = runner::storeInlineImages(output.content, store_, thread_);
    message.toolCallID = call.id;
    message.name = call.name;
    message.status = output.isError ? "error" : "success";
    // An oversized result goes into a virtual file the model pages through
    // with read_file, so it is not copied into every later checkpoint.
    if (canReadFiles_) {
      std::map<std::string, std::string> moved;
      if (runner::evictOversizedToolMessage(message, moved, model_.maxInputTokens(), ids_)) {
        auto files = context_.virtualFiles();
        files.insert(moved.begin(), moved.end());
        context_.setVirtualFiles(std::move(files));
      }
    }
    state_.messages.push_back(std::move(message));
    emit(AgentEvent::toolEnd({call.name}));

    bool failed = output.isError;
    if (!failed && (call.name == "write_file" || call.name == "edit_file")) {
      const std::string* text = output.content.stringValue();
      failed = text == nullptr || text->rfind("Successfully", 0) != 0;
    }
    AgentTimelineStep step;
    step.id = "tool:" + call.id;
    step.label = call.name;
    step.status = failed ? AgentTimelineStep::Status::error : AgentTimelineStep::Status::completed;
    step.kind = AgentTimelineStep::Kind::tool;
    if (!failed) step.filePath = runner::toolFilePath(call.name, call.args);
    emit(AgentEvent::step(std::move(step)));

    if (call.name == "propose_plan" && !output.isError) {
      plan_ = planFromProposal(call.args);
    }
  }

  // ---- Parts of the between-steps sequence --------------------------------------

  void throwOnUncertainCalls() {
    auto uncertain = store_.uncertainToolCalls(thread_, request_.chatberichtId);
    if (!uncertain.empty()) throw AgentError::recoveryUncertain(std::move(uncertain));
  }

  // Live instructions become human messages and are saved in a checkpoint
  // before they are marked applied: an instruction marked applied but held
  // only in memory would be lost by a pause or a failure before the next
  // step's checkpoint.
  void applyPendingInstructions() {
    std::vector<std::pair<std::string, std::string>> pending;
    try {
      pending = store_.pendingInstructions(thread_, request_.chatberichtId);
    } catch (const std::exception&) {
      return;
    }
    if (pending.empty()) return;
    std::set<std::string> present;
    for (const AgentMessage& message : state_.messages) present.insert(message.id);
    bool appended = false;
    std::vector<std::string> ids;
    for (auto& [id, text] : pending) {
      ids.push_back(id);
      if (present.count(id) != 0) continue;
      // The answer shows it where it came in (runner::answerText): the
      // streamed text gets it too.
      const bool written = !runner::answerText(state_.messages, turnStart_).empty() &&
                           state_.messages.size() > turnStart_;
      emit(AgentEvent::token((written ? "\n\n" : "") + runner::instructionQuote(text) + "\n\n"));
      state_.messages.push_back(AgentMessage::human(std::move(text), id));
      present.insert(id);
      appended = true;
    }
    if (appended) saveCheckpoint();
    try {
      store_.markInstructionsApplied(ids);
    } catch (const std::exception&) {
      // Stays unapplied; the next look skips it by its id.
    }
  }

  // The request is kept from step to step: its history part grows by what
  // the step added (RequestHistory), the parts around it are made anew.
  const ModelRequest& buildRequest() {
    ModelRequest& request = modelRequest_;
    std::vector<AgentMessage>& messages = request.messages;
    const bool compact = localModel_ && request_.compactSystemPrompt;
    const std::size_t lead = state_.summary ? 2 : 1;
    if (requestLead_ != lead || messages.size() < lead) {
      messages.clear();
      messages.resize(lead);
      requestLead_ = lead;
    }
    messages[0] = AgentMessage::system(compact ? *request_.compactSystemPrompt : request_.systemPrompt, ids_);
    if (state_.summary) messages[1] = runner::summaryMessage(*state_.summary, ids_);
    history_.update(messages, lead, state_.messages, unchanged_.request, store_, thread_);
    unchanged_.request = state_.messages.size();
    if (auto hint = runner::LoopGuard::nudge(guardState(), localModel_)) {
      messages.push_back(requestOnlyHuman(*hint, ids_));
    }
    if (emptyReplyNudged_) {
      messages.push_back(requestOnlyHuman(std::string(kEmptyReplyNudge), ids_));
    }

    AgentRunRequest::ToolList candidates = request_.tools;
    if (request_.toolSelector) {
      std::vector<AgentMessage> visible;
      for (const AgentMessage& message : state_.messages) {
        if (!message.requestOnly) visible.push_back(message);
      }
      candidates = request_.toolSelector(visible);
    }
    request.tools.clear();
    for (const auto& tool : candidates) {
      if (!tool) continue;
      if (request_.planMode && !runner::allowedInPlanMode(*tool)) continue;
      request.tools.push_back(tool->definition());
    }
    request.nativeTools = request_.nativeTools;
    request.role = ModelRequest::Role::main;
    request.maxOutputTokens = request_.maxOutputTokens;
    request.reasoningEffort = request_.reasoningEffort;
    return request;
  }

  // ---- What the per-step helpers keep -------------------------------------------

  // Every change of state_.messages other than an append: the caches take
  // the messages before `from` as they saw them and look at the rest again.
  void messagesEdited(std::size_t from) {
    for (std::size_t* mark : {&unchanged_.tokens, &unchanged_.request, &unchanged_.guard,
                              &unchanged_.calls, &unchanged_.saved}) {
      *mark = std::min(*mark, from);
    }
  }

  const runner::ToolCallIndex& callIndex() {
    calls_.update(state_.messages, unchanged_.calls);
    unchanged_.calls = state_.messages.size();
    return calls_;
  }

  const runner::LoopGuard::State& guardState() {
    const runner::LoopGuard::State& state = guard_.update(state_.messages, unchanged_.guard);
    unchanged_.guard = state_.messages.size();
    return state;
  }

  bool summarize(bool force) {
    const std::int64_t estimate = tokens_.total(state_.messages, unchanged_.tokens);
    unchanged_.tokens = state_.messages.size();
    if (!runner::summarizeIfNeeded(state_, estimate, model_, emitter_, force, stop_, ids_)) return false;
    messagesEdited(0);
    return true;
  }

  void saveCheckpoint() {
    currentCheckpoint_ = store_.saveCheckpoint(thread_, currentCheckpoint_, state_, unchanged_.saved);
    unchanged_.saved = state_.messages.size();
  }

  // ---- Writes that ride in the receipts' durable commits ----------------------
  //
  // A tool call costs two durable commits: the one that records it as
  // started also carries the answer's checkpoint (owed from the moment the
  // answer is in state_) and the previous call's result; the one after the
  // batch carries the last call's result and the batch's checkpoint. A
  // result is held only while the loop does its own bookkeeping, no tool
  // runs meanwhile: a crash then leaves the receipt open, as a crash inside
  // the tool does, and recovery decides by the tool's kind as it does then.

  // Inside the durable transaction; `withCheckpoint` saves state_ even when
  // no checkpoint is owed. What it wrote counts only once owedWritten() says
  // the commit landed.
  void writeOwed(bool withCheckpoint) {
    if (heldResult_) {
      store_.completeToolReceipt(thread_, request_.chatberichtId, heldResult_->callID,
                                 heldResult_->result);
    }
    if (withCheckpoint || checkpointOwed_) {
      pendingCheckpoint_ = store_.saveCheckpoint(thread_, currentCheckpoint_, state_, unchanged_.saved);
      pendingSaved_ = state_.messages.size();
    }
  }

  void owedWritten() {
    heldResult_.reset();
    if (pendingCheckpoint_) {
      currentCheckpoint_ = std::move(*pendingCheckpoint_);
      unchanged_.saved = pendingSaved_;
      pendingCheckpoint_.reset();
      checkpointOwed_ = false;
    }
  }

  // Writes what is still owed, on a way out of the batch; never throws (the
  // failure that ends the batch is the one reported).
  void settleOwedWrites() noexcept {
    pendingCheckpoint_.reset();
    if (!heldResult_ && !checkpointOwed_) return;
    try {
      store_.durably([this] { writeOwed(false); });
      owedWritten();
    } catch (...) {
      pendingCheckpoint_.reset();
    }
  }

  // ---- Helpers ------------------------------------------------------------------

  // Receipts are keyed by call id within the message, so a call id the
  // model repeats (local models count from zero in every answer) would
  // answer a new call from an old receipt. Every id is made unique across
  // the conversation before the answer is saved.
  void makeCallIDsUnique(AgentMessage& answer) {
    callIndex().ensureUnique(answer, ids_);
  }

  static bool isEmptyAnswer(const AgentMessage& answer) {
    return answer.toolCalls.empty() && detail::trimWhitespaceAndNewlines(answer.text()).empty();
  }

  static std::size_t writeTodosCount(const std::vector<ToolCall>& calls) {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [](const ToolCall& c) { return c.name == kWriteTodos; }));
  }

  static std::vector<std::string> names(const std::vector<ToolCall>& calls) {
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const ToolCall& call : calls) out.push_back(call.name);
    return out;
  }

  static AgentTimelineStep runningStep(const ToolCall& call) {
    AgentTimelineStep step;
    step.id = "tool:" + call.id;
    step.label = call.name;
    step.status = AgentTimelineStep::Status::running;
    step.kind = AgentTimelineStep::Kind::tool;
    step.filePath = runner::toolFilePath(call.name, call.args);
    return step;
  }

  void emit(AgentEvent event) { context_.emitEvent(std::move(event)); }

  // ---- Outcomes -----------------------------------------------------------------

  AgentRunResult finish() {
    state_.files = context_.virtualFiles();
    state_.todos = context_.todoList();
    // The final checkpoint, its pins and the run marked complete: one
    // durable commit, so a crash leaves either all of them or none.
    std::string output;
    store_.durably([&] {
      output = store_.saveCheckpoint(thread_, currentCheckpoint_, state_, unchanged_.saved);
      store_.pinCheckpoints(thread_, metadata_.inputCheckpointId, output,
                            request_.retainedCheckpointIDs);
      store_.setRecoverableRunStatus(thread_, "complete");
    });
    std::string answer = runner::answerText(state_.messages, turnStart_);
    if (plan_) {
      const std::string summary = runner::planMarkdown(*plan_, request_.language);
      answer = answer.empty() ? summary : answer + "\n\n" + summary;
    }
    metadata_.outputCheckpointId = output;
    metadata_.status = std::string(rawText(RunStatus::afgerond));
    emit(AgentEvent::checkpoint(metadata_));
    emit(AgentEvent::status(RunStatus::afgerond));

    AgentRunResult result;
    result.success = true;
    result.message = "Response generated successfully";
    result.response = std::move(answer);
    result.status = RunStatus::afgerond;
    result.toolUse = toolUse_;
    std::vector<std::string> urls = sourceURLs_;
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    result.nativeURLs = std::move(urls);
    result.checkpoint = metadata_;
    result.plan = plan_;
    // Exactly what the last save holds: the store keeps them for the next
    // run on this chat.
    store_.returnRunMessages(thread_, output, std::move(state_.messages));
    return result;
  }

  AgentRunResult stopped() {
    metadata_.status = std::string(rawText(RunStatus::gestopt));
    metadata_.outputCheckpointId.reset();
    try {
      if (auto latest = store_.checkpoint(thread_)) metadata_.outputCheckpointId = latest->id;
    } catch (const std::exception&) {
    }
    emit(AgentEvent::checkpoint(metadata_));
    emit(AgentEvent::status(RunStatus::gestopt));
    AgentRunResult result;
    result.success = false;
    result.message = "Deep Agent stopped";
    result.status = RunStatus::gestopt;
    result.toolUse = toolUse_;
    result.checkpoint = metadata_;
    return result;
  }

  AgentRunResult stepLimitReached() {
    std::optional<CheckpointRecord> latest;
    try {
      latest = store_.checkpoint(thread_);
    } catch (const std::exception&) {
    }
    if (!latest) return failedResult(std::string(runner::RuntimeCatalog::progressNotSavedText(request_.language)));
    metadata_.outputCheckpointId = latest->id;
    metadata_.status = std::string(rawText(RunStatus::waitingForApproval));
    try {
      store_.pinCheckpoints(thread_, metadata_.inputCheckpointId, latest->id,
                            request_.retainedCheckpointIDs);
    } catch (const std::exception&) {
    }
    emit(AgentEvent::checkpoint(metadata_));
    emit(AgentEvent::status(RunStatus::waitingForApproval));
    AgentRunResult result;
    result.success = true;
    result.message = "Step limit reached";
    result.status = RunStatus::waitingForApproval;
    result.toolUse = toolUse_;
    result.checkpoint = metadata_;
    result.recursionApproval = RecursionApproval{latest->id, request_.recursionLimit,
                                                 AgentRunner::stepsPerApproval,
                                                 request_.recursionApprovalCount};
    return result;
  }

  AgentRunResult failedResult(std::string message) {
    metadata_.status = std::string(rawText(RunStatus::error));
    return runner::failedResult(metadata_, emitter_, std::move(message));
  }

  AgentRunResult outcomeOf(std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const core::CancelledError&) {
      return stopped();
    } catch (const AgentRunner::RecursionLimitReached&) {
      return stepLimitReached();
    } catch (const AgentError& error) {
      switch (error.code()) {
        case AgentErrorCode::aborted:
          return stopped();
        case AgentErrorCode::recoveryUncertain: {
          AgentRunResult result = failedResult(std::string(kUncertainMessage));
          result.errorCode = "RECOVERY_UNCERTAIN";
          result.uncertainTools = error.uncertainCalls();
          return result;
        }
        case AgentErrorCode::recoveryUnavailable: {
          AgentRunResult result = failedResult(std::string(runner::RuntimeCatalog::nothingSavedText(request_.language)));
          result.errorCode = "RECOVERY_UNAVAILABLE";
          return result;
        }
        default:
          break;
      }
      if (error.errorCode() == "PII_BLOCKED") {
        AgentRunResult result = failedResult(error.errorDescription());
        result.response = error.errorDescription();
        if (error.details() && error.details()->isObject()) {
          if (const JSONValue* redacted = error.details()->member("redactedPrompt");
              redacted && redacted->isString()) {
            result.redactedPrompt = *redacted->stringValue();
          }
        }
        return result;
      }
      if (isStopRequested(stop_)) return stopped();
      if (error.isCapacityError()) return failedResult(error.errorDescription());
      AgentRunResult result = failedResult("Deep Agent error: " + error.errorDescription());
      // The backend's model function found no model server to answer: the
      // app says so in its own words, as for a local model.
      if (const auto& details = error.details(); details && details->string("reason") == std::string(kModelServerUnreachable))
        result.errorCode = std::string(kModelServerUnreachable);
      return result;
    } catch (const core::HttpError& error) {
      if (isStopRequested(stop_)) return stopped();
      // A model client's own call that found nobody at the server's address:
      // the app tells the user in its own words that the local model server
      // is not reachable.
      AgentRunResult result = failedResult(std::string("Deep Agent error: ") + error.what());
      if (error.code() == core::HttpErrorCode::connectFailed) result.errorCode = std::string(kModelServerUnreachable);
      return result;
    } catch (const std::exception& error) {
      if (isStopRequested(stop_)) return stopped();
      return failedResult(std::string("Deep Agent error: ") + error.what());
    } catch (...) {
      if (isStopRequested(stop_)) return stopped();
      return failedResult("Deep Agent error: unknown error");
    }
  }

  void closeRun() { runner::closeRun(active_, request_, thread_); }

  RuntimeStore& store_;
  ActiveRuns& active_;
  core::UuidSource& ids_;
  const AgentRunRequest& request_;
  const ChatModel& model_;
  ToolContext& context_;
  std::stop_token stop_;
  const std::string thread_;

  std::string runID_;
  CheckpointMetadata metadata_;
  ThreadState state_;
  std::size_t turnStart_ = 0;
  runner::ToolIndex tools_;
  std::string currentCheckpoint_;
  struct HeldResult {
    std::string callID;
    RuntimeStore::StoredToolResult result;
  };
  bool checkpointOwed_ = false;
  std::optional<HeldResult> heldResult_;
  std::optional<std::string> pendingCheckpoint_;
  std::size_t pendingSaved_ = 0;
  std::optional<AgentPlan> plan_;
  std::vector<std::string> toolUse_;
  std::vector<std::string> sourceURLs_;
  runner::EmitFunction emitter_;
  bool canReadFiles_ = false;
  std::int64_t stepCount_ = 0;
  bool offline_ = false;
  bool localModel_ = false;
  bool overflowCompacted_ = false;
  bool emptyReplyNudged_ = false;

  // How many leading messages of state_.messages each per-step helper may
  // take as it last saw them (messagesEdited lowers them; appends need
  // nothing): the token tally, the request's history, the loop guard, the
  // call ids and the checkpoint chain. Each then works on what the step added.
  struct Unchanged {
    std::size_t tokens = 0;
    std::size_t request = 0;
    std::size_t guard = 0;
    std::size_t calls = 0;
    std::size_t saved = 0;
  } unchanged_;
  runner::ToolCallIndex calls_;
  runner::TokenTally tokens_;
  runner::RequestHistory history_;
  runner::LoopGuard::Tracker guard_;
  ModelRequest modelRequest_;
  std::size_t requestLead_ = 0;
};

}  // namespace

AgentRunResult AgentRunner::run(const AgentRunRequest& request, const ChatModel& model,
                                ToolContext& context, std::stop_token stop) {
  RunLoop loop(store_, active_, ids_, request, model, context, std::move(stop));
  return loop.run();
}

}  // namespace corvane::agent
