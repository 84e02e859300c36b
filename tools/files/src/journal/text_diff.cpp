/*
 * Finds the line differences of two byte texts with a Myers search, turns them into hunks, and
 * applies a hunk to a text that may have moved on. Lines keep their line feeds and become
 * integers, and shortestRuns finds the added, removed and kept runs that diff, byteHunks and
 * lineCounts build on. revertHunk computes the hunks of a before and an after text again, picks
 * one, inverts it and hands it to apply. An empty optional means that the budget ran out or that a
 * hunk did not match.
 */
#include "corvane/files/text_diff.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "corvane/files/file_paths.h"

namespace corvane::files {

namespace {

// The edit graph's run nodes live in a pool with reference counts: paths
// share their history, a dropped path frees the runs only it held, and
// releasing a long chain is a loop, not a recursion.
class NodePool {
 public:
  static constexpr std::int32_t kNone = -1;

  // A run of `count` lines, kept when both flags are false. Chains lead from the newest run back
  // to the oldest; refs counts the path states and later nodes that point here.
  struct Node {
    std::int64_t count = 0;
    bool added = false;
    bool removed = false;
    std::int32_t previous = kNone;
    std::int32_t refs = 0;
  };

  // A new node holding one reference, which the caller owns; takes a new
  // reference on `previous`.
  std::int32_t make(std::int64_t count, bool added, bool removed, std::int32_t previous) {
    std::int32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::int32_t>(nodes_.size());
      nodes_.emplace_back();
    }
    retain(previous);
    nodes_[static_cast<std::size_t>(index)] = Node{count, added, removed, previous, 1};
    return index;
  }

  void retain(std::int32_t index) {
    if (index != kNone) ++at(index).refs;
  }

  void release(std::int32_t index) {
    while (index != kNone) {
      Node& node = at(index);
      // A freed node gives up its own reference on its predecessor, so the loop goes on until it
      // meets a node that is still shared.
      if (--node.refs > 0) return;
      const std::int32_t previous = node.previous;
      free_.push_back(index);
      index = previous;
    }
  }

