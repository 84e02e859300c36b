// A video's exercise through the form engine: the quiz definition made from
// the item, answers evaluated and submitted (only confirmed in preview),
// the verdict's score, feedback and retry, a failed verdict keeping the
// answers, and the verdict's checks on the embedded backend: the quiz as
// stored on the server, the signed-in user and an unusable answer.
#include <gtest/gtest.h>

#include <mutex>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "corvane/backend/auth.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/settings_store.h"
#include "session/auth_client.h"
#include "knowledge/model/content_media.h"
#include "knowledge/video_exercise.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// One required question. The tests use "2" as the right answer, and "1" or "3" as answers that are
// valid but wrong.
const char* const kQuiz = R"({"pages":[{"elements":[
  {"type":"radiogroup","name":"q1","title":"Hoeveel is 1 + 1?","choices":["1","2","3"],"isRequired":true,"correctAnswer":"2"}]}]})";

DocumentValue quiz() { return DocumentValue::fromJSON(JSONValue::parse(kQuiz)); }

// Without a quiz the flag is false and the "verwerking" field is left out altogether, not stored
// empty. The item names the "default" database and language "nl", which the verdict tests rely on.
NativeContentItem videoItem(bool withQuiz = true) {
  backend::DocumentData data{{"titel", "Breuken"}, {"heeftVerwerking", withQuiz}};
  if (withQuiz) data["verwerking"] = quiz();
  return NativeContentItem{"v1", "default", NativeContentItem::Kind::video, data, "nl"};
}

