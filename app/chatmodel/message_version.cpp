/*
 * Reads earlier answers of a message from stored document data. Only the model identifier is
 * required; other fields fall back to that identifier or to empty values, and `readVersions` skips
 * entries without one while keeping the order of the rest.
 */
#include "chatmodel/message_version.h"

#include <charconv>
#include <cmath>

namespace corvane::chatmodel {

namespace {

// The milliseconds of a "v<number>" id, read as a floating-point number.
std::optional<std::chrono::system_clock::time_point> versionTime(const std::string& id) {
  if (id.size() < 2 || id[0] != 'v') return std::nullopt;
  double millis = 0;
  const char* begin = id.data() + 1;
  const char* end = id.data() + id.size();
  const auto [ptr, ec] = std::from_chars(begin, end, millis);
  // The number must fill the whole rest of the id, so "v12x" has no time. from_chars also accepts
  // "inf" and "nan", which the finite test refuses.
  if (ec != std::errc() || ptr != end || !std::isfinite(millis)) return std::nullopt;
  // Going through microseconds keeps part of a fraction: "v1500.25" becomes 1500250 microseconds.
  const auto micros = std::chrono::microseconds(static_cast<std::int64_t>(std::llround(millis * 1000.0)));
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(micros));
}

}  // namespace

std::optional<MessageVersion> MessageVersion::fromRecord(const backend::DocumentData& r) {
  auto model = record::text(r, "modelIdentifier");
  if (!model) return std::nullopt;
  MessageVersion v;
  v.modelIdentifier = *model;
  v.id = record::text(r, "id").value_or(*model);
  v.label = record::text(r, "label").value_or(*model);
  if (auto parts = record::textList(record::field(r, "response"))) {
    // The joined text is built before `parts` is moved into rawResponse.
    v.response = record::joined(*parts, "\n\n");
    v.rawResponse = std::move(*parts);
  } else {
    v.response = record::text(r, "response").value_or("");
  }
  v.status = record::text(r, "status").value_or("");
  v.reasoningBlocks = record::textListOrEmpty(r, "reasoningBlocks");
  v.createdAt = versionTime(v.id);
  return v;
}

std::vector<MessageVersion> readVersions(const backend::DocumentData& r) {
  std::vector<MessageVersion> out;
  for (const backend::DocumentData* entry : record::mapListOrEmpty(r, "versies")) {
    if (auto v = MessageVersion::fromRecord(*entry)) out.push_back(std::move(*v));
  }
  return out;
}

}  // namespace corvane::chatmodel
