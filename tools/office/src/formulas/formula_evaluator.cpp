#include "corvane/office/formulas/formula_evaluator.h"

#include <charconv>
#include <cmath>

#include <algorithm>
#include <deque>

#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "formulas/formula_tokenizer.h"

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

// The column and row of a reference in the one spelling the cell maps use
// ("B7": upper-case letters, a row without leading zeros) and within the
// sheet's bounds; none for any other text. Only such cells are indexed by
// position; every other text is looked up as written.
std::optional<std::pair<std::int64_t, std::int64_t>> canonicalPosition(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && i < 4 && text[i] >= 'A' && text[i] <= 'Z') ++i;
  if (i == 0 || i > 3 || i == text.size() || text[i] == '0') return std::nullopt;
  std::int64_t row = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return std::nullopt;
    row = row * 10 + (text[j] - '0');
    if (row > kMaxRow) return std::nullopt;
  }
  const std::int64_t column = columnNumber(text.substr(0, i));
  if (column > kMaxColumn) return std::nullopt;
  return std::pair{column, row};
}

}  // namespace

// One evaluation of one workbook.
//
// The cell maps are keyed by text; looking every reference up by its text
// (and every formula's state up in a table of its own) dominated the cost. So each
// sheet's cells are indexed once by position (a plain grid when the sheet is
// dense, a hash of the position otherwise), and a cell's state lives beside
// its index entry. Texts in another spelling than the maps' own ("A01", "b7")
// keep being looked up as written, so every lookup finds what it found
// before.
class FormulaEvaluator::Run {
  // Raised when the reference chain grows too deep; names the cell that should
  // be computed first. Never leaves the evaluator.
  struct ChainTooDeep {
    std::uint32_t sheet;
    std::uint32_t slot;
  };

 public:
  Run(const WorkbookSheets& input, const EvaluationLimits& limits) : limits_(limits) {
    // A later sheet of the same name replaces an earlier one.
    std::unordered_map<std::string_view, std::uint32_t> byName;
    for (const auto& [name, cells] : input) {
      const auto [it, inserted] = byName.try_emplace(name, static_cast<std::uint32_t>(sheets_.size()));
      if (inserted) {
        sheets_.emplace_back();
        sheets_.back().name = &name;
      }
      sheets_[it->second].cells = &cells;
    }
    for (const auto& [name, cells] : input) {
      const std::uint32_t sheet = byName.at(name);
      inputOrder_.push_back(sheet);
      lowercasedNames_.emplace_back(formula_text::lowercased(name), sheet);
    }
    std::size_t formulas = 0;
    for (Sheet& sheet : sheets_) formulas += index(sheet);
    computed_.reserve(formulas);
  }

  Outcome evaluateAll() {
    for (const std::uint32_t sheet : inputOrder_)
      for (const std::uint32_t slot : sheets_[sheet].readingOrder) evaluateWithoutDeepStack(sheet, slot);
    FormulaResults results;
    results.reserve(computed_.size());
    for (Computed& c : computed_) {
      const Sheet& sheet = sheets_[c.sheet];
      const std::string_view reference = sheet.reference(*c.slot);
      std::string key;
      key.reserve(sheet.name->size() + 1 + reference.size());
      key.append(*sheet.name).append(1, '!').append(reference);
      results.emplace(std::move(key), std::move(c.value));
    }
    return Outcome{std::move(results), workLimitReached_};
  }

 private:
  // The state of every formula cell whose computation has started.
  enum class State : std::uint8_t { untracked, pending, computed, failed, suspended };
  // One cell of a sheet's map. The texts of its reference and formula are
  // copied next to each other while the map is walked once in its own order,
  // so that evaluation (in reading order) need not visit the map's entries
  // again: they lie in no useful order in memory.
  struct Slot {
    const SheetCell* cell = nullptr;
    // The formula's text follows the reference's.
    std::size_t textOffset = 0;
    std::size_t referenceLength = 0;
    std::size_t formulaLength = 0;
    std::uint32_t computed = 0;  // in computed_, once computed
    bool formula = false;
    State state = State::untracked;
  };
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;
  struct Sheet {
    const std::string* name = nullptr;
    const SheetCellMap* cells = nullptr;
    std::vector<Slot> slots;
    // The texts the slots name, in slot order.
    std::string texts;
    // Cells in the maps' own spelling by position: a grid over their
    // bounding box when it is not much larger than the number of cells...
    std::int64_t top = 0;
    std::int64_t left = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint32_t> grid;
    // ... otherwise an open-addressing table of (position, slot).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> table;
    // Formula cells spelled otherwise, found through their map.
    std::unordered_map<const SheetCell*, std::uint32_t> unindexed;
    // The formula cells in the order they are evaluated.
    std::vector<std::uint32_t> readingOrder;

