#include "corvane/documents/workspace_documents.h"

#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/unicode.h"
#include "corvane/documents/document_context_composer.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/local_attachments.h"
#include "corvane/documents/ollama_embedder.h"
#include "corvane/files/root_policy.h"

namespace corvane::documents::WorkspaceDocuments {

namespace {

icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse{};
  std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(u(pattern), 0, parse, status));
  if (U_FAILURE(status)) return nullptr;
  return p;
}

bool search(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(text, status));
  return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

const std::vector<std::unique_ptr<icu::RegexPattern>>& changePatterns() {
  static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
    const std::string det =
        "(?:(?:een|het|de|dit|deze|dat|mijn|nieuwe?|extra|a|an|the|this|that|my|new|ein|eine|einen|die|der|das|neue?n?|"
        "un|une|le|la|les|ce|cette|nouveau|nouvelle)\\s+){0,3}";
    const std::string obj =
        "(?:bestand(?:en)?|document(?:en)?|map|word(?:bestand|document)?|powerpoint|presentatie|excel(?:bestand)?|"
        "spreadsheet|werkblad|pdf|docx|pptx|xlsx|csv|file|files|folder|presentation|datei|dokument|ordner|fichier|"
        "dossier|tableur|[\\w-]+\\.[a-z0-9]{2,4})";
    const std::vector<std::string> sources = {
        "\\b(?:maak|maken|genereer|schrijf|exporteer|bewaar|bewerk|wijzig|verander|verwijder|hernoem|verplaats|"
        "kopieer)\\s+" + det + obj + "\\b",
        "\\b" + obj +
            "\\b[^.?!\\n]{0,40}\\b(?:aanmaken|opslaan|aanpassen|bewerken|wijzigen|verwijderen|hernoemen|verplaatsen|"
            "bijwerken)\\b",
        "\\b(?:sla|slaat)\\b[^.?!\\n]{0,60}\\bop\\b",
        "\\bpas\\s+" + det + obj + "\\s+aan\\b",
        "\\b(?:create|make|generate|write|save|export|edit|modify|update|change|delete|remove|rename|move|copy)\\s+" +
            det + obj + "\\b",
        "\\bsave\\b[^.?!\\n]{0,40}\\bas\\b",
        "\\b(?:erstelle|erstellen|speichere|speichern|bearbeite|bearbeiten|andere|loesche|loeschen|losche)\\s+" + det +
            obj + "\\b",
        "\\b(?:cree|creer|enregistre|enregistrer|modifie|modifier|supprime|supprimer|renomme|renommer)\\s+" + det +
            obj + "\\b"};
    std::vector<std::unique_ptr<icu::RegexPattern>> out;
    for (const auto& s : sources)
      if (auto p = compile(s)) out.push_back(std::move(p));
    return out;
  }();
  return patterns;
}

