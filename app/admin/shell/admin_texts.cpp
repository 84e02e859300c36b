#include "admin/shell/admin_texts.h"

#include <map>
#include <memory>
#include <mutex>

#include <QFile>

#include "corvane/foundation/l10n.h"

namespace corvane::app::admin {
namespace {

// A language's table, read and parsed the first time a text of it is asked
// for and then kept: every administration screen and model asks for texts,
// and none of it is needed before the administration area is opened.
std::shared_ptr<const core::JSONValue> tableOf(const std::string& language) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const core::JSONValue>, std::less<>> tables;
  std::lock_guard lock(mutex);
  auto& table = tables[language];
  if (!table) {
    auto parsed = core::JSONValue::tryParse(AdminTexts::resource("Admin." + language + ".json"));
    table = std::make_shared<const core::JSONValue>(parsed && parsed->isObject() ? std::move(*parsed)
                                                                                 : core::JSONValue::object());
  }
  return table;
}

}  // namespace

AdminTexts::AdminTexts(std::string language) : language_(std::move(language)) {}

std::string AdminTexts::resource(std::string_view name) {
  QFile file(QStringLiteral(":/Corvane/Admin/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::string AdminTexts::text(std::string_view key, const foundation::TextParams& params) const {
  for (const std::string& language : {language_, std::string("nl")})
    if (auto found = foundation::stringAtKeyPath(*tableOf(language), key)) return foundation::fillPlaceholders(*found, params);
  return foundation::L10n::localized(key, params);
}

}  // namespace corvane::app::admin
