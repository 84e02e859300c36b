// The embedded backend's document templates, translations and plain model
// answers, as the installation's administrator and others call them,
// through the public backend interface with a scripted local model server.

#include <gtest/gtest.h>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/office/local_template_handlers.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

// The body of the first model request the server got (a listing of its
// models may come first).
std::string firstModelRequestBody(const corvane::testing::LoopbackServer& server) {
  // The server keeps the requests of the whole test, so this returns the body of the first chat
  // call even after the scripted answer has changed. A test that looks at the sent messages
  // therefore looks at its first successful call, not at its latest one.
  for (const auto& request : server.requests())
    if (request.method == "POST" && request.path == "/api/chat") return request.body;
  // Without a chat request the result is an empty string, which the callers hand straight to
  // JSONValue::parse.
  return {};
}

using backend::FunctionsErrorCode;
using core::JSONValue;
using corvane::testing::LoopbackServer;

// The trailing slash matters: storeWordFile appends the file name directly, which gives
// tenantDocs/lokaal/adminDocs/files/t-1/t-1-brief.docx. The folder holds both the tenant and the
// file id t-1, so it fits only the record bestanden/t-1.
constexpr const char* kTemplateFolder = "tenantDocs/lokaal/adminDocs/files/t-1/";

// Runs the real local handlers on a temporary data folder and replaces only the model, by a
// loopback server. GoogleTest builds a new fixture for each test, so accounts, stored files,
// logbook entries and recorded requests do not carry over from one test to the next.
class LocalAdminCallsTest : public ::testing::Test {
 protected:
  // The order follows the dependencies: the backend needs the folder, the client needs the
  // server's address, and the handlers need both backend and client. No user is signed in when
  // this ends, which the tests use for their unauthenticated cases.
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    ollama_ = std::make_unique<agent::OllamaClient>(server_.baseUrl());
    // The services hold plain pointers to objects the fixture owns, so the client and the backend
    // must exist before this line. Designated initializers must also follow the order in which the
    // struct declares its fields.
    const LocalHandlerServices services{.ollama = ollama_.get(), .defaultModel = "m1",
                                        .database = &backend_->database(), .backend = backend_.get()};
    registerLocalHandlers(backend_->localFunctions(), services);
    office::registerLocalTemplateHandlers(*backend_, services);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    signIn_->seed();
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
  }
  // Creating the account also leaves it signed in: calls refused as unauthenticated before this
  // are accepted after it. The returned uid is what the tests use as maker of files and as owner
  // of logbook records.
  std::string signInAdministrator() {
    return signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord");
  }
  // A user of no tenant record with only these claims.
  void signInWith(const std::string& uid, const JSONValue& claims) {
    // This replaces the current session, so later calls through the same gateway_ are judged as
    // this user. A test that needs the administrator's rights must make those calls before it.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(uid, claims));
  }
  // The model answers every request with `text`.
  void modelAnswers(const std::string& text) {
    // The reply is a single line with done set, so the whole text arrives in one piece. Calling
    // this again in a test changes the answer for the requests that follow. Tests that need
    // several pieces script the route themselves.
    server_.route("POST", "/api/chat",
                  LoopbackServer::ndjson({JSONValue::object({{"message", JSONValue::object({{"role", "assistant"},
                                                                                          {"content", text}})},
                                                             {"done", true}})
                                              .jsonString()}));
  }
  // Turns the expected exception into a value that EXPECT_EQ can compare. Other kinds of
  // exceptions are not caught here and make the test fail.
  FunctionsErrorCode refusal(const char* name, const JSONValue& request) {
    try {
      BackendCallable(*gateway_, name).call(request);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    // Reached when the call succeeded. No test expects unknown, so a call that should have been
    // refused but was not shows up as a mismatch.
    return FunctionsErrorCode::unknown;
  }
  // A Word file of the caller in the tenant's administration files.
  void storeWordFile(const std::string& maker, const std::string& bytes, const std::string& tenant = "lokaal") {
    // The bytes go to the same object whatever `tenant` says; that argument only changes the
    // record's locale. A test can thus have a file in the right folder whose record belongs to
    // another tenant.
    backend_->storage().putBytes(std::string(kTemplateFolder) + "t-1-brief.docx", core::byteView(bytes));
    // Maker and tenant are written as given, so the record may name someone other than the
    // signed-in user. Every call sets the same document, so a later call in a test replaces the
    // earlier file and record.
    backend_->trustedDatabase().commit(backend::WriteBatch().set(
        backend::DocumentPath("bestanden/t-1"),
        backend::documentDataFromJSON(JSONValue::object(
            {{"file", "t-1-brief.docx"},
             {"storagePath", kTemplateFolder},
             {"_fl_meta_", JSONValue::object({{"createdBy", maker}, {"locale", tenant}})}}))));
  }

  // Members are destroyed in reverse order: the gateway before the backend it refers to, the
  // backend with its handlers before the model client they point to, the client before the server,
  // and the data folder last. Keep this order when adding a member.
  corvane::testing::TempDir dir_;
  LoopbackServer server_;
  std::unique_ptr<agent::OllamaClient> ollama_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
  std::unique_ptr<FunctionGateway> gateway_;
};