    // The slot of an entry, its texts copied to `texts`.
    static Slot slotOf(const SheetCellMap::value_type& entry, std::string& texts) {
      Slot slot;
      slot.cell = &entry.second;
      slot.formula = entry.second.formula.has_value();
      slot.textOffset = texts.size();
      slot.referenceLength = entry.first.size();
      texts += entry.first;
      if (slot.formula) {
        slot.formulaLength = entry.second.formula->size();
        texts += *entry.second.formula;
      }
      return slot;
    }
    // Appends a slot whose texts are in `from`, moving them to `texts`.
    void addSlot(Slot slot, std::string_view from) {
      const std::size_t offset = texts.size();
      texts.append(from.substr(slot.textOffset, slot.referenceLength + slot.formulaLength));
      slot.textOffset = offset;
      slots.push_back(slot);
    }
    std::string_view reference(const Slot& slot) const {
      return std::string_view(texts).substr(slot.textOffset, slot.referenceLength);
    }
    std::string_view formula(const Slot& slot) const {
      return std::string_view(texts).substr(slot.textOffset + slot.referenceLength, slot.formulaLength);
    }
  };

  static std::uint64_t positionKey(std::int64_t column, std::int64_t row) {
    return (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(column);
  }
  static std::size_t tableSlot(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
  }

  // Indexes one sheet's cells and puts its formulas in reading order; gives
  // the number of formulas. Slots are laid out row by row, so that evaluation
  // walks them (and the cells they refer to, mostly nearby) in memory order.
  static std::size_t index(Sheet& sheet) {
    using Entry = SheetCellMap::value_type;
    struct Placed {
      std::int64_t column;
      std::int64_t row;
      Slot slot;
    };
    std::vector<Placed> placed;
    // Formulas mostly refer to cells above and to the left of them; visiting
    // cells row by row lets most references find their value computed
    // already, which keeps reference chains short. The order is by row, then
    // column, then text; for texts in another spelling the row is read from
    // their digits and the column from their leading capitals.
    struct Unplaced {
      std::int64_t row;
      std::int64_t column;
      const Entry* entry;
      Slot slot;
    };
    std::vector<Unplaced> unplaced;
    placed.reserve(sheet.cells->size());
    // The texts in the map's order, laid out again in slot order below so
    // that evaluation reads them front to back.
    std::string gathered;
    std::size_t formulas = 0;
    std::int64_t top = kMaxRow + 1, bottom = 0, left = kMaxColumn + 1, right = 0;
    for (const auto& entry : *sheet.cells) {
      const bool formula = entry.second.formula.has_value();
      formulas += formula ? 1 : 0;
      if (const auto position = canonicalPosition(entry.first)) {
        const auto [column, row] = *position;
        placed.push_back({column, row, Sheet::slotOf(entry, gathered)});
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
        continue;
      }
      // Value cells in another spelling are read from the map itself.
      if (!formula) continue;
      const std::string& reference = entry.first;
      std::size_t i = 0;
      while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') ++i;
      std::int64_t row = 0;
      for (std::size_t j = i; j < reference.size() && row < kMaxRow * 10; ++j)
        row = (reference[j] >= '0' && reference[j] <= '9') ? row * 10 + (reference[j] - '0') : row;
      unplaced.push_back(
          {row, columnNumber(std::string_view(reference).substr(0, std::min<std::size_t>(i, 4))), &entry, Sheet::slotOf(entry, gathered)});
    }

    sheet.slots.reserve(placed.size() + unplaced.size());
    sheet.texts.reserve(gathered.size());
    if (!placed.empty()) {
      const auto width = right - left + 1;
      const auto height = bottom - top + 1;
      const auto area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
      if (area <= 4 * static_cast<std::uint64_t>(placed.size()) + 4096) {
        sheet.top = top;
        sheet.left = left;
        sheet.width = width;
        sheet.height = height;
        sheet.grid.assign(static_cast<std::size_t>(area), kNoSlot);
        for (std::size_t k = 0; k < placed.size(); ++k) {
          const auto& p = placed[k];
          sheet.grid[static_cast<std::size_t>((p.row - top) * width + (p.column - left))] = static_cast<std::uint32_t>(k);
        }
        for (std::uint32_t& cell : sheet.grid) {
          if (cell == kNoSlot) continue;
          const Slot& slot = placed[cell].slot;
          cell = static_cast<std::uint32_t>(sheet.slots.size());
          sheet.addSlot(slot, gathered);
        }
      } else {
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
          return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::size_t capacity = 16;
        while (capacity < placed.size() * 2) capacity *= 2;
        sheet.table.assign(capacity, {0, kNoSlot});
        for (const auto& p : placed) {
          const auto key = positionKey(p.column, p.row);
          std::size_t i = tableSlot(key, capacity - 1);
          while (sheet.table[i].second != kNoSlot) i = (i + 1) & (capacity - 1);
          sheet.table[i] = {key, static_cast<std::uint32_t>(sheet.slots.size())};
          sheet.addSlot(p.slot, gathered);
        }
      }
    }
    const auto placedSlots = static_cast<std::uint32_t>(sheet.slots.size());

    std::sort(unplaced.begin(), unplaced.end(), [](const Unplaced& a, const Unplaced& b) {
      if (a.row != b.row) return a.row < b.row;
      if (a.column != b.column) return a.column < b.column;
      return a.entry->first < b.entry->first;
    });
    for (const auto& u : unplaced) {
      sheet.unindexed.emplace(&u.entry->second, static_cast<std::uint32_t>(sheet.slots.size()));
      sheet.addSlot(u.slot, gathered);
    }

    // The placed slots are in reading order already; the others are merged
    // in.
    sheet.readingOrder.reserve(formulas);
    std::uint32_t next = placedSlots;
    for (std::uint32_t slot = 0; slot < placedSlots; ++slot) {
      if (!sheet.slots[slot].formula) continue;
      if (next < sheet.slots.size()) {
        const std::string_view reference = sheet.reference(sheet.slots[slot]);
        const auto [slotColumn, slotRow] = *canonicalPosition(reference);
        // Named copies: a lambda cannot capture a structured binding in clang 14.
        const auto column = slotColumn;
        const auto row = slotRow;
        const auto before = [&](const Unplaced& u) {
          if (u.row != row) return u.row < row;
          if (u.column != column) return u.column < column;
          return std::string_view(u.entry->first) < reference;
        };
        while (next < sheet.slots.size() && before(unplaced[next - placedSlots])) sheet.readingOrder.push_back(next++);
      }
      sheet.readingOrder.push_back(slot);
    }
    while (next < sheet.slots.size()) sheet.readingOrder.push_back(next++);
    return formulas;
  }

  // The slot of the cell in the maps' own spelling at that position, or
  // kNoSlot.
  static std::uint32_t slotAt(const Sheet& sheet, std::int64_t column, std::int64_t row) {
    if (!sheet.grid.empty()) {
      if (row < sheet.top || row >= sheet.top + sheet.height || column < sheet.left || column >= sheet.left + sheet.width)
        return kNoSlot;
      return sheet.grid[static_cast<std::size_t>((row - sheet.top) * sheet.width + (column - sheet.left))];
    }
    if (sheet.table.empty()) return kNoSlot;
    const auto key = positionKey(column, row);
    const std::size_t mask = sheet.table.size() - 1;
    for (std::size_t i = tableSlot(key, mask);; i = (i + 1) & mask) {
      if (sheet.table[i].second == kNoSlot) return kNoSlot;
      if (sheet.table[i].first == key) return sheet.table[i].second;
    }
  }

  // Evaluates one cell, computing the cells of over-long reference chains
  // first, deepest first, instead of recursing through all of them.
  void evaluateWithoutDeepStack(std::uint32_t sheet, std::uint32_t slot) {
    chainStack_.clear();
    chainStack_.push_back({sheet, slot});
    while (!chainStack_.empty()) {
      const ChainTooDeep top = chainStack_.back();
      Slot& topSlot = sheets_[top.sheet].slots[top.slot];
      const bool formula = topSlot.formula;
      if (suspended_ > 0 && formula && topSlot.state == State::suspended) {
        topSlot.state = State::untracked;
        --suspended_;
      }
      try {
        depth_ = 0;
        parseDepth_ = 0;
        evaluateSlot(top.sheet, top.slot);
        chainStack_.pop_back();
      } catch (const ChainTooDeep& deeper) {
        if (formula) {
          topSlot.state = State::suspended;
          ++suspended_;
        }
        chainStack_.push_back(deeper);
      } catch (const Error&) {
        chainStack_.pop_back();
      }
    }
  }

  // The value of the cell at that position; null where there is no cell.
  CellValue cellAt(std::uint32_t sheet, std::int64_t column, std::int64_t row) {
    const std::uint32_t slot = slotAt(sheets_[sheet], column, row);
    if (slot == kNoSlot) return CellValue::null();
    return evaluateSlot(sheet, slot);
  }

  // The value of the cell of that reference text (upper case, no "$").
  CellValue cellNamed(std::uint32_t sheet, std::string_view reference) {
    if (const auto position = canonicalPosition(reference)) return cellAt(sheet, position->first, position->second);
    const Sheet& s = sheets_[sheet];
    const auto it = s.cells->find(std::string(reference));
    if (it == s.cells->end()) return CellValue::null();
    if (!it->second.formula) return it->second.value;
    return evaluateSlot(sheet, s.unindexed.at(&it->second));
  }

  CellValue evaluateSlot(std::uint32_t sheetIndex, std::uint32_t slotIndex) {
    Sheet& sheet = sheets_[sheetIndex];
    Slot& slot = sheet.slots[slotIndex];
    if (!slot.formula) return slot.cell->value;
    if (slot.state != State::untracked) {
      if (slot.state == State::computed) return computed_[slot.computed].value;
      // Under way, suspended, or failed before: a cycle or a dependency on a
      // failed cell.
      throw Unsupported();
    }
    if (depth_ >= kMaxReferenceDepth || parseDepth_ >= kMaxChainParseDepth) throw ChainTooDeep{sheetIndex, slotIndex};
    // Undone on every way out; a suspended chain (ChainTooDeep) passes
    // through without being caught, so it costs one unwinding, not one per
    // level.
    struct Pending {
      Run& run;
      Slot& slot;
      bool done = false;
      Pending(Run& r, Slot& s) : run(r), slot(s) {
        slot.state = State::pending;
        ++run.depth_;
      }
      ~Pending() {
        --run.depth_;
        if (!done) slot.state = State::untracked;
      }
      Pending(const Pending&) = delete;
      Pending& operator=(const Pending&) = delete;
    };
    try {
      Pending pending(*this, slot);
      CellValue value = evaluateFormula(sheet.formula(slot), sheetIndex);
      pending.done = true;
      slot.state = State::computed;
      // Kept in the order computed; the results map is filled from them at
      // the end, in that order, in one tight loop.
      slot.computed = static_cast<std::uint32_t>(computed_.size());
      computed_.push_back({sheetIndex, &slot, value});
      return value;
    } catch (const ChainTooDeep&) {
      throw;
    } catch (const Error&) {
      slot.state = State::failed;
      throw Unsupported();
    }
  }

  CellValue evaluateFormula(std::string_view formula, std::uint32_t sheet) {
    // Keeps the parser state of the formula further up the reference chain
    // and puts it back however this one ends.
    struct SavedParser {
      Run& run;
      std::vector<FormulaToken>* tokens;
      std::size_t position;
      std::uint32_t sheet;
      int base;
      explicit SavedParser(Run& r)
          : run(r), tokens(r.tokens_), position(r.position_), sheet(r.currentSheet_), base(r.formulaBaseDepth_) {
        ++run.formulaNesting_;
      }
      ~SavedParser() {
        --run.formulaNesting_;
        run.tokens_ = tokens;
        run.position_ = position;
        run.currentSheet_ = sheet;
        run.formulaBaseDepth_ = base;
      }
      SavedParser(const SavedParser&) = delete;
      SavedParser& operator=(const SavedParser&) = delete;
    } saved(*this);
    // One token buffer per level of the reference chain, reused from formula
    // to formula (a deque: the buffers stay put as it grows).
    while (tokenBuffers_.size() < formulaNesting_) tokenBuffers_.emplace_back();
    tokens_ = &tokenBuffers_[formulaNesting_ - 1];
    position_ = 0;
    formula_tokens::tokenizeInto(formula, *tokens_);
    currentSheet_ = sheet;
    formulaBaseDepth_ = parseDepth_;
    Evaluated value = parseComparison();
    if (position_ != tokens_->size()) throw Unsupported();
    if (value.isRange()) throw FormulaFailure("#VALUE!");
    if (value.scalar.isNumber() && !std::isfinite(value.scalar.numberPayload())) throw FormulaFailure("#NUM!");
    return std::move(value.scalar);
  }

  // ---- tokens -----------------------------------------------------------

  const FormulaToken* peek() const { return position_ < tokens_->size() ? &(*tokens_)[position_] : nullptr; }
  const FormulaToken* nextToken() {
    const FormulaToken* token = peek();
    ++position_;
    return token;
  }
  // Takes the operator the caller just found with atOperator().
  std::string takeOperator() { return (*tokens_)[position_++].text; }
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

  // The sheet a "Sheet!" prefix names: the first of that name without case,
  // in the workbook's order.
  std::uint32_t resolveSheet(std::string_view prefix) const {
    if (prefix.empty()) return currentSheet_;
    prefix.remove_suffix(1);  // the "!"
    if (!prefix.empty() && prefix.front() == '\'') prefix.remove_prefix(1);
    if (!prefix.empty() && prefix.back() == '\'') prefix.remove_suffix(1);
    const std::string wanted = formula_text::lowercased(prefix);
    for (const auto& [name, sheet] : lowercasedNames_)
      if (name == wanted) return sheet;
    throw FormulaFailure("#REF!");
  }

  Evaluated evaluateReference(const std::string& text) {
    const auto bang = text.rfind('!');
    const std::uint32_t sheet =
        bang == std::string::npos ? currentSheet_ : resolveSheet(std::string_view(text).substr(0, bang + 1));
    const std::string_view part = bang == std::string::npos ? std::string_view(text) : std::string_view(text).substr(bang + 1);
    std::string cleaned;
    cleaned.reserve(part.size());
    for (char c : part) {
      if (c == '$') continue;
      cleaned += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    // The non-empty pieces between colons; only one or two mean anything.
    std::string_view pieces[2];
    std::size_t count = 0;
    {
      const std::string_view all(cleaned);
      std::size_t start = 0;
      while (start <= all.size()) {
        const auto colon = all.find(':', start);
        const auto piece = all.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (!piece.empty()) {
          if (count < 2) pieces[count] = piece;
          ++count;
        }
        if (colon == std::string_view::npos) break;
        start = colon + 1;
      }
    }
    if (count == 2) {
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
      for (auto row = top; row <= bottom; ++row)
        for (auto column = left; column <= right; ++column) cells.push_back(cellAt(sheet, column, row));
      return Evaluated::ofRange(std::move(cells));
    }
    if (count == 1) return Evaluated::ofScalar(cellNamed(sheet, pieces[0]));
    throw Unsupported();
  }

  EvaluationLimits limits_;
  // Every sheet once (by name); the sheets in the workbook's order; their
  // names in lower case for "Sheet!" prefixes.
  std::vector<Sheet> sheets_;
  std::vector<std::uint32_t> inputOrder_;
  std::vector<std::pair<std::string, std::uint32_t>> lowercasedNames_;
  struct Computed {
    std::uint32_t sheet;
    const Slot* slot;
    CellValue value;
  };
  std::vector<Computed> computed_;
  std::vector<ChainTooDeep> chainStack_;
  std::size_t suspended_ = 0;
  std::uint64_t visits_ = 0;
  bool workLimitReached_ = false;
  int depth_ = 0;

  std::deque<std::vector<FormulaToken>> tokenBuffers_;
  std::size_t formulaNesting_ = 0;
  std::vector<FormulaToken>* tokens_ = nullptr;
  std::size_t position_ = 0;
  std::uint32_t currentSheet_ = 0;
  int parseDepth_ = 0;
  int formulaBaseDepth_ = 0;
};

FormulaResults FormulaEvaluator::evaluateWorkbook(const WorkbookSheets& sheets) {
  return evaluateWorkbook(sheets, EvaluationLimits{}).results;
}

FormulaEvaluator::Outcome FormulaEvaluator::evaluateWorkbook(const WorkbookSheets& sheets,
                                                             const EvaluationLimits& limits) {
  Run run(sheets, limits);
  return run.evaluateAll();
}

}  // namespace corvane::office
