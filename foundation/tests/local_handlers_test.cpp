/*
 * Exercises the callable functions that the local backend serves itself, by calling them as the
 * app would and then checking the answers, the stored records and the requests that reached a
 * model server. Tests open a backend in a temporary folder, register the handlers with the
 * services they need, sign a user in and call through a function gateway; a loopback HTTP server
 * plays the model server where one is needed. The first fixture leaves registration to each test,
 * because the services differ, while the second registers once during setup. Sign-in state belongs
 * to the backend, so the order of sign-ins decides which user a call or write is made for.
 */
#include "corvane/foundation/local_handlers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/callable_provider_transport.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/private_cache_folder.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

// The body of the first model request the server got (a listing of its
// models may come first).
std::string firstChatBody(const corvane::testing::LoopbackServer& server) {
  for (const auto& request : server.requests())
    if (request.method == "POST" && request.path == "/api/chat") return request.body;
  return {};
}

using core::JSONValue;

// Keeps one backend and one gateway per test. XDG_CACHE_HOME belongs to the whole process, so two
// of these tests can't share a process at the same time; the fixture puts the earlier value back
// after each test.
class LocalHandlersTest : public ::testing::Test {
 protected:
  // The earlier value is copied into a string before setenv runs, because the pointer getenv
  // returned may no longer be valid after that call.
  void SetUp() override {
    // The retrieval's copies go to the user's private temporary folder: one
    // of this test's own.
    if (const char* previous = std::getenv("XDG_CACHE_HOME")) previousCache_ = previous;
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // Built from the opened backend, so it has to come after open().
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
  }
  void TearDown() override {
    // An unset variable and one set to an empty string are different states: only the first leaves
    // previousCache_ without a value, and then the variable is removed instead of being set to
    // empty.
    if (previousCache_) {
      ::setenv("XDG_CACHE_HOME", previousCache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  // Signs in as "u-1", the uid that the tests write into createdBy or ownerUid when a record has
  // to be the caller's own.
  void signIn() { backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1")); }
  // The handlers with the documents retrieval over `client`, noting the
  // name of every stored file it reads in `read`.
  void registerRetrieval(agent::OllamaClient& client, std::vector<std::string>& read) {
    // The services hold plain pointers, and the reader below captures `read` by reference. The
    // client and the vector are locals of the test, so the handlers may be called only while that
    // test's body is running.
    LocalHandlerServices services{.database = &backend_->database(), .backend = backend_.get()};
    // Replaces text extraction with a reader that returns the file's bytes unchanged, so a test
    // can store plain text under any name and find the same text in the answer.
    services.documentText = [this, &read](const std::filesystem::path& file, std::stop_token) {
      read.push_back(file.filename().string());
      readFrom_.push_back(file);
      struct stat info {};
      // The mode is taken during the read because the folder no longer exists once the answer is
      // back. Only the permission bits are kept, and a failed stat gives 0, which can't be
      // mistaken for the expected 0700.
      readFolderModes_.push_back(::stat(file.parent_path().c_str(), &info) == 0 ? info.st_mode & 0777 : 0);
      std::ifstream in(file);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    services.ollama = &client;
    registerLocalHandlers(backend_->localFunctions(), services);
  }
  // Members are destroyed in reverse order of declaration: the gateway goes first, then the
  // backend, and the folders after both. Moving the folders below the backend would take them away
  // while it is still open.
  corvane::testing::TempDir dir_;
  corvane::testing::TempDir cache_;
  std::optional<std::string> previousCache_;
  // The full path and the folder mode of each read, added in step, so the same index in both
  // vectors describes the same read.
  std::vector<std::filesystem::path> readFrom_;
  std::vector<unsigned> readFolderModes_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<FunctionGateway> gateway_;
};

// Follows one record through the handler: it is committed as the signed-in user, processed through
// the callable, then read back from the database, so the checks cover what was stored as well as
// what was answered.
TEST_F(LocalHandlersTest, VerwerkBestandMarksTheRecordProcessed) {
  registerLocalHandlers(backend_->localFunctions(), {.database = &backend_->database()});
  signIn();
  const auto path = backend::DocumentPath::fromSegments({"bestanden", "f-1"});
  backend::WriteBatch batch;
  batch.set(path, backend::documentDataFromJSON(JSONValue::object(
                      {{"fileName", "a.pdf"}, {"_fl_meta_", JSONValue::object({{"createdBy", "u-1"}})}})));
  backend_->database().commit(batch);

  BackendCallable callable(*gateway_, "verwerkBestand", 600);
  EXPECT_EQ(callable.call(JSONValue::object({{"fileId", "f-1"}, {"locale", "default"}})),
            JSONValue::object({{"success", true}}));
  const auto stored = backend::documentDataToJSON(*backend_->database().get(path).data);
  EXPECT_EQ(stored.flag("verwerkt"), true);
  // The status the files screen and the upload know as done.
  EXPECT_EQ(stored.string("status"), "afgerond");
  // The name written before the call is still there, so the handler has to merge its fields into
  // the record; replacing the whole record would lose it.
  EXPECT_EQ(stored.string("fileName"), "a.pdf");
}

// A recording's transcription needs the cloud backend: the call says so at
// once, and the record is left as it was.
TEST_F(LocalHandlersTest, VerwerkBestandSaysARecordingNeedsTheCloudBackend) {
  registerLocalHandlers(backend_->localFunctions(), {.database = &backend_->database()});
  signIn();
  // Both rounds use the same record id. The set at the start of a round writes the record anew, so
  // the second type doesn't depend on what the first call left behind.
  for (const char* type : {"audio/wav", "video/mp4"}) {
    const auto path = backend::DocumentPath::fromSegments({"bestanden", "f-2"});
    backend_->database().commit(backend::WriteBatch().set(
        path, backend::documentDataFromJSON(JSONValue::object({{"contentType", type},
                                                               {"status", "afgerond"},
                                                               {"_fl_meta_", JSONValue::object({{"createdBy", "u-1"}})}}))));
    try {
      BackendCallable(*gateway_, "verwerkBestand").call(JSONValue::object({{"fileId", "f-2"}}));
      // Reached only if the call returns. The try block is used in place of EXPECT_THROW because
      // the caught error itself is examined.
      ADD_FAILURE() << type;
    } catch (const backend::FunctionsError& error) {
      EXPECT_TRUE(isCloudOnlyError(error)) << type;
    }
    const auto stored = backend::documentDataToJSON(*backend_->database().get(path).data);
    // The record starts as "afgerond" without a "verwerkt" field. A handler that marked it
    // processed before refusing would add the field, and one that set a progress or error status
    // would change the value checked next.
    EXPECT_EQ(stored.member("verwerkt"), nullptr) << type;
    EXPECT_EQ(stored.string("status"), "afgerond") << type;
  }
}

TEST_F(LocalHandlersTest, VerwerkBestandRefusesUnknownAndUnsafeIds) {
  registerLocalHandlers(backend_->localFunctions(), {.database = &backend_->database()});
  signIn();
  BackendCallable callable(*gateway_, "verwerkBestand");
  // A well-formed id without a record gives notFound, while "../x" and a missing fileId give
  // invalidArgument. The id's form is thus judged apart from whether its record exists.
  const std::pair<JSONValue, backend::FunctionsErrorCode> cases[] = {
      {JSONValue::object({{"fileId", "missing"}}), backend::FunctionsErrorCode::notFound},
      {JSONValue::object({{"fileId", "../x"}}), backend::FunctionsErrorCode::invalidArgument},
      {JSONValue::object(), backend::FunctionsErrorCode::invalidArgument},
  };
  // Failures are recorded without leaving the loop, so one wrong case doesn't hide the others; the
  // payload in the message tells which case it was.
  for (const auto& [payload, code] : cases) {
    try {
      callable.call(payload);
      ADD_FAILURE() << payload.jsonString();
    } catch (const backend::FunctionsError& e) {
      EXPECT_EQ(e.code(), code) << payload.jsonString();
    }
  }
}

// search_documents on the embedded backend: the caller's own uploaded
// files named by the request are read; another user's file and a name
// that is a path are left out, each said so, and nothing is read for them.
TEST_F(LocalHandlersTest, TheDocumentsRetrievalReadsOnlyTheCallersOwnNamedFiles) {
  std::vector<std::string> read;
  corvane::testing::LoopbackServer ollama;
  agent::OllamaClient client(ollama.baseUrl());
  registerRetrieval(client, read);
  // Stores a file and the record that points to it. The record keeps the folder and the file name
  // apart: for "f-1" of "u-1" they are "files/u-1/f-1/" and "f-1-verslag.txt", and the bytes are
  // stored under the two joined. The folder has to keep its closing slash for that join to work.
  const auto store = [&](const std::string& id, const std::string& owner, const std::string& name, const std::string& text) {
    const auto source = dir_.path() / ("source-" + id);
    std::ofstream(source) << text;
    const std::string folder = "files/" + owner + "/" + id + "/";
    backend_->storage().putFile(folder + name, source, {}, {}, {});
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"bestanden", id}),
              backend::documentDataFromJSON(JSONValue::object({{"file", name},
                                                               {"storagePath", folder},
                                                               {"ownerUid", owner},
                                                               {"_fl_meta_", JSONValue::object({{"createdBy", owner}})}})));
    backend_->database().commit(batch);
  };
  // Both files are stored before anyone signs in, so the record of "u-2" isn't written in the name
  // of "u-1". Only the later sign-in settles which of the two is the caller's.
  store("f-1", "u-1", "f-1-verslag.txt", "Dit is het verslag.");
  store("f-2", "u-2", "f-2-geheim.txt", "Van iemand anders.");
  signIn();
  CallableProviderTransport transport(*gateway_);
  // Sends one retrieval request. The names the request may use go under "sources" and the search's
  // own arguments under "input", so a test can change one without the other. A missing text
  // becomes an empty string, which then fails the comparison.
  const auto ask = [&](JSONValue names, JSONValue input) {
    const JSONValue payload = JSONValue::object({{"mode", "retrieval"},
                                                 {"kind", "documents"},
                                                 {"input", std::move(input)},
                                                 {"sources", JSONValue::object({{"bestandsNamen", std::move(names)}})}});
    const auto result = transport.stream("retrieval", payload, [](const JSONValue&) {}, {});
    EXPECT_EQ(result.flag("success"), true);
    return result.member("data")->string("text").value_or("");
  };
  // One name of each kind: the caller's own file, another user's file, and a path whose last part
  // equals the caller's own file name.
  const std::string text =
      ask(JSONValue::array({"f-1-verslag.txt", "f-2-geheim.txt", "../f-1-verslag.txt"}), JSONValue::object());
  EXPECT_NE(text.find("## f-1-verslag.txt\n\nDit is het verslag."), std::string::npos) << text;
  EXPECT_EQ(text.find("Van iemand anders."), std::string::npos) << text;
  EXPECT_NE(text.find("## f-2-geheim.txt\n\n(This document is not among your files.)"), std::string::npos) << text;
  EXPECT_NE(text.find("## ../f-1-verslag.txt\n\n(This document is not among your files.)"), std::string::npos) << text;
  // The whole list is compared, so the other two names never reached the reader. It also shows
  // that "../f-1-verslag.txt" isn't shortened to its last part, since that would have read the
  // same file a second time.
  EXPECT_EQ(read, std::vector<std::string>{"f-1-verslag.txt"});
  // The copy was read from a 0700 folder of its own in the user's private
  // temporary folder (not the shared /tmp), gone once read.
  ASSERT_EQ(readFrom_.size(), 1u);
  // The layout is the private root, then a folder for the read, then the file, so two steps up
  // from the file lead to the root. The size check above has to stop the test first if nothing was
  // read, as the indexes below would be out of range.
  EXPECT_EQ(readFrom_[0].parent_path().parent_path(), privateTemporaryRoot());
  EXPECT_TRUE(readFrom_[0].parent_path().filename().string().starts_with("corvane-retrieval-"));
  EXPECT_EQ(readFolderModes_[0], 0700u);
  EXPECT_FALSE(std::filesystem::exists(readFrom_[0].parent_path()));
  // "file" picks one document by a part of its name.
  EXPECT_EQ(ask(JSONValue::array({"f-1-verslag.txt", "f-2-geheim.txt"}), JSONValue::object({{"file", "geheim"}})),
            "## f-2-geheim.txt\n\n(This document is not among your files.)");
  // Still the single read of the first request. The filter "geheim" fits only the second name, so
  // "f-1-verslag.txt" was neither answered nor read again, and the file that did fit belongs to
  // someone else.
  EXPECT_EQ(read.size(), 1u);
}

// A file record of the caller's own that names another tenant's stored file
// reads nothing of it: the store refuses the caller that file.
TEST_F(LocalHandlersTest, TheDocumentsRetrievalReadsNoFileOfAnotherTenantThatARecordNames) {
  std::vector<std::string> read;
  corvane::testing::LoopbackServer ollama;
  agent::OllamaClient client(ollama.baseUrl());
  registerRetrieval(client, read);
  backend::WriteBatch users;
  // Puts the two users in different tenants, "lokaal" and "andere". Each tenant is written to both
  // the localUsers and the accounts record of its user, so the two agree.
  for (const auto& [uid, tenant] : {std::pair{"u-1", "lokaal"}, std::pair{"u-2", "andere"}}) {
    users.set(backend::DocumentPath::fromSegments({"localUsers", uid}),
              backend::documentDataFromJSON(JSONValue::object({{"tenant", tenant}, {"claims", JSONValue::object()}})));
    users.set(backend::DocumentPath::fromSegments({"accounts", uid}),
              backend::documentDataFromJSON(JSONValue::object({{"tenant", tenant}})));
  }
  backend_->trustedDatabase().commit(users);
  const std::string theirs = "tenantDocs/andere/userDocs/u-2/files/f-9/";
  backend_->storage().putBytes(theirs + "f-9-geheim.txt", core::byteView("Van een andere school."));
  signIn();
  // The record itself is in order: its owner and its creator are both the caller. Only storagePath
  // leads into the other tenant's folder, so a check of the record alone would let this request
  // through.
  backend_->database().commit(backend::WriteBatch().set(
      backend::DocumentPath("bestanden/f-9"),
      backend::documentDataFromJSON(JSONValue::object({{"file", "f-9-geheim.txt"},
                                                       {"storagePath", theirs},
                                                       {"ownerUid", "u-1"},
                                                       {"_fl_meta_", JSONValue::object({{"createdBy", "u-1"}})}}))));
  CallableProviderTransport transport(*gateway_);
  const JSONValue payload =
      JSONValue::object({{"mode", "retrieval"},
                         {"kind", "documents"},
                         {"input", JSONValue::object()},
                         {"sources", JSONValue::object({{"bestandsNamen", JSONValue::array({"f-9-geheim.txt"})}})}});
  const auto result = transport.stream("retrieval", payload, [](const JSONValue&) {}, {});
  const std::string text = result.member("data")->string("text").value_or("");
  // The text differs from "This document is not among your files." in the test above. The record
  // was accepted as the caller's own, and the request failed later, when the stored file was
  // fetched.
  EXPECT_EQ(text, "## f-9-geheim.txt\n\n(This document could not be read.)");
  // The text reader was never called, so the refusal came before there was any copy to read.
  EXPECT_TRUE(read.empty());
}

// A request for a cloud model (or none) is answered by a model the local
// server lists, never by one it lacks.
TEST(AnsweringLocalModel, IsTheNamedOneOrOneTheServerLists) {
  // One row of the table: what the server lists, what the request names and what must come out.
  // The default model is "llama3.2" in all rows.
  struct Case {
    const char* tags;  // the server's list; null: the server has no list to give
    const char* identifier;
    const char* model;  // the answer; null: refused
  };
  // Traced against the default "llama3.2": "ollama:mistral" loses its prefix and is used although
  // the list lacks it. For "openai:gpt-5.1" the embedding model is passed over and "qwen3:latest"
  // is taken. With no identifier the default matches "llama3.2:latest", listed second, and the
  // listed name is returned. An empty list or one with only an embedding model is refused, but a
  // server without a list gets the default.
  const Case cases[] = {
      {R"({"models":[{"name":"qwen3:latest"}]})", "ollama:mistral", "mistral"},
      {R"({"models":[{"name":"nomic-embed-text"},{"name":"qwen3:latest"}]})", "openai:gpt-5.1", "qwen3:latest"},
      {R"({"models":[{"name":"qwen3:latest"},{"name":"llama3.2:latest"}]})", "", "llama3.2:latest"},
      {R"({"models":[{"name":"llama3.2"}]})", "openai:gpt-5.1", "llama3.2"},
      {R"({"models":[]})", "openai:gpt-5.1", nullptr},
      {R"({"models":[{"name":"nomic-embed-text"}]})", "", nullptr},
      {nullptr, "openai:gpt-5.1", "llama3.2"},
  };
  for (const auto& c : cases) {
    corvane::testing::LoopbackServer ollama;
    // The null row adds no route, which is different from answering with an empty list: without a
    // list the default is used, with an empty one the request is refused.
    if (c.tags != nullptr)
      ollama.route("GET", "/api/tags",
                   corvane::testing::LoopbackServer::respond(200, c.tags, {{"Content-Type", "application/json"}}));
    agent::OllamaClient client(ollama.baseUrl());
    const LocalHandlerServices services{.ollama = &client, .defaultModel = "llama3.2"};
    if (c.model != nullptr) {
      EXPECT_EQ(answeringLocalModel(services, c.identifier, {}), c.model) << (c.tags ? c.tags : "no list");
    } else {
      try {
        (void)answeringLocalModel(services, c.identifier, {});
        // The refused rows all give a list, so the pointer streamed here isn't null. A refused row
        // without one would need the same "no list" text as the branch above, because streaming a
        // null character pointer is undefined.
        ADD_FAILURE() << "answered without a listed model: " << c.tags;
      } catch (const backend::FunctionsError& error) {
        EXPECT_EQ(error.code(), backend::FunctionsErrorCode::failedPrecondition);
      }
    }
  }
}

TEST_F(LocalHandlersTest, GenerateAIResponseStreamsModelChunksFromTheLocalServer) {
  corvane::testing::LoopbackServer ollama;
  // The server answers one JSON object per line. The closing line has empty content and only marks
  // the end, so three lines give two elements for the caller.
  ollama.route("POST", "/api/chat",
               corvane::testing::LoopbackServer::ndjson(
                   {R"({"message":{"role":"assistant","content":"Hal"},"done":false})",
                    R"({"message":{"role":"assistant","content":"lo"},"done":false})",
                    R"({"message":{"role":"assistant","content":""},"done":true})"}));
  agent::OllamaClient client(ollama.baseUrl());
  registerLocalHandlers(backend_->localFunctions(), {.ollama = &client, .defaultModel = "m1"});
  signIn();

  CallableProviderTransport transport(*gateway_);
  const auto payload = JSONValue::object(
      {{"mode", "model"},
       {"model", JSONValue::object({{"identifier", "ollama:qwen3"}})},
       {"messages", JSONValue::array({agent::AgentMessage::human("Hoi", "m-1").toJSON()})}});
  std::vector<JSONValue> elements;
  const auto result = transport.stream("model", payload, [&](const JSONValue& e) { elements.push_back(e); }, {});
  // Stops the test if the count is wrong, since the next lines index into the vector.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].string("type"), "model_chunk");
  EXPECT_EQ(elements[0].member("chunk")->string("content"), "Hal");
  EXPECT_EQ(result.flag("success"), true);
  const auto message = agent::AgentMessage::fromJSON(*result.member("data")->member("message"));
  ASSERT_TRUE(message.has_value());
  // The final answer carries the whole message, "Hal" and "lo" joined, so a caller that ignores
  // the chunks still gets the complete text.
  EXPECT_EQ(message->text(), "Hallo");

  const auto sent = JSONValue::parse(firstChatBody(ollama));
  // The identifier "ollama:qwen3" names a local model, so "qwen3" is sent without its prefix and
  // the default "m1" isn't used.
  EXPECT_EQ(sent.string("model"), "qwen3");
  EXPECT_EQ(sent.member("messages")->element(0)->string("role"), "user");
  EXPECT_EQ(sent.member("messages")->element(0)->string("content"), "Hoi");
}

// A run on a cloud model offers its tools, and they reach the local model
// server; the calls the model makes come back in the answer, and the tool
// results of the next turn go to the server as tool messages.
TEST_F(LocalHandlersTest, GenerateAIResponsePassesTheToolsOnAndReturnsTheModelsToolCalls) {
  corvane::testing::LoopbackServer ollama;
  // The tool call arrives on the first line and the closing line has none. The calls therefore
  // have to be collected across lines; taking them from the last line would lose this one.
  ollama.route("POST", "/api/chat",
               corvane::testing::LoopbackServer::ndjson(
                   {R"({"message":{"role":"assistant","content":"","tool_calls":[{"function":{"name":"read_file","arguments":{"file_path":"/verslag.docx"}}}]},"done":false})",
                    R"({"message":{"role":"assistant","content":""},"done":true})"}));
  agent::OllamaClient client(ollama.baseUrl());
  registerLocalHandlers(backend_->localFunctions(), {.ollama = &client, .defaultModel = "m1"});
  signIn();

  // Builds the middle of a conversation: the model asked for "ls" under the id "c1", and the tool
  // message below answers that same id. The id is what ties a result to its call.
  agent::AgentMessage asked = agent::AgentMessage::ai("", {}, core::UuidSource::random());
  asked.toolCalls.push_back(agent::ToolCall{"c1", "ls", JSONValue::object()});
  agent::AgentMessage result;
  result.role = agent::AgentMessage::Role::tool;
  result.id = "t-1";
  result.toolCallID = "c1";
  result.content = JSONValue("verslag.docx");
  const agent::ToolDefinition readFile{"read_file", "Reads a file.",
                                       JSONValue::object({{"type", "object"}, {"properties", JSONValue::object()}})};
  CallableProviderTransport transport(*gateway_);
  const auto payload = JSONValue::object(
      {{"mode", "model"},
       {"model", JSONValue::object({{"identifier", "gpt-5.1"}})},
       {"messages", JSONValue::array({agent::AgentMessage::human("Vat het verslag samen.", "m-1").toJSON(),
                                       asked.toJSON(), result.toJSON()})},
       {"tools", JSONValue::object({{"functions", JSONValue::array({readFile.toJSON()})}, {"native", JSONValue::array()}})}});
  // The chunks are ignored here, because the test looks for the tool call in the final answer.
  const auto answer = transport.stream("model", payload, [](const JSONValue&) {}, {});
  const auto message = agent::AgentMessage::fromJSON(*answer.member("data")->member("message"));
  ASSERT_TRUE(message.has_value());
  ASSERT_EQ(message->toolCalls.size(), 1u);
  EXPECT_EQ(message->toolCalls[0].name, "read_file");

  const auto sent = JSONValue::parse(firstChatBody(ollama));
  // "gpt-5.1" isn't a local model and this server has no route for a model list, so the request
  // falls back to the default "m1".
  EXPECT_EQ(sent.string("model"), "m1");
  ASSERT_NE(sent.member("tools"), nullptr);
  // Searches the serialized list for the tool's name, so the check doesn't depend on how each
  // definition is wrapped for the model server.
  EXPECT_NE(sent.member("tools")->jsonString().find("read_file"), std::string::npos);
  const auto* messages = sent.member("messages")->arrayValue();
  // The human question, the model's call and the tool's result each stay a message of their own,
  // in order. The checks below rely on that: index 1 is the call and index 2 the result.
  ASSERT_EQ(messages->size(), 3u);
  EXPECT_NE(messages->at(1).member("tool_calls"), nullptr);
  EXPECT_EQ(messages->at(2).string("role"), "tool");
  EXPECT_EQ(messages->at(2).string("content"), "verslag.docx");
}

// Nobody at the model server's address: the model function's error says so
// in its details, so its caller can tell the user in its own words.
TEST_F(LocalHandlersTest, AModelRequestWithoutAModelServerSaysSoInItsDetails) {
  // The test relies on nothing listening on this port of the machine it runs on.
  agent::OllamaClient client("http://127.0.0.1:9");
  registerLocalHandlers(backend_->localFunctions(), {.ollama = &client, .defaultModel = "m1"});
  signIn();
  CallableProviderTransport transport(*gateway_);
  const auto payload = JSONValue::object(
      {{"mode", "model"},
       {"model", JSONValue::object({{"identifier", "gpt-5.1"}})},
       {"messages", JSONValue::array({agent::AgentMessage::human("Hallo", "m-1").toJSON()})}});
  try {
    (void)transport.stream("model", payload, [](const JSONValue&) {}, {});
    ADD_FAILURE() << "answered without a model server";
  } catch (const agent::AgentError& e) {
    // Through the provider transport the failure arrives as an AgentError, while the tests that
    // use BackendCallable directly catch a FunctionsError. The details have to survive that change
    // of type, and their presence is checked before they are read.
    ASSERT_TRUE(e.details().has_value()) << e.what();
    EXPECT_EQ(e.details()->string("reason"), std::string(agent::kModelServerUnreachable)) << e.details()->jsonString();
  }
}

TEST_F(LocalHandlersTest, StreamingIntoARecordServesOnlyTheCallersOwnMessage) {
  corvane::testing::LoopbackServer ollama;
  agent::OllamaClient client(ollama.baseUrl());
  registerLocalHandlers(backend_->localFunctions(), {.ollama = &client, .defaultModel = "m1", .backend = backend_.get()});
  // Another user's message, as that user made it.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-2"));
  // The store uses the tenant "school-a", the same key the request passes as its locale. The call
  // therefore looks in the tenant where the message exists, and the refusal isn't caused by a
  // missing record.
  FlamelinkStore other(*backend_, "u-2", "school-a");
  other.create("chatberichten", "m-2", RecordFields{{"status", "streaming"}});
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
  try {
    BackendCallable(*gateway_, "generateAIResponse")
        .call(JSONValue::object({{"locale", "school-a"}, {"chatberichtId", "m-2"}, {"streamToFirestore", true}}));
    ADD_FAILURE() << "another user's record was accepted";
  } catch (const backend::FunctionsError& e) {
    EXPECT_EQ(e.code(), backend::FunctionsErrorCode::permissionDenied);
  }
  // The message is read back from that tenant's database. Its status is unchanged, so the refused
  // call wrote no failure or completion into the other user's record.
  EXPECT_EQ(backend::documentDataToJSON(*backend_->trustedDatabase("school-a")
                                             .get(backend::DocumentPath::fromSegments({"chatberichten", "m-2"}))
                                             .data)
                .string("status"),
            "streaming");
  // Not even a model listing was requested, so ownership is checked before the model server is
  // contacted.
  EXPECT_TRUE(ollama.requests().empty());
}

TEST_F(LocalHandlersTest, ChatTitleAsksTheLocalServerWithoutStreaming) {
  corvane::testing::LoopbackServer ollama;
  // A single JSON document in place of the line-by-line stream, matching the "stream": false that
  // the request is expected to send.
  ollama.route("POST", "/api/chat",
               corvane::testing::LoopbackServer::respond(
                   200, R"({"message":{"role":"assistant","content":"Fotosynthese uitgelegd"},"done":true})",
                   {{"Content-Type", "application/json"}}));
  agent::OllamaClient client(ollama.baseUrl());
  registerLocalHandlers(backend_->localFunctions(), {.ollama = &client, .defaultModel = "m1"});
  signIn();
  CallableProviderTransport transport(*gateway_);
  const auto answer = transport.request(
      "chat-title", JSONValue::object({{"mode", "chat-title"}, {"prompt", "Hoe werkt fotosynthese?"}}));
  EXPECT_EQ(answer.member("data")->string("title"), "Fotosynthese uitgelegd");
  const auto sent = JSONValue::parse(firstChatBody(ollama));
  EXPECT_EQ(sent.string("model"), "m1");
  EXPECT_EQ(sent.flag("stream"), false);
  // The prompt is the second message; one the handler adds itself comes before it.
  EXPECT_EQ(sent.member("messages")->element(1)->string("content"), "Hoe werkt fotosynthese?");

  // A blank prompt is refused before any model call.
  const auto asked = ollama.requests().size();
  EXPECT_THROW(transport.request("chat-title", JSONValue::object({{"mode", "chat-title"}, {"prompt", " \n"}})),
               agent::AgentError);
  // Compared with the count taken just before, not with a fixed number, because the first title
  // may have cost a model listing as well as the chat request.
  EXPECT_EQ(ollama.requests().size(), asked);
}

}  // namespace
}  // namespace corvane::foundation

