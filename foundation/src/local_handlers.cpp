/*
 * Answers, on one machine, the function calls the app otherwise makes to a cloud backend: chat and
 * model requests, file records, usage policy, lessons, personal notes and some fixed replies.
 * registerLocalHandlers binds each name to a function here or in a neighbouring module, depending
 * on which services it is given. Handlers that open a tenant's FlamelinkStore first check the
 * caller, the form of the tenant name and the caller's right to that tenant. Model text comes from
 * the local model server and goes back as partial results or into a message record. Failures
 * travel as FunctionsError codes, while a policy refusal is an ordinary result.
 */
#include "corvane/foundation/local_handlers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/private_cache_folder.h"
#include "corvane/foundation/temporary_download.h"
#include "local_assistant_handlers.h"
#include "local_call_log.h"
#include "local_records.h"
#include "local_text_handlers.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// The local model a request names ("model" "identifier" "ollama:<name>"),
// else one the server lists.
std::string localModelName(const JSONValue& data, const LocalHandlerServices& services, std::stop_token stop) {
  // A request without "model" and one whose model has no "identifier" both pass an empty name on,
  // which leaves the choice to answeringLocalModel.
  const auto identifier = data.member("model") != nullptr ? data.member("model")->string("identifier") : std::nullopt;
  return answeringLocalModel(services, identifier.value_or(""), std::move(stop));
}

// A chat's title from its first prompt, asked of the local model server
// without streaming; the caller cleans and cuts it.
JSONValue chatTitle(const JSONValue& data, const backend::CallContext& context, const LocalHandlerServices& services) {
  const std::string prompt = data.string("prompt").value_or("");
  if (prompt.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A prompt is required.");
  }
  // The prompt's first 2000 bytes, cut before a UTF-8 continuation byte.
  std::size_t end = std::min<std::size_t>(prompt.size(), 2000);
  while (end > 0 && end < prompt.size() && (static_cast<unsigned char>(prompt[end]) & 0xC0) == 0x80) --end;
  // The cut keeps characters whole. With a three-byte character at bytes 1999 to 2001, the cut at
  // 2000 falls on a continuation byte and steps back to 1999, so the model never gets half a
  // character.
  const std::string title =
      askLocalModel(*services.ollama, answeringLocalModel(services, "", context.stop),
                    "Give a short title (max 5 words) for this chat. Reply with the title only.", prompt.substr(0, end),
                    context.stop);
  return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"title", title}})}});
}

// Merges `fields` into the message record while it is still being made: a
// record the user stopped (or that ended otherwise) is never written again.
bool writeWhileInProgress(backend::DocumentDatabase& database, const backend::DocumentPath& path,
                          const backend::DocumentData& fields) {
  bool written = false;
  database.runTransaction([&](backend::Transaction& transaction) {
    // Set anew at the start of the function, so that if the transaction runs it more than once,
    // the result tells only what the last run did.
    written = false;
    const auto snapshot = transaction.get(path);
    if (!snapshot.exists() || !snapshot.data) return;
    const auto status = snapshot.data->find("status");
    const std::string* text = status != snapshot.data->end() ? status->second.stringValue() : nullptr;
    // Only the text "streaming" lets a write through; a record with no status, or one that is not
    // text, counts as ended. The check shares the transaction with the write, so it holds for the
    // state being changed.
    if (text == nullptr || *text != "streaming") return;
    transaction.setMerge(path, fields);
    written = true;
  });
  return written;
}