// Returns the key itself in place of a translation, so expected texts below contain keys such as
// SHARED.QUIZ.SCORE.
QString key(const QString& k) { return k; }
// An exception pointer can't be read directly, so it is rethrown and caught to reach its text.
// Something not derived from std::exception would leave this function uncaught.
QString message(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

TEST(VideoExerciseDefinition, HoldsTheItemsIdItsStoredQuizAndTheQuizMode) {
  const QJsonObject with = videoExerciseDefinition(videoItem());
  EXPECT_EQ(with.value("id").toString(), "v1");
  EXPECT_EQ(with.value("nativeSurveyMode").toString(), "quiz");
  // Compared as parsed objects, so key order and whitespace in the text don't matter.
  EXPECT_EQ(with.value("surveyJson").toObject(), QJsonDocument::fromJson(kQuiz).object());
  // Guards against further fields of the item slipping into the definition.
  EXPECT_EQ(with.size(), 3);
  const QJsonObject without = videoExerciseDefinition(videoItem(false));
  EXPECT_TRUE(without.value("surveyJson").isObject());
  // A missing quiz becomes an empty object rather than a missing or null value.
  EXPECT_TRUE(without.value("surveyJson").toObject().isEmpty());
  EXPECT_TRUE(hasVideoExercise(videoItem()));
  EXPECT_FALSE(hasVideoExercise(videoItem(false)));
  // The flag is still true here; only the quiz has the wrong type, which shows that the flag alone
  // is not enough.
  NativeContentItem notAMap = videoItem();
  notAMap.data["verwerking"] = "quiz";
  EXPECT_FALSE(hasVideoExercise(notAMap));
}

TEST(VideoExerciseModel, APreviewConfirmsAValidSubmissionAndRetryEmptiesTheAnswers) {
  // The empty verdict function is what makes this a preview: there is nothing to send the answers
  // to.
  VideoExerciseModel exercise(videoItem(), {}, key, message);
  EXPECT_TRUE(exercise.preview());
  EXPECT_EQ(exercise.title(), "Breuken");
  // Submit does nothing before the engine exists.
  exercise.submit();
  EXPECT_FALSE(exercise.previewSubmitted());
  exercise.evaluate();
  ASSERT_TRUE(exercise.hasSurvey()) << exercise.error().toStdString();
  EXPECT_EQ(exercise.fields()->fieldNames(), QStringList{"q1"});
  EXPECT_FALSE(exercise.canSubmit());  // the required answer is missing

  // Submitting invalid answers sends nothing and keeps the questions.
  exercise.submit();
  EXPECT_FALSE(exercise.previewSubmitted());
  EXPECT_TRUE(exercise.hasSurvey());

  // Setting values evaluates them at once, so the submit state changes without another call to
  // evaluate.
  exercise.setValues(QJsonObject{{"q1", "2"}});
  EXPECT_TRUE(exercise.canSubmit());
  exercise.submit();
  EXPECT_TRUE(exercise.previewSubmitted());
  // A preview confirms within the call itself; no work is started and no verdict follows.
  EXPECT_FALSE(exercise.busy());
  EXPECT_FALSE(exercise.hasFeedback());

  exercise.retry();
  EXPECT_FALSE(exercise.previewSubmitted());
  EXPECT_TRUE(exercise.values().isEmpty());
  EXPECT_TRUE(exercise.hasSurvey());
  // Retry keeps the survey but clears the answers, so the required question is open again and
  // blocks submission.
  EXPECT_FALSE(exercise.canSubmit());
}

// The verdict first throws and then succeeds, with the same answers submitted both times without
// filling them in again.
TEST(VideoExerciseModel, TheVerdictShowsItsScoreAndFeedbackAndAFailureKeepsTheAnswers) {
  // Guards the list and the flag that the verdict shares with the test body, since it may run on
  // another thread. These locals are declared before the exercise and so are destroyed after it.
  std::mutex mutex;
  std::vector<JSONValue> sent;
  JSONValue answer = JSONValue::parse(R"({"passed":true,"score":72.5,"feedback":"Goed **gedaan**"})");
  bool failing = true;
  VideoExerciseModel::Verdict verdict = [&](const NativeContentItem& item, const JSONValue& answers, std::stop_token) {
    std::lock_guard lock(mutex);
    EXPECT_EQ(item.sourceID, "v1");
    // Recorded before the throw, so a failed attempt is counted too.
    sent.push_back(answers);
    if (failing) throw std::runtime_error("COMMON.NO_CONNECTION");
    return answer;
  };
  VideoExerciseModel exercise(videoItem(), verdict, key, message);
  exercise.evaluate();
  exercise.setValues(QJsonObject{{"q1", "2"}});
  ASSERT_TRUE(exercise.canSubmit());

  exercise.submit();
  EXPECT_TRUE(exercise.busy());
  // Refusing while busy keeps a second submission from starting beside the first.
  EXPECT_FALSE(exercise.canSubmit());
  // While it runs, answers are not evaluated again.
  const int evaluations = exercise.evaluations();
  exercise.evaluate();
  EXPECT_EQ(exercise.evaluations(), evaluations);
  // Waits while processing Qt events, so a result posted to this thread can arrive; a plain sleep
  // would block it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !exercise.busy(); }, 10000));
  // The text is the exception's own message, passed through the message function given to the
  // model.
  EXPECT_EQ(exercise.error(), "COMMON.NO_CONNECTION");
  EXPECT_FALSE(exercise.hasFeedback());
  EXPECT_EQ(exercise.values().value("q1").toString(), "2");
  EXPECT_TRUE(exercise.hasSurvey());

  {
    std::lock_guard lock(mutex);
    failing = false;
  }
  exercise.submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !exercise.busy(); }, 10000));
  // A successful attempt clears the error left by the earlier one.
  EXPECT_EQ(exercise.error(), "");
  ASSERT_TRUE(exercise.hasFeedback());
  EXPECT_TRUE(exercise.passed());
  EXPECT_EQ(exercise.scoreText(), "SHARED.QUIZ.SCORE: 72.5%");
  // The model hands the Markdown on unchanged; rendering is not its task.
  EXPECT_EQ(exercise.feedbackText(), "Goed **gedaan**");
  {
    std::lock_guard lock(mutex);
    // One failed and one successful attempt make two.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().string("q1"), "2");
  }

  exercise.retry();
  EXPECT_FALSE(exercise.hasFeedback());
  EXPECT_TRUE(exercise.values().isEmpty());
  EXPECT_EQ(exercise.scoreText(), "");
}