TEST_F(LocalAdminCallsTest, AWordFileIsAnalysedIntoItsPlaceholders) {
  // The uid is needed as maker of the file, because a file made by another user is refused even to
  // the administrator.
  const std::string uid = signInAdministrator();
  // The text mixes the accepted forms with two that must add nothing: {ouder} occurs twice and
  // should give one field, and {geen spatie} contains a space and is no placeholder. Single and
  // double braces both count.
  const std::string word = office::DocxWriter({}, "Corvane")
                               .document("# Brief\n\nBeste {ouder}, op {{datum_gesprek}} spreken we {ouder} over:\n\n"
                                         "{#kinderen}{naam} in groep {groep}{/kinderen}\n\n{%logo} en {geen spatie}\n");
  storeWordFile(uid, word);
  const JSONValue answer = BackendCallable(*gateway_, "analyseerWordTemplate")
                               .call(JSONValue::object({{"fileId", "t-1"}, {"tenant", "lokaal"}}));
  // Titles come from the names: datum_gesprek becomes "Datum gesprek". That name also gives the
  // type date, the percent sign gives image, and the section {#kinderen} to {/kinderen} gives an
  // array with naam and groep inside it instead of beside it. Fields keep the order in which they
  // first appear.
  EXPECT_EQ(*answer.member("fields"), JSONValue::parse(R"([
    {"name": "ouder", "title": "Ouder", "type": "text"},
    {"name": "datum_gesprek", "title": "Datum gesprek", "type": "date"},
    {"name": "kinderen", "title": "Kinderen", "type": "array", "fields": [
      {"name": "naam", "title": "Naam", "type": "text"},
      {"name": "groep", "title": "Groep", "type": "text"}]},
    {"name": "logo", "title": "Logo", "type": "image"}])"));
}

TEST_F(LocalAdminCallsTest, TheTemplateCallsRefuseOthersAndBadFiles) {
  const JSONValue analyse = JSONValue::object({{"fileId", "t-1"}, {"tenant", "lokaal"}});
  // The two requests differ in schoolId: with it the call concerns a school's files, without it
  // the tenant's own list. The rights asked for differ accordingly, as the end of this test shows.
  const JSONValue schoolFiles =
      JSONValue::object({{"tenant", "lokaal"}, {"env", "production"}, {"schoolId", "lokale-school"},
                         {"fileIds", JSONValue::array({"t-1"})}});
  const JSONValue tenantFiles = JSONValue::object({{"tenant", "lokaal"}, {"env", "production"}, {"fileIds", JSONValue::array()}});
  // No file has been stored yet, so this answer also shows that the sign-in is checked before the
  // file is looked up.
  EXPECT_EQ(refusal("analyseerWordTemplate", analyse), FunctionsErrorCode::unauthenticated);
  EXPECT_EQ(refusal("adoptDocumentTemplateFiles", schoolFiles), FunctionsErrorCode::unauthenticated);

  const std::string uid = signInAdministrator();
  // The school's files are the administrator's to adopt and release; the
  // tenant's own list is for board administrators, as the installation's
  // own account is.
  EXPECT_EQ(BackendCallable(*gateway_, "adoptDocumentTemplateFiles").call(schoolFiles),
            JSONValue::object({{"success", true}}));
  EXPECT_EQ(BackendCallable(*gateway_, "releaseDocumentTemplateFiles").call(schoolFiles),
            JSONValue::object({{"success", true}}));
  EXPECT_EQ(BackendCallable(*gateway_, "adoptDocumentTemplateFiles").call(tenantFiles),
            JSONValue::object({{"success", true}}));
  // Each refused request is a copy of the accepted one with a single value changed, so the refusal
  // can only come from that value.
  JSONValue otherTenant = schoolFiles;
  otherTenant["tenant"] = "ander";
  EXPECT_EQ(refusal("releaseDocumentTemplateFiles", otherTenant), FunctionsErrorCode::permissionDenied);
  JSONValue unsafe = schoolFiles;
  // An id that could climb out of its folder is a bad argument, even from a caller who may adopt
  // files for this school.
  unsafe["fileIds"] = JSONValue::array({"../x"});
  EXPECT_EQ(refusal("adoptDocumentTemplateFiles", unsafe), FunctionsErrorCode::invalidArgument);

  const std::string word = office::DocxWriter({}, "Corvane").document("Beste {ouder}");
  // Each row breaks one thing. The first two store a sound Word file with a wrong maker or tenant
  // and must fail on permission; the last two have the right maker and tenant and must fail on
  // content. The fourth begins with the signature of a zip entry, so looking at the first bytes
  // alone would not be enough to refuse it.
  const std::pair<std::function<void()>, FunctionsErrorCode> files[] = {
      {[&] { storeWordFile("iemand-anders", word); }, FunctionsErrorCode::permissionDenied},
      {[&] { storeWordFile(uid, word, "ander"); }, FunctionsErrorCode::permissionDenied},
      {[&] { storeWordFile(uid, "geen zip"); }, FunctionsErrorCode::invalidArgument},
      {[&] { storeWordFile(uid, "PK\x03\x04 kapot"); }, FunctionsErrorCode::invalidArgument},
  };
  for (const auto& [store, code] : files) {
    // The lambdas run here and not when the table is built, since each one overwrites the same t-1
    // record and file.
    store();
    EXPECT_EQ(refusal("analyseerWordTemplate", analyse), code);
  }
  // A teacher analyses nothing.
  storeWordFile("leraar", word);
  // The record stored just above names this user as its maker, so ownership cannot be the reason
  // for the refusal; the claims are.
  signInWith("leraar", JSONValue::object({{"medewerker", true}}));
  EXPECT_EQ(refusal("analyseerWordTemplate", analyse), FunctionsErrorCode::permissionDenied);
  EXPECT_EQ(refusal("authorDocumentTemplateWithAi",
                    JSONValue::object({{"action", "propose"}, {"prompt", "Een brief"}, {"tenant", "lokaal"},
                                       {"schoolId", "lokale-school"}})),
            FunctionsErrorCode::permissionDenied);
  // Nor does a school's administrator adopt the tenant's own list.
  signInWith(uid, JSONValue::object({{"medewerker", true}, {"admin", true}}));
  // The uid is the one that adopted the same tenantFiles earlier in this test. Only the claims of
  // the session differ, and they decide. The list of ids is empty, which does not spare the caller
  // the check.
  EXPECT_EQ(refusal("adoptDocumentTemplateFiles", tenantFiles), FunctionsErrorCode::permissionDenied);
}

