#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::backend::local {

// A map from document path text to `Value`, for the document cache that
// every row a query reads looks up, mostly in vain on cold reads. The slots
// are one flat array of hash tags and entry numbers (open addressing, linear
// probing): a path that is not there costs its hash and a slot or two,
// without touching an entry. Entries never move, so a pointer to one stays
// valid until it is erased or the map cleared.
template <class Value>
class PathMap {
 public:
  static std::uint64_t hashOf(std::string_view path) noexcept { return std::hash<std::string_view>{}(path); }

  std::size_t size() const noexcept { return entries_.size() - free_.size(); }

  Value* find(std::string_view path) noexcept { return find(path, hashOf(path)); }
  Value* find(std::string_view path, std::uint64_t hash) noexcept {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.entry == kEmpty) return nullptr;
      if (slot.entry != kErased && slot.tag == tagOf(hash)) {
        auto& entry = entries_[slot.entry];
        if (entry.first == path) return &entry.second;
      }
    }
  }

  // The entry of `path`, made (with a default Value) when missing.
  Value& insert(std::string_view path) { return insert(path, hashOf(path)); }
  Value& insert(std::string_view path, std::uint64_t hash) {
    if (Value* found = find(path, hash)) return *found;
    if ((used_ + 1) * 2 > slots_.size()) grow();
    std::uint32_t number;
    if (!free_.empty()) {
      number = free_.back();
      free_.pop_back();
      entries_[number] = {std::string(path), Value{}};
    } else {
      number = static_cast<std::uint32_t>(entries_.size());
      entries_.emplace_back(std::string(path), Value{});
    }
    std::size_t i = hash & mask();
    while (slots_[i].entry != kEmpty) i = (i + 1) & mask();
    slots_[i] = Slot{tagOf(hash), number};
    ++used_;
    return entries_[number].second;
  }

  void erase(std::string_view path) noexcept {
    if (slots_.empty()) return;
    const std::uint64_t hash = hashOf(path);
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.entry == kEmpty) return;
      if (slot.entry != kErased && slot.tag == tagOf(hash) && entries_[slot.entry].first == path) {
        // The slot stays taken (later paths of its run probe past it).
        entries_[slot.entry] = {};
        free_.push_back(slot.entry);
        slot.entry = kErased;
        return;
      }
    }
  }

  void clear() noexcept {
    slots_.clear();
    entries_.clear();
    free_.clear();
    used_ = 0;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffff;
  static constexpr std::uint32_t kErased = 0xfffffffe;
  // Eight bytes a slot, so that the slots of a full cache stay in the
  // processor's cache: the high half of the hash (the low half picks the
  // slot) and the entry's number.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = kEmpty;
  };
  static std::uint32_t tagOf(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 32); }

  std::size_t mask() const noexcept { return slots_.size() - 1; }

  // Twice the slots (erased ones are dropped), each placed again by its
  // path's hash.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.entry == kEmpty || slot.entry == kErased) continue;
      std::size_t i = hashOf(entries_[slot.entry].first) & mask();
      while (slots_[i].entry != kEmpty) i = (i + 1) & mask();
      slots_[i] = slot;
      ++used_;
    }
  }

  std::vector<Slot> slots_;
  // Slots taken, erased ones included.
  std::size_t used_ = 0;
  std::deque<std::pair<std::string, Value>> entries_;
  std::vector<std::uint32_t> free_;
};

}  // namespace corvane::backend::local
