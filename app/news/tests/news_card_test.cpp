// What a news card shows of a record and where its link button leads.
#include "news/news_card.h"

#include <gtest/gtest.h>

namespace corvane::news {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using knowledge::NativeContentItem;

// Fills an item the way readNewsPage does. The fixed id "r1" is what the anchor "nieuws-r1"
// expected further down rests on.
NativeContentItem itemOf(DocumentData data, std::string language = "nl") {
  NativeContentItem item;
  item.sourceID = "r1";
  item.database = "default";
  item.kind = NativeContentItem::Kind::news;
  item.data = std::move(data);
  item.language = std::move(language);
  return item;
}

// A document reference, not a string: the expected action carries only the last part of its path,
// so "videos/v9" plays "v9".
DocumentValue videoRef(const std::string& id) { return DocumentValue(DocumentReference{"(default)", "videos/" + id}); }

// Label and action are checked on the same record because they follow different rules. A record
// without a link has no label, and so no button, yet its action is still a companion link with an
// empty target.
TEST(NewsCardTest, TheLinkButtonsLabelAndAction) {
  using Kind = NewsLinkAction::Kind;
  struct Case {
    const char* name;
    DocumentData data;
    std::optional<NewsLinkLabel> label;
    NewsLinkAction action;
  };
  // For the action, a video reference wins over the link; a video type without one falls back to
  // the link's own address. The sidebar type gives the web sheet for an https address or a path
  // with a leading slash, while other schemes come out as companion links. For the symbol the type
  // decides first; without a type, the mere presence of "externeLink" does, even when it is empty.
  // A link that is not text counts as absent, and the type alone makes no button.
  const std::vector<Case> cases{
      {"no link at all", {}, std::nullopt, {Kind::companion, ""}},
      {"a video reference plays, whatever the link says",
       {{"linkType", "video"}, {"videoReference", videoRef("v9")}, {"link", "https://example.org/x"}},
       NewsLinkLabel{"Lees meer", "play.circle"},
       {Kind::video, "v9"}},
      {"a video without its reference opens the browser",
       {{"linkType", "video"}, {"link", "https://example.org/film"}},
       NewsLinkLabel{"Lees meer", "play.circle"},
       {Kind::browser, "https://example.org/film"}},
      {"a sidebar link shows the web sheet",
       {{"linkType", "sidebar"}, {"link", "https://example.org/page"}, {"titelButton", "Bekijk"}},
       NewsLinkLabel{"Bekijk", "arrow.up.forward.square"},
       {Kind::web, "https://example.org/page"}},
      {"an external companion path is a companion link",
       {{"linkType", "external"}, {"link", "/auth/groepen"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"},
       {Kind::companion, "/auth/groepen"}},
      {"an empty link falls back to the external one",
       {{"link", ""}, {"externeLink", "http://example.org/old"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"},
       {Kind::browser, "http://example.org/old"}},
      {"a plain link without type", {{"link", "/auth/nieuws"}}, NewsLinkLabel{"Lees meer", "arrow.forward"},
       {Kind::companion, "/auth/nieuws"}},
      {"an empty external link still counts for the symbol",
       {{"link", "/auth/nieuws"}, {"externeLink", ""}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"},
       {Kind::companion, "/auth/nieuws"}},
      {"a scheme other than http is no browser address", {{"link", "ftp://example.org/f"}},
       NewsLinkLabel{"Lees meer", "arrow.forward"}, {Kind::companion, "ftp://example.org/f"}},
      {"a scheme in capitals is not exactly https", {{"link", "HTTPS://example.org/f"}},
       NewsLinkLabel{"Lees meer", "arrow.forward"}, {Kind::companion, "HTTPS://example.org/f"}},
      {"a sidebar link to a companion path shows the web sheet", {{"linkType", "sidebar"}, {"link", "/auth/nieuws"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"}, {Kind::web, "/auth/nieuws"}},
      // Schemes the desktop would hand to a file share, an editor or a script.
      {"a sidebar file link is only a companion path", {{"linkType", "sidebar"}, {"link", "file:///etc/passwd"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"}, {Kind::companion, "file:///etc/passwd"}},
      {"a sidebar share link is only a companion path", {{"linkType", "sidebar"}, {"link", "smb://server/share"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"}, {Kind::companion, "smb://server/share"}},
      {"a sidebar editor link is only a companion path",
       {{"linkType", "sidebar"}, {"link", "vscode://file/home/u/.bashrc"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"}, {Kind::companion, "vscode://file/home/u/.bashrc"}},
      {"a sidebar script link is only a companion path", {{"linkType", "sidebar"}, {"link", "javascript:alert(1)"}},
       NewsLinkLabel{"Lees meer", "arrow.up.forward.square"}, {Kind::companion, "javascript:alert(1)"}},
      {"a mistyped link is no link", {{"link", 42}, {"linkType", "video"}}, std::nullopt, {Kind::companion, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NativeContentItem item = itemOf(c.data);
    // The second argument is the title used when the record has none of its own; of these rows
    // only the one with "Bekijk" does not fall back to it.
    EXPECT_EQ(newsLinkLabel(item, "Lees meer"), c.label);
    EXPECT_EQ(newsLinkAction(item), c.action);
  }
}

TEST(NewsCardTest, TheButtonTitleFollowsTheItemsLanguage) {
  // The top-level title is the Dutch one and the English one sits under "translations", by
  // language code. Both differ from the fallback titles passed below, so a fallback used by
  // mistake would fail the test.
  DocumentData data{{"link", "/auth/nieuws"},
                    {"titelButton", "Lees het bericht"},
                    {"translations", DocumentValue(DocumentValue::Map{
                                         {"en", DocumentValue(DocumentValue::Map{{"titelButton", "Read the post"}})}})}};
  // Reading through the optional needs a label to be there, which the record's "link" provides.
  EXPECT_EQ(newsLinkLabel(itemOf(data, "en"), "Read more")->title, "Read the post");
  EXPECT_EQ(newsLinkLabel(itemOf(data, "nl"), "Lees meer")->title, "Lees het bericht");
}

TEST(NewsCardTest, TheCardsTextsAndMetaLine) {
  const NativeContentItem item = itemOf({{"titel", "Nieuwe versie"},
                                         {"subtitel", "Wat er verandert"},
                                         {"beschrijving", "**Sneller** dan ooit"},
                                         {"afsluiting", "Veel plezier"},
                                         {"datum", "1 maart 2025"},
                                         {"categorie", "Update"},
                                         {"tags", DocumentValue(DocumentValue::Array{"app", "versie"})}});
  const NewsCardContent card = newsCardContent(item, "Lees meer");
  EXPECT_EQ(card.anchor, "nieuws-r1");
  EXPECT_EQ(card.title, "Nieuwe versie");
  EXPECT_EQ(card.subtitle, "Wat er verandert");
  // The markup is handed on as written; turning it into bold text is not this function's work.
  EXPECT_EQ(card.body, "**Sneller** dan ooit");
  EXPECT_EQ(card.closing, "Veel plezier");
  // The date is the record's own text, neither parsed nor reformatted.
  EXPECT_EQ(card.date, "1 maart 2025");
  EXPECT_EQ(card.category, "Update");
  EXPECT_EQ(card.categorySymbol, "arrow.triangle.2.circlepath");
  EXPECT_EQ(card.tags, (std::vector<std::string>{"app", "versie"}));
  // Texts and a category alone make no button; that takes a link.
  EXPECT_FALSE(card.link.has_value());
}

TEST(NewsCardTest, MissingOrMistypedFieldsReadAsEmpty) {
  const NewsCardContent card =
      newsCardContent(itemOf({{"datum", DocumentValue(std::int64_t{1740787200})}, {"titel", 3}}), "Lees meer");
  EXPECT_EQ(card.title, "");
  EXPECT_EQ(card.date, "");
  EXPECT_EQ(card.category, "");
  // A missing category has no symbol, unlike an unknown one, which gets the newspaper.
  EXPECT_EQ(card.categorySymbol, "");
  EXPECT_TRUE(card.tags.empty());
  // A missing picture is an empty optional, not an empty string; the model turns it into "" only
  // when it builds the card's map.
  EXPECT_FALSE(card.imageID.has_value());
}

TEST(NewsCardTest, CategorySymbols) {
  EXPECT_EQ(newsCategorySymbol("Update"), "arrow.triangle.2.circlepath");
  EXPECT_EQ(newsCategorySymbol("Nieuws"), "newspaper");
  // Any name other than "Update" is expected to fall back to the newspaper, as this unknown one
  // does; the empty text below is the exception.
  EXPECT_EQ(newsCategorySymbol("Anders"), "newspaper");
  EXPECT_EQ(newsCategorySymbol(""), "");
}

}  // namespace
}  // namespace corvane::news
