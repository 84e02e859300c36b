#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// The correct answer of a rating question, typed as a number of the
// question's scale: "rateValues" when the question lists them (each a
// number or {"value": number}), else the whole steps of "rateStep" (1)
// from "rateMin" (1) to "rateMax" (5), as the quiz shows them to learners.
namespace corvane::app::admin::quiz {

struct RatingScale {
  double minimum = 1;
  double maximum = 5;
  double step = 1;
  // The listed values, when the question lists them.
  std::vector<double> values;
  // "1–5", or the listed values separated by commas.
  std::string text() const;
  bool contains(double value) const;
};
RatingScale ratingScale(const core::JSONValue& question);

struct RatingAnswer {
  std::optional<core::JSONValue> value;
  // The key of the message when the text is no number of the scale.
  std::string errorKey;
};
// The typed text as an answer: surrounding white space is ignored, a
// decimal comma is read as a point.
RatingAnswer parseRatingAnswer(std::string_view text, const RatingScale& scale);

inline constexpr const char* kRatingNotANumber = "NATIVE.SURVEY_AUTHOR.RATING_NOT_A_NUMBER";
inline constexpr const char* kRatingOutOfScale = "NATIVE.SURVEY_AUTHOR.RATING_OUT_OF_SCALE";

}  // namespace corvane::app::admin::quiz
