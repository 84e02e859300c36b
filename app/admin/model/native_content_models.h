#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "admin/model/admin_services.h"
#include "corvane/core/json_value.h"
#include "session/login_identity.h"
#include "session/login_tenant.h"
#include "session/school_session.h"

namespace corvane::app::admin {

// The content of a tenant that the administration reaches besides its own
// records: the knowledge base and the published content (news, videos) with
// the media cache of its pictures. The administration workspace holds one
// of each for the tenant it administers and replaces both with the
// administration model when a platform administrator switches tenants.
// A content item itself is the knowledge area's (knowledge::NativeContentItem
// of corvane_knowledge_models); screens that list items read them there.

// Pictures and posters of published content by address, kept in memory up
// to a byte budget; the least recently used go first. Thread-safe.
class PublishedMediaCache {
 public:
  static constexpr std::size_t kDefaultBudget = 32u * 1024u * 1024u;
  explicit PublishedMediaCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}

  std::optional<std::string> find(const std::string& address);
  // An entry larger than the whole budget is not kept.
  void store(const std::string& address, std::string bytes);
  std::size_t size() const;
  void clear();

 private:
  using Order = std::list<std::string>;
  struct Entry {
    std::string bytes;
    Order::iterator place;
  };
  mutable std::mutex mutex_;
  const std::size_t budget_;
  std::size_t size_ = 0;
  Order order_;  // most recently used first
  std::map<std::string, Entry, std::less<>> entries_;
};

// The knowledge model of one tenant, for a signed-in user of it or of the
// central tenant administering it.
class NativeKnowledgeModel {
 public:
  NativeKnowledgeModel(AdminServices& services, session::LoginTenant tenant, session::LoginIdentity identity,
                       session::SchoolSession session);
  const session::LoginTenant& tenant() const noexcept { return tenant_; }
  const std::string& tenantKey() const noexcept { return tenant_.tenant; }
  const session::LoginIdentity& identity() const noexcept { return identity_; }
  const session::SchoolSession& session() const noexcept { return session_; }
  // The tenant's document database (the default one for the central tenant).
  backend::DocumentDatabase& database() const;

 private:
  AdminServices& services_;
  const session::LoginTenant tenant_;
  const session::LoginIdentity identity_;
  const session::SchoolSession session_;
};

// The published content of one tenant with its media cache.
class PublishedContentModel {
 public:
  PublishedContentModel(AdminServices& services, session::LoginTenant tenant,
                        std::shared_ptr<PublishedMediaCache> media = std::make_shared<PublishedMediaCache>());
  const session::LoginTenant& tenant() const noexcept { return tenant_; }
  const std::string& tenantKey() const noexcept { return tenant_.tenant; }
  PublishedMediaCache& media() const noexcept { return *media_; }
  backend::DocumentDatabase& database() const;

 private:
  AdminServices& services_;
  const session::LoginTenant tenant_;
  std::shared_ptr<PublishedMediaCache> media_;
};

}  // namespace corvane::app::admin
