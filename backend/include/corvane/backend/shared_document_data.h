#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "corvane/backend/document_value.h"

namespace corvane::backend {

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

  bool has_value() const noexcept { return data_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  const DocumentData& operator*() const noexcept { return *data_; }
  const DocumentData* operator->() const noexcept { return data_.get(); }
  DocumentData& operator*() { return mutableData(); }
  DocumentData* operator->() { return &mutableData(); }

  const DocumentData& value() const {
    if (!data_) throw std::bad_optional_access();
    return *data_;
  }
  DocumentData& value() {
    if (!data_) throw std::bad_optional_access();
    return mutableData();
  }
  DocumentData value_or(DocumentData fallback) const { return data_ ? *data_ : std::move(fallback); }

  void reset() noexcept {
    data_.reset();
    borrowed_ = false;
  }
  template <typename... Args>
  DocumentData& emplace(Args&&... args) {
    auto fresh = std::make_shared<DocumentData>(std::forward<Args>(args)...);
    DocumentData& out = *fresh;
    data_ = std::move(fresh);
    borrowed_ = false;
    return out;
  }

  operator std::optional<DocumentData>() const {
    return data_ ? std::optional<DocumentData>(*data_) : std::nullopt;
  }

  // The shared map itself (nullptr when absent), for holders that keep it.
  const std::shared_ptr<const DocumentData>& shared() const noexcept { return data_; }

  friend bool operator==(const SharedDocumentData& a, const SharedDocumentData& b) {
    if (a.data_ == b.data_) return true;  // the same version, or both absent
    return a.data_ && b.data_ && *a.data_ == *b.data_;
  }
  friend bool operator==(const SharedDocumentData& a, std::nullopt_t) noexcept { return !a.data_; }
  friend bool operator==(const SharedDocumentData& a, const DocumentData& b) { return a.data_ && *a.data_ == b; }
  friend bool operator==(const SharedDocumentData& a, const std::optional<DocumentData>& b) {
    if (!a.data_ || !b) return !a.data_ && !b;
    return *a.data_ == *b;
  }

 private:
  DocumentData& mutableData() {
    if (borrowed_ || data_.use_count() > 1) {
      auto copy = std::make_shared<DocumentData>(*data_);
      DocumentData& out = *copy;
      data_ = std::move(copy);
      borrowed_ = false;
      return out;
    }
    // Sole owner of a map this class made (not const), so writing is sound.
    return const_cast<DocumentData&>(*data_);
  }

  std::shared_ptr<const DocumentData> data_;
  // Set when data_ came from outside and may be a const object.
  bool borrowed_ = false;
};

}  // namespace corvane::backend