TEST_F(LocalAdminCallsTest, ATemplateIsProposedPreviewedAndSavedThroughTheLocalModel) {
  const std::string uid = signInAdministrator();
  // The reply is deliberately untidy: prose before the JSON, one paragraph as a bare string and
  // one as an object, a field without a type, one without a title, and one whose name contains a
  // slash.
  modelAnswers(R"(Hier is het: {"name": "Uitnodiging ouderavond", "description": "Voor de ouderavond",
                 "paragraphs": ["Beste {ouder},", {"text": "Welkom op {datum}."}],
                 "fields": [{"name": "ouder", "title": "Naam van de ouder"}, {"name": "datum", "type": "date"},
                            {"name": "kapot/naam"}]})");
  BackendCallable author(*gateway_, "authorDocumentTemplateWithAi");
  // Gives a fresh request for each action, so that a prompt or draft added for one step does not
  // leak into the next.
  const auto request = [](const char* action) {
    return JSONValue::object({{"action", action}, {"tenant", "lokaal"}, {"env", "production"},
                              {"schoolId", "lokale-school"}});
  };
  JSONValue propose = request("propose");
  propose["prompt"] = "Een uitnodiging voor de ouderavond";
  const JSONValue proposal = author.call(propose);
  EXPECT_FALSE(proposal.string("revision").value_or("").empty());
  const JSONValue draft = *proposal.member("draft");
  // The draft is the reply in one fixed shape. Bare paragraphs become objects with a text, ouder
  // gets the default type text, datum gets the title "Datum" from its name, and kapot/naam is
  // dropped.
  EXPECT_EQ(draft, JSONValue::parse(R"({"name": "Uitnodiging ouderavond", "description": "Voor de ouderavond",
      "paragraphs": [{"text": "Beste {ouder},"}, {"text": "Welkom op {datum}."}],
      "fields": [{"name": "ouder", "title": "Naam van de ouder", "type": "text"},
                 {"name": "datum", "title": "Datum", "type": "date"}]})"));
  const auto sent = JSONValue::parse(firstModelRequestBody(server_));
  EXPECT_EQ(sent.string("format"), "json");
  // The element at index 1 is the user's message, which must hold the prompt unchanged.
  EXPECT_EQ(sent.member("messages")->element(1)->string("content"), "Een uitnodiging voor de ouderavond");

  JSONValue preview = request("preview");
  preview["draft"] = draft;
  const auto sample = core::base64Decode(author.call(preview).string("sampleBase64").value_or(""));
  // The next line dereferences the decoded bytes, so the test has to stop here if decoding failed.
  ASSERT_TRUE(sample);
  // Rendering the sample to a PDF checks that the bytes open as a Word document, which a check on
  // their length would not.
  EXPECT_FALSE(office::DocxRenderer::open(std::string(sample->begin(), sample->end())).render().pdf.empty());

  JSONValue save = request("save");
  save["draft"] = draft;
  const JSONValue saved = author.call(save);
  ASSERT_EQ(saved.flag("success"), true);
  const std::string id = saved.string("id").value_or("");
  // Reads the school as the administrator within the tenant, to check what the save left in the
  // records and not only what it answered.
  FlamelinkStore records(*backend_, uid, std::string(LocalSignIn::kTenantKey));
  const auto school = records.database("scholen").get(backend::DocumentPath("scholen/lokale-school"));
  const JSONValue list = school.get(backend::FieldPath("branding.documentTemplates"))->toJSON();
  // An assertion rather than an expectation, because the entry is dereferenced right after it.
  ASSERT_EQ(list.arrayValue()->size(), 1u);
  const JSONValue& entry = *list.element(0);
  EXPECT_EQ(entry.string("id"), id);
  EXPECT_EQ(entry.string("name"), "Uitnodiging ouderavond");
  EXPECT_EQ(*entry.member("fields"), *draft.member("fields"));
  // The second argument, 8 << 20, is 8388608 bytes, or 8 MiB, the most this read should accept.
  // The path comes from the entry itself, so this also checks that the list points at the stored
  // file.
  const auto stored = backend_->storage().getBytes(entry.string("storagePath").value_or(""), 8 << 20);
  EXPECT_FALSE(office::DocxRenderer::open(std::string(stored.begin(), stored.end())).render().pdf.empty());

  // Saving again under its id changes that entry only.
  save["templateId"] = id;
  // save still holds its own copy of the draft, so only the name differs from the first save.
  save["draft"]["name"] = "Ouderavond";
  author.call(save);
  // The school is fetched again because `school` was read before the second save. One entry with
  // the new name shows that the save replaced it; a list of two would mean it was appended.
  const auto again = records.database("scholen").get(backend::DocumentPath("scholen/lokale-school"));
  const JSONValue changed = again.get(backend::FieldPath("branding.documentTemplates"))->toJSON();
  ASSERT_EQ(changed.arrayValue()->size(), 1u);
  EXPECT_EQ(changed.element(0)->string("name"), "Ouderavond");

  JSONValue nameless = request("save");
  // A name of only spaces counts as no name.
  nameless["draft"] = JSONValue::object({{"name", " "}});
  EXPECT_EQ(refusal("authorDocumentTemplateWithAi", nameless), FunctionsErrorCode::invalidArgument);
  modelAnswers("Geen idee.");
  // The same request succeeded at the start of this test, so what makes it fail now is the reply,
  // which contains no JSON. That is reported as the model being unavailable and not as a fault in
  // the request.
  EXPECT_EQ(refusal("authorDocumentTemplateWithAi", propose), FunctionsErrorCode::unavailable);
}

