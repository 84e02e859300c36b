#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "corvane/office/formulas/formula_evaluator.h"

// The two ways the tokenizer matches the token pattern: the compiled ICU
// pattern (any text), and a hand-written scanner that gives the same tokens
// for ASCII text at a fraction of the cost. A test runs both over generated
// formulas and requires the same outcome.
namespace corvane::office::formula_tokens {

// The formula without its leading "=". Throw Unsupported as tokenize does.
std::vector<FormulaToken> withPattern(std::string_view formula);
std::vector<FormulaToken> withAsciiScanner(std::string_view formula);

// What FormulaEvaluator::tokenize gives (the leading "=" allowed), into a
// buffer the caller reuses from formula to formula.
void tokenizeInto(std::string_view formula, std::vector<FormulaToken>& tokens);

}  // namespace corvane::office::formula_tokens
