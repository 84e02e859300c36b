/*
 * Answers chat prompts, content translation and AI edit proposals with a model on a local Ollama
 * server. Each handler first checks the caller and the input, then picks a model with
 * answeringLocalModel and has askLocalModel send the texts and gather the reply. Translation and
 * edit proposals ask for a JSON reply, which is filtered against the object that was sent, so a
 * model can return only known keys with values of the expected kind. The handlers save nothing
 * themselves: they return the result to the caller.
 */
#include "local_text_handlers.h"

#include <utility>
#include <vector>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/backend/functions.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_handlers.h"
#include "local_records.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// The collections whose texts the content screens have translated.
constexpr std::string_view kTranslatedCollections[] = {"nieuws", "videos"};
// Compared with size(), so it counts bytes: a text with multi-byte characters reaches it with
// fewer than 100,000 characters. It bounds both what is sent and what is accepted back.
constexpr std::size_t kMaxTranslatedBytes = 100'000;

// An empty text counts as blank too, because the search then also finds nothing.
bool isBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The model a request names ("modelIdentifier" "ollama:<name>"), else one
// the server lists.
std::string promptModelName(const JSONValue& data, const LocalHandlerServices& services, std::stop_token stop) {
  // A missing identifier becomes an empty text, which has no "ollama:" prefix and so leads to a
  // choice from the server's list.
  return answeringLocalModel(services, data.string("modelIdentifier").value_or(""), std::move(stop));
}

