#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/query.h"
#include "knowledge/model/content_item.h"

namespace corvane::backend {
class DocumentDatabase;
}

namespace corvane::news {

// The two feeds of the news screen; the raw value is what a record holds
// under "categorie".
enum class NewsCategory { news, updates };

inline constexpr std::string_view kNewsCollection = "nieuws";
// Both the query's limit and the exhaustion test: a full page leaves the
// feed open.
inline constexpr std::int64_t kNewsPageSize = 6;

std::string_view rawValue(NewsCategory category) noexcept;
// Case-sensitive; none for any other text.
std::optional<NewsCategory> newsCategoryFromRaw(std::string_view raw) noexcept;
// The catalogue key of the category's picker label.
std::string_view labelKey(NewsCategory category) noexcept;
inline constexpr NewsCategory kNewsCategories[] = {NewsCategory::news, NewsCategory::updates};

// The published records of one category in "order", six at a time; a page
// starts after `cursor`, the last record of the page before it. The cursor
// carries the record's "order" and its path, so records written between two
// reads neither repeat nor push others out of the next page.
backend::Query newsPageQuery(NewsCategory category, const std::optional<backend::DocumentSnapshot>& cursor);

struct NewsPage {
  std::vector<knowledge::NativeContentItem> items;
  // The last record of this page; none when it brought no record.
  std::optional<backend::DocumentSnapshot> last;
  // Fewer than a full page came back.
  bool exhausted = false;
};

// One page, read once from the store of record. Blocking; throws the
// database's error. Each record becomes a news item in `language`.
NewsPage readNewsPage(backend::DocumentDatabase& database, NewsCategory category,
                      const std::optional<backend::DocumentSnapshot>& cursor, const std::string& language,
                      std::stop_token stop = {});

}  // namespace corvane::news