namespace corvane::foundation {
namespace {

using core::JSONValue;

// Covers the handlers that answer from a tenant's policy records. They need no model client, so
// the backend is the only service given and registration can be part of the setup.
class GenerationPolicyHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
    registerLocalHandlers(backend_->localFunctions(), {.backend = backend_.get()});
  }
  void signIn() { backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1")); }
  // Set by the tenant's administrator (staff alone write limits); whoever
  // was signed in is signed in again.
  void putLimits(const JSONValue& fields, const std::string& tenant = "school-a") {
    // Remembers whether someone was signed in, because the sign-in below replaces that user for
    // the whole backend and not just for this write.
    const auto before = backend_->auth().currentUser();
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("admin", JSONValue::object({{"admin", true}})));
    FlamelinkStore records(*backend_, "admin", tenant);
    RecordFields record;
    // The argument has to be a JSON object, as its members are read without a check. Each one
    // becomes a field of the record "limits-1" in the given tenant.
    for (const auto& [key, value] : *fields.objectValue()) record.emplace(key, backend::DocumentValue::fromJSON(value));
    records.create("limieten", "limits-1", record);
    // The return goes through signIn(), so the user restored is "u-1", the one user these tests
    // sign in outside this method.
    if (before) signIn();
    else backend_->auth().signOut();
  }
  // Asks for the policy of a generation in "school-a", the tenant putLimits writes to by default.
  // A blocked tenant comes back as an answer with success false, while a caller who isn't signed
  // in gets an exception.
  JSONValue call() {
    return BackendCallable(*gateway_, "prepareLocalGenerationPolicy")
        .call(JSONValue::object({{"locale", "school-a"}, {"chatId", "c"}, {"chatberichtId", "m"}}));
  }
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<FunctionGateway> gateway_;
};

