#include "admin/model/native_content_models.h"

#include <array>

#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {
namespace {

std::string textAt(const core::JSONValue& map, std::string_view key) {
  const auto* value = map.member(std::string(key));
  return value && value->isString() ? *value->stringValue() : std::string();
}

// Languages whose readers get the English text before the Dutch original
// when their own translation is missing.
constexpr std::array<std::string_view, 5> kEnglishFallback{"de", "fr", "es", "it", "pt"};

backend::DocumentDatabase& tenantDatabase(AdminServices& services, const std::string& tenant) {
  if (tenant == NativeAdminModel::kCentralTenant) return services.database(std::nullopt);
  return services.database(tenant);
}

}  // namespace

std::string NativeContentItem::localizedValue(std::string_view key) const {
  std::string code = language.substr(0, language.find('-'));
  if (code.empty()) code = "nl";
  const std::string original = textAt(data, key);
  if (code == "nl") return original;
  const auto* translations = data.member("translations");
  const auto translated = [&](const std::string& lang) {
    const auto* entry = translations && translations->isObject() ? translations->member(lang) : nullptr;
    return entry && entry->isObject() ? textAt(*entry, key) : std::string();
  };
  if (auto own = translated(code); !own.empty()) return own;
  for (const auto fallback : kEnglishFallback)
    if (fallback == code)
      if (auto english = translated("en"); !english.empty()) return english;
  return original;
}

std::optional<std::string> NativeContentMedia::find(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address);
  if (it == entries_.end()) return std::nullopt;
  order_.splice(order_.begin(), order_, it->second.place);
  return it->second.bytes;
}

void NativeContentMedia::store(const std::string& address, std::string bytes) {
  std::lock_guard lock(mutex_);
  if (const auto it = entries_.find(address); it != entries_.end()) {
    size_ -= it->second.bytes.size();
    order_.erase(it->second.place);
    entries_.erase(it);
  }
  if (bytes.size() > budget_) return;
  while (size_ + bytes.size() > budget_ && !order_.empty()) {
    const auto last = entries_.find(order_.back());
    size_ -= last->second.bytes.size();
    entries_.erase(last);
    order_.pop_back();
  }
  order_.push_front(address);
  size_ += bytes.size();
  entries_.emplace(address, Entry{std::move(bytes), order_.begin()});
}

std::size_t NativeContentMedia::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void NativeContentMedia::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  order_.clear();
  size_ = 0;
}

NativeKnowledgeModel::NativeKnowledgeModel(AdminServices& services, session::LoginTenant tenant,
                                           session::LoginIdentity identity, session::SchoolSession session)
    : services_(services), tenant_(std::move(tenant)), identity_(std::move(identity)), session_(std::move(session)) {}

backend::DocumentDatabase& NativeKnowledgeModel::database() const { return tenantDatabase(services_, tenant_.tenant); }

NativeInspirationModel::NativeInspirationModel(AdminServices& services, session::LoginTenant tenant,
                                               std::shared_ptr<NativeContentMedia> media)
    : services_(services), tenant_(std::move(tenant)), media_(std::move(media)) {}

backend::DocumentDatabase& NativeInspirationModel::database() const { return tenantDatabase(services_, tenant_.tenant); }

}  // namespace corvane::app::admin