TEST(VideoExerciseModel, ScoresReadAsPlainNumbersAndAVerdictWithoutPassedFails) {
  struct Case {
    const char* verdict;
    bool passed;
    const char* score;
  };
  // A whole score is shown without decimals: 80 gives "80%". The text "true" is not the boolean
  // and counts as failed. Without a score the line is empty, while a score of 0 still shows "0%".
  const Case cases[] = {
      {R"({"passed":true,"score":80,"feedback":"x"})", true, "SHARED.QUIZ.SCORE: 80%"},
      {R"({"passed":"true","score":0,"feedback":"x"})", false, "SHARED.QUIZ.SCORE: 0%"},
      {R"({"feedback":"x"})", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    VideoExerciseModel exercise(
        videoItem(), [&](const NativeContentItem&, const JSONValue&, std::stop_token) { return JSONValue::parse(c.verdict); },
        key, message);
    exercise.evaluate();
    // A wrong answer that is valid: submitting depends on the question being answered, not on it
    // being correct.
    exercise.setValues(QJsonObject{{"q1", "1"}});
    exercise.submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exercise.busy(); }, 10000));
    ASSERT_TRUE(exercise.hasFeedback());
    EXPECT_EQ(exercise.passed(), c.passed);
    EXPECT_EQ(exercise.scoreText().toStdString(), c.score);
  }
}

// Runs the verdict against an embedded backend with a signed-in user, a stored video and a
// feedback function that records what it receives. Tests vary one part at a time: the item, the
// stored video, the reply or the sign-in.
class VideoQuizVerdictTest : public ::testing::Test {
 protected:
  // The user is created before the owner check, which needs the uid, and signed in with a token
  // carrying the "medewerker" claim.
  VideoQuizVerdictTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    local = backend::LocalBackend::open(config);
    uid = local->auth().createUser("anna@example.org", "geheim123").uid;
    (void)local->auth().signInWithCustomToken(local->createCustomToken(uid, JSONValue::object({{"medewerker", true}})));
    storeVideo(quiz());
    // Returns whatever the reply member holds at the time of the call, so a test can change the
    // answer without registering again.
    local->localFunctions().registerHandler("getBeoordelingFeedback", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      payloads.push_back(data);
      return reply;
    });
    verdict.backend = local.get();
    verdict.tenant = "lokaal";
    verdict.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "default"});
    verdict.call = [this](const std::string& name, const JSONValue& payload, std::optional<double> timeout,
                          std::stop_token stop) {
      // The verdict is expected to leave the timeout unset, and the call below passes none on
      // either.
      EXPECT_FALSE(timeout.has_value());
      return local->functions().call(name, payload, {}, stop);
    };
  }

  // The video as the central environment published it.
  void storeVideo(DocumentValue stored, bool flag = true) {
    // Writes the whole document instead of merging, so calling this again also drops the fields a
    // test merged in earlier.
    local->trustedDatabase().commit(backend::WriteBatch().set(
        DocumentPath("videos/v1"),
        {{"_fl_meta_", DocumentValue::Map{{"env", "production"}, {"schema", "videos"}, {"status", "publish"}, {"locale", "default"}}},
         {"titel", "Breuken"},
         {"heeftVerwerking", flag},
         {"verwerking", std::move(stored)}}));
  }

  // Declared first so that it is destroyed last, after the settings and the backend that use the
  // folder.
  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant ("default": none kept).
  foundation::SettingsStore signIns{temp.path() / "settings.json"};
  std::unique_ptr<backend::LocalBackend> local;
  std::string uid;
  std::mutex mutex;
  std::vector<JSONValue> payloads;
  // The verdict sits inside a "data" wrapper here; other tests reply without it.
  JSONValue reply = JSONValue::parse(R"({"data":{"passed":false,"score":40,"feedback":"Bijna"}})");
  VideoQuizVerdict verdict;
};

