/*
 * Serves the administration's texts and its bundled files: text passes the key on with this
 * object's language, while resource is static and reads through Qt's resource system.
 */
#include "admin/shell/admin_texts.h"

#include <QFile>

#include "admin/model/admin_texts.h"

namespace corvane::app::admin {

AdminTexts::AdminTexts(std::string language) : language_(std::move(language)) {}

std::string AdminTexts::resource(std::string_view name) {
  // The length goes along because a string_view need not end in a null character.
  QFile file(QStringLiteral(":/Corvane/Admin/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::string AdminTexts::text(std::string_view key, const foundation::TextParams& params) const {
  return adminText(key, language_, params);
}

}  // namespace corvane::app::admin