// The JSON object a model answered with; none when it gave no object.
std::optional<JSONValue> answeredObject(const std::string& answer) {
  std::optional<JSONValue> parsed;
  try {
    // The whole answer is tried first. Valid JSON that is not an object, such as [{"a":1}], does
    // not reach the search for braces and ends as none at the check below.
    parsed = JSONValue::parse(answer);
  } catch (const std::exception&) {
    // Some models wrap the object in prose: take the outermost braces.
    const auto open = answer.find('{');
    // Searching from the end keeps nested objects whole. In Sure: {"a":{"b":1}} ok, open is 6 and
    // close is 18, so 13 characters are parsed. Two separate objects in one answer give a span
    // that does not parse, hence none.
    const auto close = answer.rfind('}');
    // A closing brace before the first opening one would make the unsigned length below wrap
    // around.
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    try {
      parsed = JSONValue::parse(answer.substr(open, close - open + 1));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!parsed || !parsed->isObject()) return std::nullopt;
  return parsed;
}

// The values of the model's JSON answer under the keys sent, each of the
// kind sent (a text of at most 100 kB, a number, a flag); what the model
// left out or gave in another kind stays out.
JSONValue answeredFields(const std::string& answer, const JSONValue& sent) {
  JSONValue out = JSONValue::object();
  const auto parsed = answeredObject(answer);
  if (!parsed) return out;
  // The walk goes over the keys sent, not those answered, so keys the model invents are dropped.
  // This needs sent to be an object.
  for (const auto& [key, value] : *sent.objectValue()) {
    const JSONValue* given = parsed->member(key);
    // No conversion is tried: if 45 was sent and the model answers "45", the field is left out.
    if (given == nullptr || given->kind() != value.kind()) continue;
    if (given->isString() && given->stringValue()->size() > kMaxTranslatedBytes) continue;
    out[key] = *given;
  }
  return out;
}

// The texts of one language, from the model's JSON answer: only the keys
// sent, each a text; what the model left out stays out.
JSONValue translatedFields(const std::string& answer, const JSONValue& sent) { return answeredFields(answer, sent); }

// A record whose fields the model rewrites on request: what it is, and each
// field with what it means and the kind of value it holds.
struct EditedField {
  // The views do not own their text, so they must point at something that lives as long as the
  // record; the records below use string literals.
  std::string_view key;
  std::string_view meaning;
  core::JSONValue::Kind kind = core::JSONValue::Kind::string;
};
// The function is the name the handler is registered under, and what is worked into the system
// prompt as the thing to improve.
struct EditedRecord {
  std::string_view function;
  std::string_view what;
  std::vector<EditedField> fields;
};
constexpr auto kNumber = core::JSONValue::Kind::number;
constexpr auto kFlag = core::JSONValue::Kind::boolean;

// The static record is built on the first call and lives until the program ends, so registered
// handlers can keep a pointer to it.
const EditedRecord& editedAssistant() {
  static const EditedRecord record{
      "editAssistantWithAi",
      "an AI assistant of a school or organisation",
      {{"naam", "its name"},
       {"beschrijving", "what it helps with"},
       {"systeemPrompt", "its instructions"},
       {"eerstePrompt", "the question it opens with"}}};
  return record;
}

// Number and flag fields name their kind here, because proposeEditLocally refuses a current value
// of another kind.
const EditedRecord& editedLesson() {
  static const EditedRecord record{
      "editLessonWithAi",
      "a lesson that an AI tutor gives a student in a chat",
      {{"naam", "its name"},
       {"beschrijving", "what it is about"},
       {"vakNaam", "the subject"},
       {"niveau", "the students' level"},
       {"lesduurMinuten", "its length in minutes (a number)", kNumber},
       {"leerdoel", "what the student learns"},
       {"lesopbouw", "how the lesson is built up"},
       {"toetsvorm", "how it ends: a test or assignment"},
       {"aantalVragen", "the number of questions (a number)", kNumber},
       {"bevatSamenvatting", "whether it ends with a summary (true or false)", kFlag},
       {"heeftVervolgadvies", "whether it gives follow-up advice (true or false)", kFlag},
       {"vervolgadviesInstructie", "what the follow-up advice is about"}}};
  return record;
}

// "propose" of an AI editor through the local model server: the record's
// fields ("current") rewritten as the request ("prompt") asks, with the
// conversation so far ("history"). Staff of the tenant only.
JSONValue proposeEditLocally(const JSONValue& data, const backend::CallContext& context,
                             const LocalHandlerServices& services, const EditedRecord& edited) {
  (void)callersTenant(data, context);
  requireStaff(context, "Only staff use the AI editors.");
  // A request without an action is treated as "propose".
  if (const auto action = data.string("action"); action && *action != "propose") {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "Unknown action.");
  }
  const std::string request = data.string("prompt").value_or("");
  const JSONValue* current = data.member("current");
  if (isBlankText(request) || request.size() > kMaxTranslatedBytes || current == nullptr || !current->isObject()) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A request and the current values are required.");
  }
  // Only the fields the editor shows go to the model, and only those can
  // come back changed.
  JSONValue values = JSONValue::object();
  std::string meanings;
  for (const auto& field : edited.fields) {
    const JSONValue* value = current->member(field.key);
    // A field that is absent or null is not shown to the model, and since the answer is filtered
    // by values, the model cannot fill it in either.
    if (value == nullptr || value->isNull()) continue;
    // This has to happen before the model is asked: answeredFields takes the kind sent as the kind
    // to accept, so a wrong kind let in here would be accepted on the way back.
    if (value->kind() != field.kind || (value->isString() && value->stringValue()->size() > kMaxTranslatedBytes)) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument,
                                    "\"" + std::string(field.key) + "\" is not a value of its kind.");
    }
    values[std::string(field.key)] = *value;
    // Builds a list such as "naam: its name; beschrijving: what it helps with", holding only the
    // fields that are really sent.
    meanings += (meanings.empty() ? "" : "; ") + std::string(field.key) + ": " + std::string(field.meaning);
  }
  JSONValue earlier = JSONValue::array();
  if (const JSONValue* history = data.member("history"); history != nullptr && history->isArray()) {
    const auto& turns = *history->arrayValue();
    // Only the last 12 turns count: with 15 turns the loop starts at 3. Comparing before
    // subtracting keeps the unsigned result from wrapping for shorter histories. A turn skipped
    // below is not made up for by an older one.
    for (std::size_t i = turns.size() > 12 ? turns.size() - 12 : 0; i < turns.size(); ++i) {
      const auto text = turns[i].isObject() ? turns[i].string("text") : std::nullopt;
      if (text && text->size() <= kMaxTranslatedBytes) {
        earlier.push_back(JSONValue::object({{"role", turns[i].string("role").value_or("user")}, {"text", *text}}));
      }
    }
  }
  const std::string system =
      "You improve " + std::string(edited.what) + ". You get its fields as a JSON object (" + meanings +
      "), the conversation so far, and what the user wants changed now. Reply with one JSON object only: the same "
      "keys, each changed as asked or left exactly as it is, of the same kind, and the key \"uitleg\": one or two "
      "sentences, in the language of the request, saying what you changed.";
  // Packing the parts in one JSON object keeps the fields, the conversation and the request apart,
  // whatever quotes or line breaks they hold.
  const std::string user =
      JSONValue::object({{"huidig", values}, {"eerder", std::move(earlier)}, {"verzoek", request}}).jsonString();
  // The empty identifier leaves the choice to the server's list, the empty callback turns
  // streaming off, and true asks for JSON.
  const std::string answer =
      askLocalModel(*services.ollama, answeringLocalModel(services, "", context.stop), system, user, context.stop, {}, true);
  JSONValue proposed = answeredFields(answer, values);
  // Fields returned unchanged count as proposed, so this fails only when no field at all came back
  // in a usable form.
  if (proposed.objectValue()->empty()) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "The local model gave no proposal.");
  }
  // The explanation is not one of the values, so it needs its own pass. The object given here
  // supplies just the key and the text kind; a missing explanation is no error.
  const JSONValue explanation = answeredFields(answer, JSONValue::object({{"uitleg", ""}}));
  // The proposal is for the revision the editor holds; saving it checks that.
  const std::string revision = data.string("expectedRevision").value_or(data.string("revision").value_or(""));
  return JSONValue::object({{"proposed", std::move(proposed)},
                            {"revision", revision},
                            {"explanation", explanation.string("uitleg").value_or("")}});
}

}  // namespace