  // The reference lasts only until the next make, which can grow nodes_ and move the nodes.
  Node& at(std::int32_t index) { return nodes_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<Node> nodes_;
  std::vector<std::int32_t> free_;
};

// The furthest point of one diagonal; owns one reference on `last`.
struct PathState {
  // Index of the last old line used, -1 before the first. The new text's index is not stored: on
  // diagonal k it is oldPos - k.
  std::int64_t oldPos = -1;
  std::int32_t last = NodePool::kNone;
  bool present = false;
};

// One run of the edit script: `count` lines added, removed, or kept.
struct Run {
  std::int64_t count = 0;
  bool added = false;
  bool removed = false;
};

std::vector<Run> runsOf(NodePool& pool, std::int32_t last) {
  std::vector<Run> runs;
  for (std::int32_t node = last; node != NodePool::kNone; node = pool.at(node).previous) {
    const NodePool::Node& n = pool.at(node);
    runs.push_back(Run{n.count, n.added, n.removed});
  }
  std::reverse(runs.begin(), runs.end());
  return runs;
}

// A byte text's lines as views of it, each with its line feed.
std::vector<std::string_view> lineViews(std::string_view bytes) {
  // A last line without a line feed is kept as it is, so it differs from the same line with one.
  // An empty text gives no lines.
  std::vector<std::string_view> lines;
  // Room for lines of about 40 bytes, so a large text grows its list rarely.
  lines.reserve(bytes.size() / 40 + 1);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const void* newline = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
    if (newline == nullptr) {
      lines.push_back(bytes.substr(start));
      break;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data());
    lines.push_back(bytes.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> viewsOf(const std::vector<TextDiff::Line>& lines) {
  return {lines.begin(), lines.end()};
}

// Lines as small integers, so the search compares numbers. Equal numbers
// exactly when the bytes are equal.
void internLines(const std::vector<std::string_view>& oldLines, const std::vector<std::string_view>& newLines,
                 std::vector<std::uint32_t>& oldIds, std::vector<std::uint32_t>& newIds) {
  // An open-addressing table of the distinct lines: a node-based map spent
  // most of a large diff's time allocating. A slot is eight bytes (part of
  // the hash and the id + 1, 0 for an empty slot), so the table of a large
  // diff stays small; the lines themselves are found by id.
  const std::size_t total = oldLines.size() + newLines.size();
  // Stays a power of two, so that a mask can pick the slot: 100 lines ask for 151 slots and get
  // 256.
  std::size_t capacity = 16;
  // At least half as many slots again as lines, so the table is never more
  // than two thirds full even when every line differs; most new lines are
  // matched in step below and never placed, and a smaller table is fewer
  // fresh pages for a short process to fault in.
  while (capacity < total + total / 2 + 1) capacity *= 2;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t idPlusOne = 0;
  };
  std::vector<Slot> table(capacity);
  std::vector<const std::string_view*> lineOf;
  lineOf.reserve(total);
  // Linear probing: the low bits choose the first slot and the bits above 32 are the tag. The
  // bytes are compared when the tags agree, so a tag shared by chance cannot merge two lines. The
  // loop ends because the table keeps empty slots.
  const auto intern = [&](const std::string_view& line, std::size_t hash) -> std::uint32_t {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t at = hash & (capacity - 1);
    for (;;) {
      Slot& slot = table[at];
      if (slot.idPlusOne == 0) {
        lineOf.push_back(&line);
        slot = Slot{tag, static_cast<std::uint32_t>(lineOf.size())};
        return slot.idPlusOne - 1;
      }
      if (slot.hash == tag && *lineOf[slot.idPlusOne - 1] == line) return slot.idPlusOne - 1;
      at = (at + 1) & (capacity - 1);
    }
  };
  const auto hashOf = [](std::string_view line) { return std::hash<std::string_view>{}(line); };
  // Every old line is looked up: the slots of the lines a few ahead are
  // fetched while this one is placed, so a large text's lookups wait on
  // memory together rather than one after the other.
  constexpr std::size_t kAhead = 8;
  std::size_t ahead[kAhead];
  const std::size_t lines = oldLines.size();
  for (std::size_t i = 0; i < std::min(kAhead, lines); ++i) {
    ahead[i] = hashOf(oldLines[i]);
    __builtin_prefetch(&table[ahead[i] & (capacity - 1)]);
  }
  oldIds.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t hash = ahead[i % kAhead];
    if (i + kAhead < lines) {
      ahead[i % kAhead] = hashOf(oldLines[i + kAhead]);
      __builtin_prefetch(&table[ahead[i % kAhead] & (capacity - 1)]);
    }
    oldIds.push_back(intern(oldLines[i], hash));
  }
  // Most lines of the new text are the old text's lines in the same order:
  // each is first compared with the old line after the last one matched,
  // whose number it then shares, and looked up only when that differs.
  // The guess follows the old line a lookup found, so a changed or
  // inserted line costs one lookup and the next line is in step again.
  newIds.reserve(newLines.size());
  // Ids below this one were first met in the old text.
  const std::size_t oldDistinct = lineOf.size();
  std::size_t guess = 0;
  for (const auto& line : newLines) {
    if (guess < oldLines.size() && oldLines[guess] == line) {
      newIds.push_back(oldIds[guess]);
      ++guess;
      continue;
    }
    // With old a, b, c and new a, x, b, c, the lookup finds x to be new, the guess stays at b, and
    // b and c match without a lookup. For a line known from the old text the guess moves behind
    // its first occurrence. A wrong guess only costs a lookup, since the bytes decide.
    const std::uint32_t id = intern(line, hashOf(line));
    newIds.push_back(id);
    if (id < oldDistinct) guess = static_cast<std::size_t>(lineOf[id] - oldLines.data()) + 1;
  }
}

std::string_view withoutPrefix(std::string_view line) {
  return line.empty() ? line : line.substr(1);
}

// Unlike lineViews, drops the line feeds and keeps what follows the last one: a text ending in a
// line feed has an empty last piece, and an empty text is one empty piece. Joining with line feeds
// gives the text back.
std::vector<std::string_view> splitPieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// What takes the place of the pieces from the tried position through lastConsumed. For an
// insertion without leading context lastConsumed is one less than the position, so nothing is
// replaced.
struct Fit {
  std::vector<std::string_view> lines;
  std::int64_t lastConsumed = -1;
};

// Context and removed lines must equal the pieces byte for byte. A position just past the last
// piece is allowed, for additions at the end.
std::optional<Fit> fitAt(const TextDiff::ByteHunk& hunk, std::int64_t position,
                         const std::vector<std::string_view>& pieces) {
  if (position < 0 || position > static_cast<std::int64_t>(pieces.size())) return std::nullopt;
  Fit fit;
  std::int64_t t = position;
  std::int64_t trailing = 0;
  const auto pieceMatches = [&](std::string_view content) {
    return t >= 0 && t < static_cast<std::int64_t>(pieces.size()) &&
           pieces[static_cast<std::size_t>(t)] == content;
  };
  for (const auto& line : hunk.lines) {
    const char op = line.empty() ? ' ' : line.front();
    const std::string_view content = withoutPrefix(line);
    if (op == ' ') {
      if (!pieceMatches(content)) return std::nullopt;
      fit.lines.push_back(content);
      ++t;
      ++trailing;
    } else if (op == '-') {
      if (!pieceMatches(content)) return std::nullopt;
      ++t;
      trailing = 0;
    } else if (op == '+') {
      fit.lines.push_back(content);
      trailing = 0;
    }
  }
  // Context after the last change is checked but not replaced. At position 4 the lines " a", "-b",
  // "+c", " d" move t to 7 with one trailing, so the fit holds a and c, and lastConsumed is 7 - 1
  // - 1 = 5.
  fit.lines.resize(fit.lines.size() - static_cast<std::size_t>(trailing));
  fit.lastConsumed = t - trailing - 1;
  return fit;
}

}  // namespace

std::string repairUTF8(std::string_view bytes) { return decodeUTF8Lossy(bytes); }

// ---- TextDiff ------------------------------------------------------------------

const std::string& TextDiff::noNewlineMarker() {
  static const std::string marker = "\\ No newline at end of file";
  return marker;
}

std::vector<TextDiff::Line> TextDiff::splitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

namespace {

// The Myers search over the two texts' lines; none when the budget runs out.
std::optional<std::vector<Run>> shortestRuns(const std::vector<std::string_view>& oldLines,
                                             const std::vector<std::string_view>& newLines, TextDiff::Budget timeout) {
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> deadline;
  if (timeout) deadline = Steady::now() + *timeout;

  std::vector<std::uint32_t> O;
  std::vector<std::uint32_t> N;
  internLines(oldLines, newLines, O, N);
  const auto n = static_cast<std::int64_t>(O.size());
  const auto m = static_cast<std::int64_t>(N.size());

  NodePool pool;
  // The furthest points of the diagonals -d-1 .. d+1, grown as d grows: a
  // small diff of a large file never touches the room its worst case needs.
  std::int64_t half = std::min<std::int64_t>(n + m + 2, 64);
  std::vector<PathState> slots(static_cast<std::size_t>(2 * half + 1));
  const auto slot = [&](std::int64_t k) -> PathState& { return slots[static_cast<std::size_t>(k + half)]; };
  // Round d touches diagonals up to d + 1 on either side. With half at 64, round 63 is the first
  // to need more and doubles it, or stops at n + m + 2, enough for the last round. Growing
  // replaces the slots, so no PathState reference may be kept across it.
  const auto reach = [&](std::int64_t d) {
    if (d + 2 <= half) return;
    const std::int64_t grown = std::min<std::int64_t>(n + m + 2, std::max(2 * half, d + 2));
    std::vector<PathState> wider(static_cast<std::size_t>(2 * grown + 1));
    for (std::int64_t k = -half; k <= half; ++k) std::swap(wider[static_cast<std::size_t>(k + grown)], slot(k));
    slots = std::move(wider);
    half = grown;
  };
  const auto clear = [&](PathState& path) {
    if (path.present) pool.release(path.last);
    path = PathState{};
  };
  // Gives back the runs of `path`.
  const auto finish = [&](PathState& path) { return std::optional<std::vector<Run>>(runsOf(pool, path.last)); };

  // Lines shared at the start cost no edit, so the search begins after them. Equal texts end here
  // without a round, and two empty ones give no runs.
  std::int64_t common = 0;
  while (common < n && common < m && O[static_cast<std::size_t>(common)] ==
                                          N[static_cast<std::size_t>(common)]) {
    ++common;
  }
  {
    PathState& start = slot(0);
    start.present = true;
    start.oldPos = common - 1;
    start.last = common >= 1 ? pool.make(common, false, false, NodePool::kNone) : NodePool::kNone;
    if (common >= n && common >= m) return finish(start);
  }

  // Diagonals outside these bounds have run off the end of a text. The start values lie far beyond
  // d, so at first -d and d are the limits.
  std::int64_t smallest = -(std::int64_t{1} << 61);
  std::int64_t largest = (std::int64_t{1} << 61) - 1;
  for (std::int64_t d = 1; d <= n + m; ++d) {
    // Looked at once a round; a zero budget gives up in the first round, though equal texts have
    // returned by then.
    if (deadline && Steady::now() >= *deadline) return std::nullopt;
    reach(d);
    // k is the removals minus the additions, so it has the parity of d: round 3 visits -3, -1, 1
    // and 3. The slots between still hold the last round's paths, which lets one array serve both
    // rounds.
    for (std::int64_t k = std::max(smallest, -d); k <= std::min(largest, d); k += 2) {
      PathState removal{};
      std::swap(removal, slot(k - 1));  // no later step needs it
      // Only read here, since the step for k + 2 takes this slot as its removal.
      const PathState& insertion = slot(k + 1);

      bool canAdd = false;
      if (insertion.present) {
        const std::int64_t newPos = insertion.oldPos - k;
        canAdd = newPos >= 0 && newPos < m;
      }
      const bool canRemove = removal.present && removal.oldPos + 1 < n;
      // Neither neighbour can step here without leaving a text, so the diagonal is emptied and
      // later rounds do not build on an old state.
      if (!canAdd && !canRemove) {
        clear(removal);
        clear(slot(k));
        continue;
      }

      PathState path;
      path.present = true;
      // Nodes are shared, so a longer run is a new node with count + 1 on the same predecessor,
      // not a change of the old one: two added lines become three while other paths still see two.
      const auto extend = [&](const PathState& from, bool added, bool removed) {
        path.oldPos = from.oldPos + (removed ? 1 : 0);
        const std::int32_t last = from.last;
        if (last != NodePool::kNone && pool.at(last).added == added &&
            pool.at(last).removed == removed) {
          path.last = pool.make(pool.at(last).count + 1, added, removed, pool.at(last).previous);
        } else {
          path.last = pool.make(1, added, removed, last);
        }
      };
      // The neighbour further along in the old text wins, and a tie goes to the removal. For old a
      // and new b, the path that removed a stands at 0 against -1, so b is added last and the
      // script reads removal, then addition.
      if (!canRemove || (canAdd && removal.oldPos < insertion.oldPos)) {
        extend(insertion, true, false);
      } else {
        extend(removal, false, true);
      }
      clear(removal);

      std::int64_t newPos = path.oldPos - k;
      std::int64_t slid = 0;
      while (newPos + 1 < m && path.oldPos + 1 < n &&
             O[static_cast<std::size_t>(path.oldPos + 1)] ==
                 N[static_cast<std::size_t>(newPos + 1)]) {
        ++newPos;
        ++path.oldPos;
        ++slid;
      }
      if (slid > 0) {
        // The new node holds its own reference on `previous`, so the path's is given back;
        // otherwise the count would stay too high and the node would not be reused.
        const std::int32_t previous = path.last;
        path.last = pool.make(slid, false, false, previous);
        pool.release(previous);
      }

      if (path.oldPos + 1 >= n && newPos + 1 >= m) return finish(path);

      PathState& target = slot(k);
      clear(target);
      target = path;
      // The old lines are used up, so diagonals to the right, which need more removals, lead
      // nowhere. The next line does the same for additions on the left.
      if (path.oldPos + 1 >= n) largest = std::min(largest, k - 1);
      if (newPos + 1 >= m) smallest = std::max(smallest, k + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<TextDiff::Component>> TextDiff::diff(const std::vector<Line>& oldLines,
                                                               const std::vector<Line>& newLines,
                                                               Budget timeout) {
  const auto runs = shortestRuns(viewsOf(oldLines), viewsOf(newLines), timeout);
  if (!runs) return std::nullopt;
  std::vector<Component> components;
  components.reserve(runs->size());
  std::size_t oldPos = 0;
  std::size_t newPos = 0;
  for (const Run& run : *runs) {
    const auto count = static_cast<std::size_t>(run.count);
    Component component;
    component.added = run.added;
    component.removed = run.removed;
    if (run.removed) {
      component.lines.assign(oldLines.begin() + static_cast<std::ptrdiff_t>(oldPos),
                             oldLines.begin() + static_cast<std::ptrdiff_t>(oldPos + count));
      oldPos += count;
    } else {
      component.lines.assign(newLines.begin() + static_cast<std::ptrdiff_t>(newPos),
                             newLines.begin() + static_cast<std::ptrdiff_t>(newPos + count));
      newPos += count;
      if (!run.added) oldPos += count;
    }
    components.push_back(std::move(component));
  }
  return components;
}

std::optional<std::vector<TextDiff::ByteHunk>> TextDiff::byteHunks(std::string_view oldBytes,
                                                                  std::string_view newBytes,
                                                                  int context, Budget timeout) {
  // The lines stay views of the two texts; only the hunks' lines are copied.
  const auto oldLines = lineViews(oldBytes);
  const auto newLines = lineViews(newBytes);
  const auto runs = shortestRuns(oldLines, newLines, timeout);
  if (!runs) return std::nullopt;
  struct Piece {
    const std::string_view* lines = nullptr;
    std::size_t size = 0;
    bool added = false;
    bool removed = false;
  };
  std::vector<Piece> components;
  components.reserve(runs->size() + 1);
  {
    std::size_t oldPos = 0;
    std::size_t newPos = 0;
    for (const Run& run : *runs) {
      const auto count = static_cast<std::size_t>(run.count);
      if (run.removed) {
        components.push_back(Piece{oldLines.data() + oldPos, count, false, true});
        oldPos += count;
      } else {
        components.push_back(Piece{newLines.data() + newPos, count, run.added, false});
        newPos += count;
        if (!run.added) oldPos += count;
      }
    }
  }
  // An empty kept piece at the end, so that a hunk still open after a final change is closed by
  // the loop.
  components.push_back(Piece{});

  const auto ctx = static_cast<std::size_t>(std::max(context, 0));
  std::vector<ByteHunk> hunks;
  std::int64_t oldLine = 1;
  std::int64_t newLine = 1;
  // Line numbers count from 1, which leaves 0 in a range start to mean that no hunk is open.
  std::int64_t oldRangeStart = 0;
  std::int64_t newRangeStart = 0;
  std::vector<std::string> current;
  const auto prefixed = [](char prefix, std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text += prefix;
    text += line;
    return text;
  };

  for (std::size_t i = 0; i < components.size(); ++i) {
    const Piece& component = components[i];
    const auto count = static_cast<std::int64_t>(component.size);
    if (component.added || component.removed) {
      if (oldRangeStart == 0) {
        oldRangeStart = oldLine;
        newRangeStart = newLine;
        if (i > 0 && ctx > 0) {
          // This is a kept run, since a change there would have opened the hunk. After 10 kept
          // lines with a context of 3, oldLine is 11 and the hunk starts at 8.
          const Piece& previous = components[i - 1];
          const std::size_t take = std::min(ctx, previous.size);
          for (std::size_t j = previous.size - take; j < previous.size; ++j)
            current.push_back(prefixed(' ', previous.lines[j]));
          oldRangeStart -= static_cast<std::int64_t>(take);
          newRangeStart -= static_cast<std::int64_t>(take);
        }
      }
      const char prefix = component.added ? '+' : '-';
      for (std::size_t j = 0; j < component.size; ++j) current.push_back(prefixed(prefix, component.lines[j]));
      (component.added ? newLine : oldLine) += count;
    } else {
      if (oldRangeStart != 0) {
        // A context of 3 on both sides covers a gap of 6, so such changes share a hunk, while a
        // gap of 7 splits them. The second test closes the hunk at the last real run and at the
        // closing piece, where no change follows.
        if (component.size <= 2 * ctx && i + 2 < components.size()) {
          for (std::size_t j = 0; j < component.size; ++j) current.push_back(prefixed(' ', component.lines[j]));
        } else {
          const std::size_t take = std::min(component.size, ctx);
          for (std::size_t j = 0; j < take; ++j) current.push_back(prefixed(' ', component.lines[j]));
          ByteHunk hunk;
          hunk.oldStart = oldRangeStart;
          hunk.newStart = newRangeStart;
          hunk.oldLines = oldLine - oldRangeStart + static_cast<std::int64_t>(take);
          hunk.newLines = newLine - newRangeStart + static_cast<std::int64_t>(take);
          hunk.lines = std::move(current);
          current.clear();
          hunks.push_back(std::move(hunk));
          oldRangeStart = 0;
          newRangeStart = 0;
        }
      }
      oldLine += count;
      newLine += count;
    }
  }

  for (auto& hunk : hunks) {
    std::vector<std::string> lines;
    lines.reserve(hunk.lines.size());
    for (auto& line : hunk.lines) {
      // Only a text's last line can lack its line feed, so the marker goes after it. Markers are
      // not counted in oldLines or newLines.
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        lines.push_back(std::move(line));
      } else {
        lines.push_back(std::move(line));
        lines.push_back(noNewlineMarker());
      }
    }
    hunk.lines = std::move(lines);
  }
  return hunks;
}

// The texts are compared as bytes and repaired only afterwards, so the repair cannot hide a change
// from the search.
std::optional<std::vector<DiffHunk>> TextDiff::hunks(std::string_view oldText,
                                                     std::string_view newText, int context,
                                                     Budget timeout) {
  auto bytes = byteHunks(oldText, newText, context, timeout);
  if (!bytes) return std::nullopt;
  std::vector<DiffHunk> out;
  out.reserve(bytes->size());
  for (auto& hunk : *bytes) {
    DiffHunk text{hunk.oldStart, hunk.oldLines, hunk.newStart, hunk.newLines, {}};
    text.lines.reserve(hunk.lines.size());
    for (const auto& line : hunk.lines) text.lines.push_back(repairUTF8(line));
    out.push_back(std::move(text));
  }
  return out;
}

// Line feeds belong to their lines, so adding just a final line feed counts as one line added and
// one removed.
std::optional<std::pair<std::int64_t, std::int64_t>> TextDiff::lineCounts(
    std::string_view oldText, std::string_view newText, Budget timeout) {
  const auto runs = shortestRuns(lineViews(oldText), lineViews(newText), timeout);
  if (!runs) return std::nullopt;
  std::int64_t added = 0;
  std::int64_t removed = 0;
  for (const Run& run : *runs) {
    if (run.added) added += run.count;
    if (run.removed) removed += run.count;
  }
  return std::pair{added, removed};
}

// The lines keep their order, so an addition may now stand before a removal, which fitAt accepts.
// A marker stays behind its line and so now speaks for the other side.
TextDiff::ByteHunk TextDiff::ByteHunk::inverted() const {
  ByteHunk hunk{newStart, newLines, oldStart, oldLines, lines};
  for (auto& line : hunk.lines) {
    if (line.empty()) continue;
    if (line.front() == '+') {
      line.front() = '-';
    } else if (line.front() == '-') {
      line.front() = '+';
    }
  }
  return hunk;
}

std::optional<std::string> TextDiff::apply(const ByteHunk& hunk, std::string_view current) {
  std::vector<std::string_view> pieces = splitPieces(current);

  // A marker after a "+" line means that the result ends without a line feed, after a "-" line
  // that the hunk's old text did. With both, the ending stays, but the current text must lack the
  // line feed too.
  bool removeNewline = false;
  bool addNewline = false;
  const std::string* previous = nullptr;
  for (const auto& line : hunk.lines) {
    if (!line.empty() && line.front() == '\\' && previous != nullptr && !previous->empty()) {
      if (previous->front() == '+') removeNewline = true;
      if (previous->front() == '-') addNewline = true;
    }
    previous = &line;
  }
  // True for an empty text too, whose one piece is empty. Applying "+b" and a marker to it drops
  // that piece, and b alone is joined back without a line feed.
  const bool endsInNewline = !pieces.empty() && pieces.back().empty();
  if (removeNewline && addNewline) {
    if (endsInNewline) return std::nullopt;
  } else if (removeNewline) {
    if (!endsInNewline) return std::nullopt;
    pieces.pop_back();
  } else if (addNewline) {
    if (endsInNewline) return std::nullopt;
    pieces.emplace_back();
  }

  const std::int64_t lowest = 0;
  const std::int64_t highest = static_cast<std::int64_t>(pieces.size()) - hunk.oldLines;
  const std::int64_t first = hunk.oldStart - 1;

  std::optional<Fit> fit;
  std::int64_t position = first;
  fit = fitAt(hunk, position, pieces);
  bool forwardDone = false;
  bool backwardDone = false;
  // Tries outward from the recorded place, forward first: from 9 it goes to 10, 8, 11, 7. The
  // nearest fit wins, and a side that passes its limit is dropped while the other goes on.
  for (std::int64_t distance = 1; !fit && !(forwardDone && backwardDone); ++distance) {
    if (!forwardDone) {
      if (first + distance > highest) {
        forwardDone = true;
      } else if ((fit = fitAt(hunk, first + distance, pieces))) {
        position = first + distance;
        break;
      }
    }
    if (!backwardDone) {
      if (first - distance < lowest) {
        backwardDone = true;
      } else if ((fit = fitAt(hunk, first - distance, pieces))) {
        position = first - distance;
        break;
      }
    }
  }
  if (!fit) return std::nullopt;

  std::vector<std::string_view> result;
  result.reserve(pieces.size() + fit->lines.size());
  result.insert(result.end(), pieces.begin(), pieces.begin() + position);
  result.insert(result.end(), fit->lines.begin(), fit->lines.end());
  const auto after = static_cast<std::size_t>(fit->lastConsumed + 1);
  if (after < pieces.size()) {
    result.insert(result.end(), pieces.begin() + static_cast<std::ptrdiff_t>(after), pieces.end());
  }
  std::string out;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out.append(result[i]);
  }
  return out;
}

std::optional<std::string> TextDiff::revertHunk(const HunkReference& reference,
                                                std::string_view current,
                                                const std::optional<std::string>& before,
                                                const std::optional<std::string>& after) {
  // A missing before or after counts as an empty text. The index means something only among hunks
  // made with the same context, so the four range numbers are compared as well before the hunk is
  // used.
  const auto hunks = byteHunks(before.value_or(std::string{}), after.value_or(std::string{}),
                               defaultContext, hunkTimeout);
  if (!hunks) return std::nullopt;
  if (reference.index < 0 || reference.index >= static_cast<std::int64_t>(hunks->size())) {
    return std::nullopt;
  }
  const ByteHunk& hunk = (*hunks)[static_cast<std::size_t>(reference.index)];
  if (hunk.oldStart != reference.oldStart || hunk.oldLines != reference.oldLines ||
      hunk.newStart != reference.newStart || hunk.newLines != reference.newLines) {
    return std::nullopt;
  }
  const auto applied = apply(hunk.inverted(), current);
  if (!applied) return std::nullopt;
  return repairUTF8(*applied);
}

}  // namespace corvane::files