TEST_F(GenerationPolicyHandlerTest, APreviewSaysWhetherTheTenantIsInClosedMode) {
  signIn();
  const auto preview = [&] {
    return BackendCallable(*gateway_, "prepareLocalGenerationPolicy")
        .call(JSONValue::object({{"locale", "school-a"}, {"chatId", "c"}, {"chatberichtId", "m"}, {"policyPreviewOnly", true}}));
  };
  // Asked once before any limits exist, so the later true has to come from "geslotenModus" and not
  // from a constant.
  EXPECT_EQ(preview().member("data")->flag("immutableChatberichten"), false);
  putLimits(JSONValue::object({{"geslotenModus", true}}));
  const auto closed = preview();
  EXPECT_EQ(closed.flag("success"), true);
  EXPECT_EQ(closed.member("data")->flag("immutableChatberichten"), true);
  // A preview hands out no interaction id, whereas the full call in the next test does return one.
  EXPECT_EQ(closed.member("data")->member("policyInteractionId"), nullptr);
}

TEST_F(GenerationPolicyHandlerTest, PolicyComesFromTheTenantsLimits) {
  signIn();
  putLimits(JSONValue::object({{"offlineModusToegestaan", false},
                               {"outputLimit", 2048},
                               {"contextLimit", 5},
                               {"toolSettings", JSONValue::object({{"web_search", "disabled"}})},
                               {"extraSysteemPrompt", "Antwoord kort."}}));
  // Another tenant is blocked after the limits of "school-a" were written. If the handler mixed up
  // tenants or took the latest limits record, the call below would be refused.
  putLimits(JSONValue::object({{"lokaleGeneratieToegestaan", false}}), "other-tenant");
  const JSONValue answer = call();
  EXPECT_EQ(answer.flag("success"), true);
  const JSONValue* data = answer.member("data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->flag("offlineModeAllowed"), false);
  // Only the two limits that were set are in the answer, and they are grouped under
  // "policyLimits"; the comparison is exact, so an added default would fail it.
  EXPECT_EQ(*data->member("policyLimits"), JSONValue::object({{"outputLimit", 2048}, {"contextLimit", 5}}));
  EXPECT_EQ(*data->member("toolSettings"), JSONValue::object({{"web_search", "disabled"}}));
  EXPECT_EQ(data->string("additionalSystemPrompt"), "Antwoord kort.");
  EXPECT_EQ(data->string("policyInteractionId")->size(), 36u);
}

// The extra system instruction of the AI policy nearest to the caller: the
// caller's school's (an employee's main school, a student's school), else
// the tenant's, else the limits record's.
TEST_F(GenerationPolicyHandlerTest, TheExtraInstructionComesFromTheCallersNearestPolicy) {
  // One row sets the prompt at two levels and says which should win; the third level, the limits
  // record, is written once before the loop and stays the same.
  struct Case {
    const char* name;
    const char* person;  // "medewerkers", "leerlingen" or "" (no record)
    const char* schoolPrompt;
    const char* tenantPrompt;
    const char* expected;
  };
  const Case cases[] = {
      {"employee's school", "medewerkers", "Wees kort.", "Formeel.", "Wees kort."},
      {"student's school", "leerlingen", "Leg uit als aan een kind.", "", "Leg uit als aan een kind."},
      {"school without one: the tenant's", "medewerkers", "", "Formeel.", "Formeel."},
      {"no person record: the tenant's", "", "Wees kort.", "Formeel.", "Formeel."},
      {"neither: the limits record's", "medewerkers", "", "", "Antwoord kort."},
  };
  signIn();
  putLimits(JSONValue::object({{"extraSysteemPrompt", "Antwoord kort."}}));
  // The records as the tenant's administration keeps them.
  backend::DocumentDatabase& tenantDb = backend_->trustedDatabase("school-a");
  // Each round rewrites the school and tenant policies and either sets or removes both person
  // records, so nothing from the row before can decide the outcome.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty prompt is written as a policy that exists with empty text, not left out. The third
    // row shows that it counts as none: the school has "", so "Formeel." from the tenant is used.
    const auto policy = [](const char* prompt) {
      return backend::DocumentValue::fromJSON(JSONValue::object({{"additionalSystemPrompt", prompt}}));
    };
    backend::WriteBatch records;
    records.set(backend::DocumentPath("scholen/s1"), {{"aiPolicy", policy(c.schoolPrompt)}});
    const backend::DocumentValue school(backend::DocumentReference{tenantDb.name(), "scholen/s1"});
    for (const char* collection : {"medewerkers", "leerlingen"}) {
      const backend::DocumentPath path(std::string(collection) + "/u-1");
      // With "medewerkers" the employee record is set and the student record removed. With ""
      // neither name matches, so both are removed and the school's "Wees kort." can't be reached.
      if (std::string_view(c.person) == collection) {
        // An employee refers to the school through "hoofdvestiging" and a student through
        // "school". Both fields hold the same document reference, so the field name is the only
        // difference.
        records.set(path, {{std::string_view(collection) == "medewerkers" ? "hoofdvestiging" : "school", school}});
      } else {
        records.remove(path);
      }
    }
    tenantDb.commit(records);
    backend::WriteBatch central;
    central.set(backend::DocumentPath("tenants/school-a"), {{"aiPolicy", policy(c.tenantPrompt)}});
    // The tenant's own policy is in the central database under "tenants/school-a", while the
    // school and person records are in the tenant's database. That is why each round needs two
    // commits.
    backend_->trustedDatabase().commit(central);
    EXPECT_EQ(call().member("data")->string("additionalSystemPrompt"), c.expected);
  }
}

