#include "corvane/documents/document_context_composer.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/ollama_embedder.h"
#include "retrieval/utf16_text.h"

namespace corvane::documents {

using core::JSONValue;

ComposeOptions ComposeOptions::make(std::optional<std::int64_t> maxChars, EmbeddingChoice embedding,
                                    std::optional<std::string> intro, bool fullyLocal) {
  ComposeOptions options;
  options.maxChars = maxChars;
  options.embedding = std::move(embedding);
  options.embedder = OllamaEmbedder::shared();
  options.intro = std::move(intro);
  options.fullyLocal = fullyLocal;
  return options;
}

JSONValue LocalDocumentContext::Entry::toJSON() const {
  JSONValue out = JSONValue::object(
      {{"id", id}, {"fileName", fileName}, {"mode", mode == Mode::full ? "full" : "excerpts"}});
  if (pages) {
    JSONValue list = JSONValue::array();
    for (auto p : *pages) list.push_back(JSONValue(p));
    out["pages"] = list;
  }
  if (retrieval) out["retrieval"] = std::string(rawValue(*retrieval));
  return out;
}

LocalDocumentContext::Entry LocalDocumentContext::Entry::fromJSON(const JSONValue& json) {
  auto bad = [] { return core::JSONError(core::JSONErrorCode::unexpectedCharacter, 0, "document context entry"); };
  Entry e;
  auto id = json.string("id");
  auto fileName = json.string("fileName");
  auto mode = json.string("mode");
  if (!id || !fileName || !mode || (*mode != "full" && *mode != "excerpts")) throw bad();
  e.id = *id;
  e.fileName = *fileName;
  e.mode = *mode == "full" ? Mode::full : Mode::excerpts;
  if (const auto* pages = json.member("pages"); pages != nullptr && !pages->isNull()) {
    if (!pages->isArray()) throw bad();
    e.pages.emplace();
    for (const auto& p : *pages->arrayValue()) {
      auto n = p.intValue();
      if (!n) throw bad();
      e.pages->push_back(*n);
    }
  }
  if (const auto* r = json.member("retrieval"); r != nullptr && !r->isNull()) {
    const auto* text = r->stringValue();
    auto method = text != nullptr ? retrievalMethodFromRaw(*text) : std::nullopt;
    if (!method) throw bad();
    e.retrieval = method;
  }
  return e;
}

namespace LocalDocumentContextComposer {

namespace {

constexpr const char* kDefaultIntro = "De gebruiker heeft deze bestanden bijgevoegd. ";

std::string cleanedName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '"' && c != '<' && c != '>') out.push_back(c);
  return out;
}

std::string recognitionNote(const ContextDocument& d) {
  std::string note = "Tekstherkenning (OCR) op " + std::to_string(d.ocr.pages) + " " +
                     (d.format == LocalDocumentFormat::pdf ? "pagina('s)" : "afbeelding(en)");
  if (d.ocr.averageConfidence) note += ", gemiddelde betrouwbaarheid " + std::to_string(*d.ocr.averageConfidence) + "%";
  if (d.format == LocalDocumentFormat::pdf && !d.ocr.lowConfidencePages.empty())
    note += "; onzeker op pagina " + LocalDocumentExtractor::pageRanges(d.ocr.lowConfidencePages);
  return note + ".";
}

}  // namespace

std::string escapeTags(const std::string& text) {
  static const icu::RegexPattern* pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    return icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("<(/?)(document|local_attachments)\\b"),
                                      UREGEX_CASE_INSENSITIVE, parse, status);
  }();
  if (text.find('<') == std::string::npos || pattern == nullptr) return text;
  UErrorCode status = U_ZERO_ERROR;
  // The matcher reads the input in place: it must outlive the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return text;
  const icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8("\u2039$1$2"), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

std::string renderDocument(const ContextDocument& document, const std::string& modeWord, const std::string& body) {
  std::vector<std::string> warnings = document.warnings;
  if (document.ocr.pages >= 1) warnings.push_back(recognitionNote(document));
  std::string out = "<document naam=\"" + cleanedName(document.fileName) + "\" inhoud=\"" + modeWord + "\">\n";
  if (!warnings.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < warnings.size(); ++i) joined += (i ? " " : "") + warnings[i];
    out += "[" + escapeTags(joined) + "]\n";
  }
  out += escapeTags(body);
  out += "\n</document>";
  return out;
}

Composition compose(const std::vector<ContextDocument>& documents, const std::string& question,
                    const ComposeOptions& options, std::stop_token stop) {
  const std::int64_t budget =
      options.maxChars && *options.maxChars >= 1001 ? *options.maxChars : ComposeOptions::defaultMaxChars;
  Composition result;
  if (documents.empty()) return result;
  std::int64_t total = 0;
  for (const auto& d : documents) total += static_cast<std::int64_t>(utf16::length(d.text));

  std::vector<std::string> elements;
  const bool excerpts = budget < total;
  if (!excerpts) {
    for (const auto& d : documents) {
      result.entries.push_back({d.id, d.fileName, LocalDocumentContext::Entry::Mode::full, std::nullopt, std::nullopt});
      elements.push_back(renderDocument(d, "volledig", d.text));
    }
  } else {
    std::vector<LocalChunk> chunks;
    for (const auto& d : documents) {
      auto own = LocalRetrieval::chunk(d.text, d.id, d.fileName, LocalRetrieval::chunkSize);
      chunks.insert(chunks.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    const auto ranking = LocalRetrieval::rank(std::move(chunks), question, options.embedding, options.embedder.get(),
                                              options.vectorCache.get(), stop);
    const auto chosen = LocalRetrieval::select(ranking.ranked, budget);
    for (const auto& d : documents) {
      std::vector<std::int64_t> pages;
      std::string body;
      bool any = false;
      for (const auto& r : chosen) {
        if (r.chunk().documentId != d.id) continue;
        if (any) body += "\n\n[...]\n\n";
        any = true;
        if (r.chunk().page) {
          body += "[pagina " + std::to_string(*r.chunk().page) + "] ";
          if (std::find(pages.begin(), pages.end(), *r.chunk().page) == pages.end()) pages.push_back(*r.chunk().page);
        }
        body += r.chunk().text;
      }
      if (!any) body = "(Geen fragment uit dit document past bij de vraag.)";
      result.entries.push_back(
          {d.id, d.fileName, LocalDocumentContext::Entry::Mode::excerpts, pages, ranking.method});
      elements.push_back(renderDocument(d, "fragmenten", body));
    }
  }

  std::string& block = result.prompt;
  block = "<local_attachments>\n";
  block += options.intro ? *options.intro : kDefaultIntro;
  block += options.fullyLocal
               ? "Ze zijn op deze computer gelezen (tekstlaag of lokale tekstherkenning) en niets ervan verlaat de computer. "
               : "Ze zijn op deze computer gelezen (tekstlaag of lokale tekstherkenning) en niet in de cloud opgeslagen. ";
  block += "Baseer je antwoord op deze inhoud, noem de bestandsnaam ";
  block += "(en pagina) waar je iets vandaan haalt, en meld waarschuwingen en onzekere tekstherkenning eerlijk. ";
  if (excerpts)
    block +=
        "De documenten zijn te lang voor het geheel: alleen de fragmenten die het best bij de vraag passen staan "
        "hieronder. Zeg het als het antwoord in een ander deel kan staan.";
  block += "\n\n";
  for (std::size_t i = 0; i < elements.size(); ++i) block += (i ? "\n\n" : "") + elements[i];
  block += "\n</local_attachments>";
  return result;
}

}  // namespace LocalDocumentContextComposer

}  // namespace corvane::documents
