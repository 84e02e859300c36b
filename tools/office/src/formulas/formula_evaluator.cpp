#include "corvane/office/formulas/formula_evaluator.h"

#include <charconv>
#include <cmath>

#include <algorithm>

#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"

namespace corvane::office {
namespace {

// References are followed by recursion; a chain longer than this (a column
// of running totals) is suspended and its deepest cell computed first, so the
// stack stays bounded however long the chain.
constexpr int kMaxReferenceDepth = 200;
// Nested parentheses, prefix signs and function calls within one formula.
constexpr int kMaxParseDepth = 256;
// Parser nesting over the whole reference chain; past it the chain is
// suspended like an over-long one.
constexpr int kMaxChainParseDepth = 2000;

// Raised when the reference chain grows too deep; names the cell that should
// be computed first. Never leaves the evaluator.
struct ChainTooDeep {
  std::string sheet;
  std::string reference;
};

}  // namespace

// One evaluation of one workbook.
class FormulaEvaluator::Run {
 public:
  Run(const WorkbookSheets& input, const EvaluationLimits& limits) : limits_(limits) {
    for (const auto& [name, cells] : input) {
      sheets_[name] = &cells;
      sheetNames_.push_back(name);
    }
  }

  Outcome evaluateAll(const WorkbookSheets& input) {
    std::size_t formulas = 0;
    for (const auto& [name, cells] : sheets_)
      for (const auto& [reference, cell] : *cells) formulas += cell.formula ? 1 : 0;
    results_.reserve(formulas);
    cells_.reserve(formulas);
    for (const auto& [name, cells] : input) {
      // The map of this name that evaluation reads (a later sheet of the same
      // name replaces an earlier one).
      const SheetCellMap* effective = sheets_.at(name);
      for (const std::string* reference : formulaCellsInReadingOrder(*effective)) evaluateWithoutDeepStack(name, *reference);
    }
    return Outcome{std::move(results_), workLimitReached_};
  }

