#pragma once

#include <QString>
#include <string_view>

#include "chatmodel/text_source.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::rendering {

// A text of the chat's views in the interface language, for the models
// that hand texts to QML.
inline QString text(std::string_view key, const foundation::TextParams& params = {}) {
  return QString::fromStdString(chatmodel::TextSource::shared().text(key, params));
}

}  // namespace corvane::rendering
