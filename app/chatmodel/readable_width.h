#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chatmodel {

// The column width every administration screen keeps its rows in.
inline constexpr double kReadableWidth = 760;

// The horizontal content margin on each side that centres a column of
// `maxWidth` in a view `width` wide; 0 before the first measurement, for a
// narrower view, or for a width that is not a number.
double readableWidthMargin(double width, double maxWidth = kReadableWidth);

// Navigation titles of the administration screens, from named strings
// tables ("Admin", "Tenant") per language: "<folder>/<locale>/<table>.json",
// a flat object of key to text. A locale without a folder of its own uses
// the fallback language's; a key no table holds is shown as itself.
class NavigationTitles {
 public:
  NavigationTitles(std::filesystem::path folder, std::string fallbackLanguage);

  std::string title(std::string_view key, std::string_view table, std::string_view localeIdentifier) const;

 private:
  const std::map<std::string, std::string, std::less<>>* loaded(const std::string& locale, std::string_view table) const;

  std::filesystem::path folder_;
  std::string fallback_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<std::map<std::string, std::string, std::less<>>>, std::less<>> tables_;
};

}  // namespace corvane::chatmodel
