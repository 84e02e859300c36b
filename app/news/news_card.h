#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/model/content_item.h"

namespace corvane::news {

// What a news card shows of one record and what its link button does.
// Missing or mistyped fields read as empty and never fail.

// "linkType" when it is text, else "".
std::string newsLinkType(const knowledge::NativeContentItem& item);
// "link" when it is non-empty text, else "externeLink" when it is text, else "".
std::string newsLink(const knowledge::NativeContentItem& item);
// The document id of the "videoReference" reference; none without one.
std::optional<std::string> newsVideoReference(const knowledge::NativeContentItem& item);

// The link button's title and symbol; none when the card has no link.
struct NewsLinkLabel {
  std::string title;
  std::string symbol;
  friend bool operator==(const NewsLinkLabel&, const NewsLinkLabel&) = default;
};
// `readMore` is the button's title when the record gives none.
std::optional<NewsLinkLabel> newsLinkLabel(const knowledge::NativeContentItem& item, std::string_view readMore);

// What pressing the link button does, first matching rule first: the video
// sheet of the referenced video; the web sheet of a "sidebar" link that is
// an http(s) address or has no scheme; the browser for an http(s) address
// (a web link by core::isWebLink); else the link as a web companion path,
// so a "file:", "smb:", "vscode:" or "javascript:" link never reaches the
// desktop as it is.
struct NewsLinkAction {
  enum class Kind { video, web, browser, companion };
  Kind kind = Kind::companion;
  std::string target;
  friend bool operator==(const NewsLinkAction&, const NewsLinkAction&) = default;
};
NewsLinkAction newsLinkAction(const knowledge::NativeContentItem& item);

// The symbol of the category label: the update symbol for "Update".
std::string_view newsCategorySymbol(std::string_view category) noexcept;

// The card's texts, localised where the record translates them.
struct NewsCardContent {
  std::string anchor;  // "nieuws-" + the record id: the card's scroll identity
  std::string title;
  std::string subtitle;
  std::string body;  // Markdown
  std::string closing;
  std::string date;  // as stored; "" when it is no text
  std::string category;
  std::string categorySymbol;  // "" without a category
  std::vector<std::string> tags;
  std::optional<std::string> imageID;
  std::optional<NewsLinkLabel> link;
};
NewsCardContent newsCardContent(const knowledge::NativeContentItem& item, std::string_view readMore);

}  // namespace corvane::news
