/*
 * Runs one model call and passes its chunks on as events, while working out which message to
 * return. Text streams as tokens until a server tool starts; it is then withdrawn and shown as a
 * note in the timeline. In Turn, pending holds the text since the last such tool, flushed the text
 * before it, and streamed tells whether there are tokens to retract. At the end flushed is removed
 * from the front of the final message, so notes are not repeated in the answer.
 */
#include "corvane/agent/runner/model_turn_stream.h"

#include <optional>
#include <set>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"
#include "text_units.h"

namespace corvane::agent::runner {

void emitToken(std::string_view text, bool& streamed, std::string& pending,
               const EmitFunction& emit) {
  // Without this, an empty chunk would set streamed and cause a needless retract later.
  if (text.empty()) return;
  streamed = true;
  pending.append(text);
  emit(AgentEvent::token(std::string(text)));
}

namespace {

std::string noteLabel(std::string_view trimmed) {
  if (detail::characterCount(trimmed) <= kNoteMaxCharacters) return std::string(trimmed);
  // One character less than the limit, to leave room for the ellipsis.
  std::string label(detail::firstCharacters(trimmed, kNoteMaxCharacters - 1));
  label += "\u2026";
  return label;
}

// The state of one turn. The model hands events one at a time (possibly
// from its transport's thread, never two at once), so no lock is needed.
struct Turn {
  const EmitFunction& emit;
  std::optional<std::string> currentID{};
  bool streamed = false;
  std::string pending{};
  std::string flushed{};
  std::set<std::string> seenServerTools{};
  std::optional<AgentMessage> finalMessage{};

  // The order within a chunk matters: leading text, reasoning, tool steps, remaining text. With
  // "Let me look. Found it.", a new tool and "Let me look." as leading text, the first sentence
  // goes into the note and the rest streams after the tool step.
  void onChunk(const ModelChunk& chunk) {
    // Chunks without text or without an id cannot switch to another message.
    if (!chunk.text.empty() && chunk.messageID) {
      if (!currentID) {
        currentID = chunk.messageID;
      } else if (*currentID != *chunk.messageID) {
        // A new message of the provider replaces what was streamed so far.
        if (streamed) {
          emit(AgentEvent::retract());
          streamed = false;
          pending.clear();
          flushed.clear();
        }
        currentID = chunk.messageID;
      }
    }

    bool announcesNewTool = false;
    for (const auto& tool : chunk.serverTools) {
      if (!seenServerTools.contains(tool.id)) announcesNewTool = true;
    }
    // If the text does not begin with the leading text, or no tool is new, everything goes out
    // before the tool steps.
    const bool splitAtLeading =
        announcesNewTool && chunk.text.starts_with(chunk.leadingText());
    const std::string_view text(chunk.text);
    const std::string_view first = splitAtLeading ? chunk.leadingText() : text;
    emitToken(first, streamed, pending, emit);

    if (!chunk.reasoning.empty()) emit(AgentEvent::reasoning(chunk.reasoning));

    for (const auto& tool : chunk.serverTools) {
      // True only the first time an id is seen. Later chunks for that tool send its step again
      // under the same id, without a second note.
      if (seenServerTools.insert(tool.id).second) {
        const std::string_view trimmed = detail::trimWhitespaceAndNewlines(pending);
        if (!trimmed.empty()) {
          AgentTimelineStep note;
          note.id = "note-" + tool.id;
          note.label = noteLabel(trimmed);
          note.status = AgentTimelineStep::Status::completed;
          note.kind = AgentTimelineStep::Kind::note;
          emit(AgentEvent::step(std::move(note)));
          emit(AgentEvent::retract());
          streamed = false;
        }
        // Blank text is added as well, so that flushed stays exactly what was streamed and can
        // match the start of the final message.
        flushed += pending;
        pending.clear();
      }
      emit(AgentEvent::toolStart({tool.name}));
      AgentTimelineStep step;
      step.id = "tool:" + tool.id;
      step.label = tool.name;
      step.status = tool.completed ? AgentTimelineStep::Status::completed
                                   : AgentTimelineStep::Status::running;
      step.kind = AgentTimelineStep::Kind::tool;
      emit(AgentEvent::step(std::move(step)));
    }

    if (first.size() < text.size()) {
      emitToken(text.substr(first.size()), streamed, pending, emit);
    }
  }
};

}  // namespace

AgentMessage streamModelTurn(const ChatModel& model, const ModelRequest& request,
                             const EmitFunction& emit, std::stop_token stop) {
  // Turn keeps a reference to this function, so it has to be declared first and outlive it.
  const EmitFunction sink = emit ? emit : EmitFunction([](AgentEvent) {});
  Turn turn{sink};
  model.stream(
      request,
      [&turn](ModelEvent event) {
        if (event.isFinal()) {
          turn.finalMessage = std::move(event.asFinal());
        } else {
          turn.onChunk(event.asChunk());
        }
      },
      std::move(stop));

  // Read as soon as stream returns, so the final event must have arrived by then.
  if (!turn.finalMessage) throw AgentError::model(std::string(texts::kNoModelAnswer));
  AgentMessage copy = *turn.finalMessage;
  copy.removeLeadingText(turn.flushed);
  // When all text has gone into notes and there are no tool calls, the untouched message is
  // returned, so the answer is not empty.
  if (detail::trimWhitespaceAndNewlines(copy.text()).empty() && copy.toolCalls.empty()) {
    return std::move(*turn.finalMessage);
  }
  return copy;
}

}  // namespace corvane::agent::runner
