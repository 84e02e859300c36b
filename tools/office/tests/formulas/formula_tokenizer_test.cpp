/*
 * Checks how the text of a formula is cut into tokens, first on written-out cases and then by
 * setting two tokenizers against each other. The written cases go through
 * FormulaEvaluator::tokenize, where a refusal shows as a thrown Unsupported. The generated test
 * calls the ASCII scanner and the pattern directly through outcome(), which turns a refusal into a
 * value so that both answers can be compared. A change to the rules of one has to be made in the
 * other as well, or the generated test fails.
 */
#include <gtest/gtest.h>

#include <random>

#include "../../src/formulas/formula_tokenizer.h"
#include "corvane/office/formulas/formula_evaluator.h"

namespace corvane::office {
namespace {

using Kind = FormulaToken::Kind;

std::vector<FormulaToken> tokens(std::initializer_list<std::pair<Kind, const char*>> list) {
  std::vector<FormulaToken> out;
  for (const auto& [kind, text] : list) out.push_back({kind, text});
  return out;
}

struct TokenCase {
  const char* formula;
  std::vector<FormulaToken> expected;
};

TEST(FormulaTokenizer, CutsFormulasAsThePatternDoes) {
  // The expected texts are the normalised ones. A function token takes in its opening parenthesis,
  // even after a space, so "=SUM (1;2)" gives SUM, 1, a comma, 2 and one closing parenthesis.
  // Semicolons become commas, function names and booleans go to upper case and doubled quotes
  // become one, while references and numbers keep their spelling, as in a1 and 1.5e3.
  const std::vector<TokenCase> cases = {
      {"=SUM(A1:B2)", tokens({{Kind::function, "SUM"}, {Kind::ref, "A1:B2"}, {Kind::paren, ")"}})},
      {"=IF(A1>=10;1;2)",
       tokens({{Kind::function, "IF"}, {Kind::ref, "A1"}, {Kind::op, ">="}, {Kind::number, "10"}, {Kind::separator, ","},
               {Kind::number, "1"}, {Kind::separator, ","}, {Kind::number, "2"}, {Kind::paren, ")"}})},
      {"=\"a\"\"b\"\"c\"", tokens({{Kind::string, "a\"b\"c"}})},
      {"=\"\"", tokens({{Kind::string, ""}})},
      {"=true", tokens({{Kind::boolean, "TRUE"}})},
      {"=sum(1)", tokens({{Kind::function, "SUM"}, {Kind::number, "1"}, {Kind::paren, ")"}})},
      {"", {}},
      {"=", {}},
      {"= 1 + 2   ", tokens({{Kind::number, "1"}, {Kind::op, "+"}, {Kind::number, "2"}})},
      {"=SUM (1;2)", tokens({{Kind::function, "SUM"}, {Kind::number, "1"}, {Kind::separator, ","}, {Kind::number, "2"},
                             {Kind::paren, ")"}})},
      {"=_xlfn.CONCAT(1;2)", tokens({{Kind::function, "_XLFN.CONCAT"}, {Kind::number, "1"}, {Kind::separator, ","},
                                      {Kind::number, "2"}, {Kind::paren, ")"}})},
      {"=LOG10(1)", tokens({{Kind::function, "LOG10"}, {Kind::number, "1"}, {Kind::paren, ")"}})},
      {"=TRUE(1)", tokens({{Kind::function, "TRUE"}, {Kind::number, "1"}, {Kind::paren, ")"}})},
      {"=1E5+E5", tokens({{Kind::number, "1E5"}, {Kind::op, "+"}, {Kind::ref, "E5"}})},
      {"=1.5e3", tokens({{Kind::number, "1.5e3"}})},
      {"=Blad1!A1:B3+'Mijn blad'!$C$4",
       tokens({{Kind::ref, "Blad1!A1:B3"}, {Kind::op, "+"}, {Kind::ref, "'Mijn blad'!$C$4"}})},
      {"='Omzet 2024'!$A$1:b7", tokens({{Kind::ref, "'Omzet 2024'!$A$1:b7"}})},
      {"=50%", tokens({{Kind::number, "50"}, {Kind::op, "%"}})},
      {"=a1<>b1", tokens({{Kind::ref, "a1"}, {Kind::op, "<>"}, {Kind::ref, "b1"}})},
      {"1+1", tokens({{Kind::number, "1"}, {Kind::op, "+"}, {Kind::number, "1"}})},
  };
  for (const auto& c : cases) EXPECT_EQ(FormulaEvaluator::tokenize(c.formula), c.expected) << c.formula;
}

TEST(FormulaTokenizer, RefusesTextNoTokenMatches) {
  // One unmatched piece refuses the whole formula, even when valid tokens come before it. The
  // newline in "=1+\n" is refused although the trailing spaces of "= 1 + 2   " are dropped.
  for (const char* formula : {"=SUM( A1 : B2 )", "=A1.5", "=1.", "=A:A", "=#REF!", "={1,2}", "=1+\n", "=\"open",
                              "=MyName", "=A1 B1 ?"}) {
    EXPECT_THROW(FormulaEvaluator::tokenize(formula), Unsupported) << formula;
  }
}

// Nullopt stands for a refusal and an empty list for a formula without tokens, so the two stay
// distinct. Only Unsupported is caught; another exception escapes and fails the test.
std::optional<std::vector<FormulaToken>> outcome(std::vector<FormulaToken> (*tokenizer)(std::string_view),
                                                 const std::string& formula) {
  try {
    return tokenizer(formula);
  } catch (const Unsupported&) {
    return std::nullopt;
  }
}

// The fast ASCII scanner must cut every formula exactly as the pattern does:
// the same tokens, or the same refusal.
TEST(FormulaTokenizer, AsciiScannerAgreesWithThePatternOnGeneratedFormulas) {
  // The pieces are all ASCII, because withAsciiScanner is called here without going through
  // tokenize. Many are fragments, such as "A1:", "2e" or a lone quote, so that joining them gives
  // near misses as well as valid tokens.
  const std::vector<std::string> pieces = {
      "A1", "$B$2", "b7", "XFD1", "ABCD1", "A1:B2", "A1:", ":B2", "Blad1!", "'Mijn blad'!", "''!", "'x'",
      "SUM", "sum", "(", ")", "IF", "TRUE", "false", "TRUEX", "1", "1.5", "1.", ".5", "1E5", "1e-3", "E5", "2e",
      "\"", "\"\"", "\"a\"", "\"a\"\"b\"", " ", "\t", "\n", "\f", "\v", "+", "-", "*", "/", "^", "&", "=", "<", ">",
      "<>", "<=", ">=", "%", ",", ";", "!", "_x", "x.y", "$", "#", "{", "A1(", "LOG10(", "_xlfn.CONCAT(", "9A"};
  // The fixed seed repeats the same formulas on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 8);
  for (int round = 0; round < 30'000; ++round) {
    std::string formula;
    for (int i = length(random); i > 0; --i) formula += pieces[pick(random)];
    const auto fast = outcome(&formula_tokens::withAsciiScanner, formula);
    const auto reference = outcome(&formula_tokens::withPattern, formula);
    ASSERT_EQ(fast.has_value(), reference.has_value()) << "[" << formula << "]";
    if (fast) {
      ASSERT_EQ(*fast, *reference) << "[" << formula << "]";
    }
  }
}

TEST(FormulaTokenizer, NonAsciiFormulasGoThroughThePattern) {
  EXPECT_EQ(FormulaEvaluator::tokenize("='Überblick'!A1&\"ü\""),
            tokens({{Kind::ref, "'Überblick'!A1"}, {Kind::op, "&"}, {Kind::string, "ü"}}));
  // \d is any decimal digit: Arabic-Indic digits form a number token.
  EXPECT_EQ(FormulaEvaluator::tokenize("=\u0661\u0662"), tokens({{Kind::number, "\u0661\u0662"}}));
}

}  // namespace
}  // namespace corvane::office
