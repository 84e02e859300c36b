/*
 * Answers listing, glob and grep requests over files held in memory as an ordered map from path to
 * text. Folders are implied by the keys that start with their path and a slash. Such keys sit next
 * to each other in the map, so a query over a folder begins at lower_bound and stops at the first
 * key without the prefix. Reported file sizes are UTF-16 units, not bytes.
 */
#include <algorithm>
#include <set>

#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

namespace {

// The closing slash keeps siblings apart: /a becomes /a/, which /ab.txt does not start with.
std::string folderPrefix(std::string_view path) {
  std::string prefix(path);
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  return prefix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Skips trailing slashes, so /a/b/ gives b; a key of slashes alone comes back whole. The result
// points into `key`, which must outlive it.
std::string_view lastNonEmptyComponent(std::string_view key) {
  std::size_t end = key.size();
  while (end > 0) {
    auto slash = key.rfind('/', end - 1);
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) return key.substr(start, end - start);
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return key;
}

}  // namespace

std::vector<FileInfo> FileBackend::listVirtual(const VirtualFiles& files, std::string_view directory) {
  std::string prefix = folderPrefix(directory);
  std::vector<FileInfo> entries;
  std::set<std::string> folders;
  for (auto it = files.lower_bound(prefix); it != files.end() && startsWith(it->first, prefix); ++it) {
    std::string_view rest = std::string_view(it->first).substr(prefix.size());
    auto slash = rest.find('/');
    if (slash != std::string_view::npos) {
      // Deeper keys collapse into one entry per direct subfolder: listed under /a, both /a/x/1 and
      // /a/x/2 insert /a/x/.
      folders.insert(prefix + std::string(rest.substr(0, slash)) + "/");
    } else {
      entries.push_back({it->first, false, static_cast<std::int64_t>(utf16Length(it->second))});
    }
  }
  for (const auto& folder : folders) entries.push_back({folder, true, 0});
  sortInPathOrder(entries);
  return entries;
}

std::vector<FileInfo> FileBackend::globVirtual(const VirtualFiles& files, const PathMatcher& matcher,
                                               std::string_view base) {
  std::string prefix = folderPrefix(base);
  std::vector<FileInfo> results;
  auto consider = [&](const std::string& key, const std::string& text) {
    std::string_view subject = key;
    if (startsWith(subject, prefix)) subject.remove_prefix(prefix.size());
    // A key equal to the prefix leaves nothing to match, so its last name stands in: a for the key
    // /a/.
    if (subject.empty()) subject = lastNonEmptyComponent(key);
    if (matcher.matches(subject))
      results.push_back({key, false, static_cast<std::int64_t>(utf16Length(text))});
  };
  if (auto exact = files.find(std::string(base)); exact != files.end()) {
    // The base is a file: its name is matched, not an empty relative path.
    std::string_view name = lastNonEmptyComponent(exact->first);
    if (matcher.matches(name))
      results.push_back({exact->first, false, static_cast<std::int64_t>(utf16Length(exact->second))});
  } else {
    for (auto it = files.lower_bound(prefix); it != files.end() && startsWith(it->first, prefix); ++it)
      consider(it->first, it->second);
  }
  sortInPathOrder(results);
  return results;
}

std::vector<GrepMatch> FileBackend::grepVirtual(const VirtualFiles& files, std::string_view pattern,
                                                std::string_view base,
                                                const std::optional<PathMatcher>& nameMatcher) {
  std::string prefix = folderPrefix(base);
  // Pointers to the map's entries spare a copy of the texts and stay valid because `files` is not
  // changed here.
  std::vector<const VirtualFiles::value_type*> candidates;
  if (auto exact = files.find(std::string(base)); exact != files.end()) {
    candidates.push_back(&*exact);
  } else {
    for (auto it = files.lower_bound(prefix); it != files.end() && startsWith(it->first, prefix); ++it)
      candidates.push_back(&*it);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto* a, const auto* b) { return nameOrderLess(a->first, b->first); });
  }
  std::vector<GrepMatch> matches;
  for (const auto* entry : candidates) {
    const std::string& key = entry->first;
    // The filter sees the bare name, not the path, and also applies when `base` is itself a file.
    if (nameMatcher && !nameMatcher->matches(lastNonEmptyComponent(key))) continue;
    if (mediaTypes().count(fileExtension(key)) != 0) continue;
    std::string_view rest = entry->second;
    int number = 0;
    // Lines count from 1, and a text that ends in a newline has one more, empty line after it,
    // which is tested too.
    for (;;) {
      ++number;
      auto newline = rest.find('\n');
      std::string_view line = rest.substr(0, newline);
      if (containsCodeUnits(line, pattern)) matches.push_back({key, number, std::string(line)});
      if (newline == std::string_view::npos) break;
      rest.remove_prefix(newline + 1);
    }
  }
  return matches;
}

}  // namespace corvane::files