// The streamToFirestore form: the answer goes into the caller's own message
// record as it streams from the local model server, and the record ends
// "afgerond". The call's result carries nothing else.
JSONValue streamIntoRecord(const JSONValue& data, const backend::CallContext& context,
                           const LocalHandlerServices& services) {
  backend::requireCaller(context);
  const std::string tenant = data.string("locale").value_or(std::string(FlamelinkStore::kDefaultTenant));
  const auto messageId = data.string("chatberichtId");
  if (!isSafeIdentifier(tenant) || !messageId || !isSafeIdentifier(*messageId)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid message is required.");
  }
  backend::requireCallerIn(context, tenant);
  FlamelinkStore records(*services.backend, context.user->uid, tenant);
  auto& database = records.database("chatberichten");
  const auto path = backend::DocumentPath::fromSegments({"chatberichten", *messageId});
  {
    // Only the caller's own record.
    const auto snapshot = database.get(path, backend::Source::defaultSource, context.stop);
    const JSONValue record =
        snapshot.exists() && snapshot.data ? backend::documentDataToJSON(*snapshot.data) : JSONValue::object();
    const JSONValue* meta = record.member("_fl_meta_");
    // A record that does not exist became an empty object above and has no "_fl_meta_", so it gets
    // the same refusal as another user's record and the caller cannot tell the two apart.
    if (meta == nullptr || meta->string("createdBy") != context.user->uid) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "No such message of this user.");
    }
  }
  std::string user = data.string("prompt").value_or("");
  // Questionnaire answers travel in the same user message as the prompt, below it, so the model
  // reads both as one turn. A missing part leaves its heading with nothing under it.
  if (const JSONValue* quiz = data.member("quizResultaat"); quiz != nullptr && quiz->isObject()) {
    user += "\n\nVragenlijst:\n" + quiz->string("vragenlijst").value_or("") + "\n\nAntwoorden:\n" +
            quiz->string("antwoorden").value_or("");
  }
  const std::string model = answeringLocalModel(services, data.string("modelIdentifier").value_or(""), context.stop);
  const JSONValue body = JSONValue::object(
      {{"model", model},
       {"stream", true},
       {"messages", JSONValue::array({JSONValue::object({{"role", "system"}, {"content", data.string("systeemPrompt").value_or("")}}),
                                      JSONValue::object({{"role", "user"}, {"content", user}})})}});
  std::string answer;
  // Length of the answer at its last successful write. If that write came at 412 bytes, the next
  // is due once the answer has 812 or more, which keeps the number of transactions far below the
  // number of chunks.
  std::size_t written = 0;
  try {
    services.ollama->chatStream(
        body,
        [&](const JSONValue& line) {
          const JSONValue* message = line.member("message");
          if (message == nullptr) return;
          answer += message->string("content").value_or("");
          // Every few hundred bytes, so the chat shows the answer growing.
          if (answer.size() >= written + 400) {
            if (writeWhileInProgress(database, path, {{"response", backend::DocumentValue(answer)}})) written = answer.size();
          }
        },
        context.stop);
  } catch (const backend::FunctionsError&) {
    // Passed on as it is: the general handler below would replace its code with "unavailable".
    throw;
  } catch (const std::exception& e) {
    // A stop can surface as an exception from the stream. Testing the token first reports it as
    // "cancelled" and not as a failing model server.
    if (context.stop.stop_requested()) throw backend::FunctionsError(backend::FunctionsErrorCode::cancelled, e.what());
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, e.what());
  }
  // The stream may also return normally after a stop. Without this test the half answer would go
  // on to be marked as finished.
  if (context.stop.stop_requested()) throw backend::FunctionsError(backend::FunctionsErrorCode::cancelled, "Stopped.");
  // The last piece of text and the closing status go in with one merge, so no reader finds
  // "afgerond" beside a shorter answer. From then on writeWhileInProgress refuses further writes,
  // as the status is no longer "streaming".
  writeWhileInProgress(database, path,
                       {{"response", backend::DocumentValue(answer)}, {"status", backend::DocumentValue("afgerond")}});
  return JSONValue::object({{"success", true}});
}

// Declared ahead because documentsRetrieval needs it before its definition further down.
std::optional<std::string> fileRecordMaker(const backend::DocumentSnapshot& snapshot);

// The "documents" retrieval of search_documents: the whole text of each of
// the caller's own uploaded files that the request names.
JSONValue documentsRetrieval(const JSONValue& data, const backend::CallContext& context,
                             const LocalHandlerServices& services) {
  const auto& caller = backend::requireCaller(context);
  std::vector<std::string> names;
  if (const JSONValue* sources = data.member("sources")) {
    if (const JSONValue* list = sources->member("bestandsNamen"); list != nullptr && list->arrayValue() != nullptr) {
      for (const auto& name : *list->arrayValue())
        if (name.stringValue() != nullptr && !name.stringValue()->empty()) names.push_back(*name.stringValue());
    }
  }
  const JSONValue* input = data.member("input");
  const std::string only = input != nullptr ? input->string("file").value_or("") : std::string();
  if (!only.empty()) {
    // "file" narrows the list by plain, case-sensitive containment: "report" keeps "report-1.pdf"
    // and drops "notes.txt". It can only remove names the request already listed, not add one.
    std::erase_if(names, [&](const std::string& name) { return name.find(only) == std::string::npos; });
  }
  // Nothing to read is a successful answer with a sentence in it, so the run can go on with that
  // text.
  if (names.empty()) {
    return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"text", "No attached documents to read."}})}});
  }
  backend::DocumentDatabase& database = services.backend->database();
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += "\n\n";
    text += "## " + name + "\n\n";
    // A stored object's name is a plain name; anything else is no file here.
    const bool plain = name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." &&
                       name != "..";
    std::optional<backend::DocumentSnapshot> record;
    if (plain) {
      const auto found = database.query(backend::Query(backend::CollectionPath("bestanden"))
                                            .whereEqualTo(backend::FieldPath("file"), backend::DocumentValue(name))
                                            .whereEqualTo(backend::FieldPath("ownerUid"), backend::DocumentValue(caller.uid)),
                                        backend::Source::defaultSource, context.stop);
      for (const auto& document : found.documents) {
        // Several records can carry the same file name. The first whose maker is the caller is
        // taken, so ownership is checked twice: by ownerUid in the query and by the maker here. A
        // record that names no maker is passed over.
        if (fileRecordMaker(document) == caller.uid) {
          record = document;
          break;
        }
      }
    }
    // A name that is not plain was never queried and a name without a matching record left
    // `record` empty; both end here, with a note under the file's heading, and the next file
    // follows.
    const backend::DocumentValue* folder = record ? record->get(backend::FieldPath("storagePath")) : nullptr;
    if (folder == nullptr || folder->stringValue() == nullptr) {
      text += "(This document is not among your files.)";
      continue;
    }
    try {
      // The two are joined without a separator, so storagePath must bring its own: "files/u1/" and
      // "a.pdf" give "files/u1/a.pdf". The check runs inside the try, so a path it rejects by
      // throwing costs this one file only.
      const std::string objectPath = *folder->stringValue() + name;
      backend::validateObjectPath(objectPath);
      // A folder of its own in the user's private cache, made here (0700,
      // refused if something is already there) and removed with the copy.
      const auto scratch =
          privateTemporaryRoot() /
          ("corvane-retrieval-" + (services.uuids != nullptr ? *services.uuids : core::UuidSource::random()).next());
      if (::mkdir(scratch.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the retrieval folder");
      }
      // Created only after mkdir succeeded: a folder that was already there has made the code
      // throw by now and is not handed to the object that cleans up.
      const TemporaryDownload download(scratch, scratch / name);
      services.backend->storage().downloadToFile(objectPath, download.path(), {}, context.stop);
      text += services.documentText(download.path(), context.stop);
    } catch (const core::CancelledError&) {
      // A cancelled call must end as a whole. Were this caught by the general handler below, the
      // loop would note an unreadable file and carry on with the next one.
      throw;
    } catch (const std::exception&) {
      text += "(This document could not be read.)";
    }
  }
  return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"text", text}})}});
}