TEST_F(GenerationPolicyHandlerTest, WithoutLimitsEverythingIsAllowed) {
  signIn();
  const JSONValue answer = call();
  EXPECT_EQ(answer.flag("success"), true);
  // No limits record was written at all, so a missing switch has to count as allowed.
  EXPECT_EQ(answer.member("data")->flag("offlineModeAllowed"), true);
}

TEST_F(GenerationPolicyHandlerTest, BlockedTenantIsRefusedWithItsText) {
  signIn();
  putLimits(JSONValue::object({{"lokaleGeneratieToegestaan", false}, {"blokkadeMelding", "Tegoed op."}}));
  // The refusal is a normal answer that carries the tenant's own text, so a caller has to look at
  // "success" as well as catch errors. Comparing the whole object also shows that no policy data
  // comes with it.
  EXPECT_EQ(call(), JSONValue::object({{"success", false}, {"message", "Tegoed op."}}));
}

// The offline policy the workspace asks for at its start: the tenant's
// offline switch, its limits and the extra instruction, also where local
// generation is refused; an unsafe tenant key is refused.
TEST_F(GenerationPolicyHandlerTest, TheOfflinePolicyIsTheTenantsOwn) {
  signIn();
  const auto offline = [&](const std::string& tenant) {
    return BackendCallable(*gateway_, "getDesktopOfflinePolicy")
        .call(JSONValue::object({{"locale", tenant}, {"env", "production"}, {"language", "nl"}}));
  };
  // Without limits the answer has exactly two members: the instruction is present as an empty
  // string, while the numeric limits are left out.
  EXPECT_EQ(offline("school-a"),
            JSONValue::object({{"success", true},
                               {"data", JSONValue::object({{"offlineModeAllowed", true}, {"additionalSystemPrompt", ""}})}}));
  // "lokaleGeneratieToegestaan" is false here as well, the switch that made the generation policy
  // answer success false in the test above; this function still has to succeed.
  putLimits(JSONValue::object({{"offlineModusToegestaan", false},
                               {"lokaleGeneratieToegestaan", false},
                               {"outputLimit", 2048},
                               {"contextTokenLimit", 8000},
                               {"extraSysteemPrompt", "Antwoord kort."}}));
  const JSONValue answer = offline("school-a");
  EXPECT_EQ(answer.flag("success"), true);
  // The limits are placed directly beside the other members here, not grouped under "policyLimits"
  // as in the generation policy, so the two answers can't be read by the same code.
  EXPECT_EQ(*answer.member("data"), JSONValue::object({{"offlineModeAllowed", false},
                                                       {"additionalSystemPrompt", "Antwoord kort."},
                                                       {"outputLimit", 2048},
                                                       {"contextTokenLimit", 8000}}));
  try {
    offline("../school-a");
    ADD_FAILURE() << "answered for an unsafe tenant key";
  } catch (const backend::FunctionsError& e) {
    EXPECT_EQ(e.code(), backend::FunctionsErrorCode::invalidArgument);
  }
}

TEST_F(GenerationPolicyHandlerTest, RefusesCallersWhoAreNotSignedIn) {
  try {
    // The setup registers the handlers but signs nobody in, so the function exists and the error
    // comes from the missing user.
    call();
    ADD_FAILURE() << "answered without a user";
  } catch (const backend::FunctionsError& e) {
    EXPECT_EQ(e.code(), backend::FunctionsErrorCode::unauthenticated);
  }
}

}  // namespace
}  // namespace corvane::foundation
