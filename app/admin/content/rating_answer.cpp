/*
 * Reads the scale of a rating question and checks a typed answer against it. ratingScale builds
 * the scale from the question's JSON, and parseRatingAnswer turns the text into a number and
 * accepts it only if RatingScale::contains does. A result holds either a value or the key of an
 * error message.
 */
#include "admin/content/rating_answer.h"

#include <charconv>
#include <cmath>

namespace corvane::app::admin::quiz {
namespace {

using core::JSONValue;

std::optional<double> numberOf(const JSONValue* value) {
  if (value == nullptr) return std::nullopt;
  if (value->isObject()) value = value->member("value");
  // The second null check covers an object without "value".
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const auto number = value->numberValue();
  return number && std::isfinite(*number) ? number : std::nullopt;
}

std::string numberText(double value) {
  // Whole numbers below this bound fit long long exactly and print without decimals.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  return JSONValue(value).jsonString();
}

}  // namespace

std::string RatingScale::text() const {
  if (values.empty()) return numberText(minimum) + "–" + numberText(maximum);
  std::string out;
  for (const double value : values) out += (out.empty() ? "" : ", ") + numberText(value);
  return out;
}

bool RatingScale::contains(double value) const {
  if (!values.empty()) {
    for (const double listed : values)
      if (listed == value) return true;
    return false;
  }
  if (value < minimum || value > maximum) return false;
  // The division can miss a whole number slightly: with minimum 0 and step 0.1, 0.3 gives
  // 2.9999999999999996, hence the tolerance. The step must not be 0, which ratingScale ensures.
  const double steps = (value - minimum) / step;
  return std::fabs(steps - std::round(steps)) < 1e-9;
}

RatingScale ratingScale(const JSONValue& question) {
  RatingScale scale;
  if (const auto* listed = question.member("rateValues"); listed && listed->isArray()) {
    for (const auto& entry : *listed->arrayValue())
      if (const auto number = numberOf(&entry)) scale.values.push_back(*number);
    // A list without a usable number falls through to the range.
    if (!scale.values.empty()) return scale;
  }
  if (const auto minimum = numberOf(question.member("rateMin"))) scale.minimum = *minimum;
  if (const auto maximum = numberOf(question.member("rateMax"))) scale.maximum = *maximum;
  if (const auto step = numberOf(question.member("rateStep")); step && *step > 0) scale.step = *step;
  return scale;
}

RatingAnswer parseRatingAnswer(std::string_view text, const RatingScale& scale) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {std::nullopt, kRatingNotANumber};
  std::string typed(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
  for (char& c : typed)
    if (c == ',') c = '.';
  double number = 0;
  const char* begin = typed.data();
  const char* end = begin + typed.size();
  // std::from_chars does not accept a leading plus sign.
  if (!typed.empty() && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, number);
  // "1.000,5" has become "1.000.5" and stops at the second point, so it is refused; "inf" parses
  // but is not finite.
  if (error != std::errc() || stop != end || !std::isfinite(number)) return {std::nullopt, kRatingNotANumber};
  if (!scale.contains(number)) return {std::nullopt, kRatingOutOfScale};
  // Whole numbers are stored as integers, as the starting answer 1 is.
  if (std::trunc(number) == number && std::fabs(number) < 9e15)
    return {JSONValue(static_cast<long long>(number)), {}};
  return {JSONValue(number), {}};
}

}  // namespace corvane::app::admin::quiz
