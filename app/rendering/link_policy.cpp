#include "rendering/link_policy.h"

#include <optional>

#include <QRegularExpression>
#include <QUrl>

#include "corvane/core/web_link.h"

namespace corvane::rendering {

namespace {

bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto f = file.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
    if (part->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *part) return false;
  }
  return f != file.end();
}

// Percent decoding that fails on a "%" without two hexadecimal digits.
std::optional<std::string> strictPercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

LinkDecision decideLink(std::string_view url, bool canOpenFiles,
                        const std::vector<std::filesystem::path>& approvedFolders) {
  using Kind = LinkDecision::Kind;
  const QString text = QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()));
  const QUrl parsed(text, QUrl::TolerantMode);
  if (core::isWebLink(url)) return {Kind::OpenDirectly, std::string(url)};
  // QUrl lower-cases the scheme; "Workspace:" is not the workspace scheme.
  // Any other scheme (and a scheme behind a blank, which QUrl would trim)
  // may run something on the desktop: it opens nothing.
  static const QRegularExpression schemePattern(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]*):"));
  if (const auto match = schemePattern.match(text); match.hasMatch() && match.captured(0) != QLatin1String("workspace:"))
    return {Kind::Refuse, {}};
  std::string path = parsed.path(QUrl::FullyDecoded).toStdString();
  // A relative link has no base to resolve against in an answer; a screen
  // without a work folder has no files to open.
  if (path.empty() || path.front() != '/' || !canOpenFiles) return {Kind::Refuse, {}};
  if (auto again = strictPercentDecode(path)) path = *again;

  std::error_code error;
  for (const auto& folder : approvedFolders) {
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) continue;
    // The path is either absolute on this machine or relative to the folder.
    for (const std::filesystem::path& candidate :
         {std::filesystem::path(path), root / std::filesystem::path(path).relative_path()}) {
      const std::filesystem::path real = std::filesystem::canonical(candidate, error);
      if (error) continue;
      if (isInside(real, root) && std::filesystem::is_regular_file(real, error)) {
        return {Kind::OpenWorkspaceFile, real.string()};
      }
    }
  }
  return {Kind::Refuse, {}};
}

bool isShownAsLink(std::string_view url) {
  return core::isWebLink(url) || url.starts_with("workspace:") || url.starts_with('/');
}

}  // namespace corvane::rendering
