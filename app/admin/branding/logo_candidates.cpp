/*
 * Turns the loosely typed branding JSON into checked values for the logo proposals, and turns a
 * chosen proposal back into branding keys or a request. The functions keep no state between calls;
 * applyLogoCandidate is the one that writes into a value passed to it. Reading a stored entry is
 * lenient, so a missing or mistyped field gets a fallback or is skipped. Answers and chosen files
 * are held to stricter rules, and one that yields nothing usable ends in an exception instead of
 * an empty result.
 */
#include "admin/branding/logo_candidates.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "admin/model/admin_types.h"
#include "corvane/core/base64.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

std::string textOr(const JSONValue& entry, std::string_view key, std::string fallback) {
  const JSONValue* value = entry.member(key);
  return value && value->isString() ? *value->stringValue() : fallback;
}

std::optional<std::string> textAt(const JSONValue& map, std::string_view key) {
  const JSONValue* value = map.isObject() ? map.member(key) : nullptr;
  if (value && value->isString()) return *value->stringValue();
  return std::nullopt;
}

}  // namespace

// Positions count only the kept entries: a stored list of map, string, map gives two results, and
// the last map moves from index 2 to index 1. An index into this result therefore may not fit the
// stored list.
std::vector<JSONValue> logoCandidateList(const JSONValue& values) {
  std::vector<JSONValue> out;
  const JSONValue* list = values.isObject() ? values.member("logoCandidates") : nullptr;
  if (list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isObject()) out.push_back(entry);
  return out;
}

LogoCandidateRow logoCandidateRow(const JSONValue& entry, const JSONValue& values) {
  LogoCandidateRow row;
  row.originKey = "BRANDING.LOGO_ORIGIN_" + textOr(entry, "origin", "existing");
  row.treatmentKey = "BRANDING.LOGO_TREATMENT_" + textOr(entry, "treatment", "original");
  if (const JSONValue* warnings = entry.member("warnings"); warnings && warnings->isArray())
    for (const auto& warning : *warnings->arrayValue())
      if (warning.isString()) {
        row.warningKeys.push_back("BRANDING.LOGO_WARNING_" + *warning.stringValue());
        // One "empty" among several warnings is enough, and no later warning turns the flag on
        // again. applyLogoCandidate does not read the warnings, so this flag is the only trace of
        // the rule here.
        if (*warning.stringValue() == "empty") row.useEnabled = false;
      }
  row.url = textAt(entry, "url");
  row.selectedLight = textAt(values, "logoLightBackground") == row.url;
  row.selectedDark = textAt(values, "logoDarkBackground") == row.url;
  row.canPrepare = textAt(entry, "treatment") == "original";
  return row;
}

std::vector<std::string> applyLogoCandidate(JSONValue& values, const JSONValue& entry, std::string_view slot) {
  const auto url = textAt(entry, "url");
  if (!url) return {};
  std::vector<std::string> changed;
  // Any slot other than "light" and "dark" falls through both parts and writes all three keys,
  // which is how "both" works.
  if (slot != "dark") {
    values["logoLightBackground"] = *url;
    changed.emplace_back("logoLightBackground");
    if (slot == "light") return changed;
  }
  values["logoDarkBackground"] = *url;
  // Written together with the dark address, so the flag of the previous logo does not stay behind;
  // an entry without the flag resets it to false.
  values["logoDarkBackgroundTransparent"] = entry.flag("transparent").value_or(false);
  changed.emplace_back("logoDarkBackground");
  changed.emplace_back("logoDarkBackgroundTransparent");
  return changed;
}

JSONValue logoPrepareRequest(const JSONValue& entry) {
  const JSONValue* origin = entry.member("origin");
  const bool existing = origin == nullptr || (origin->isString() && *origin->stringValue() == "automatic");
  return JSONValue::object({{"url", textAt(entry, "url").value_or("")}, {"origin", existing ? JSONValue("existing") : *origin}});
}

JSONValue preparedLogoCandidates(const JSONValue& answer) {
  const JSONValue* list = answer.isObject() ? answer.member("candidates") : nullptr;
  JSONValue out = JSONValue::array();
  if (list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isObject()) out.push_back(entry);
  if (out.arrayValue()->empty()) throw unavailable("no prepared logo candidates");
  return out;
}

std::string logoExtension(const JSONValue* contentType) {
  const std::string type = contentType && contentType->isString() ? *contentType->stringValue() : "image/png";
  if (type == "image/jpeg") return "jpg";
  if (type == "image/svg+xml") return "svg";
  if (type == "image/webp") return "webp";
  return "png";
}

DownloadedLogo downloadedLogo(const JSONValue& answer) {
  const JSONValue* text = answer.isObject() ? answer.member("base64") : nullptr;
  // The length is checked before decoding, so an oversized text is never decoded.
  if (text == nullptr || !text->isString() || text->stringValue()->size() > kMaxLogoBase64)
    throw unavailable("no logo in the answer");
  auto bytes = core::base64Decode(*text->stringValue());
  // Needed besides the text limit: 7,340,032 base64 characters can hold 5,505,024 bytes, more than
  // the 5,242,880 allowed.
  if (!bytes || bytes->size() > kMaxLogoBytes) throw unavailable("the logo is unusable");
  return {std::move(*bytes), logoExtension(answer.member("contentType"))};
}

core::Bytes readLogoFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("cannot open the logo", file, std::make_error_code(std::errc::io_error));
  // The extra byte tells a file at the limit from a larger one: 5,242,880 bytes leave it unfilled,
  // while anything longer fills it and fails the size check below.
  core::Bytes bytes(kMaxLogoBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail bits, so testing the stream as a whole
  // would reject normal files; bad() reports only real read errors.
  if (in.bad()) throw std::filesystem::filesystem_error("cannot read the logo", file, std::make_error_code(std::errc::io_error));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.empty() || bytes.size() > kMaxLogoBytes) throw unavailable("the logo file is empty or too large");
  return bytes;
}

JSONValue uploadedLogoCandidate(const JSONValue& answer) {
  const auto url = textAt(answer, "url");
  if (!url) throw unavailable("no address of the uploaded logo");
  return JSONValue::object({{"id", *url},
                            {"url", *url},
                            {"origin", "upload"},
                            {"treatment", "original"},
                            {"warnings", JSONValue::array()}});
}

}  // namespace corvane::app::admin
