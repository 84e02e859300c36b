/*
 * Reads JSON catalogues embedded as Qt resources and passes their text to the catalogue parsers. A
 * chat catalogue that is missing or fails to decode raises an exception, while a settings
 * catalogue in the same state comes back as none.
 */
#include "chatmodel/catalog_resources.h"

#include <stdexcept>

#include <QFile>

namespace corvane::chatmodel {

std::optional<std::string> readCatalogResource(const char* name) {
  QFile file(QStringLiteral(":/Corvane/ChatModel/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

ChatCatalog loadChatCatalog() {
  const auto text = readCatalogResource("ChatCatalog.json");
  if (!text) throw std::runtime_error("ChatCatalog.json is missing from the application resources");
  return ChatCatalog::parse(*text);
}

std::optional<NativeSettingsCatalog> loadSettingsCatalog() {
  const auto text = readCatalogResource("SettingsCatalog.json");
  if (!text) return std::nullopt;
  try {
    return NativeSettingsCatalog::parse(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const std::optional<NativeSettingsCatalog>& sharedSettingsCatalog() {
  // The function-local static also keeps an empty result, so a first load that gave none is not
  // tried again in this process.
  static const std::optional<NativeSettingsCatalog> catalog = loadSettingsCatalog();
  return catalog;
}

}  // namespace corvane::chatmodel
