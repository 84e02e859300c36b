/*
 * Collects document writes into a batch of limited size, refuses malformed ones as they are added,
 * and carries out field transforms on document data in memory. Writes that bring field paths or
 * transforms go through add and checkWrite, so a conflict or a bad operand throws BackendError
 * before the batch changes; the simpler overloads only check for room. applyFieldTransform is a
 * separate step that changes a DocumentData in place. It dereferences operands without testing
 * them, so a transform has to have passed checkWrite first.
 */
#include "corvane/backend/write_batch.h"

#include <algorithm>
#include <limits>
#include <set>

#include "corvane/backend/backend_error.h"

namespace corvane::backend {
namespace {

// Called before a write is appended, so a size equal to the limit already means the batch is full.
void checkRoom(std::size_t size) {
  if (size >= WriteBatch::kMaxWrites)
    throw BackendError(BackendErrorCode::invalidArgument, "a batch holds at most 500 writes");
}

[[noreturn]] void invalidWrite(const std::string& message) {
  throw BackendError(BackendErrorCode::invalidArgument, message);
}

// Compares whole segments, so a is a prefix of a.c but not of ab, and equal paths are prefixes of
// each other. The size test must come first, because std::equal reads as many segments from y as x
// has.
bool isPrefix(const FieldPath& a, const FieldPath& b) {
  const auto& x = a.segments();
  const auto& y = b.segments();
  return x.size() <= y.size() && std::equal(x.begin(), x.end(), y.begin());
}

// Compares each path with those before it, in both directions, so the order in which a and a.c are
// given does not matter.
void checkPaths(std::vector<const FieldPath*> paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i]->isDocumentId()) invalidWrite("the document id cannot be written");
    for (std::size_t j = 0; j < i; ++j)
      if (isPrefix(*paths[i], *paths[j]) || isPrefix(*paths[j], *paths[i]))
        invalidWrite("field paths " + paths[j]->string() + " and " + paths[i]->string() + " conflict in one write");
  }
}

void checkTransform(const FieldTransform& t) {
  switch (t.op) {
    case FieldTransform::Op::increment:
      if (!t.operand.isNumber()) invalidWrite("increment of " + t.field.string() + " needs a number");
      break;
    case FieldTransform::Op::arrayUnion:
    case FieldTransform::Op::arrayRemove:
      if (!t.operand.arrayValue()) invalidWrite("array transform of " + t.field.string() + " needs an array");
      // An element that is itself an array, or a server timestamp placeholder, is refused here
      // because union and remove work by comparing elements with stored ones.
      for (const auto& e : *t.operand.arrayValue())
        if (e.arrayValue() || e.kind() == DocumentValue::Kind::serverTimestamp)
          invalidWrite("array transform of " + t.field.string() + " takes no arrays or server timestamps");
      break;
    case FieldTransform::Op::deleteField: break;
  }
}

}  // namespace

void checkWrite(const Write& write) {
  std::vector<const FieldPath*> paths;
  const std::vector<FieldTransform>* transforms = nullptr;
  if (const auto* update = std::get_if<UpdateWrite>(&write)) {
    if (update->fields.empty() && update->transforms.empty()) invalidWrite("an update needs at least one field");
    for (const auto& [field, value] : update->fields) paths.push_back(&field);
    transforms = &update->transforms;
  } else if (const auto* set = std::get_if<SetWrite>(&write)) {
    // Only a merge or an update can drop a single field; a plain set replaces the whole document,
    // so a deleteField in it is refused below.
    transforms = &set->transforms;
    for (const auto& t : set->transforms)
      if (t.op == FieldTransform::Op::deleteField && !set->merge)
        invalidWrite("deleteField of " + t.field.string() + " needs an update or a merge");
  }
  if (!transforms) return;
  // Deleting a field is part of what the write names; the other transforms
  // run after it, also on a field inside one the write sets, and only may
  // not meet each other.
  std::vector<const FieldPath*> transformed;
  for (const auto& t : *transforms) {
    checkTransform(t);
    (t.op == FieldTransform::Op::deleteField ? paths : transformed).push_back(&t.field);
  }
  // The two lists are checked apart. Setting s and incrementing s.count passes, while setting a.c
  // and deleting a fails, since deletions were put in the first list.
  checkPaths(std::move(paths));
  checkPaths(std::move(transformed));
}

namespace {

// Walks to the parent map of the last segment and returns a pointer into data. With create, a
// missing or non-map value on the way is replaced by an empty map: for a.b on {a: 1}, the 1 is
// lost and a becomes a map. Without create, data stays as it is and a missing step gives nullptr.
DocumentValue* slotAt(DocumentData& data, const FieldPath& field, bool create) {
  DocumentData* map = &data;
  const auto& segments = field.segments();
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    auto it = map->find(segments[i]);
    if (it == map->end() || !it->second.mapValue()) {
      if (!create) return nullptr;
      it = map->insert_or_assign(segments[i], DocumentValue(DocumentData{})).first;
    }
    map = it->second.mutableMap();
  }
  if (!create) {
    const auto it = map->find(segments.back());
    return it == map->end() ? nullptr : &it->second;
  }
  return &(*map)[segments.back()];
}

bool containsEqual(const DocumentValue::Array& array, const DocumentValue& value) {
  return std::any_of(array.begin(), array.end(), [&](const DocumentValue& e) { return queryEquals(e, value); });
}

