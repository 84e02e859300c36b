/*
 * Keeps published media in memory under a byte budget and picks the document database for two
 * per-tenant content models. A list holds the addresses by recency and a map holds the bytes, with
 * an iterator back into the list; both change together with the size total under one mutex. The
 * models hold the services by reference, so the services must outlive them.
 */
#include "admin/model/native_content_models.h"

#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {
namespace {

backend::DocumentDatabase& tenantDatabase(AdminServices& services, const std::string& tenant) {
  if (tenant == NativeAdminModel::kCentralTenant) return services.database(std::nullopt);
  return services.database(tenant);
}

}  // namespace

std::optional<std::string> PublishedMediaCache::find(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address);
  if (it == entries_.end()) return std::nullopt;
  // Splicing moves the node without invalidating iterators, so the stored place stays correct.
  order_.splice(order_.begin(), order_, it->second.place);
  return it->second.bytes;
}

void PublishedMediaCache::store(const std::string& address, std::string bytes) {
  std::lock_guard lock(mutex_);
  // The old entry goes first, so storing an oversized replacement still drops the previous bytes.
  if (const auto it = entries_.find(address); it != entries_.end()) {
    size_ -= it->second.bytes.size();
    order_.erase(it->second.place);
    entries_.erase(it);
  }
  if (bytes.size() > budget_) return;
  // With a budget of 100 and entries of 60 (oldest) and 30, storing 20 evicts the 60 and ends at
  // 50.
  while (size_ + bytes.size() > budget_ && !order_.empty()) {
    const auto last = entries_.find(order_.back());
    size_ -= last->second.bytes.size();
    entries_.erase(last);
    order_.pop_back();
  }
  order_.push_front(address);
  // Counted before the move below empties bytes.
  size_ += bytes.size();
  entries_.emplace(address, Entry{std::move(bytes), order_.begin()});
}

std::size_t PublishedMediaCache::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void PublishedMediaCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  order_.clear();
  size_ = 0;
}

NativeKnowledgeModel::NativeKnowledgeModel(AdminServices& services, session::LoginTenant tenant,
                                           session::LoginIdentity identity, session::SchoolSession session)
    : services_(services), tenant_(std::move(tenant)), identity_(std::move(identity)), session_(std::move(session)) {}

backend::DocumentDatabase& NativeKnowledgeModel::database() const { return tenantDatabase(services_, tenant_.tenant); }

PublishedContentModel::PublishedContentModel(AdminServices& services, session::LoginTenant tenant,
                                             std::shared_ptr<PublishedMediaCache> media)
    : services_(services), tenant_(std::move(tenant)), media_(std::move(media)) {}

backend::DocumentDatabase& PublishedContentModel::database() const { return tenantDatabase(services_, tenant_.tenant); }

}  // namespace corvane::app::admin
