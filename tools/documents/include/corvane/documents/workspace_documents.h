#pragma once

// Work-folder files that a question names: whether the question asks to
// change files, which readable documents of the folder it names (after an at
// sign, by path, by file name or by stem), and the prompt block of those
// files read on this computer.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/documents/document_reader.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::documents::WorkspaceDocuments {

inline constexpr std::size_t maxFiles = 5;
inline constexpr int maxDepth = 4;
inline constexpr std::size_t maxCandidates = 5000;
inline constexpr std::int64_t readLimit = 52'428'800;
inline constexpr const char* contextIntro =
    "De vraag noemt deze bestanden uit de goedgekeurde werkmap van de gebruiker. De app heeft ze voor je gelezen; je "
    "kunt zelf geen bestanden openen, maken of wijzigen. ";

const std::vector<std::string>& skippedDirectories();

bool requestsFileChange(const std::string& question);
// Relative paths ("a/b.pdf") of the readable files, level by level, each
// folder by name; links are never followed, hidden and skipped folders never
// entered.
std::vector<std::string> candidateFiles(const std::filesystem::path& root, int depthLimit = maxDepth);
std::vector<std::string> mentionedNames(const std::string& question);
std::vector<std::string> selectFiles(const std::string& question, const std::vector<std::string>& files,
                                     std::size_t limit = maxFiles);
bool containsWord(const std::string& text, const std::string& word);

struct Context {
  std::string prompt;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> unreadable;  // virtual path, reason
};

// None when the question names no file of the folder. Every file is opened
// beneath the folder; one outside it (through a link) is not read. Throws
// core::CancelledError.
std::optional<Context> context(const std::filesystem::path& folder, const std::string& question,
                               const DocumentReader& reader, std::optional<std::int64_t> maxChars, bool fullyLocal,
                               const EmbeddingChoice& embedding, std::stop_token stop = {});

}  // namespace corvane::documents::WorkspaceDocuments
