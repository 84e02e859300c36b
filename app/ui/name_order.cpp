#include "ui/name_order.h"

#include <map>
#include <utility>

#include <QLocale>

#include "corvane/foundation/l10n.h"

namespace corvane::app {

namespace {

QString nameOrderQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

NameOrder::NameOrder(Numbers numbers) : NameOrder(foundation::L10n::sharedLanguage(), numbers) {}

NameOrder::NameOrder(std::string_view language, Numbers numbers)
    : language_(language), collator_(QLocale(nameOrderQString(language))) {
  if (numbers == Numbers::byValue) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
  }
}

const NameOrder& NameOrder::forInterface(Numbers numbers) {
  thread_local std::map<Numbers, NameOrder> orders;
  const std::string language = foundation::L10n::sharedLanguage();
  auto found = orders.find(numbers);
  if (found == orders.end() || found->second.language() != language) {
    if (found != orders.end()) orders.erase(found);
    found = orders.emplace(numbers, NameOrder(language, numbers)).first;
  }
  return found->second;
}

int NameOrder::compare(std::string_view a, std::string_view b) const {
  return collator_.compare(nameOrderQString(a), nameOrderQString(b));
}

}  // namespace corvane::app