TEST_F(LocalAdminCallsTest, ContentIsTranslatedIntoEveryLanguageThroughTheLocalModel) {
  const JSONValue request = JSONValue::object(
      {{"collection", "nieuws"},
       {"docId", "n-1"},
       {"documentData", JSONValue::object({{"titel", "Sportdag"}, {"inhoud", ""}})}});
  EXPECT_EQ(refusal("translateContent", request), FunctionsErrorCode::unauthenticated);
  signInAdministrator();
  // This one reply serves the requests for all languages. It adds a key that was not sent, to show
  // that such keys are filtered out.
  modelAnswers(R"({"titel": "Sports day", "extra": "niet gevraagd"})");
  const JSONValue answer = BackendCallable(*gateway_, "translateContent").call(request);
  EXPECT_EQ(answer.flag("success"), true);
  const JSONValue* translations = answer.member("translations");
  ASSERT_NE(translations, nullptr);
  // There must be as many translations as supported languages, compared with the L10n list so that
  // adding a language does not break the test.
  EXPECT_EQ(translations->objectValue()->size(), L10n::supportedLanguages().size());
  EXPECT_EQ(*translations->member("en"), JSONValue::object({{"titel", "Sports day"}}));
  // Only the texts that say something were sent.
  const auto sent = JSONValue::parse(firstModelRequestBody(server_));
  // The user's message is itself JSON inside a string, hence the second parse. The empty inhoud is
  // missing from it.
  EXPECT_EQ(JSONValue::parse(sent.member("messages")->element(1)->string("content").value_or("")),
            JSONValue::object({{"titel", "Sportdag"}}));

  JSONValue unknown = request;
  unknown["collection"] = "accounts";
  JSONValue notText = request;
  notText["documentData"] = JSONValue::object({{"titel", 3}});
  JSONValue empty = request;
  empty["documentData"] = JSONValue::object({{"titel", "  "}});
  // In turn: a collection that is not served, a value that is not text, and data with nothing but
  // blank text. A blank text beside a filled one is accepted, as the request above shows; it is
  // refused only when nothing remains to translate.
  for (const auto& bad : {unknown, notText, empty})
    EXPECT_EQ(refusal("translateContent", bad), FunctionsErrorCode::invalidArgument) << bad.jsonString();
  signInWith("leerling", JSONValue::object({{"leerling", true}}));
  EXPECT_EQ(refusal("translateContent", request), FunctionsErrorCode::permissionDenied);
}

