/*
 * Turns the attachments from selected() into string-keyed maps for the property, in the same
 * order.
 */
#include "forms/form_file_service.h"

#include <QVariantMap>

namespace corvane::forms {

QVariantList FormFileService::selectedList() const {
  QVariantList out;
  for (const Attachment& a : selected()) {
    out.append(QVariantMap{{"id", a.id}, {"fileName", a.fileName}, {"mimeType", a.mimeType}});
  }
  return out;
}

}  // namespace corvane::forms