std::string escapedPattern(const std::string& word) {
  std::string out;
  for (char c : word) {
    if (std::string_view("\\^$.|?*+()[]{}-/#&~ ").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::size_t depth(const std::string& path) {
  std::size_t n = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) ++n;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return n;
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string stemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

bool readable(const std::string& name) {
  return LocalDocumentExtractor::formatForKey(LocalDocumentExtractor::detectionKey(name, std::nullopt)).has_value();
}

std::string removed(const std::string& text, std::string_view characters) {
  std::string out;
  for (char c : text)
    if (characters.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

}  // namespace

const std::vector<std::string>& skippedDirectories() {
  static const std::vector<std::string> names = {".git", "node_modules", ".render", ".venv", "__pycache__", "dist",
                                                 "build"};
  return names;
}

bool requestsFileChange(const std::string& question) {
  const icu::UnicodeString folded = u(LocalRetrieval::fold(question));
  for (const auto& p : changePatterns())
    if (search(*p, folded)) return true;
  return false;
}

std::vector<std::string> candidateFiles(const std::filesystem::path& root, int depthLimit) {
  std::vector<std::string> result;
  std::vector<std::string> level = {""};
  for (int number = 0; number <= depthLimit && !level.empty() && result.size() < maxCandidates; ++number) {
    std::vector<std::string> next;
    for (const auto& d : level) {
      const std::filesystem::path at = d.empty() ? root : root / d;
      std::vector<std::filesystem::directory_entry> entries;
      std::error_code ec;
      std::filesystem::directory_iterator it(at, ec);
      if (ec) continue;
      for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
      }
      std::vector<std::pair<std::string, std::filesystem::directory_entry>> named;
      for (auto& e : entries) named.emplace_back(core::toNFC(e.path().filename().string()), e);
      std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [sortName, entry] : named) {
        const std::string n = entry.path().filename().string();
        const std::string p = d.empty() ? n : d + "/" + n;
        std::error_code sec;
        const auto status = entry.symlink_status(sec);
        if (sec) continue;
        if (std::filesystem::is_symlink(status)) continue;
        if (std::filesystem::is_directory(status)) {
          const auto& skipped = skippedDirectories();
          if (std::find(skipped.begin(), skipped.end(), n) != skipped.end() || n.rfind('.', 0) == 0) continue;
          next.push_back(p);
        } else if (std::filesystem::is_regular_file(status)) {
          if (readable(n) && result.size() < maxCandidates) result.push_back(p);
        }
      }
    }
    level = std::move(next);
  }
  return result;
}

std::vector<std::string> mentionedNames(const std::string& question) {
  static const auto pattern = compile("(^|\\s)@(?:\"([^\"]+)\"|'([^']+)'|([^\\s,;:!?()\"']+))");
  std::vector<std::string> names;
  if (!pattern) return names;
  const icu::UnicodeString text = u(question);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
  if (U_FAILURE(status)) return names;
  while (m->find(status) && U_SUCCESS(status)) {
    std::optional<icu::UnicodeString> name;
    for (int group = 2; group <= 4 && !name; ++group)
      if (m->start(group, status) >= 0) name = m->group(group, status);
    if (!name) continue;
    std::string s;
    name->toUTF8String(s);
    while (!s.empty() && s.back() == '.') s.pop_back();
    std::size_t slashes = 0;
    while (slashes < s.size() && s[slashes] == '/') ++slashes;
    names.push_back(s.substr(slashes));
  }
  return names;
}

bool containsWord(const std::string& text, const std::string& word) {
  if (word.empty()) return false;
  const auto pattern = compile("(^|[^\\p{L}\\p{N}_])" + escapedPattern(word) + "(?=$|[^\\p{L}\\p{N}_])");
  return pattern && search(*pattern, u(text));
}

std::vector<std::string> selectFiles(const std::string& question, const std::vector<std::string>& files,
                                     std::size_t limit) {
  std::vector<std::string> ordered = files;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) collator.reset();
  std::stable_sort(ordered.begin(), ordered.end(), [&](const std::string& a, const std::string& b) {
    const auto da = depth(a), db = depth(b);
    if (da != db) return da < db;
    if (!collator) return a < b;
    UErrorCode s = U_ZERO_ERROR;
    return collator->compareUTF8(a, b, s) == UCOL_LESS;
  });

  const std::string q = LocalRetrieval::fold(question);
  std::vector<std::string> chosen;
  auto add = [&](const std::string& file) {
    if (chosen.size() < limit && std::find(chosen.begin(), chosen.end(), file) == chosen.end()) chosen.push_back(file);
  };
  auto hasNamesake = [&](const std::string& file) {
    const std::string name = LocalRetrieval::fold(fileNameOf(file));
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](const std::string& c) { return LocalRetrieval::fold(fileNameOf(c)) == name; });
  };

  for (const auto& mention : mentionedNames(question)) {
    const std::string m = LocalRetrieval::fold(mention);
    const std::string* found = nullptr;
    for (const auto& f : ordered)
      if (LocalRetrieval::fold(f) == m) {
        found = &f;
        break;
      }
    for (const auto& f : ordered)
      if (!found && LocalRetrieval::fold(fileNameOf(f)) == m) found = &f;
    for (const auto& f : ordered)
      if (!found && LocalRetrieval::fold(stemOf(f)) == m) found = &f;
    if (found) add(*found);
  }
  if (ordered.empty()) return chosen;
  for (const auto& f : ordered) {
    if (f.find('/') == std::string::npos) continue;
    const std::string folded = LocalRetrieval::fold(f);
    if (!folded.empty() && containsWord(q, folded)) add(f);
  }
  for (const auto& f : ordered)
    if (!hasNamesake(f) && containsWord(q, LocalRetrieval::fold(fileNameOf(f)))) add(f);
  for (const auto& f : ordered) {
    if (hasNamesake(f)) continue;
    const std::string stem = LocalRetrieval::fold(stemOf(f));
    if (icu::UnicodeString::fromUTF8(stem).length() >= 5 && containsWord(q, stem)) add(f);
  }
  return chosen;
}

