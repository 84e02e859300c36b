// The embedded backend's document exports, through the public backend
// interface as the app calls them.

#include <gtest/gtest.h>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// Asks the export callables for documents and reads the results back the way a client would: the
// answer gives a file id, the id leads to a record, and the record gives the path of the stored
// bytes. SetUp registers the export handlers and seeds the installation but leaves nobody signed
// in, so a test that expects a document calls signInAdministrator first. exportRequest builds a
// valid request, which the tests then vary in one respect at a time.
class LocalExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    office::registerLocalExportHandlers(*backend_);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    signIn_->seed();
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
  }
  // Creating the account also signs it in: in the refusal test this call alone moves the answer
  // past unauthenticated.
  void signInAdministrator() { signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord"); }

  // The stored document the answer names, as the client fetches it.
  std::string exported(const JSONValue& answer) {
    // Fatal assertions need a function returning void, so each check here is followed by a return
    // of an empty string, which then fails the caller's own checks.
    const auto fileId = answer.string("fileId");
    EXPECT_TRUE(fileId);
    if (!fileId) return {};
    const auto record = backend_->database().get(backend::DocumentPath::fromSegments({"bestanden", *fileId}));
    EXPECT_TRUE(record.exists());
    if (!record.exists()) return {};
    const JSONValue fields = backend::documentDataToJSON(*record.data);
    // The two parts are joined without a separator, and a missing one counts as empty.
    const std::string path = fields.string("storagePath").value_or("") + fields.string("file").value_or("");
    // The limit is 64 << 20, or 67,108,864 bytes (64 MiB).
    const auto bytes = backend_->storage().getBytes(path, 64 << 20);
    return std::string(bytes.begin(), bytes.end());
  }

  JSONValue exportRequest(std::string_view format, std::string_view tenant = LocalSignIn::kTenantKey) {
    return JSONValue::object({{"response", "# Rapport\n\nEen **antwoord** met een lijst:\n\n- een\n- twee\n"},
                              {"exportNaar", std::string(format)},
                              {"locale", std::string(tenant)},
                              {"schoolId", std::string(LocalSignIn::kSchoolID)},
                              {"logoSize", "small"},
                              {"includeHeaders", true}});
  }

  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
  std::unique_ptr<FunctionGateway> gateway_;
};

TEST_F(LocalExportsTest, AnAnswerBecomesAStoredDocumentOfEachFormat) {
  signInAdministrator();
  BackendCallable callable(*gateway_, "exporteerResponse", 200);
  const std::string word = exported(callable.call(exportRequest("word")));
  // The office reader opens the Word document and lays it out.
  EXPECT_FALSE(office::DocxRenderer::open(word).render().pdf.empty());
  // A PowerPoint file is a ZIP archive, which starts with "PK"; a PDF starts with "%PDF-".
  EXPECT_EQ(exported(callable.call(exportRequest("powerpoint"))).substr(0, 2), "PK");
  EXPECT_EQ(exported(callable.call(exportRequest("pdf"))).substr(0, 5), "%PDF-");
}

TEST_F(LocalExportsTest, AChatBecomesOneDocumentWithItsQuestionsAsHeadings) {
  signInAdministrator();
  BackendCallable callable(*gateway_, "exporteerChatBerichten", 200);
  JSONValue request = exportRequest("word");
  // The second message leaves out both image lists, so the export has to accept a message without
  // them as well as one with empty lists.
  request["chatberichten"] = JSONValue::array(
      {JSONValue::object({{"prompt", "Eerste vraag"}, {"response", "Eerste antwoord"}, {"beeldUrls", JSONValue::array()},
                          {"beeldenIds", JSONValue::array()}}),
       JSONValue::object({{"prompt", "Tweede vraag"}, {"response", "Tweede antwoord"}})});
  const std::string word = exported(callable.call(request));
  ASSERT_FALSE(word.empty());
  EXPECT_FALSE(office::DocxRenderer::open(word).render().pdf.empty());
}

TEST_F(LocalExportsTest, RefusesASignedOutCallerAnotherTenantAndBadRequests) {
  BackendCallable callable(*gateway_, "exporteerResponse", 200);
  const auto refusal = [&](const JSONValue& request) {
    try {
      callable.call(request);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    // Reached when the call succeeds. No case below expects unknown, so an export that should have
    // been refused fails its check.
    return backend::FunctionsErrorCode::unknown;
  };
  EXPECT_EQ(refusal(exportRequest("word")), backend::FunctionsErrorCode::unauthenticated);
  signInAdministrator();
  // "ander" can be a tenant but is not the caller's, which is a matter of permission; "../x" is
  // turned down as an argument, with a different code.
  EXPECT_EQ(refusal(exportRequest("word", "ander")), backend::FunctionsErrorCode::permissionDenied);
  EXPECT_EQ(refusal(exportRequest("word", "../x")), backend::FunctionsErrorCode::invalidArgument);
  EXPECT_EQ(refusal(exportRequest("excel")), backend::FunctionsErrorCode::invalidArgument);
  JSONValue empty = exportRequest("word");
  // Spaces and a line break only: a response counts as empty by its content, not by its length.
  empty["response"] = "  \n";
  EXPECT_EQ(refusal(empty), backend::FunctionsErrorCode::invalidArgument);
}

}  // namespace
}  // namespace corvane::foundation