// Sorts a request into one of five forms, tested in order, and the first that fits wins: a chat
// title, an answer streamed into a record, a reading of attached documents, a bare prompt, and
// otherwise a model turn. The first four go to functions of their own. The model turn is built
// here into a ModelRequest and streamed through OllamaChatModel; text and reasoning go out as
// partial results, and the final message is the call's result.
JSONValue generateAIResponse(const JSONValue& data, const backend::CallContext& context,
                             const LocalHandlerServices& services) {
  backend::requireCaller(context);
  if (data.string("mode") == std::optional<std::string>("chat-title")) return chatTitle(data, context, services);
  if (data.flag("streamToFirestore") == true) {
    if (services.backend == nullptr) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::unimplemented, "No record store here.");
    }
    return streamIntoRecord(data, context, services);
  }
  // Needs both a text extractor and a backend. If either is not set, the request falls through to
  // the mode test below and is answered as "unimplemented".
  if (data.string("mode") == std::optional<std::string>("retrieval") &&
      data.string("kind") == std::optional<std::string>("documents") && services.documentText && services.backend != nullptr) {
    return documentsRetrieval(data, context, services);
  }
  // The short form: a prompt with neither a mode nor a conversation. As soon as "messages" is
  // present, the request is a model turn and "prompt" is not read.
  if (data.member("mode") == nullptr && data.member("messages") == nullptr && data.member("prompt") != nullptr) {
    return answerPromptLocally(data, context, services);
  }
  if (data.string("mode").value_or("model") != "model") {
    throw backend::FunctionsError(backend::FunctionsErrorCode::unimplemented,
                                  "Only model requests are served locally.");
  }
  core::UuidSource& ids = services.uuids != nullptr ? *services.uuids : core::UuidSource::random();
  // The request as the local chat model takes it: the conversation with its
  // tool calls and results, and the tools the model may call, so that a run
  // on a cloud model reads its attachments and uses its tools here too.
  agent::ModelRequest request;
  if (const auto* list = data.member("messages") != nullptr ? data.member("messages")->arrayValue() : nullptr) {
    for (const auto& element : *list) {
      // An entry that does not parse as a message is left out, and the rest of the conversation
      // keeps its order.
      if (auto message = agent::AgentMessage::fromJSON(element)) request.messages.push_back(std::move(*message));
    }
  }
  const JSONValue* tools = data.member("tools");
  const JSONValue* functions = tools != nullptr ? tools->member("functions") : nullptr;
  if (functions != nullptr && functions->arrayValue() != nullptr) {
    for (const auto& element : *functions->arrayValue()) {
      // Tools come in two shapes, wrapped or bare: {"function": {"name": "a"}} and {"name": "a"}
      // give the same definition. A tool without a name is skipped, as the model could not call
      // it.
      const JSONValue* function = element.member("function") != nullptr ? element.member("function") : &element;
      const auto name = function->string("name");
      if (!name || name->empty()) continue;
      const JSONValue* parameters = function->member("parameters");
      request.tools.push_back(agent::ToolDefinition{*name, function->string("description").value_or(""),
                                                    parameters != nullptr ? *parameters : JSONValue::object()});
    }
  }
  if (const JSONValue* options = data.member("callOptions")) {
    // The range test comes before the cast because a double too large for int has no defined
    // result there. 4096 is taken over, 2.7 becomes 2, and 0 or 1e12 is ignored, which leaves the
    // request without a limit from the caller.
    if (const auto limit = options->number("maxOutputTokens"); limit && *limit >= 1 && *limit <= 1e9)
      request.maxOutputTokens = static_cast<int>(*limit);
  }
  const std::string modelName = localModelName(data, services, context.stop);
  // The client outlives every call of the handlers it was registered with.
  const std::shared_ptr<agent::OllamaClient> client(services.ollama, [](agent::OllamaClient*) {});
  const agent::OllamaChatModel model(modelName, client, agent::OllamaChatModel::kFallbackContextTokens, false, false,
                                     ids);
  std::optional<agent::AgentMessage> answer;
  try {
    model.stream(
        request,
        [&](agent::ModelEvent event) {
          // The final event carries the complete message. It is kept for the result and not sent
          // as a partial, so a client does not get the whole text a second time as a chunk.
          if (event.isFinal()) {
            answer = std::move(event.asFinal());
            return;
          }
          const agent::ModelChunk& piece = event.asChunk();
          if (piece.text.empty() && piece.reasoning.empty()) return;
          JSONValue chunk = JSONValue::object({{"id", piece.messageID.value_or("")}, {"content", piece.text}});
          if (!piece.reasoning.empty())
            chunk["additional_kwargs"] = JSONValue::object({{"reasoning_content", piece.reasoning}});
          // A caller that takes no partial results leaves sendPartial empty; it then gets only the
          // final message.
          if (context.sendPartial) context.sendPartial(JSONValue::object({{"type", "model_chunk"}, {"chunk", std::move(chunk)}}));
        },
        context.stop);
  } catch (const backend::FunctionsError&) {
    throw;
  } catch (const core::HttpError& e) {
    // Nobody at the model server's address: the caller tells the user in
    // its own words to start it.
    if (e.code() == core::HttpErrorCode::connectFailed)
      throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, e.what(),
                                    JSONValue::object({{"reason", std::string(agent::kModelServerUnreachable)}}));
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, e.what());
  } catch (const std::exception& e) {
    // The local model server's own text is what the user needs to see.
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, e.what());
  }
  // The stream can return without a final event. Without this test the next line would read an
  // empty optional.
  if (!answer) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "The model gave no answer.");
  return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"message", answer->toJSON()}})}});
}