std::optional<Context> context(const std::filesystem::path& folder, const std::string& question,
                               const DocumentReader& reader, std::optional<std::int64_t> maxChars, bool fullyLocal,
                               const EmbeddingChoice& embedding, std::stop_token stop) {
  std::string root;
  try {
    root = files::realPath(folder.string());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto selected = selectFiles(question, candidateFiles(root, maxDepth), maxFiles);
  if (selected.empty()) return std::nullopt;

  std::vector<ContextDocument> documents;
  Context result;
  for (const auto& p : selected) {
    core::throwIfCancelled(stop);
    const std::string virtualPath = "/" + p;
    try {
      // Opened beneath the work folder: a piece swapped for a link since the
      // walk cannot lead the read out of it.
      const AllowedFile file = openAllowedFile(root + "/" + p, {root});
      // Another name of a file with other hard links may lie outside.
      if (file.info().st_nlink > 1)
        throw LocalDocumentError(std::string(files::kOtherHardLinksDutch), LocalDocumentErrorCode::unreadable);
      if (file.info().st_size > readLimit)
        throw LocalDocumentError("Dit bestand is groter dan de lokale leeslimiet van 50 MB.",
                                 LocalDocumentErrorCode::tooLarge);
      const LocalDocumentResult r = reader.extract(file, {}, stop);
      documents.push_back(ContextDocument{p, virtualPath, r.format, r.text, r.warnings, r.ocr});
    } catch (const core::CancelledError&) {
      throw;
    } catch (const LocalDocumentError& e) {
      result.unreadable.emplace_back(virtualPath, e.message());
    } catch (const std::exception&) {
      if (stop.stop_requested()) throw core::CancelledError();
      result.unreadable.emplace_back(virtualPath, "Het bestand kon niet worden gelezen.");
    }
  }
  std::vector<std::string> lines;
  for (const auto& [file, reason] : result.unreadable)
    lines.push_back("<document naam=\"" + removed(file, "\"<>") + "\" inhoud=\"niet gelezen\">" + reason + "</document>");
  auto joined = [&] {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
  };
  if (documents.empty()) {
    result.prompt =
        "<local_attachments>\nDe vraag noemt deze bestanden uit de werkmap, maar ze konden niet worden gelezen. Zeg "
        "dat eerlijk.\n\n" +
        joined() + "\n</local_attachments>";
    return result;
  }
  ComposeOptions options;
  options.maxChars = maxChars;
  options.embedding = embedding;
  options.embedder = OllamaEmbedder::shared();
  options.intro = contextIntro;
  options.vectorCache = MemoryVectorCache::shared();
  options.fullyLocal = fullyLocal;
  std::string prompt = LocalDocumentContextComposer::compose(documents, question, options, stop).prompt;
  const std::string closing = "\n</local_attachments>";
  if (!lines.empty() && prompt.size() >= closing.size() &&
      prompt.compare(prompt.size() - closing.size(), closing.size(), closing) == 0) {
    prompt.resize(prompt.size() - closing.size());
    prompt += "\n\n" + joined() + closing;
  }
  result.prompt = std::move(prompt);
  for (const auto& d : documents) result.files.push_back(d.fileName);
  return result;
}

}  // namespace corvane::documents::WorkspaceDocuments