// The assistant editors' AI proposal on one machine: the local model
// rewrites the texts it is sent, and only those come back.
TEST_F(LocalAdminCallsTest, AnAssistantEditIsProposedThroughTheLocalModel) {
  const JSONValue request = JSONValue::object(
      {{"action", "propose"},
       {"tenant", "lokaal"},
       {"id", "rekenhulp"},
       {"revision", "r-7"},
       {"prompt", "Maak het eenvoudiger"},
       {"current", JSONValue::object({{"naam", "Rekenhulp"}, {"systeemPrompt", "Leg sommen uit."}})},
       {"history", JSONValue::array({JSONValue::object({{"role", "user"}, {"text", "Korter graag"}})})}});
  EXPECT_EQ(refusal("editAssistantWithAi", request), FunctionsErrorCode::unauthenticated);
  signInAdministrator();
  // The reply has two keys that were not in current. uitleg becomes the explanation, and model is
  // dropped, so the model cannot change a setting it was not sent.
  modelAnswers(R"({"naam": "Rekenhulp", "systeemPrompt": "Leg sommen eenvoudig uit.", "model": "anders",
                   "uitleg": "De instructies zijn eenvoudiger."})");
  const JSONValue answer = BackendCallable(*gateway_, "editAssistantWithAi").call(request);
  EXPECT_EQ(*answer.member("proposed"),
            JSONValue::object({{"naam", "Rekenhulp"}, {"systeemPrompt", "Leg sommen eenvoudig uit."}}));
  EXPECT_EQ(answer.string("explanation"), "De instructies zijn eenvoudiger.");
  EXPECT_EQ(answer.string("revision"), "r-7");  // the revision the editor holds
  // The model was asked for JSON, with the texts, the request and what came before.
  const auto sent = JSONValue::parse(firstModelRequestBody(server_));
  EXPECT_EQ(sent.string("format"), "json");
  // The content is JSON under its own keys: prompt goes out as verzoek, current as huidig and
  // history as eerder.
  const auto asked = JSONValue::parse(sent.member("messages")->element(1)->string("content").value_or(""));
  EXPECT_EQ(asked.string("verzoek"), "Maak het eenvoudiger");
  EXPECT_EQ(*asked.member("huidig"), *request.member("current"));
  EXPECT_EQ(asked.member("eerder")->arrayValue()->size(), 1u);

  // An answer without a text of the assistant is no proposal.
  modelAnswers("Geen idee.");
  EXPECT_EQ(refusal("editAssistantWithAi", request), FunctionsErrorCode::unavailable);
  JSONValue noRequest = request;
  noRequest["prompt"] = "  ";
  JSONValue notText = request;
  notText["current"] = JSONValue::object({{"naam", 3}});
  JSONValue otherAction = request;
  otherAction["action"] = "apply";
  // The scripted reply is still the useless one, which would give unavailable. Getting
  // invalidArgument shows that the request is judged before the model's answer matters.
  for (const auto& bad : {noRequest, notText, otherAction})
    EXPECT_EQ(refusal("editAssistantWithAi", bad), FunctionsErrorCode::invalidArgument) << bad.jsonString();
  JSONValue otherTenant = request;
  otherTenant["tenant"] = "andere";
  EXPECT_EQ(refusal("editAssistantWithAi", otherTenant), FunctionsErrorCode::permissionDenied);
  signInWith("leerling", JSONValue::object({{"leerling", true}}));
  EXPECT_EQ(refusal("editAssistantWithAi", request), FunctionsErrorCode::permissionDenied);
}