 private:
  // Formulas mostly refer to cells above and to the left of them; visiting
  // cells row by row lets most references find their value computed already,
  // which keeps reference chains short. The results do not depend on it.
  static std::vector<const std::string*> formulaCellsInReadingOrder(const SheetCellMap& cells) {
    struct Entry {
      std::int64_t row;
      std::int64_t column;
      const std::string* reference;
    };
    std::vector<Entry> entries;
    for (const auto& [reference, cell] : cells) {
      if (!cell.formula) continue;
      std::size_t i = 0;
      while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') ++i;
      std::int64_t row = 0;
      for (std::size_t j = i; j < reference.size() && row < kMaxRow * 10; ++j)
        row = (reference[j] >= '0' && reference[j] <= '9') ? row * 10 + (reference[j] - '0') : row;
      entries.push_back({row, columnNumber(std::string_view(reference).substr(0, std::min<std::size_t>(i, 4))),
                         &reference});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.row != b.row) return a.row < b.row;
      if (a.column != b.column) return a.column < b.column;
      return *a.reference < *b.reference;
    });
    std::vector<const std::string*> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.reference);
    return out;
  }

  // Evaluates one cell, computing the cells of over-long reference chains
  // first, deepest first, instead of recursing through all of them.
  void evaluateWithoutDeepStack(const std::string& sheet, const std::string& reference) {
    std::vector<std::pair<std::string, std::string>> stack{{sheet, reference}};
    while (!stack.empty()) {
      const auto [topSheet, topReference] = stack.back();
      if (suspended_ > 0) {
        const SheetCell* top = formulaCell(topSheet, topReference);
        if (Tracked* tracked = top != nullptr ? cells_.find(top) : nullptr;
            tracked != nullptr && tracked->state == State::suspended) {
          tracked->state = State::untracked;
          --suspended_;
        }
      }
      try {
        depth_ = 0;
        parseDepth_ = 0;
        evaluateCell(topSheet, topReference);
        stack.pop_back();
      } catch (const ChainTooDeep& deeper) {
        if (const SheetCell* top = formulaCell(topSheet, topReference); top != nullptr) {
          cells_.at(top).state = State::suspended;
          ++suspended_;
        }
        stack.emplace_back(deeper.sheet, deeper.reference);
      } catch (const Error&) {
        stack.pop_back();
      }
    }
  }

  // The formula cell at that place; none for a value cell or no cell.
  const SheetCell* formulaCell(const std::string& sheet, const std::string& reference) const {
    const auto sheetIt = sheets_.find(sheet);
    if (sheetIt == sheets_.end()) return nullptr;
    const auto cellIt = sheetIt->second->find(reference);
    if (cellIt == sheetIt->second->end() || !cellIt->second.formula) return nullptr;
    return &cellIt->second;
  }

  CellValue evaluateCell(const std::string& sheet, const std::string& reference) {
    const auto sheetIt = sheets_.find(sheet);
    if (sheetIt == sheets_.end()) return CellValue::null();
    const auto cellIt = sheetIt->second->find(reference);
    if (cellIt == sheetIt->second->end()) return CellValue::null();
    const SheetCell& cell = cellIt->second;
    if (!cell.formula) return cell.value;
    // Formula cells are tracked by their address in the input, which stays
    // put for the whole evaluation: cheaper to look up than "Sheet!A1".
    if (const Tracked* tracked = cells_.find(&cell); tracked != nullptr && tracked->state != State::untracked) {
      if (tracked->state == State::computed) return *tracked->value;
      // Under way, suspended, or failed before: a cycle or a dependency on a
      // failed cell.
      throw Unsupported();
    }
    if (depth_ >= kMaxReferenceDepth || parseDepth_ >= kMaxChainParseDepth) throw ChainTooDeep{sheet, reference};
    // Undone on every way out; a suspended chain (ChainTooDeep) passes
    // through without being caught, so it costs one unwinding, not one per
    // level.
    struct Pending {
      Run& run;
      const SheetCell* cell;
      bool done = false;
      Pending(Run& r, const SheetCell* c) : run(r), cell(c) {
        run.cells_.at(cell).state = State::pending;
        ++run.depth_;
      }
      ~Pending() {
        --run.depth_;
        if (!done) run.cells_.at(cell).state = State::untracked;
      }
      Pending(const Pending&) = delete;
      Pending& operator=(const Pending&) = delete;
    };
    try {
      Pending pending(*this, &cell);
      CellValue value = evaluateFormula(*cell.formula, sheet);
      pending.done = true;
      Tracked& tracked = cells_.at(&cell);
      tracked.state = State::computed;
      // Values in an unordered map stay where they are as it grows.
      tracked.value = &results_.emplace(sheet + "!" + reference, value).first->second;
      return value;
    } catch (const ChainTooDeep&) {
      throw;
    } catch (const Error&) {
      cells_.at(&cell).state = State::failed;
      throw Unsupported();
    }
  }

  CellValue evaluateFormula(const std::string& formula, const std::string& sheet) {
    // Keeps the parser state of the formula further up the reference chain
    // and puts it back however this one ends.
    struct SavedParser {
      Run& run;
      std::vector<FormulaToken> tokens;
      std::size_t position;
      const std::string* sheet;
      int base;
      explicit SavedParser(Run& r)
          : run(r), tokens(std::move(r.tokens_)), position(r.position_), sheet(r.currentSheet_), base(r.formulaBaseDepth_) {}
      ~SavedParser() {
        run.tokens_ = std::move(tokens);
        run.position_ = position;
        run.currentSheet_ = sheet;
        run.formulaBaseDepth_ = base;
      }
      SavedParser(const SavedParser&) = delete;
      SavedParser& operator=(const SavedParser&) = delete;
    } saved(*this);
    tokens_ = tokenize(formula);
    position_ = 0;
    currentSheet_ = &sheet;
    formulaBaseDepth_ = parseDepth_;
    Evaluated value = parseComparison();
    if (position_ != tokens_.size()) throw Unsupported();
    if (value.isRange()) throw FormulaFailure("#VALUE!");
    if (value.scalar.isNumber() && !std::isfinite(value.scalar.numberPayload())) throw FormulaFailure("#NUM!");
    return std::move(value.scalar);
  }

  // ---- tokens -----------------------------------------------------------

  const FormulaToken* peek() const { return position_ < tokens_.size() ? &tokens_[position_] : nullptr; }
  const FormulaToken* nextToken() {
    const FormulaToken* token = peek();
    ++position_;
    return token;
  }
  // Takes the operator the caller just found with atOperator().
  std::string takeOperator() { return tokens_[position_++].text; }
  bool atOperator(std::initializer_list<std::string_view> ops) const {
    const FormulaToken* token = peek();
    if (!token || token->kind != FormulaToken::Kind::op) return false;
    for (const auto op : ops)
      if (token->text == op) return true;
    return false;
  }
  bool atParen(std::string_view paren) const {
    const FormulaToken* token = peek();
    return token && token->kind == FormulaToken::Kind::paren && token->text == paren;
  }
  bool atSeparator() const {
    const FormulaToken* token = peek();
    return token && token->kind == FormulaToken::Kind::separator;
  }

  static const CellValue& scalarOperand(const Evaluated& value) {
    if (value.isRange()) throw FormulaFailure("#VALUE!");
    return value.scalar;
  }
  static double numberOperand(const Evaluated& value) { return numberValue(scalarOperand(value)); }

  // Counts parser nesting; a formula nested deeper than kMaxParseDepth is
  // unsupported.
  struct DepthGuard {
    explicit DepthGuard(Run& run) : run_(run) {
      if (++run_.parseDepth_ - run_.formulaBaseDepth_ > kMaxParseDepth) {
        --run_.parseDepth_;
        throw Unsupported();
      }
    }
    ~DepthGuard() { --run_.parseDepth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    Run& run_;
  };

  // ---- grammar ----------------------------------------------------------

  Evaluated parseComparison() {
    DepthGuard guard(*this);
    Evaluated left = parseConcatenation();
    while (atOperator({"=", "<>", "<", ">", "<=", ">="})) {
      const std::string op = takeOperator();
      Evaluated right = parseConcatenation();
      left = Evaluated::ofScalar(CellValue::boolean(compare(op, scalarOperand(left), scalarOperand(right))));
    }
    return left;
  }

  static bool compare(const std::string& op, const CellValue& a, const CellValue& b) {
    if (a.isNumber() || b.isNumber()) return formula_text::holds(op, numberValue(a), numberValue(b));
    return formula_text::holds(op, formula_text::compareWithoutCase(formula_text::of(a), formula_text::of(b)));
  }

  Evaluated parseConcatenation() {
    Evaluated left = parseAdditive();
    while (atOperator({"&"})) {
      nextToken();
      Evaluated right = parseAdditive();
      left = Evaluated::ofScalar(
          CellValue::string(formula_text::of(scalarOperand(left)) + formula_text::of(scalarOperand(right))));
    }
    return left;
  }

  Evaluated parseAdditive() {
    Evaluated left = parseMultiplicative();
    while (atOperator({"+", "-"})) {
      const bool plus = takeOperator() == "+";
      Evaluated right = parseMultiplicative();
      const double a = numberOperand(left);
      const double b = numberOperand(right);
      left = Evaluated::ofScalar(CellValue::number(plus ? a + b : a - b));
    }
    return left;
  }

  Evaluated parseMultiplicative() {
    Evaluated left = parsePower();
    while (atOperator({"*", "/"})) {
      const bool times = takeOperator() == "*";
      Evaluated right = parsePower();
      if (times) {
        const double a = numberOperand(left);
        const double b = numberOperand(right);
        left = Evaluated::ofScalar(CellValue::number(a * b));
      } else {
        const double b = numberOperand(right);
        if (b == 0.0) throw FormulaFailure("#DIV/0!");
        left = Evaluated::ofScalar(CellValue::number(numberOperand(left) / b));
      }
    }
    return left;
  }

  Evaluated parsePower() {
    Evaluated left = parsePercent();
    while (atOperator({"^"})) {
      nextToken();
      Evaluated exponentValue = parsePrimary();
      double exponent = numberOperand(exponentValue);
      if (atOperator({"%"})) {
        nextToken();
        exponent /= 100.0;
      }
      left = Evaluated::ofScalar(CellValue::number(std::pow(numberOperand(left), exponent)));
    }
    return left;
  }

  Evaluated parsePercent() {
    Evaluated value = parsePrimary();
    if (atOperator({"%"})) {
      nextToken();
      return Evaluated::ofScalar(CellValue::number(numberOperand(value) / 100.0));
    }
    return value;
  }

  Evaluated parsePrimary() {
    DepthGuard guard(*this);
    const FormulaToken* token = nextToken();
    if (!token) throw Unsupported();
    switch (token->kind) {
      case FormulaToken::Kind::number: {
        double value = 0;
        const auto& text = token->text;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) value = 0;
        return Evaluated::ofScalar(CellValue::number(value));
      }
      case FormulaToken::Kind::string: return Evaluated::ofScalar(CellValue::string(token->text));
      case FormulaToken::Kind::boolean: return Evaluated::ofScalar(CellValue::boolean(token->text == "TRUE"));
      case FormulaToken::Kind::ref: return evaluateReference(token->text);
      case FormulaToken::Kind::function: {
        const std::string name = token->text;
        std::vector<Evaluated> arguments;
        if (!atParen(")")) {
          while (true) {
            arguments.push_back(parseComparison());
            if (!atSeparator()) break;
            nextToken();
          }
        }
        const FormulaToken* close = nextToken();
        if (!close || close->kind != FormulaToken::Kind::paren || close->text != ")") throw Unsupported();
        return Evaluated::ofScalar(callFunction(name, arguments));
      }
      case FormulaToken::Kind::paren: {
        if (token->text != "(") throw Unsupported();
        Evaluated inner = parseComparison();
        const FormulaToken* close = nextToken();
        if (!close || close->kind != FormulaToken::Kind::paren || close->text != ")") throw Unsupported();
        return inner;
      }
      case FormulaToken::Kind::op: {
        if (token->text != "-" && token->text != "+") throw Unsupported();
        const bool negate = token->text == "-";
        const double value = numberOperand(parsePercent());
        return Evaluated::ofScalar(CellValue::number(negate ? -value : value));
      }
      case FormulaToken::Kind::separator: throw Unsupported();
    }
    throw Unsupported();
  }

  // ---- references -------------------------------------------------------

  // The name as the workbook spells it; it lives as long as the run.
  const std::string& resolveSheetName(std::string_view prefix) const {
    if (prefix.empty()) return *currentSheet_;
    prefix.remove_suffix(1);  // the "!"
    if (!prefix.empty() && prefix.front() == '\'') prefix.remove_prefix(1);
    if (!prefix.empty() && prefix.back() == '\'') prefix.remove_suffix(1);
    const std::string wanted = formula_text::lowercased(prefix);
    for (const auto& name : sheetNames_)
      if (formula_text::lowercased(name) == wanted) return name;
    throw FormulaFailure("#REF!");
  }

  Evaluated evaluateReference(const std::string& text) {
    const auto bang = text.rfind('!');
    const std::string& sheet =
        bang == std::string::npos ? *currentSheet_ : resolveSheetName(std::string_view(text).substr(0, bang + 1));
    const std::string_view part = bang == std::string::npos ? std::string_view(text) : std::string_view(text).substr(bang + 1);
    std::string cleaned;
    cleaned.reserve(part.size());
    for (char c : part) {
      if (c == '$') continue;
      cleaned += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    // The non-empty pieces between colons; only one or two mean anything.
    std::vector<std::string> pieces;
    if (cleaned.find(':') == std::string::npos) {
      if (!cleaned.empty()) pieces.push_back(std::move(cleaned));
    } else {
      std::size_t start = 0;
      while (start <= cleaned.size()) {
        const auto colon = cleaned.find(':', start);
        auto piece = cleaned.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
    }
    if (pieces.size() == 2) {
      const auto [c1, r1] = parseCellReference(pieces[0]);
      const auto [c2, r2] = parseCellReference(pieces[1]);
      const auto [left, right] = std::minmax(c1, c2);
      const auto [top, bottom] = std::minmax(r1, r2);
      const auto area = static_cast<std::uint64_t>(right - left + 1) * static_cast<std::uint64_t>(bottom - top + 1);
      // A range beyond what is left of the budget fails its formula (and says
      // so through the outcome) without being enumerated.
      if (area > limits_.maxCellVisits - visits_) {
        workLimitReached_ = true;
        throw Unsupported();
      }
      visits_ += area;
      std::vector<CellValue> cells;
      cells.reserve(static_cast<std::size_t>(area));
      std::vector<std::string> letters;
      for (auto column = left; column <= right; ++column) letters.push_back(columnLetters(column));
      for (auto row = top; row <= bottom; ++row) {
        const std::string rowText = std::to_string(row);
        for (const auto& columnText : letters) cells.push_back(evaluateCell(sheet, columnText + rowText));
      }
      return Evaluated::ofRange(std::move(cells));
    }
    if (pieces.size() == 1) return Evaluated::ofScalar(evaluateCell(sheet, pieces[0]));
    throw Unsupported();
  }

  EvaluationLimits limits_;
  std::unordered_map<std::string, const SheetCellMap*> sheets_;
  std::vector<std::string> sheetNames_;
  FormulaResults results_;
  // The state of every formula cell whose computation has started.
  enum class State : std::uint8_t { untracked, pending, computed, failed, suspended };
  struct Tracked {
    State state = State::untracked;
    const CellValue* value = nullptr;  // in results_, once computed
  };
  // Formula cells by their address, in one open-addressing table sized for
  // every formula of the workbook up front: no allocation per cell.
  class CellStates {
   public:
    void reserve(std::size_t cells) {
      std::size_t capacity = 16;
      while (capacity < cells * 2) capacity *= 2;
      if (capacity > slots_.size()) rehash(capacity);
    }
    Tracked* find(const SheetCell* cell) {
      if (slots_.empty()) return nullptr;
      for (std::size_t i = slotOf(cell);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].cell == cell) return &slots_[i].tracked;
        if (slots_[i].cell == nullptr) return nullptr;
      }
    }
    // The entry of `cell`, made untracked when it has none.
    Tracked& at(const SheetCell* cell) {
      if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(16, slots_.size() * 2));
      std::size_t i = slotOf(cell);
      while (slots_[i].cell != cell && slots_[i].cell != nullptr) i = (i + 1) & (slots_.size() - 1);
      if (slots_[i].cell == nullptr) {
        slots_[i].cell = cell;
        ++used_;
      }
      return slots_[i].tracked;
    }

   private:
    struct Slot {
      const SheetCell* cell = nullptr;
      Tracked tracked;
    };
    std::size_t slotOf(const SheetCell* cell) const {
      // Cells next to each other in memory land in nearby slots (the input's
      // cells are mostly visited in the order they were made); the high bits
      // are folded in so that a regular spacing cannot pile cells up.
      const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cell)) >> 4;
      return static_cast<std::size_t>(bits ^ (bits >> 20) ^ (bits >> 40)) & (slots_.size() - 1);
    }
    void rehash(std::size_t capacity) {
      std::vector<Slot> old(capacity);
      old.swap(slots_);
      used_ = 0;
      for (const Slot& slot : old)
        if (slot.cell != nullptr) at(slot.cell) = slot.tracked;
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };
  CellStates cells_;
  std::size_t suspended_ = 0;
  std::uint64_t visits_ = 0;
  bool workLimitReached_ = false;
  int depth_ = 0;

  std::vector<FormulaToken> tokens_;
  std::size_t position_ = 0;
  const std::string* currentSheet_ = nullptr;
  int parseDepth_ = 0;
  int formulaBaseDepth_ = 0;
};

FormulaResults FormulaEvaluator::evaluateWorkbook(const WorkbookSheets& sheets) {
  return evaluateWorkbook(sheets, EvaluationLimits{}).results;
}

FormulaEvaluator::Outcome FormulaEvaluator::evaluateWorkbook(const WorkbookSheets& sheets,
                                                             const EvaluationLimits& limits) {
  Run run(sheets, limits);
  return run.evaluateAll(sheets);
}

}  // namespace corvane::office