// Prefers the default model, also under its ":latest" tag: a default of "abc" matches
// "abc:latest". Otherwise the first name without "embed" wins, as embedding models do not chat.
// The order of names therefore matters, and none is returned when nothing fits.
std::optional<std::string> preferredLocalModel(const std::vector<std::string>& names, std::string_view defaultModel) {
  for (const auto& name : names)
    if (name == defaultModel || name == std::string(defaultModel) + ":latest") return name;
  for (const auto& name : names)
    if (name.find("embed") == std::string::npos) return name;
  return std::nullopt;
}

std::string answeringLocalModel(const LocalHandlerServices& services, std::string_view identifier,
                                std::stop_token stop) {
  // A model named by the request is used without looking it up in the server's list.
  if (identifier.starts_with("ollama:")) return agent::OllamaClient::bareName(std::string(identifier));
  if (services.ollama == nullptr) return services.defaultModel;
  std::vector<agent::OllamaModelInfo> listed;
  try {
    listed = services.ollama->listModels(stop);
  } catch (const std::exception&) {
    // A failed listing does not end the request: the default name is returned, and the chat call
    // that follows can report the server's error.
    return services.defaultModel;
  }
  std::vector<std::string> names;
  // Remote models are passed over, so a server that lists only those ends in the error below.
  for (const auto& model : listed)
    if (!model.remote) names.push_back(model.name);
  if (auto chosen = preferredLocalModel(names, services.defaultModel)) return *chosen;
  throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition,
                                "No model is installed on the local model server.");
}

// Sends one system and one user message and returns the whole reply as one text. Passing onPiece
// also turns streaming on, and each piece is then handed over as it arrives. Failures come out as
// FunctionsError, with cancelled kept apart from unavailable.
std::string askLocalModel(agent::OllamaClient& ollama, const std::string& model, const std::string& system,
                          const std::string& user, std::stop_token stop, const LocalModelPieces& onPiece, bool json) {
  JSONValue messages = JSONValue::array();
  if (!system.empty()) messages.push_back(JSONValue::object({{"role", "system"}, {"content", system}}));
  messages.push_back(JSONValue::object({{"role", "user"}, {"content", user}}));
  JSONValue body = JSONValue::object(
      {{"model", model}, {"stream", static_cast<bool>(onPiece)}, {"think", false}, {"messages", std::move(messages)}});
  // Ollama then holds the model to valid JSON, but not to particular keys, which is why callers
  // still filter the answer.
  if (json) body["format"] = "json";
  std::string answer;
  try {
    ollama.chatStream(
        body,
        [&](const JSONValue& line) {
          const JSONValue* message = line.member("message");
          if (message == nullptr) return;
          const std::string piece = message->string("content").value_or("");
          if (piece.empty()) return;
          answer += piece;
          if (onPiece) onPiece(piece);
        },
        stop);
  } catch (const backend::FunctionsError&) {
    // An error that already has its own code is passed on unchanged instead of being recoded
    // below.
    throw;
  } catch (const std::exception& e) {
    // Stopping can itself make the call fail, so the stop is checked before the failure is blamed
    // on the server.
    if (stop.stop_requested()) throw backend::FunctionsError(backend::FunctionsErrorCode::cancelled, e.what());
    // The local model server's own text is what the user needs to see.
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, e.what());
  }
  // The call may also return normally after a stop; the text gathered may then be incomplete and
  // must not pass for an answer.
  if (stop.stop_requested()) throw backend::FunctionsError(backend::FunctionsErrorCode::cancelled, "Stopped.");
  return answer;
}

