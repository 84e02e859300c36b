#include "admin/shell/admin_texts.h"

#include <QFile>

#include "corvane/foundation/l10n.h"

namespace corvane::app::admin {
namespace {

core::JSONValue tableOf(const std::string& language) {
  const std::string body = AdminTexts::resource("Admin." + language + ".json");
  auto parsed = core::JSONValue::tryParse(body);
  return parsed && parsed->isObject() ? std::move(*parsed) : core::JSONValue::object();
}

}  // namespace

AdminTexts::AdminTexts(std::string language)
    : language_(std::move(language)), table_(tableOf(language_)), fallback_(tableOf("nl")) {}

std::string AdminTexts::resource(std::string_view name) {
  QFile file(QStringLiteral(":/Corvane/Admin/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::string AdminTexts::text(std::string_view key, const foundation::TextParams& params) const {
  for (const auto* source : {&table_, &fallback_})
    if (auto found = foundation::stringAtKeyPath(*source, key)) return foundation::fillPlaceholders(*found, params);
  return foundation::L10n::localized(key, params);
}

}  // namespace corvane::app::admin