TEST_F(VideoQuizVerdictTest, SendsTheStoredQuizAndTheAnswersAndUnwrapsTheVerdict) {
  const JSONValue answers = JSONValue::object({{"q1", "3"}});
  const JSONValue result = verdict(videoItem(), answers, {});
  // Read from the top level of the result, which shows that the "data" wrapper has been removed.
  EXPECT_EQ(result.flag("passed"), false);
  EXPECT_EQ(result.number("score"), 40);
  std::lock_guard lock(mutex);
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(*payloads[0].member("submission"), answers);
  // The quiz sent equals the one stored on the server.
  EXPECT_EQ(*payloads[0].member("quiz"), JSONValue::parse(kQuiz));
  EXPECT_EQ(payloads[0].string("language"), "nl");
  // The locale sent is the tenant set on the verdict, not the "default" database named by the
  // item.
  EXPECT_EQ(payloads[0].string("locale"), "lokaal");
  EXPECT_EQ(payloads[0].string("env"), "production");
}

TEST_F(VideoQuizVerdictTest, AnAlteredQuizOrAVideoWithoutOneIsRefusedBeforeTheCall) {
  NativeContentItem altered = videoItem();
  // The item claims a quiz with no pages while the stored one has a question, so the two differ.
  altered.data["verwerking"] = DocumentValue::fromJSON(JSONValue::parse(R"({"pages":[]})"));
  EXPECT_THROW((void)verdict(altered, JSONValue::object(), {}), ContentUnavailable);
  // The quiz itself is still stored; turning off the flag is enough to refuse it.
  storeVideo(quiz(), false);
  EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), ContentUnavailable);
  // Same id and quiz, but the item names a database other than the default one.
  NativeContentItem foreign = videoItem();
  foreign.database = "elders";
  EXPECT_THROW((void)verdict(foreign, JSONValue::object(), {}), ContentUnavailable);
  // A video of another school, and one shown only in courses asked for
  // without its course, as published.
  storeVideo(quiz());
  // Merging adds only the school and leaves the rest valid, so the refusal can come from nothing
  // else.
  local->trustedDatabase().commit(backend::WriteBatch().setMerge(
      DocumentPath("videos/v1"), {{"school", DocumentValue(DocumentValue::Map{{"id", "andere-school"}})}}));
  EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), ContentUnavailable);
  // Stores the video afresh, without the school, so that the visibility is tested by itself.
  storeVideo(quiz());
  local->trustedDatabase().commit(backend::WriteBatch().setMerge(DocumentPath("videos/v1"), {{"visibility", "e-learning"}}));
  EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), ContentUnavailable);
  std::lock_guard lock(mutex);
  // None of the five refused attempts above reached the feedback function.
  EXPECT_TRUE(payloads.empty());
}

TEST_F(VideoQuizVerdictTest, AnUnusableVerdictOrAnotherSignedInUserFails) {
  // In turn: scores just outside 0 to 100, a boolean as score, a number as "passed", no feedback,
  // and an array instead of an object.
  const char* unusable[] = {
      R"({"passed":true,"score":101,"feedback":"x"})", R"({"passed":true,"score":-1,"feedback":"x"})",
      R"({"passed":true,"score":true,"feedback":"x"})", R"({"passed":1,"score":50,"feedback":"x"})",
      R"({"passed":true,"score":50})",                  R"([1,2])",
  };
  for (const char* text : unusable) {
    SCOPED_TRACE(text);
    reply = JSONValue::parse(text);
    EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), std::runtime_error);
  }
  // A score of 100 is still within range, and the verdict is accepted here without the "data"
  // wrapper.
  reply = JSONValue::parse(R"({"passed":true,"score":100,"feedback":"Top"})");
  EXPECT_NO_THROW((void)verdict(videoItem(), JSONValue::object(), {}));
  // Someone else, and the same uid signed in under another tenant: the
  // exercise's user is gone either way.
  verdict.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {"someone-else", "default"});
  EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), ContentUnavailable);
  // Restores the right user first, so that the tenant is the only difference in the next check.
  verdict.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "default"});
  // The check reads the tenant from the settings at each call: changing it after the check was
  // made is enough to refuse.
  signIns.set("native.authTenant", JSONValue("andere-school-x1"));
  EXPECT_THROW((void)verdict(videoItem(), JSONValue::object(), {}), ContentUnavailable);
  signIns.remove("native.authTenant");
  // Removing the key counts as "default" again, so the same check passes without being rebuilt.
  EXPECT_NO_THROW((void)verdict(videoItem(), JSONValue::object(), {}));
}

}  // namespace
}  // namespace corvane::knowledge