JSONValue answerPromptLocally(const JSONValue& data, const backend::CallContext& context,
                              const LocalHandlerServices& services) {
  backend::requireCaller(context);
  // The "locale" field carries the tenant. Its form is checked before the caller is checked
  // against it.
  if (const auto tenant = data.string("locale")) {
    if (!isSafeIdentifier(*tenant))
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid locale is required.");
    backend::requireCallerIn(context, *tenant);
  }
  const std::string prompt = data.string("prompt").value_or("");
  if (isBlankText(prompt)) throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A prompt is required.");
  const std::string answer = askLocalModel(
      *services.ollama, promptModelName(data, services, context.stop), data.string("systeemPrompt").value_or(""), prompt, context.stop,
      [&](const std::string& piece) {
        // The caller may not take partial results; the full text is returned at the end in either
        // case.
        if (context.sendPartial) context.sendPartial(JSONValue::object({{"type", "token"}, {"content", piece}}));
      });
  return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"response", answer}})}});
}

// Asks the model once per supported language, one after the other. An error in one of these calls
// ends the whole request, and translations already made are lost.
JSONValue translateContentLocally(const JSONValue& data, const backend::CallContext& context,
                                  const LocalHandlerServices& services) {
  backend::requireCaller(context);
  requireStaff(context, "Only staff translate content.");
  const std::string collection = data.string("collection").value_or("");
  const auto docId = data.string("docId");
  const JSONValue* document = data.member("documentData");
  bool known = false;
  for (const auto name : kTranslatedCollections) known = known || collection == name;
  // The document id is checked here but goes into neither the prompt nor the result.
  if (!known || !docId || !isSafeIdentifier(*docId) || document == nullptr || !document->isObject()) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument,
                                  "A collection, a document id and its texts are required.");
  }
  // Only the texts that say something go to the model.
  JSONValue texts = JSONValue::object();
  for (const auto& [key, value] : *document->objectValue()) {
    const std::string* text = value.stringValue();
    // One field that is not a text, or is too long, refuses the whole document rather than being
    // skipped.
    if (text == nullptr || text->size() > kMaxTranslatedBytes) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "Every field is a text of at most 100 kB.");
    }
    // Blank fields are left out without an error, and so do not appear in the translations either:
    // of a title "Hallo" and a body of spaces, only the title is sent.
    if (!isBlankText(*text)) texts[key] = *text;
  }
  if (texts.objectValue()->empty()) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "Nothing to translate.");
  }
  JSONValue translations = JSONValue::object();
  // No language is skipped, so the one the texts are already written in is asked for as well.
  for (const auto& language : L10n::supportedLanguages()) {
    const std::string system =
        "You translate the values of a JSON object into " + std::string(language.nativeName) + " (language code " +
        std::string(language.code) +
        "). Keep every key, keep Markdown and line breaks, translate nothing else. Reply with the JSON object only.";
    const std::string answer =
        askLocalModel(*services.ollama, answeringLocalModel(services, "", context.stop), system, texts.jsonString(),
                      context.stop, {}, true);
    JSONValue fields = translatedFields(answer, texts);
    // A language with no usable answer is simply absent from the result, while success stays true;
    // callers have to look at which languages are there.
    if (!fields.objectValue()->empty()) translations[std::string(language.code)] = std::move(fields);
  }
  return JSONValue::object({{"success", true}, {"translations", std::move(translations)}});
}

void registerLocalEditProposals(backend::LocalFunctions& functions, const LocalHandlerServices& services) {
  for (const EditedRecord* edited : {&editedAssistant(), &editedLesson()}) {
    // The handler holds its own copy of services, so it does not depend on the argument outliving
    // this call. The captured pointer stays valid because both records are static.
    functions.registerHandler(std::string(edited->function),
                              [services, edited](const JSONValue& data, const backend::CallContext& context) {
                                return proposeEditLocally(data, context, services, *edited);
                              });
  }
}

}  // namespace corvane::foundation
