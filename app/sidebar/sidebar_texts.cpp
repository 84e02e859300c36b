#include "sidebar/sidebar_texts.h"

#include <QFile>

namespace corvane::sidebar {
namespace {

core::JSONValue tableOf(const std::string& language) {
  auto parsed = core::JSONValue::tryParse(SidebarTexts::resource("Sidebar." + language + ".json"));
  return parsed && parsed->isObject() ? std::move(*parsed) : core::JSONValue::object();
}

}  // namespace

SidebarTexts::SidebarTexts(const std::string& language, Fallback fallback)
    : table_(tableOf(language)), fallbackTable_(tableOf("nl")), fallback_(std::move(fallback)) {}

std::string SidebarTexts::resource(std::string_view name) {
  QFile file(QStringLiteral(":/Corvane/Sidebar/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::string SidebarTexts::text(std::string_view key, const foundation::TextParams& params) const {
  for (const auto* source : {&table_, &fallbackTable_})
    if (auto found = foundation::stringAtKeyPath(*source, key)) return foundation::fillPlaceholders(*found, params);
  return foundation::fillPlaceholders(fallback_ ? fallback_(key) : std::string(key), params);
}

}  // namespace corvane::sidebar