// The maker a file record names: its "_fl_meta_.createdBy", else its
// "createdBy"/"uid" field.
std::optional<std::string> fileRecordMaker(const backend::DocumentSnapshot& snapshot) {
  // A value that is not text is passed over as if it were missing: with a number in
  // "_fl_meta_.createdBy" and "u1" in "uid", the maker is "u1". With no text in the three places
  // there is no maker, and callers must handle that.
  if (const auto* maker = snapshot.get(backend::FieldPath::fromSegments({"_fl_meta_", "createdBy"})))
    if (const auto* text = maker->stringValue()) return *text;
  for (const char* field : {"createdBy", "uid"})
    if (const auto* maker = snapshot.get(backend::FieldPath::fromSegments({field})))
      if (const auto* text = maker->stringValue()) return *text;
  return std::nullopt;
}

// Marks the caller's file record as processed without opening the file: the outcome is "verwerkt"
// set to true and "status" set to "afgerond". "locale" may be left out, but one that is given must
// be a valid name and a tenant the caller acts in. The record's contentType decides whether the
// call is served: "audio/mpeg" gets the cloud-only answer and the record stays as it was.
JSONValue verwerkBestand(const JSONValue& data, const backend::CallContext& context,
                         backend::DocumentDatabase& database) {
  const auto& caller = backend::requireCaller(context);
  const auto fileId = data.string("fileId");
  const auto tenant = data.string("locale");
  if (!fileId || !isSafeIdentifier(*fileId) || (tenant && !isSafeIdentifier(*tenant))) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid fileId is required.");
  }
  if (tenant) backend::requireCallerIn(context, *tenant);
  const auto path = backend::DocumentPath::fromSegments({"bestanden", *fileId});
  // Checks and update share one transaction, so the owner, tenant and type that were tested belong
  // to the same record state that is changed. Each refusal is thrown before the update is reached.
  database.runTransaction([&](backend::Transaction& transaction) {
    const auto snapshot = transaction.get(path);
    if (!snapshot.exists()) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::notFound, "No file record with this id.");
    }
    // Only the caller's own file, of the tenant named (else of the
    // record's own tenant, which must be one the caller acts in).
    const auto* locale = snapshot.get(backend::FieldPath::fromSegments({"_fl_meta_", "locale"}));
    const std::string* recordTenant = locale != nullptr ? locale->stringValue() : nullptr;
    const auto maker = fileRecordMaker(snapshot);
    if ((maker && *maker != caller.uid) || (recordTenant != nullptr && tenant && *recordTenant != *tenant)) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "No such file of this user.");
    }
    if (recordTenant != nullptr) backend::requireCallerIn(context, *recordTenant);
    // Speech is transcribed by the organisation's cloud backend: the
    // embedded one has no speech engine for recordings.
    const auto* type = snapshot.get(backend::FieldPath::fromSegments({"contentType"}));
    const std::string* typeText = type != nullptr ? type->stringValue() : nullptr;
    if (typeText != nullptr && (typeText->starts_with("audio/") || typeText->starts_with("video/"))) {
      throw cloudOnlyError("verwerkBestand");
    }
    transaction.update(path, {{backend::FieldPath::fromSegments({"verwerkt"}), backend::DocumentValue(true)},
                              {backend::FieldPath::fromSegments({"status"}), backend::DocumentValue("afgerond")}});
  });
  return JSONValue::object({{"success", true}});
}

