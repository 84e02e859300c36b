/*
 * Adapts QString names to the shared collation, which does the actual comparing and key making,
 * and caches one order per Numbers value and thread.
 */
#include "ui/name_order.h"

#include <map>
#include <utility>

#include "corvane/foundation/l10n.h"

namespace corvane::app {

namespace {

std::u16string_view nameOrderUtf16(const QString& text) {
  // Borrows the string's own buffer, so the view is valid only while `text` lives unchanged.
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

NameOrder::NameOrder(Numbers numbers) : NameOrder(foundation::L10n::sharedLanguage(), numbers) {}

NameOrder::NameOrder(std::string_view language, Numbers numbers) : collation_(language, numbers) {}

const NameOrder& NameOrder::forInterface(Numbers numbers) {
  thread_local std::map<Numbers, NameOrder> orders;
  const std::string language = foundation::L10n::sharedLanguage();
  auto found = orders.find(numbers);
  if (found == orders.end() || found->second.language() != language) {
    // emplace() would keep an existing entry, so the outdated one goes first; references returned
    // earlier on this thread for the same `numbers` end with it.
    if (found != orders.end()) orders.erase(found);
    found = orders.emplace(numbers, NameOrder(language, numbers)).first;
  }
  return found->second;
}

int NameOrder::compare(const QString& a, const QString& b) const {
  return collation_.compare(nameOrderUtf16(a), nameOrderUtf16(b));
}

std::string NameOrder::sortKey(const QString& text) const { return collation_.sortKey(nameOrderUtf16(text)); }

}  // namespace corvane::app
