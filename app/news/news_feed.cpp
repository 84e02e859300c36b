/*
 * Builds the filtered, ordered query for one category and turns a single server read of it into a
 * page of content items. Each page hands back its last snapshot, which the caller passes in again
 * as the cursor of the next read; nothing is kept here between calls.
 */
#include "news/news_feed.h"

#include "corvane/backend/document_database.h"

namespace corvane::news {

std::string_view rawValue(NewsCategory category) noexcept {
  return category == NewsCategory::updates ? "Update" : "Nieuws";
}

std::optional<NewsCategory> newsCategoryFromRaw(std::string_view raw) noexcept {
  // Goes through the same table that fills the picker, so a category left out of kNewsCategories
  // would have a raw value but could not be parsed back from it.
  for (const NewsCategory category : kNewsCategories)
    if (rawValue(category) == raw) return category;
  return std::nullopt;
}

std::string_view labelKey(NewsCategory category) noexcept {
  return category == NewsCategory::updates ? "NIEUWS.FILTER_UPDATES" : "NIEUWS.FILTER_NEWS";
}

backend::Query newsPageQuery(NewsCategory category, const std::optional<backend::DocumentSnapshot>& cursor) {
  backend::Query query = backend::Query(backend::CollectionPath(kNewsCollection))
                             .whereEqualTo("_fl_meta_.env", "production")
                             .whereEqualTo("_fl_meta_.status", "publish")
                             .whereEqualTo("_fl_meta_.locale", "default")
                             .whereEqualTo("_fl_meta_.schema", "nieuws")
                             .whereEqualTo("categorie", std::string(rawValue(category)))
                             .orderBy("order", backend::SortDirection::ascending)
                             .limit(kNewsPageSize);
  if (cursor) query = query.startAfter(*cursor);
  return query;
}

NewsPage readNewsPage(backend::DocumentDatabase& database, NewsCategory category,
                      const std::optional<backend::DocumentSnapshot>& cursor, const std::string& language,
                      std::stop_token stop) {
  const backend::QuerySnapshot result =
      database.query(newsPageQuery(category, cursor), backend::Source::server, std::move(stop));
  NewsPage page;
  // Six records leave the feed open and five close it, so a feed of exactly twelve ends only with
  // a third, empty read.
  page.exhausted = static_cast<std::int64_t>(result.documents.size()) < kNewsPageSize;
  // back() needs a record to be there; an empty page leaves `last` unset, and the model then keeps
  // its older cursor.
  if (!result.documents.empty()) page.last = result.documents.back();
  page.items.reserve(result.documents.size());
  for (const backend::DocumentSnapshot& document : result.documents) {
    knowledge::NativeContentItem item;
    item.sourceID = document.id();
    item.database = "default";
    item.kind = knowledge::NativeContentItem::Kind::news;
    // A snapshot without data still becomes an item, so the items match the documents one to one.
    if (document.data) item.data = *document.data;
    item.language = language;
    page.items.push_back(std::move(item));
  }
  return page;
}

}  // namespace corvane::news