// The extra system prompt of a level's stored AI policy, when it has one.
std::optional<std::string> storedPolicyPrompt(const backend::DocumentSnapshot& record) {
  if (!record.exists()) return std::nullopt;
  const backend::DocumentValue* value = record.get(backend::FieldPath("aiPolicy.additionalSystemPrompt"));
  const std::string* text = value != nullptr ? value->stringValue() : nullptr;
  // Empty text counts as no prompt, so the search moves on to the next level and does not stop at
  // a policy that was saved blank.
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

// The extra system instruction that applies to the caller: the one of the
// caller's school's AI policy (an employee's main school, a student's
// school), else the tenant's, else the limits record's. A level that cannot
// be read counts as having none.
std::string additionalSystemPromptFor(const std::string& uid, const std::string& tenant, FlamelinkStore& records,
                                      const JSONValue& limits, const LocalHandlerServices& services,
                                      std::stop_token stop) {
  // Turns an error while reading one level into "no prompt", so a school record that cannot be
  // read still lets the tenant's prompt apply.
  const auto read = [&](backend::DocumentDatabase& database, const std::string& path) -> std::optional<std::string> {
    try {
      return storedPolicyPrompt(database.get(backend::DocumentPath(path), backend::Source::defaultSource, stop));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  // The uid becomes part of a document path below. One that is not a safe identifier skips the
  // school level and goes on to the tenant's prompt.
  if (isSafeIdentifier(uid)) {
    try {
      backend::DocumentDatabase& people = records.database("medewerkers");
      // The employee record is tried before the student one; a person without a school, or a
      // school without a prompt, only moves the search on. A caller with no "medewerkers" record
      // but a "leerlingen" one pointing to "scholen/s1" gets that school's prompt, and if it has
      // none, the tenant level follows.
      for (const auto& [collection, field] : {std::pair{"medewerkers", "hoofdvestiging"}, std::pair{"leerlingen", "school"}}) {
        const auto person = people.get(backend::DocumentPath(std::string(collection) + "/" + uid),
                                       backend::Source::defaultSource, stop);
        const backend::DocumentValue* school = person.exists() ? person.get(backend::FieldPath(field)) : nullptr;
        const backend::DocumentReference* reference = school != nullptr ? school->referenceValue() : nullptr;
        // The reference comes from a person's record, so its target is checked: only a document
        // below "scholen" is read as a school.
        if (reference == nullptr || !reference->path.starts_with("scholen/")) continue;
        if (auto prompt = read(records.database("scholen"), reference->path)) return *prompt;
      }
    } catch (const std::exception&) {
    }
  }
  if (auto prompt = read(services.backend->database(), "tenants/" + tenant)) return *prompt;
  return limits.string("extraSysteemPrompt").value_or("");
}

// The signed-in caller's tenant ("locale", the default tenant when absent),
// checked as the access rules would.
std::string policyTenantOf(const JSONValue& data, const backend::CallContext& context) {
  // Has to run before the policy functions touch context.user, which they dereference without a
  // test of their own. The tenant it returns has passed both the form check and the membership
  // check, so they open the store with it directly.
  backend::requireCaller(context);
  const std::string tenant = data.string("locale").value_or(std::string(FlamelinkStore::kDefaultTenant));
  if (!isSafeIdentifier(tenant)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid locale is required.");
  }
  backend::requireCallerIn(context, tenant);
  return tenant;
}

// The tenant's first published "limieten" record, {} when it has none.
JSONValue tenantLimits(FlamelinkStore& records, std::stop_token stop) {
  const auto found =
      records.database("limieten").query(records.query("limieten").limit(1), backend::Source::defaultSource, stop);
  if (!found.empty() && found.documents.front().data) return backend::documentDataToJSON(*found.documents.front().data);
  // With an empty object each reader falls back to its own default: local generation and offline
  // mode allowed, closed mode off, no number limits, no extra prompt.
  return JSONValue::object();
}

// Whether the tenant lets its people work offline: the limits record's
// "offlineModusToegestaan", allowed when it says nothing.
bool offlineModeAllowedBy(const JSONValue& limits) { return limits.flag("offlineModusToegestaan").value_or(true); }

// The offline policy of the signed-in caller: what the generation policy
// grants, in the answer's flat form ({"success": true, "data":
// {"offlineModeAllowed", "additionalSystemPrompt", "outputLimit",
// "contextLimit", "contextTokenLimit"}}, a limit only where the record has a
// number).
JSONValue desktopOfflinePolicy(const JSONValue& data, const backend::CallContext& context,
                               const LocalHandlerServices& services) {
  const std::string tenant = policyTenantOf(data, context);
  FlamelinkStore records(*services.backend, context.user->uid, tenant);
  const JSONValue limits = tenantLimits(records, context.stop);
  JSONValue policy = JSONValue::object(
      {{"offlineModeAllowed", offlineModeAllowedBy(limits)},
       {"additionalSystemPrompt",
        additionalSystemPromptFor(context.user->uid, tenant, records, limits, services, context.stop)}});
  for (const char* key : {"outputLimit", "contextLimit", "contextTokenLimit"}) {
    if (const auto number = limits.number(key)) policy[key] = *number;
  }
  return JSONValue::object({{"success", true}, {"data", std::move(policy)}});
}

// Gives one of three answers. A tenant that forbids local generation gets "success": false with a
// message; a preview gets only whether old messages must stay unchanged; any other call gets the
// full policy with limits, tool settings, extra prompt and an interaction id. The tenant's limits
// record is read once and serves all three.
JSONValue prepareLocalGenerationPolicy(const JSONValue& data, const backend::CallContext& context,
                                       const LocalHandlerServices& services) {
  const std::string tenant = policyTenantOf(data, context);
  FlamelinkStore records(*services.backend, context.user->uid, tenant);
  const JSONValue limits = tenantLimits(records, context.stop);
  // Only a stored false blocks: a missing flag does not equal false, so a tenant that never set it
  // may generate. The refusal is a result and not an exception, so the tenant's own message
  // reaches the app.
  if (limits.flag("lokaleGeneratieToegestaan") == false) {
    return JSONValue::object(
        {{"success", false},
         {"message", limits.string("blokkadeMelding").value_or("Lokale generatie is niet toegestaan.")}});
  }
  JSONValue policyLimits = JSONValue::object();
  for (const char* key : {"outputLimit", "contextLimit", "contextTokenLimit"}) {
    if (const auto number = limits.number(key)) policyLimits[key] = *number;
  }
  const JSONValue* toolSettings = limits.member("toolSettings");
  // Tested after the block above, so a forbidden tenant is refused in a preview too. Returning
  // here also saves the school and tenant lookups for the extra prompt.
  if (data.flag("policyPreviewOnly") == true) {
    // A preview before a regeneration: under the tenant's closed mode the
    // old answer stays and the new one goes into a record of its own.
    return JSONValue::object(
        {{"success", true},
         {"data", JSONValue::object({{"immutableChatberichten", limits.flag("geslotenModus").value_or(false)}})}});
  }
  // Each full policy gets a new id; a refusal or a preview uses none up.
  core::UuidSource& ids = services.uuids != nullptr ? *services.uuids : core::UuidSource::random();
  return JSONValue::object(
      {{"success", true},
       {"data", JSONValue::object({{"offlineModeAllowed", offlineModeAllowedBy(limits)},
                                   {"policyLimits", std::move(policyLimits)},
                                   {"toolSettings", toolSettings != nullptr && toolSettings->isObject()
                                                        ? *toolSettings
                                                        : JSONValue::object()},
                                   {"additionalSystemPrompt",
                                    additionalSystemPromptFor(context.user->uid, tenant, records, limits, services,
                                                              context.stop)},
                                   {"policyInteractionId", ids.next()}})}});
}

// The AI alerts and week reports of a tenant: the embedded backend runs no
// monitoring of its own, so it has recorded none; staff of the tenant get
// that honest empty list.
JSONValue recordedMonitoring(const JSONValue& data, const backend::CallContext& context, const char* member) {
  (void)callersTenant(data, context);
  requireStaff(context, "Only staff read the monitoring.");
  // The caller picks the name of the list: "alerts" gives {"alerts": []}.
  return JSONValue::object({{member, JSONValue::array()}});
}


// "saveLesson": the lesson record into the tenant's "lessen", made by the
// caller or (an existing one) changed by its maker or an administrator.
JSONValue saveLesson(const JSONValue& data, const backend::CallContext& context, const LocalHandlerServices& services) {
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("tenant");
  const JSONValue* record = data.member("record");
  // Without a status the lesson is saved as published. A given status has to pass the same
  // identifier check as the tenant before it reaches the store.
  const std::string status = optionalText(data, "status").value_or(std::string(FlamelinkStore::kStatusPublished));
  if (!tenant || !isSafeIdentifier(*tenant) || record == nullptr || !record->isObject() || !isSafeIdentifier(status)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A tenant and a lesson record are required.");
  }
  backend::requireCallerIn(context, *tenant);
  if (!hasStaffClaim(context.claims)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "Only staff save lessons.");
  }
  core::UuidSource& ids = services.uuids != nullptr ? *services.uuids : core::UuidSource::random();
  // An id inside the record means a save under that id, whether or not the lesson exists yet;
  // without one the lesson gets a new id.
  const std::string id = optionalText(*record, "id").value_or(ids.next());
  if (!isSafeIdentifier(id)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "The lesson id is not valid.");
  }
  FlamelinkStore records(*services.backend, caller.uid, *tenant);
  auto& database = records.database("lessen");
  const auto stored = database.get(backend::DocumentPath::fromSegments({"lessen", id}), backend::Source::defaultSource,
                                   context.stop);
  if (stored.exists()) {
    const auto* maker = stored.get(backend::FieldPath::fromSegments({"_fl_meta_", "createdBy"}));
    const std::string* makerText = maker != nullptr ? maker->stringValue() : nullptr;
    // A stored lesson that names no maker matches no caller, so only an administrator can change
    // it. For an id not yet stored there is no maker to compare, and the staff check above is
    // enough.
    if (!hasAdminClaim(context.claims) && (makerText == nullptr || *makerText != caller.uid)) {
      throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "This lesson is another user's.");
    }
  }
  RecordFields fields;
  for (const auto& [key, value] : *record->objectValue()) {
    if (key == "_fl_meta_" || key == "vervaltOp") continue;  // the backend's own
    fields.emplace(key, FieldValue(wireValue(value, database.name())));
  }
  // Set after the loop and by assignment, so it replaces whatever "id" the payload's record held:
  // the field and the document name always agree.
  fields.insert_or_assign("id", FieldValue(backend::DocumentValue(id)));
  // A new lesson names the caller as its maker; a change keeps the maker.
  if (stored.exists()) {
    records.upsert("lessen", id, fields, status, context.stop);
  } else {
    records.create("lessen", id, fields, status, context.stop);
  }
  return JSONValue::object({{"success", true}, {"id", id}});
}

