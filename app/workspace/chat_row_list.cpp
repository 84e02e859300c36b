#include "workspace/chat_row_list.h"

namespace corvane::workspace {
namespace {

QString keyOf(const QVariant& row) {
  const QVariantMap map = row.toMap();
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
