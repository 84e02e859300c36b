#include "workspace/chat_row_list.h"

namespace corvane::workspace {
namespace {

QString keyOf(const QVariant& row) {
  const QVariantMap map = row.toMap();
  // The sidebar's other rows (a group's note, its "show more") name their kind.
  if (const QString kind = map.value(QStringLiteral("row")).toString(); !kind.isEmpty())
    return kind + QLatin1Char(':') + map.value(QStringLiteral("id")).toString();
  return (map.value(QStringLiteral("heading")).toBool() ? QStringLiteral("heading:") : QStringLiteral("chat:")) +
         map.value(QStringLiteral("id")).toString();
}

}  // namespace

void ChatRowList::assign(const QVariantList& rows) {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(rows.size()));
  for (const QVariant& row : rows) keys.push_back(keyOf(row));
  assignByKey(rows, std::move(keys));
}

}  // namespace corvane::workspace