// The caller's personal notes: "accounts"/<uid>/"persoonlijkeKennis"/<id>
// of the default database, the caller's own below their account.
backend::CollectionPath personalNotes(const std::string& uid) {
  // The uid in this path comes from the signed-in caller and never from the payload. Listing,
  // saving and deleting all build their path here, and that is what keeps users out of each
  // other's notes; a new notes call should do the same.
  return backend::CollectionPath(backend::DocumentPath::fromSegments({"accounts", uid}).collection("persoonlijkeKennis"));
}

// The caller of a personal-notes call, checked against the payload's tenant.
const backend::User& notesCaller(const JSONValue& data, const backend::CallContext& context) {
  (void)callersTenant(data, context);
  return *context.user;
}

// Returns every note of the caller, in the order the query gives them. The document's id is set
// after the stored fields are converted, so it wins over a field that happens to be called "id".
JSONValue listPersonalNotes(const JSONValue& data, const backend::CallContext& context, backend::Backend& store) {
  const auto& caller = notesCaller(data, context);
  const auto found = store.database().query(backend::Query(personalNotes(caller.uid)), backend::Source::defaultSource,
                                            context.stop);
  JSONValue items = JSONValue::array();
  for (const auto& document : found.documents) {
    if (!document.data) continue;
    JSONValue item = backend::documentDataToJSON(*document.data);
    item["id"] = document.id();
    items.push_back(std::move(item));
  }
  return JSONValue::object({{"items", std::move(items)}});
}

