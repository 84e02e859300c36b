/*
 * Derives the sheet's texts from two stored values, the format key and the headers flag. Nothing
 * is cached: each getter looks its text up when called, so the setters only need to emit changed
 * for bindings to read fresh values. Assigning the value already held emits nothing.
 */
#include "rendering/export_sheet_model.h"

#include "chatmodel/notifying_property.h"
#include "chatmodel/text_source.h"
#include "rendering/message_exporter.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

void ExportSheetModel::setFormat(const QString& format) {
  if (chatmodel::assignIfChanged(format_, format)) emit changed();
}

void ExportSheetModel::setIncludeHeaders(bool include) {
  if (chatmodel::assignIfChanged(includeHeaders_, include)) emit changed();
}

// The format's display name, used by both title and message. A key that exportFormat does not know
// falls back to word, so the sheet still has a name to show.
QString ExportSheetModel::shown() const {
  return QString::fromStdString(std::string(shownName(exportFormat(format_.toStdString()).value_or(HistoryExportFormat::word))));
}

QString ExportSheetModel::title() const { return text("MESSAGE.EXPORT_CONFIRM_TITLE_FORMAT", {{"format", shown().toStdString()}}); }
QString ExportSheetModel::message() const { return text("MESSAGE.EXPORT_CONFIRM_MESSAGE", {{"program", shown().toStdString()}}); }
QString ExportSheetModel::caption() const {
  return text(includeHeaders_ ? "DOCUMENT_EXPORT.WITH_HEADERS" : "DOCUMENT_EXPORT.WITHOUT_HEADERS");
}
QString ExportSheetModel::optionsHeader() const { return text("DOCUMENT_EXPORT.OPTIONS"); }
QString ExportSheetModel::headersLabel() const { return text("DOCUMENT_EXPORT.INCLUDE_HEADERS"); }
QString ExportSheetModel::cancelText() const { return text("COMMON.CANCEL"); }
QString ExportSheetModel::exportText() const { return text("MESSAGE.EXPORT"); }

}  // namespace corvane::rendering
