#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "corvane/backend/document_value.h"

namespace corvane::backend {

// Fields kept in another form until they are first read (a stored row's
// text): an answer of many documents then makes each map only when some
// holder reads it. The map is made once, by whichever thread reads first;
// every later read, from any thread, returns that map.
class DeferredDocumentData {
 public:
  virtual ~DeferredDocumentData() = default;

  const DocumentData& fields() const {
    if (made_.load(std::memory_order_acquire)) return fields_;
    return makeFields();
  }

 protected:
  // Called once, under the object's lock. Its maker has checked the form
  // it keeps, so this fails only when memory runs out (and is then asked
  // again by the next read).
  virtual DocumentData make() const = 0;

 private:
  const DocumentData& makeFields() const {
    std::lock_guard lock(mutex_);
    if (!made_.load(std::memory_order_relaxed)) {
      fields_ = make();
      made_.store(true, std::memory_order_release);
    }
    return fields_;
  }

  mutable std::mutex mutex_;
  mutable std::atomic<bool> made_{false};
  mutable DocumentData fields_;
};

// The fields of a snapshot, or none for a missing document. Reads like
// std::optional<DocumentData>, but copies share one immutable map: a query
// over many documents, or many listeners seeing the same version, hand out
// the stored fields instead of copying them. The first change through a
// non-const accessor takes a private copy first (copy on write), so no
// holder ever sees another one's edits.
class SharedDocumentData {
 public:
  SharedDocumentData() noexcept = default;
  SharedDocumentData(std::nullopt_t) noexcept {}
  SharedDocumentData(DocumentData data) : data_(std::make_shared<DocumentData>(std::move(data))) {}
  SharedDocumentData(const std::optional<DocumentData>& data) {
    if (data) data_ = std::make_shared<DocumentData>(*data);
  }
  SharedDocumentData(std::optional<DocumentData>&& data) {
    if (data) data_ = std::make_shared<DocumentData>(std::move(*data));
  }
  // Shares `data` (nullptr: no fields). It is never written through: the
  // first change takes a copy.
  explicit SharedDocumentData(std::shared_ptr<const DocumentData> data) noexcept
      : data_(std::move(data)), borrowed_(data_ != nullptr) {}
  // Fields made when first read (nullptr: no fields). Copies share them,
  // made or not; the first change takes a copy, as for a shared map.
  explicit SharedDocumentData(std::shared_ptr<const DeferredDocumentData> deferred) noexcept
      : deferred_(std::move(deferred)) {}

  bool has_value() const noexcept { return data_ != nullptr || deferred_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  // Reading deferred fields makes them; that only allocates.
  const DocumentData& operator*() const noexcept { return deferred_ ? deferred_->fields() : *data_; }
  const DocumentData* operator->() const noexcept { return &**this; }
  DocumentData& operator*() { return mutableData(); }
  DocumentData* operator->() { return &mutableData(); }

  const DocumentData& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return **this;
  }
  DocumentData& value() {
    if (!has_value()) throw std::bad_optional_access();
    return mutableData();
  }
  DocumentData value_or(DocumentData fallback) const { return has_value() ? **this : std::move(fallback); }

  void reset() noexcept {
    data_.reset();
    deferred_.reset();
    borrowed_ = false;
  }
  template <typename... Args>
  DocumentData& emplace(Args&&... args) {
    auto fresh = std::make_shared<DocumentData>(std::forward<Args>(args)...);
    DocumentData& out = *fresh;
    data_ = std::move(fresh);
    deferred_.reset();
    borrowed_ = false;
    return out;
  }

  operator std::optional<DocumentData>() const {
    return has_value() ? std::optional<DocumentData>(**this) : std::nullopt;
  }

  // The shared map itself (nullptr when absent), for holders that keep it;
  // deferred fields are made first.
  std::shared_ptr<const DocumentData> shared() const {
    if (deferred_) return std::shared_ptr<const DocumentData>(deferred_, &deferred_->fields());
    return data_;
  }

  friend bool operator==(const SharedDocumentData& a, const SharedDocumentData& b) {
    // The same version, or both absent.
    if (a.data_ == b.data_ && a.deferred_ == b.deferred_) return true;
    return a.has_value() && b.has_value() && *a == *b;
  }
  friend bool operator==(const SharedDocumentData& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const SharedDocumentData& a, const DocumentData& b) { return a.has_value() && *a == b; }
  friend bool operator==(const SharedDocumentData& a, const std::optional<DocumentData>& b) {
    if (!a.has_value() || !b) return !a.has_value() && !b;
    return *a == *b;
  }

 private:
  DocumentData& mutableData() {
    if (deferred_ || borrowed_ || data_.use_count() > 1) {
      auto copy = std::make_shared<DocumentData>(*std::as_const(*this));
      DocumentData& out = *copy;
      data_ = std::move(copy);
      deferred_.reset();
      borrowed_ = false;
      return out;
    }
    // Sole owner of a map this class made (not const), so writing is sound.
    return const_cast<DocumentData&>(*data_);
  }

  std::shared_ptr<const DocumentData> data_;
  // Set instead of data_ for fields made when first read.
  std::shared_ptr<const DeferredDocumentData> deferred_;
  // Set when data_ came from outside and may be a const object.
  bool borrowed_ = false;
};

}  // namespace corvane::backend