// A current value that is not a number counts as absent, so the result is the operand itself. Two
// integers stay an integer and stop at the limit instead of wrapping: max - 1 plus 5 gives max.
// Overflow needs both to have the same sign, so the sign of b tells which limit. With a double on
// either side the sum is a double.
DocumentValue incremented(const DocumentValue& current, const DocumentValue& by) {
  if (!current.isNumber()) return by;
  const auto a = current.integerValue();
  const auto b = by.integerValue();
  if (a && b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(*a, *b, &sum)) return DocumentValue(sum);
    return DocumentValue(*b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min());
  }
  return DocumentValue(*current.numberValue() + *by.numberValue());
}

}  // namespace

void applyFieldTransform(DocumentData& data, const FieldTransform& transform) {
  using Op = FieldTransform::Op;
  if (transform.op == Op::deleteField) {
    const auto& segments = transform.field.segments();
    DocumentValue* parent = nullptr;
    DocumentData* map = &data;
    if (segments.size() > 1) {
      // The parent is looked up without creating it, so deleting m.k when m is missing changes
      // nothing and leaves no empty m behind.
      parent = slotAt(data, FieldPath::fromSegments({segments.begin(), segments.end() - 1}), false);
      map = parent ? parent->mutableMap() : nullptr;
    }
    if (map) map->erase(segments.back());
    return;
  }
  DocumentValue& slot = *slotAt(data, transform.field, true);
  const auto& operand = transform.operand;
  switch (transform.op) {
    case Op::increment: slot = incremented(slot, operand); break;
    case Op::arrayUnion: {
      // A slot that holds no array, a newly created one included, starts as an empty list, so a
      // union on text replaces the text.
      DocumentValue::Array result = slot.arrayValue() ? *slot.arrayValue() : DocumentValue::Array{};
      const auto& added = *operand.arrayValue();
      if (added.size() <= 4) {
        for (const auto& e : added)
          if (!containsEqual(result, e)) result.push_back(e);
      } else {
        // Many elements into a long list (links of an import): look each up
        // in the query order instead of walking the list for every one.
        // Room is made first, so the pointers into the list stay valid.
        result.reserve(result.size() + added.size());
        const auto before = [](const DocumentValue* a, const DocumentValue* b) {
          return compareDocumentValues(*a, *b) < 0;
        };
        std::set<const DocumentValue*, decltype(before)> present(before);
        for (const auto& e : result) present.insert(&e);
        for (const auto& e : added)
          if (!present.contains(&e)) present.insert(&result.emplace_back(e));
      }
      slot = DocumentValue(std::move(result));
      break;
    }
    case Op::arrayRemove: {
      DocumentValue::Array result = slot.arrayValue() ? *slot.arrayValue() : DocumentValue::Array{};
      // Removes every stored element equal to some operand element, repeated ones too. A missing
      // field ends up as an empty array, since the slot has been created by then.
      std::erase_if(result, [&](const DocumentValue& e) { return containsEqual(*operand.arrayValue(), e); });
      slot = DocumentValue(std::move(result));
      break;
    }
    case Op::deleteField: break;
  }
}

// Both checks run before the append, so a write that is refused leaves the batch as it was.
WriteBatch& WriteBatch::add(Write write) {
  checkRoom(writes_.size());
  checkWrite(write);
  writes_.push_back(std::move(write));
  return *this;
}

WriteBatch& WriteBatch::update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields,
                               std::vector<FieldTransform> transforms) {
  return add(UpdateWrite{std::move(path), std::move(fields), std::move(transforms)});
}

WriteBatch& WriteBatch::set(DocumentPath path, DocumentData data, std::vector<FieldTransform> transforms) {
  return add(SetWrite{std::move(path), std::move(data), false, std::move(transforms)});
}

WriteBatch& WriteBatch::setMerge(DocumentPath path, DocumentData data, std::vector<FieldTransform> transforms) {
  return add(SetWrite{std::move(path), std::move(data), true, std::move(transforms)});
}

// With no transforms there are no field paths to compare, so this overload appends without
// checkWrite.
WriteBatch& WriteBatch::set(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(SetWrite{std::move(path), std::move(data), false, {}});
  return *this;
}

WriteBatch& WriteBatch::setMerge(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(SetWrite{std::move(path), std::move(data), true, {}});
  return *this;
}

// Goes on through add, unlike the set overload without transforms, because the field paths can
// still conflict with one another.
WriteBatch& WriteBatch::update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) {
  checkRoom(writes_.size());
  if (fields.empty()) throw BackendError(BackendErrorCode::invalidArgument, "an update needs at least one field");
  return add(UpdateWrite{std::move(path), std::move(fields), {}});
}

WriteBatch& WriteBatch::create(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(CreateWrite{std::move(path), std::move(data)});
  return *this;
}

WriteBatch& WriteBatch::remove(DocumentPath path) {
  checkRoom(writes_.size());
  writes_.emplace_back(DeleteWrite{std::move(path)});
  return *this;
}

// The reference points into the write and is valid only as long as that write. The generic lambda
// needs a path member in each alternative of the variant.
const DocumentPath& writePath(const Write& write) noexcept {
  return std::visit([](const auto& w) -> const DocumentPath& { return w.path; }, write);
}

}  // namespace corvane::backend
