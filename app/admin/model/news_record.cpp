/*
 * Recognises stored news records, writes their date text and fills in the fields of a new one. The
 * check and the creation step mirror each other: metadata written by addNewsCreationFields passes
 * isNewsRecord as long as the given status is "publish", "draft" or "review". The functions keep
 * no state between calls and work on the map or value handed to them.
 */
#include "admin/model/news_record.h"

#include <ctime>

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// A missing key and a value that is not text both give an empty view, so comparing it with a
// literal simply fails. The view points into the map's own string and must not outlive that entry.
std::string_view textIn(const DocumentData& map, std::string_view key) {
  const auto it = map.find(key);
  const std::string* text = it == map.end() ? nullptr : it->second.stringValue();
  return text ? std::string_view(*text) : std::string_view();
}

}  // namespace

bool isNewsRecord(const DocumentData& data) {
  const auto it = data.find("_fl_meta_");
  const DocumentData* meta = it == data.end() ? nullptr : it->second.mapValue();
  if (meta == nullptr) return false;
  const std::string_view status = textIn(*meta, "status");
  return textIn(*meta, "locale") == "default" && textIn(*meta, "env") == "production" &&
         textIn(*meta, "schema") == "nieuws" && (status == "publish" || status == "draft" || status == "review");
}

// tm_mon counts from 0 and tm_year from 1900: a month of 2 picks "mrt" and a year of 126 gives
// 2026.
std::string newsDateText(backend::Timestamp date) {
  const std::time_t time = static_cast<std::time_t>(date.seconds);
  std::tm parts{};
  localtime_r(&time, &parts);
  return std::to_string(parts.tm_mday) + " " + std::string(kNewsMonths[static_cast<std::size_t>(parts.tm_mon)]) + " " +
         std::to_string(parts.tm_year + 1900);
}

// Replaces a "_fl_meta_" already in the record as a whole.
void addNewsCreationFields(DocumentData& record, std::string_view id, std::string_view uid, std::string_view status) {
  record["id"] = DocumentValue(std::string(id));
  record["emails"] = DocumentValue("geen");
  // Derived from the record itself, so "linkType" must be filled in before this call; without it
  // the flag is false.
  record["externeLink"] = DocumentValue(textIn(record, "linkType") == "external");
  record["_fl_meta_"] = DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(std::string(uid))},
                                                         {"env", DocumentValue("production")},
                                                         {"locale", DocumentValue("default")},
                                                         {"schema", DocumentValue("nieuws")},
                                                         {"schemaType", DocumentValue("collection")},
                                                         {"status", DocumentValue(std::string(status))},
                                                         {"docId", DocumentValue(std::string(id))},
                                                         {"fl_id", DocumentValue(std::string(id))},
                                                         {"createdDate", DocumentValue::serverTimestamp()},
                                                         {"lastModifiedDate", DocumentValue::serverTimestamp()}});
}

}  // namespace corvane::app::admin