// A lesson's fields go to the local model with their kinds, and only what
// comes back in the kind sent is proposed.
TEST_F(LocalAdminCallsTest, ALessonEditIsProposedInTheKindsOfItsFields) {
  signInAdministrator();
  // Each value tests one kind: 30 replaces the number 45, true replaces the boolean false, and
  // "vijf" is text where the number 5 was sent.
  modelAnswers(R"({"naam": "Breuken", "lesduurMinuten": 30, "aantalVragen": "vijf", "bevatSamenvatting": true,
                   "uitleg": "Korter, met een samenvatting."})");
  const JSONValue answer = BackendCallable(*gateway_, "editLessonWithAi")
                               .call(JSONValue::object(
                                   {{"tenant", "lokaal"},
                                    {"id", "les-1"},
                                    {"prompt", "Korter graag"},
                                    {"current", JSONValue::object({{"naam", "Breuken"},
                                                                   {"lesduurMinuten", 45},
                                                                   {"aantalVragen", 5},
                                                                   {"bevatSamenvatting", false},
                                                                   {"geheim", "niet naar het model"}})}}));
  // aantalVragen is left out instead of converted or reported, and the valid fields are still
  // proposed.
  EXPECT_EQ(*answer.member("proposed"),
            JSONValue::object({{"naam", "Breuken"}, {"lesduurMinuten", 30}, {"bevatSamenvatting", true}}));
  EXPECT_EQ(answer.string("explanation"), "Korter, met een samenvatting.");
  const auto sent = JSONValue::parse(firstModelRequestBody(server_));
  // geheim is not a field the lesson call knows, so it must be absent from what the model
  // receives, although the caller put it in current.
  EXPECT_EQ(sent.member("messages")->element(1)->string("content").value_or("").find("geheim"), std::string::npos);
}

TEST_F(LocalAdminCallsTest, APlainPromptStreamsItsAnswerAsTokens) {
  // The answer comes in three lines, the last of which has empty content and only marks the end.
  server_.route("POST", "/api/chat",
                LoopbackServer::ndjson({R"({"message":{"role":"assistant","content":"Notu"},"done":false})",
                                        R"({"message":{"role":"assistant","content":"len"},"done":false})",
                                        R"({"message":{"role":"assistant","content":""},"done":true})"}));
  const JSONValue request = JSONValue::object({{"chatberichtId", "transcription-minutes"},
                                               {"modelIdentifier", "ollama:qwen3"},
                                               {"prompt", "Transcriptie:\n\nWe spraken af."},
                                               {"systeemPrompt", "Maak notulen."},
                                               {"locale", "lokaal"}});
  EXPECT_EQ(refusal("generateAIResponse", request), FunctionsErrorCode::unauthenticated);
  signInAdministrator();
  std::vector<JSONValue> pieces;
  // The callback collects the pieces as they come, while the return value holds the whole answer:
  // "Notu" and "len" joined to "Notulen".
  const JSONValue result = gateway_->functions().stream("generateAIResponse", request,
                                                        [&](const JSONValue& piece) { pieces.push_back(piece); });
  EXPECT_EQ(result, JSONValue::parse(R"({"success": true, "data": {"response": "Notulen"}})"));
  // Two pieces for three lines: the empty closing one is not passed on as a token.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], JSONValue::parse(R"({"type": "token", "content": "Notu"})"));
  const auto sent = JSONValue::parse(firstModelRequestBody(server_));
  // The prefix ollama: is cut off before the request is sent, and the named model is used instead
  // of the default m1 from SetUp.
  EXPECT_EQ(sent.string("model"), "qwen3");
  EXPECT_EQ(sent.member("messages")->element(0)->string("content"), "Maak notulen.");
  JSONValue otherTenant = request;
  otherTenant["locale"] = "ander";
  EXPECT_EQ(refusal("generateAIResponse", otherTenant), FunctionsErrorCode::permissionDenied);
}

