/*
 * Reads one news record into the texts and link label of its card, and separately works out what
 * pressing the link does. newsLinkLabel() and newsLinkAction() use the same readers for type, link
 * and video id, so the button and its action agree on which link is meant. The action's tests run
 * in a fixed order and end in the companion fallback, so a record always yields an action.
 */
#include "news/news_card.h"

#include <QString>
#include <QUrl>

#include "corvane/core/web_link.h"

namespace corvane::news {

namespace {

using knowledge::NativeContentItem;
using knowledge::textField;

std::string textOr(const NativeContentItem& item, std::string_view key) {
  const std::string* text = textField(item.data, key);
  return text != nullptr ? *text : std::string();
}

// An absolute address or a relative reference.
bool formsURL(const std::string& link) {
  if (link.empty()) return false;
  return QUrl(QString::fromStdString(link), QUrl::StrictMode).isValid();
}

// The scheme as written, before the first ":"; "" when the text has none.
std::string_view writtenScheme(std::string_view link) {
  const std::size_t colon = link.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view scheme = link.substr(0, colon);
  // A colon behind "/", "?" or "#" belongs to the path, query or fragment: "/auth/nieuws?t=a:b"
  // has no scheme.
  if (scheme.find_first_of("/?#") != std::string_view::npos) return {};
  return scheme;
}

bool isWebAddress(const std::string& link) {
  const std::string_view scheme = writtenScheme(link);
  if (scheme != "https" && scheme != "http") return false;
  const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
  // A host is required as well, since "https:page" can parse but names no site.
  return url.isValid() && !url.host().isEmpty();
}

}  // namespace

std::string newsLinkType(const NativeContentItem& item) { return textOr(item, "linkType"); }

std::string newsLink(const NativeContentItem& item) {
  if (const std::string* link = textField(item.data, "link"); link != nullptr && !link->empty()) return *link;
  return textOr(item, "externeLink");
}

std::optional<std::string> newsVideoReference(const NativeContentItem& item) {
  const auto found = item.data.find("videoReference");
  if (found == item.data.end()) return std::nullopt;
  const backend::DocumentReference* reference = found->second.referenceValue();
  if (reference == nullptr) return std::nullopt;
  const std::string_view path = reference->path;
  // The id is the last path segment: "videos/abc" gives "abc", a path without a slash is taken
  // whole, and one ending in a slash gives none.
  const std::size_t slash = path.rfind('/');
  const std::string_view id = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

std::optional<NewsLinkLabel> newsLinkLabel(const NativeContentItem& item, std::string_view readMore) {
  const std::string type = newsLinkType(item);
  // A video record whose reference is missing still counts when it has a link; newsLinkAction()
  // then goes on to the link rules.
  const bool hasLink = (type == "video" && newsVideoReference(item)) || !newsLink(item).empty();
  if (!hasLink) return std::nullopt;
  std::string title = item.localizedValue("titelButton");
  if (title.empty()) title = std::string(readMore);
  std::string symbol;
  if (type == "video") {
    symbol = "play.circle";
  } else if (type == "sidebar" || type == "external" || textField(item.data, "externeLink") != nullptr) {
    // For "externeLink" it is enough that the field holds text, even when newsLink() returns
    // "link" instead.
    symbol = "arrow.up.forward.square";
  } else {
    symbol = "arrow.forward";
  }
  return NewsLinkLabel{std::move(title), std::move(symbol)};
}

NewsLinkAction newsLinkAction(const NativeContentItem& item) {
  const std::string type = newsLinkType(item);
  if (type == "video") {
    if (auto video = newsVideoReference(item)) return {NewsLinkAction::Kind::video, std::move(*video)};
  }
  const std::string link = newsLink(item);
  // The web sheet shows a web page or a companion path; a link of any other
  // scheme ("file:", "smb:", "vscode:", "javascript:") is never handed on
  // as it is.
  if (type == "sidebar" && formsURL(link) && (writtenScheme(link).empty() || (isWebAddress(link) && core::isWebLink(link))))
    return {NewsLinkAction::Kind::web, link};
  if (isWebAddress(link) && core::isWebLink(link)) return {NewsLinkAction::Kind::browser, link};
  // Reached by relative links outside the sidebar, by other schemes and by an empty link; for an
  // empty one newsLinkLabel() gives no label.
  return {NewsLinkAction::Kind::companion, link};
}

// The returned views point at string literals, so they stay valid after the call.
std::string_view newsCategorySymbol(std::string_view category) noexcept {
  if (category.empty()) return {};
  return category == "Update" ? "arrow.triangle.2.circlepath" : "newspaper";
}

NewsCardContent newsCardContent(const NativeContentItem& item, std::string_view readMore) {
  NewsCardContent card;
  card.anchor = "nieuws-" + item.sourceID;
  card.title = item.localizedValue("titel");
  card.subtitle = item.localizedValue("subtitel");
  card.body = item.localizedValue("beschrijving");
  card.closing = item.localizedValue("afsluiting");
  card.date = textOr(item, "datum");
  card.category = item.category().value_or("");
  // Needs card.category set above; a record without a category gets an empty symbol.
  card.categorySymbol = std::string(newsCategorySymbol(card.category));
  card.tags = item.tags();
  card.imageID = item.imageID();
  card.link = newsLinkLabel(item, readMore);
  return card;
}

}  // namespace corvane::news
