/*
 * Checks the road from a workflow's described form to a started chat, first as plain rules and
 * then through the whole model. The rules turn chosen file names into file ids, and take a
 * description or a start answer only when its fields have the right type and tenant. The model
 * tests share a fixture whose scripted function records each request and answers from two members
 * that a test can replace beforehand. A model must load its form, receive its answers and evaluate
 * them before it can start; the chat id then arrives with its started signal.
 */
#include <gtest/gtest.h>

#include <mutex>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "assistants/assistant_backend.h"
#include "assistants/n8n_intake.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/temp_dir.h"
#include "forms/form_fields_model.h"
#include "forms/survey_engine.h"

namespace corvane::assistants {
namespace {

using core::JSONValue;
using forms::FormFailure;
using forms::NativeTemplateField;

NativeTemplateField field(const char* name, const char* type) {
  NativeTemplateField f;
  f.name = name;
  f.type = type;
  return f;
}

// Builds the answer of a file field: a list of objects that hold a name and no id, which is why
// the ids must be looked up among the attachments.
QJsonArray named(std::initializer_list<const char*> names) {
  QJsonArray entries;
  for (const char* name : names) entries.append(QJsonObject{{"name", name}});
  return entries;
}

TEST(IntakeRules, FileAnswersBecomeTheIdsOfTheChosenAttachments) {
  // "leeg" is a file field that no answer below mentions, and "onderwerp" shows that a text answer
  // passes through unchanged.
  const QList<NativeTemplateField> fields{field("bijlagen", "file"), field("onderwerp", "text"), field("leeg", "file")};
  // The first six have a name and an id of their own, enough to go one over the limit of five. The
  // two called "dubbel.pdf" differ only in id, and the last one's id holds a path.
  const std::vector<intake::Attachment> selected{{"a.pdf", "f-a"}, {"b.pdf", "f-b"}, {"c.pdf", "f-c"},
                                                 {"d.pdf", "f-d"}, {"e.pdf", "f-e"}, {"f.pdf", "f-f"},
                                                 {"dubbel.pdf", "f-1"}, {"dubbel.pdf", "f-2"}, {"raar.pdf", "../x"}};
  const QJsonObject sent = intake::submissionWithFileIds(
      {{"bijlagen", named({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"})}, {"onderwerp", "Breuken"}}, fields, selected);
  // Five files are still accepted, and the ids keep the order of the answer.
  EXPECT_EQ(sent.value("bijlagen").toArray(), (QJsonArray{"f-a", "f-b", "f-c", "f-d", "f-e"}));
  EXPECT_EQ(sent.value("onderwerp").toString(), "Breuken");
  // A file field without an answer is sent as an empty list.
  EXPECT_EQ(sent.value("leeg").toArray(), QJsonArray());

  struct Case {
    const char* name;
    QJsonValue answer;
    FormFailure::Kind kind;
  };
  // Only the count is reported as tooLarge. A name that matches two attachments is refused rather
  // than settled by taking the first, since f-1 and f-2 cannot be told apart by name.
  const Case refused[] = {
      {"six files", named({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}), FormFailure::Kind::tooLarge},
      {"two attachments of one name", named({"dubbel.pdf"}), FormFailure::Kind::unavailable},
      {"a name nothing has", named({"weg.pdf"}), FormFailure::Kind::unavailable},
      {"an entry without a name", QJsonArray{QJsonObject{}}, FormFailure::Kind::unavailable},
      {"an unsafe file id", named({"raar.pdf"}), FormFailure::Kind::unavailable},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      intake::submissionWithFileIds({{"bijlagen", c.answer}}, fields, selected);
      // Reached only when nothing was thrown. It records a failure without ending the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const FormFailure& e) {
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
}

TEST(IntakeRules, OnlyWellFormedAnswersAreTaken) {
  // A description needs a revision that is a string and a surveyJson that is an object. The number
  // 3 is not converted to text, and a string is not parsed as a form.
  EXPECT_TRUE(intake::describedFrom({{"revision", "r1"}, {"surveyJson", QJsonObject{{"title", "T"}}}}));
  EXPECT_FALSE(intake::describedFrom({{"revision", 3}, {"surveyJson", QJsonObject{}}}));
  EXPECT_FALSE(intake::describedFrom({{"revision", "r1"}, {"surveyJson", "form"}}));
  EXPECT_FALSE(intake::describedFrom({}));

  // The longest chat id accepted: 128 characters pass, and the case with one more "a" (129) gives
  // no id.
  const QString id128(128, 'a');
  struct Case {
    QJsonObject answer;
    std::optional<QString> chatId;
  };
  // The answer must name the tenant that asked, so "school-b" or no tenant at all gives no id even
  // when the chat id is fine. A chat id with a slash or of a number type is refused as well.
  const Case cases[] = {
      {{{"tenant", "school-a"}, {"chatId", "run-1"}}, QString("run-1")},
      {{{"tenant", "school-a"}, {"chatId", id128}}, id128},
      {{{"tenant", "school-a"}, {"chatId", id128 + "a"}}, std::nullopt},
      {{{"tenant", "school-a"}, {"chatId", "chats/run-1"}}, std::nullopt},
      {{{"tenant", "school-a"}, {"chatId", 12}}, std::nullopt},
      {{{"tenant", "school-b"}, {"chatId", "run-1"}}, std::nullopt},
      {{{"chatId", "run-1"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QJsonDocument(c.answer).toJson().toStdString());
    EXPECT_EQ(intake::startedChatId(c.answer, "school-a"), c.chatId);
  }
}

// The intake against the embedded backend with the automation's function
// scripted, and the real form engine.
class IntakeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    // Each request is recorded before it is answered. Only "describe" gets the form; a request
    // with another action or none gets the start answer. The lock guards the list that requests()
    // copies.
    backend_->localFunctions().registerHandler(
        "triggerCustomN8nWorkflow", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex_);
          requests_.push_back(data);
          if (data.string("action") == "describe") return describe_;
          return startAnswer_;
        });
  }

  std::unique_ptr<N8nIntakeModel> makeModel() {
    N8nIntakeModel::Services services;
    services.functions = gateway_.get();
    // Looks up the current user on each call instead of remembering the one from SetUp, so a
    // sign-out or a change of user would be noticed.
    services.ownerSignedIn = [this] {
      const auto user = backend_->auth().currentUser();
      return user && user->uid == "u-1";
    };
    // A runtime of the test's own: the subject is required, and the
    // answers come back as they were given.
    services.makeEngine = [] {
      // The script finds the form valid only when "onderwerp" is a non-empty string. It reports
      // that one required field whatever form it is given, and hands the data back unchanged as
      // the submission.
      forms::NativeSurveyEngine::Options options;
      options.runtimeScript = QStringLiteral(R"(
        globalThis.NativeSurvey = { evaluate: function (text) {
          var data = JSON.parse(text).data || {};
          var ok = typeof data.onderwerp === "string" && data.onderwerp.length > 0;
          return JSON.stringify({ supported: true, valid: ok, data: data, submissionData: data,
            fields: [{ name: "onderwerp", type: "text", title: "Onderwerp", isRequired: true }] });
        } };)");
      return std::make_unique<forms::NativeSurveyEngine>(options);
    };
    LibraryItem item{ItemKind::workflow, "wf-1", {{"naam", backend::DocumentValue(std::string("Verslag"))}}};
    return std::make_unique<N8nIntakeModel>(std::move(item), "u-1", "school-a", std::move(services));
  }

  // Returns a copy made under the lock, so a test can index the list without holding the mutex.
  std::vector<JSONValue> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  static JSONValue form() {
    return JSONValue::parse(R"({"title": "Lesverslag", "description": "Vul het onderwerp in.",
      "pages": [{"elements": [{"type": "text", "name": "onderwerp", "isRequired": true}]}]})");
  }

  // Declared before the backend because members are destroyed in reverse order: the folder must
  // outlast the backend that keeps its data there.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  std::mutex mutex_;
  std::vector<JSONValue> requests_;
  // The well-formed answers. A test that wants a bad one replaces the member before the call that
  // should receive it.
  JSONValue describe_ = JSONValue::object({{"revision", "rev-7"}, {"surveyJson", form()}});
  JSONValue startAnswer_ = JSONValue::object({{"tenant", "school-a"}, {"chatId", "run-1"}});
};

// Follows one intake through load, answer, evaluation, a refused start and a second start. Both
// starts use the same model, because the request id belongs to the model and not to the attempt.
TEST_F(IntakeModelTest, FillsItsFormStartsOnceValidAndSendsTheSameRequestIdAgain) {
  auto model = makeModel();
  EXPECT_EQ(model->title(), "Verslag");  // the item's name until the form arrives
  model->load();
  // The answer arrives while the event loop runs, so the test must wait here before it reads what
  // load() brought.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  EXPECT_EQ(model->title(), "Lesverslag");
  EXPECT_EQ(model->description(), "Vul het onderwerp in.");
  EXPECT_TRUE(model->hasFields()) << model->error().toStdString();
  EXPECT_FALSE(model->canStart());  // the required answer is missing
  // The whole request is compared, so an extra or missing field fails too. The tenant travels as
  // "locale", apart from the language.
  EXPECT_EQ(requests().front(), JSONValue::object({{"workflowId", "wf-1"}, {"action", "describe"},
                                                   {"locale", "school-a"}, {"language", "nl"}}));

  // The answer typed into the form: the start waits for its evaluation.
  model->fields().setText("onderwerp", "Breuken");
  // Setting the text does not make the form valid by itself: until evaluate() runs, the last
  // result, without an answer, still counts.
  EXPECT_FALSE(model->canStart());
  model->evaluate();
  ASSERT_TRUE(model->canStart()) << model->error().toStdString();

  // A refused answer keeps the sheet's answers and says why.
  startAnswer_ = JSONValue::object({{"tenant", "school-a"}, {"chatId", "chats/run-1"}});
  // Attached before the first start, so the count of 0 below shows that the refused answer sent no
  // signal.
  QSignalSpy started(model.get(), &N8nIntakeModel::started);
  model->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->starting(); }, 10000));
  EXPECT_EQ(started.count(), 0);
  EXPECT_EQ(model->error().toStdString(), foundation::L10n::localized("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_EQ(model->values().value("onderwerp").toString(), "Breuken");

  startAnswer_ = JSONValue::object({{"tenant", "school-a"}, {"chatId", "run-1"}});
  model->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 10000));
  EXPECT_EQ(started.front().front().toString(), "run-1");
  const auto sent = requests();
  // The description, the refused start and the accepted one, in that order.
  ASSERT_EQ(sent.size(), 3u);
  // A start has no action, which is why the handler gives it startAnswer_.
  EXPECT_EQ(sent[1].member("action"), nullptr);
  EXPECT_EQ(sent[2].string("workflowId"), "wf-1");
  // The revision received with the form goes back with the start, so the answers stay tied to the
  // form they were given for.
  EXPECT_EQ(sent[2].string("nativeRevision"), "rev-7");
  EXPECT_EQ(sent[2].string("locale"), "school-a");
  EXPECT_EQ(sent[2].member("data")->string("onderwerp"), "Breuken");
  // Both attempts of one intake carry one request id; a new intake another.
  EXPECT_EQ(sent[1].string("nativeRequestId"), sent[2].string("nativeRequestId"));
  EXPECT_EQ(sent[2].string("nativeRequestId"), model->requestID().toStdString());
  EXPECT_EQ(model->requestID().size(), 36);
  EXPECT_NE(makeModel()->requestID(), model->requestID());
}

TEST_F(IntakeModelTest, AMalformedOrMissingDescriptionShowsItsErrorAndNeverStarts) {
  // The revision is a number here, so the description is refused although its form is in order.
  describe_ = JSONValue::object({{"revision", 7}, {"surveyJson", form()}});
  auto model = makeModel();
  model->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  EXPECT_EQ(model->error().toStdString(), foundation::L10n::localized("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_FALSE(model->hasFields());
  EXPECT_FALSE(model->canStart());

  // With no handler the call itself fails, which has a message of its own, unlike an answer that
  // came but was malformed. A new model is used so that no error from the first can be mistaken
  // for it.
  backend_->localFunctions().unregisterHandler("triggerCustomN8nWorkflow");
  auto unserved = makeModel();
  unserved->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !unserved->loading(); }, 10000));
  EXPECT_EQ(unserved->error().toStdString(), foundation::L10n::localized("ERRORS.NOT_SERVED"));
  EXPECT_FALSE(unserved->canStart());
}

}  // namespace
}  // namespace corvane::assistants