// The own logbook's query: the caller's production records of the tenant
// made after `bound`, newest first, without a limit.
backend::Query ownLogbookQuery(const std::string& uid, backend::Timestamp bound) {
  // The range filter and the ordering use the same field, createdDate. The bound itself is
  // excluded, and the first document in the result is the latest call.
  return backend::Query(backend::CollectionPath("logboeken"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.env"), backend::DocumentValue("production"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), backend::DocumentValue(std::string(LocalSignIn::kTenantKey)))
      .whereEqualTo(backend::FieldPath("_fl_meta_.schema"), backend::DocumentValue("logboeken"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), backend::DocumentValue(uid))
      .whereGreaterThan(backend::FieldPath("_fl_meta_.createdDate"), backend::DocumentValue(bound))
      .orderBy(backend::FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending);
}

TEST_F(LocalAdminCallsTest, EveryCallIsRecordedInTheCallersLogbookAndTheSystemLogbookPagesThem) {
  const std::string uid = signInAdministrator();
  // Two hours back is ample margin for all entries of this test to fall after the bound.
  const auto bound = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now() - std::chrono::hours(2));
  BackendCallable remove(*gateway_, "deletePersonalKnowledgeItem");
  // More calls than one page of the system logbook holds.
  for (int i = 0; i < 60; ++i) remove.call(JSONValue::object({{"tenant", "lokaal"}, {"id", "n-" + std::to_string(i)}}));
  EXPECT_EQ(refusal("deletePersonalKnowledgeItem", JSONValue::object({{"tenant", "lokaal"}, {"id", "../x"}})),
            FunctionsErrorCode::invalidArgument);
  // What only the cloud backend serves was not done here: no entry.
  EXPECT_EQ(refusal("groupChat", JSONValue::object({{"action", "create"}, {"tenantId", "lokaal"}})),
            FunctionsErrorCode::unimplemented);
  // Reads and the session's bookkeeping leave no entry.
  BackendCallable(*gateway_, "checkClosedModeRestrictions").call(JSONValue::object());

  FlamelinkStore records(*backend_, uid, std::string(LocalSignIn::kTenantKey));
  const auto own = records.database("logboeken").query(ownLogbookQuery(uid, bound));
  // The 60 deletions and the one refused for its id make 61. A failed call is thus recorded too,
  // unlike the unimplemented one and the read.
  ASSERT_EQ(own.size(), 61u);
  // The front is the call made last, the one with ../x, so it must carry an error. The back is the
  // first deletion, n-0, which has none.
  const JSONValue newest = backend::documentDataToJSON(*own.documents.front().data);
  EXPECT_EQ(newest.string("functieNaam"), "deletePersonalKnowledgeItem");
  EXPECT_FALSE(newest.string("error").value_or("").empty());
  const JSONValue older = backend::documentDataToJSON(*own.documents.back().data);
  EXPECT_EQ(older.string("functieNaam"), "deletePersonalKnowledgeItem");
  EXPECT_EQ(older.member("error"), nullptr);
  EXPECT_EQ(older.string("email"), "beheer@example.org");

  // The system logbook is for the platform's staff.
  const JSONValue all = JSONValue::object({{"tenant", "default"}, {"search", ""}, {"type", "all"}, {"cursor", JSONValue()}});
  EXPECT_EQ(refusal("listAdminLogbook", all), FunctionsErrorCode::permissionDenied);
  signInWith("platform", JSONValue::object({{"super", true}}));
  BackendCallable logbook(*gateway_, "listAdminLogbook");
  const JSONValue first = logbook.call(all);
  // A page holds 50 entries, so the 61 split into 50 and 11.
  ASSERT_EQ(first.member("entries")->arrayValue()->size(), 50u);
  EXPECT_EQ(first.flag("hasMore"), true);
  EXPECT_FALSE(first.member("entries")->element(0)->string("error").value_or("").empty());
  JSONValue next = all;
  // The cursor goes back exactly as received; where the next page starts is left to the handler.
  next["cursor"] = *first.member("cursor");
  const JSONValue second = logbook.call(next);
  EXPECT_EQ(second.member("entries")->arrayValue()->size(), 11u);
  EXPECT_EQ(second.flag("hasMore"), false);
  JSONValue failures = all;
  failures["type"] = "failure";
  // Only the deletion with the bad id counts as a failure. The refused groupChat and the listing
  // refused to the administrator above are not among the entries.
  EXPECT_EQ(logbook.call(failures).member("entries")->arrayValue()->size(), 1u);
  JSONValue searched = all;
  searched["search"] = "VALID NOTE";  // the failure's text, case ignored
  EXPECT_EQ(logbook.call(searched).member("entries")->arrayValue()->size(), 1u);
  JSONValue future = all;
  future["from"] = "2999-01-01T00:00:00Z";
  EXPECT_TRUE(logbook.call(future).member("entries")->arrayValue()->empty());
  JSONValue bad = all;
  // A bound that is not a date is refused rather than ignored, since ignoring it would silently
  // return a wider list than was asked for.
  bad["until"] = "gisteren";
  EXPECT_EQ(refusal("listAdminLogbook", bad), FunctionsErrorCode::invalidArgument);
}

// A caller of no tenant who names another tenant in a call is refused and
// leaves no entry in that tenant's logbook.
TEST_F(LocalAdminCallsTest, ACallerOfNoTenantWritesInNoTenantsLogbook) {
  // The user gets a record with empty claims and no tenant, so a tenant can come only from the
  // request.
  backend_->trustedDatabase().commit(backend::WriteBatch().set(
      backend::DocumentPath("localUsers/zwerver"),
      backend::documentDataFromJSON(JSONValue::object({{"naam", "Zwerver"}, {"claims", JSONValue::object()}}))));
  signInWith("zwerver", JSONValue::object({{"medewerker", true}}));
  // Both a foreign tenant and the installation's own are tried, because naming the local one must
  // not make the caller a member of it.
  for (const char* tenant : {"andere", "lokaal"}) {
    EXPECT_EQ(refusal("deletePersonalKnowledgeItem", JSONValue::object({{"tenant", tenant}, {"id", "n-1"}})),
              FunctionsErrorCode::permissionDenied)
        << tenant;
    // The FlamelinkStore serves here only to find the name of the tenant's logbook database. The
    // query has no filter, so an entry by any maker would fail the test.
    auto& logbook = backend_->trustedDatabase(FlamelinkStore(*backend_, "zwerver", tenant).database("logboeken").name());
    EXPECT_TRUE(logbook.query(backend::Query(backend::CollectionPath("logboeken"))).empty()) << tenant;
  }
}

TEST_F(LocalAdminCallsTest, TheAiUsageCountsTheAnsweredModelRequestsOfTheMonthAtNoCost) {
  server_.route("POST", "/api/chat",
                LoopbackServer::ndjson({R"({"message":{"role":"assistant","content":"Ja."},"done":true})"}));
  const std::string uid = signInAdministrator();
  // Builds the current month in UTC in the form the report expects, so March gives a month part of
  // "03".
  const auto month = [] {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day day{days};
    // The text takes seven characters and a terminator. The remainders below keep the year to four
    // digits and the month to two, so it fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(day.year()) % 10000,
                  static_cast<unsigned>(day.month()) % 100);
    return std::string(text);
  }();
  const JSONValue prompt = JSONValue::object({{"prompt", "Hoi"}, {"locale", "lokaal"}});
  // Three answered requests by one account, which is where the 3 requests, 3 messages and 1 active
  // account below come from.
  for (int i = 0; i < 3; ++i) gateway_->functions().stream("generateAIResponse", prompt, [](const JSONValue&) {});
  // A failed request counts for nothing.
  EXPECT_EQ(refusal("generateAIResponse", JSONValue::object({{"prompt", " "}, {"locale", "lokaal"}})),
            FunctionsErrorCode::invalidArgument);

  const JSONValue request = JSONValue::object({{"tenant", "lokaal"}, {"month", month}});
  const JSONValue report = BackendCallable(*gateway_, "getSchoolBudgetReport").call(request);
  EXPECT_EQ(report.flag("usageAvailable"), true);
  EXPECT_EQ(report.flag("canEdit"), false);
  // Local requests count as priced at zero, not as requests without a known price, so unpriced
  // stays 0 while requests is 3.
  EXPECT_EQ(*report.member("organisation"), JSONValue::object({{"measuredEur", 0}, {"requests", 3}, {"unpriced", 0}}));
  EXPECT_EQ(*report.member("rows"), JSONValue::array());
  JSONValue trend = request;
  trend["part"] = "trend";
  const JSONValue months = *BackendCallable(*gateway_, "getSchoolBudgetReport").call(trend).member("trend");
  // The trend covers three months, oldest first and ending with the month asked for. For a request
  // in March, index 0 is January and index 2 is March, which holds all the requests made here.
  ASSERT_EQ(months.arrayValue()->size(), 3u);
  EXPECT_EQ(months.element(2)->string("month"), month);
  EXPECT_EQ(months.element(2)->number("requests"), 3);
  EXPECT_EQ(months.element(0)->number("requests"), 0);
  // For these sections only the shape is checked: each must answer with an object even where this
  // installation has nothing to report.
  for (const char* part : {"people", "alerts", "settings", "history", "recipients", "modelCosts"}) {
    JSONValue section = request;
    section["part"] = part;
    EXPECT_TRUE(BackendCallable(*gateway_, "getSchoolBudgetReport").call(section).isObject()) << part;
  }
  EXPECT_EQ(BackendCallable(*gateway_, "getSchoolChatReport").call(request),
            JSONValue::parse(R"({"messages": 3, "images": 0, "activeAccounts": 1, "models": []})"));

  JSONValue badMonth = request;
  // The form is right but there is no month 13, so the value must be checked and not just the
  // pattern.
  badMonth["month"] = "2026-13";
  EXPECT_EQ(refusal("getSchoolBudgetReport", badMonth), FunctionsErrorCode::invalidArgument);
  JSONValue otherTenant = request;
  otherTenant["tenant"] = "ander";
  EXPECT_EQ(refusal("getSchoolChatReport", otherTenant), FunctionsErrorCode::permissionDenied);
  signInWith("leraar", JSONValue::object({{"medewerker", true}}));
  EXPECT_EQ(refusal("getSchoolBudgetReport", request), FunctionsErrorCode::permissionDenied);
  (void)uid;
}

}  // namespace
}  // namespace corvane::foundation