// Creates a note or changes the one named by "id", which stands beside "item" in the payload and
// not inside it. The title must hold something other than white space, but is stored as it came,
// without trimming. The new or given id goes back to the caller, who needs it to change or delete
// the note later.
JSONValue savePersonalNote(const JSONValue& data, const backend::CallContext& context, const LocalHandlerServices& services) {
  const auto& caller = notesCaller(data, context);
  const JSONValue* item = data.member("item");
  const std::string title = item != nullptr ? item->string("title").value_or("") : "";
  if (item == nullptr || !item->isObject() || title.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A note with a title is required.");
  }
  core::UuidSource& ids = services.uuids != nullptr ? *services.uuids : core::UuidSource::random();
  const std::string id = optionalText(data, "id").value_or(ids.next());
  if (!isSafeIdentifier(id)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "The note id is not valid.");
  }
  const std::string content = optionalText(*item, "content").value_or("");
  const auto path = personalNotes(caller.uid).document(id);
  auto& database = services.backend->database();
  const auto stored = database.get(path, backend::Source::defaultSource, context.stop);
  const std::string now = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now()).rfc3339();
  // Title, content and tags are written at every save, so an item must carry them all: one without
  // "content" stores "" over the earlier text, and "tags" that are no array become an empty list.
  JSONValue record = JSONValue::object({{"title", title},
                                        {"content", content},
                                        {"tags", item->member("tags") != nullptr && item->member("tags")->isArray()
                                                     ? *item->member("tags")
                                                     : JSONValue::array()},
                                        {"source", "handmatig"},
                                        {"updatedAt", now}});
  // Only the first save sets createdAt, to the same moment as updatedAt. Later saves leave the
  // field out of the record, and since the write is a merge, the first date stays.
  if (!stored.exists()) record["createdAt"] = now;
  database.commit(backend::WriteBatch().setMerge(path, backend::documentDataFromJSON(record)), context.stop);
  return JSONValue::object({{"success", true}, {"id", id}});
}

// Removes by path alone, without reading the note first. The id must be a safe identifier because
// it becomes the last segment of that path.
JSONValue deletePersonalNote(const JSONValue& data, const backend::CallContext& context, backend::Backend& store) {
  const auto& caller = notesCaller(data, context);
  const auto id = data.string("id");
  if (!id || !isSafeIdentifier(*id)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid note id is required.");
  }
  store.database().commit(backend::WriteBatch().remove(personalNotes(caller.uid).document(*id)), context.stop);
  return JSONValue::object({{"success", true}});
}

// "groupChat": group chats live in the organisation's cloud backend; the
// embedded backend holds none, so its list is empty and offers no
// creation, and every other action needs the cloud backend.
JSONValue groupChats(const JSONValue& data, const backend::CallContext& context) {
  backend::requireCaller(context);
  const auto tenant = data.string("tenantId");
  if (!tenant || !isSafeIdentifier(*tenant)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid tenantId is required.");
  }
  backend::requireCallerIn(context, *tenant);
  // A call without any "action" is not equal to "list" either and gets the cloud-only answer as
  // well.
  if (data.string("action") != std::optional<std::string>("list")) throw cloudOnlyError("groupChat");
  return JSONValue::object({{"groups", JSONValue::array()}, {"canCreate", false}, {"availableGroups", JSONValue::array()}});
}

}  // namespace

