/*
 * Covers both sides of sending in a quiz: the result and request that go out, and the reading of
 * the reply. A reply counts as a failure only when it says so explicitly, while an unsupported
 * language is replaced and not passed on.
 */
#include "chatrun/quiz_submission.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentValue;
using core::JSONValue;

struct FailureCase {
  const char* name;
  JSONValue answer;
  std::optional<std::string> failure;
};

class QuizFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Only the boolean false fails. The text "false", a missing key or a reply that is no map all
// pass, and a failure without a message gives an empty string, which still differs from no
// failure.
TEST_P(QuizFailureTest, OnlyAFalseSuccessFails) { EXPECT_EQ(quizFailure(GetParam().answer), GetParam().failure); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QuizFailureTest,
    ::testing::Values(FailureCase{"NoMap", JSONValue("ok"), std::nullopt},
                      FailureCase{"NoSuccess", JSONValue::object(), std::nullopt},
                      FailureCase{"TextSuccess", JSONValue::object({{"success", "false"}}), std::nullopt},
                      FailureCase{"True", JSONValue::object({{"success", true}}), std::nullopt},
                      FailureCase{"FalseWithMessage", JSONValue::object({{"success", false}, {"message", "Op"}}), "Op"},
                      FailureCase{"FalseWithoutMessage", JSONValue::object({{"success", false}}), ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(QuizRequest, CarriesTheResultAndASupportedLanguage) {
  chatmodel::DesktopModel model;
  model.identifier = "gpt";
  const auto result = quizResult("{}", {{"q", chatmodel::QuizAnswer::rating(4)}, {"b", chatmodel::QuizAnswer::boolean(true)}});
  // The answers are stored as one JSON string with sorted keys: q was given first, but b comes out
  // first.
  EXPECT_EQ(result.at("antwoorden"), DocumentValue(R"({"b":true,"q":4})"));
  const auto request = quizRequest("m", "c", model, "p", "s", "school-a", "es", result);
  // "es" is not supported and falls back to "nl"; "de" is supported and goes through below.
  EXPECT_EQ(request.string("language"), "nl");
  EXPECT_EQ(request.flag("streamToFirestore"), true);
  EXPECT_EQ(request.string("modelIdentifier"), "gpt");
  EXPECT_EQ(request.member("quizResultaat")->string("vragenlijst"), "{}");
  EXPECT_EQ(quizRequest("m", "c", model, "p", "s", "t", "de", result).string("language"), "de");
}

}  // namespace
}  // namespace corvane::chatrun