// Registers handlers in groups, each only when the service it needs is set: the backend for notes,
// lessons and policies, the model server for generation and translation, the database for file
// records. The handlers keep copies of `services` or bare pointers taken from it, so the backend,
// the database, the model client and the id source must outlive `functions`. A new handler that
// uses one of these pointers belongs inside the matching test, as the handlers themselves mostly
// dereference it unchecked.
void registerLocalHandlers(backend::LocalFunctions& functions, const LocalHandlerServices& services) {
  // What one machine does not serve says so in the user's language.
  registerCloudOnlyAnswers(functions);
  registerLocalConnectorHandlers(functions, services.uuids);
  // The same answer for every signed-in caller: the payload is not looked at and no record is
  // read.
  functions.registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext& context) {
    backend::requireCaller(context);
    return JSONValue::object({{"geslotenModus", false},
                              {"transcriptionAllowed", true},
                              {"fileUploadAllowed", true},
                              {"assistantsAllowed", true},
                              {"supportAllowed", false}});
  });
  functions.registerHandler("groupChat", [](const JSONValue& data, const backend::CallContext& context) {
    return groupChats(data, context);
  });
  // Live voice runs through the organisation's cloud relays, so it is not
  // allowed here: an answer, not an error, as the window asks at every start.
  functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext& context) {
    backend::requireCaller(context);
    return JSONValue::object({{"allowed", false}});
  });
  functions.registerHandler("listAiAlerts", [](const JSONValue& data, const backend::CallContext& context) {
    return recordedMonitoring(data, context, "alerts");
  });
  functions.registerHandler("listWeeklyAiReports", [](const JSONValue& data, const backend::CallContext& context) {
    return recordedMonitoring(data, context, "reports");
  });
  if (services.backend != nullptr) {
    backend::Backend* store = services.backend;
    functions.registerHandler("listPersonalKnowledgeItems",
                              [store](const JSONValue& data, const backend::CallContext& context) {
                                return listPersonalNotes(data, context, *store);
                              });
    // Captures all of `services` and not just the backend, because saving may also need the id
    // source for a new note.
    functions.registerHandler("savePersonalKnowledgeItem",
                              [services](const JSONValue& data, const backend::CallContext& context) {
                                return savePersonalNote(data, context, services);
                              });
    functions.registerHandler("deletePersonalKnowledgeItem",
                              [store](const JSONValue& data, const backend::CallContext& context) {
                                return deletePersonalNote(data, context, *store);
                              });
    functions.registerHandler("saveLesson", [services](const JSONValue& data, const backend::CallContext& context) {
      return saveLesson(data, context, services);
    });
    registerLocalAssistantHandlers(functions, *services.backend, services.uuids);
  }
  // Without a model client these names get no handler here, so the functions behind them may use
  // services.ollama without testing it.
  if (services.ollama != nullptr) {
    functions.registerHandler("generateAIResponse",
                              [services](const JSONValue& data, const backend::CallContext& context) {
                                return generateAIResponse(data, context, services);
                              });
    registerLocalEditProposals(functions, services);
    functions.registerHandler("translateContent",
                              [services](const JSONValue& data, const backend::CallContext& context) {
                                return translateContentLocally(data, context, services);
                              });
  }
  if (services.database != nullptr) {
    backend::DocumentDatabase* database = services.database;
    functions.registerHandler("verwerkBestand", [database](const JSONValue& data, const backend::CallContext& context) {
      return verwerkBestand(data, context, *database);
    });
  }
  if (services.backend != nullptr) {
    functions.registerHandler("prepareLocalGenerationPolicy",
                              [services](const JSONValue& data, const backend::CallContext& context) {
                                return prepareLocalGenerationPolicy(data, context, services);
                              });
    functions.registerHandler("getDesktopOfflinePolicy", [services](const JSONValue& data,
                                                                    const backend::CallContext& context) {
      return desktopOfflinePolicy(data, context, services);
    });
    // The directory search and the logbook work on the concrete embedded backend, not on the
    // general interface. With another kind of backend the cast gives null and this group is left
    // out, while the policies above stay available.
    if (auto* local = dynamic_cast<backend::LocalBackend*>(services.backend)) {
      registerLocalDirectorySearch(*local);
      // The logbook screens read what the embedded backend did.
      recordLocalCalls(*local);
      functions.registerHandler("listAdminLogbook", [local](const JSONValue& data, const backend::CallContext& context) {
        return listLocalLogbook(*local, data, context);
      });
      for (const char* name : {"getSchoolBudgetReport", "getSchoolChatReport"}) {
        // Both reports share one function and are told apart by the name. Each handler holds its
        // own std::string copy of it, as the loop variable is gone by the time a call comes in.
        functions.registerHandler(name, [local, name = std::string(name)](const JSONValue& data,
                                                                          const backend::CallContext& context) {
          return localUsageReport(*local, name, data, context);
        });
      }
    }
  }
}

}  // namespace corvane::foundation
