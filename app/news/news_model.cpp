/*
 * Keeps the news feed on the GUI thread and reads its pages and picture addresses on workers.
 * loadMore() has one read under way for the current list, whose result is posted back to move the
 * cursor, append items and cards and start the picture lookups. A generation number taken along at
 * the start lets results for an older list be dropped. Items, card maps and the row model keep the
 * same order, so one row number fits all three. A card's link opens a sheet, goes to the browser
 * or leads into the workspace.
 */
#include "news/news_model.h"

#include <algorithm>
#include <utility>

#include <QUrl>

#include "news/companion_links.h"
#include "news/news_card.h"
#include "rendering/url_opener.h"
#include "ui/qt_conversions.h"
#include "ui/web_links.h"
#include "workspace/workspace_model.h"

namespace corvane::news {

using app::toQString;
using app::toStdString;

int NewsCardList::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a card and has no rows below it.
  return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant NewsCardList::data(const QModelIndex& index, int role) const {
  if (role != Qt::UserRole || !index.isValid() || index.row() >= cards_.size()) return {};
  return cards_.at(index.row());
}

QHash<int, QByteArray> NewsCardList::roleNames() const { return {{Qt::UserRole, "card"}}; }

void NewsCardList::reset(QVariantList cards) {
  beginResetModel();
  cards_ = std::move(cards);
  endResetModel();
}

void NewsCardList::append(const QVariantList& cards) {
  // An empty page would otherwise announce a range that ends before it starts, which
  // beginInsertRows does not accept.
  if (cards.isEmpty()) return;
  const int first = static_cast<int>(cards_.size());
  // The last row is inclusive: six cards after six are rows 6 to 11. The announcement must come
  // before the list grows.
  beginInsertRows({}, first, first + static_cast<int>(cards.size()) - 1);
  cards_.append(cards);
  endInsertRows();
}

void NewsCardList::replace(int row, const QVariantMap& card) {
  if (row < 0 || row >= cards_.size()) return;
  cards_[row] = card;
  const QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at, {Qt::UserRole});
}

NewsModel::NewsModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

NewsModel::~NewsModel() = default;

QString NewsModel::category() const { return toQString(rawValue(category_)); }

void NewsModel::setCategory(const QString& raw) {
  // Text that names no category is ignored and the list stays as it is.
  if (const auto category = newsCategoryFromRaw(toStdString(raw))) setCategoryValue(*category);
}

void NewsModel::setCategoryValue(NewsCategory category) {
  // Choosing the category already shown does not read it again; that takes reload().
  if (category == category_) return;
  // Set before reload(), because loadMore() copies it for the worker.
  category_ = category;
  Q_EMIT categoryChanged();
  reload();
}

QVariantList NewsModel::categories() const {
  QVariantList out;
  for (const NewsCategory category : kNewsCategories)
    out.push_back(QVariantMap{{"value", toQString(rawValue(category))}, {"label", toQString(text(labelKey(category)))}});
  return out;
}

void NewsModel::reload() {
  // Must precede loadMore(), which takes the number along: a page of generation 3 that arrives
  // when this reads 4 is dropped.
  ++generation_;
  items_.clear();
  cursor_.reset();
  rebuildCards();
  // loadMore() returns at once while this is set, so a feed that ended or failed has to be
  // reopened first.
  setExhausted(false);
  // A page still being read belongs to the list before: it is dropped when
  // it arrives, and this list's first page is asked for now.
  const bool wasLoading = loading_;
  // Written directly, not through setLoading(), so a reload in the middle of a read does not
  // announce false and then true.
  loading_ = false;
  loadMore();
  // Makes up for the silent change above when loadMore() has not started a read.
  if (wasLoading && !loading_) Q_EMIT loadingChanged();
}

void NewsModel::loadMore() {
  // Two reads from the same cursor would append the same records twice.
  if (loading_ || exhausted_) return;
  if (services_.database == nullptr) {
    setError(toQString(text("ERRORS.GENERIC")));
    setExhausted(true);
    return;
  }
  setLoading(true);
  // The worker gets copies of the generation, category and cursor, since the GUI thread may change
  // the members during the read.
  const std::uint64_t generation = generation_;
  const NewsCategory category = category_;
  const std::optional<backend::DocumentSnapshot> cursor = cursor_;
  backend::DocumentDatabase* database = services_.database;
  auto language = services_.language;
  auto errorMessage = services_.errorMessage;
  jobs_.start([this, generation, category, cursor, database, language, errorMessage](std::stop_token stop) {
    std::optional<NewsPage> page;
    std::string failure;
    // Whatever is thrown becomes a text here and `page` stays empty; the posted step tells success
    // from failure by that alone.
    try {
      // Without a language callback the items are read as "nl".
      page = readNewsPage(*database, category, cursor, language ? language() : std::string("nl"), stop);
    } catch (...) {
      failure = errorMessage ? errorMessage(std::current_exception()) : std::string("ERRORS.GENERIC");
    }
    app::postGuarded(self_, [this, generation, page = std::move(page), failure = std::move(failure)]() mutable {
      // Returns without touching loading_, which by now belongs to the newer list.
      if (generation != generation_) return;  // the list started over meanwhile
      if (page) {
        // Applied in one go, so no observer sees the items without the state.
        // The state first: a card the new rows bring into view may ask
        // for the next page at once.
        if (page->last) cursor_ = std::move(page->last);
        setExhausted(page->exhausted);
        // Clears the text of an earlier failure, which a reload leaves standing until a page has
        // come in.
        setError({});
        setLoading(false);
        // The old size is the row of the first new item: with six shown and six read, only rows 6
        // to 11 get cards and picture lookups.
        const std::size_t first = items_.size();
        for (auto& item : page->items) items_.push_back(std::move(item));
        rebuildCards(first);
        loadPictures(first);
      } else {
        setError(toQString(failure));
        // Without this, the last card coming into view would repeat the failed read each time.
        setExhausted(true);
        setLoading(false);
      }
    });
  });
}

void NewsModel::loadPictures(std::size_t first) {
  if (!services_.pictureAddress) return;
  for (std::size_t i = first; i < items_.size(); ++i) {
    const knowledge::NativeContentItem& item = items_[i];
    const std::optional<std::string> mediaID = item.imageID();
    if (!mediaID) continue;
    const std::uint64_t generation = generation_;
    auto resolve = services_.pictureAddress;
    // Captures the item by value: items_ may grow or be cleared while the job runs, and a
    // reference into it would dangle.
    jobs_.start([this, generation, resolve, mediaID = *mediaID, item](std::stop_token stop) {
      std::string address;
      try {
        address = resolve(mediaID, item, stop);
      } catch (...) {
        return;  // the card keeps its placeholder
      }
      const QString url = address.starts_with('/') ? QUrl::fromLocalFile(toQString(address)).toString() : toQString(address);
      app::postGuarded(self_, [this, generation, sourceID = item.sourceID, url] {
        if (generation != generation_) return;
        // Finds the card by its record id; the first match takes the address and ends the search.
        for (qsizetype row = 0; row < cards_.size(); ++row) {
          QVariantMap card = cards_.at(row).toMap();
          if (card.value("sourceID").toString().toStdString() != sourceID) continue;
          card.insert("imageURL", url);
          // The map is kept twice, in cards_ for items() and in cardList_ for the rows, so both
          // have to change.
          cards_[row] = card;
          cardList_.replace(static_cast<int>(row), card);
          Q_EMIT itemsChanged();
          return;
        }
      });
    });
  }
}

void NewsModel::cardShown(int index) {
  // With six cards only index 5 asks for more. The lower bound keeps -1 from matching an empty
  // list, where count() - 1 is -1 too.
  if (index >= 0 && index == count() - 1) loadMore();
}

void NewsModel::openLink(const QString& sourceID, QObject* from) {
  const std::string id = toStdString(sourceID);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.sourceID == id; });
  // The list may have started over since the button was drawn; an id no longer in it does nothing.
  if (found == items_.end()) return;
  const NewsLinkAction action = newsLinkAction(*found);
  rendering::UrlOpener& opener = services_.opener != nullptr ? *services_.opener : rendering::UrlOpener::system();
  const QString title = toQString(found->localizedValue("titel"));
  switch (action.kind) {
    case NewsLinkAction::Kind::video:
      setSheet({{"kind", "video"}, {"target", toQString(action.target)}, {"title", title}});
      break;
    case NewsLinkAction::Kind::web:
      setSheet({{"kind", "web"}, {"target", toQString(action.target)}, {"title", title}});
      break;
    // The record's own address, behind the button's title: the browser
    // takes it only once the question has shown it in full.
    case NewsLinkAction::Kind::browser: (void)app::WebLinks::shared().open(toQString(action.target), QString(), from); break;
    case NewsLinkAction::Kind::companion:
      if (services_.workspace != nullptr)
        openCompanionLink(action.target, *services_.workspace, opener, services_.companionOrigin);
      break;
  }
}

void NewsModel::closeSheet() { setSheet({}); }

void NewsModel::openSheetInBrowser(QObject* from) {
  // Also returns when no sheet is open, as the kind then reads as empty text.
  if (sheet_.value("kind").toString() != QLatin1String("web")) return;
  const QString target = sheet_.value("target").toString();
  const QUrl url(target);
  rendering::UrlOpener& opener = services_.opener != nullptr ? *services_.opener : rendering::UrlOpener::system();
  if (url.isValid() && !url.isRelative()) {
    // The record's address: only a web address, and only once the
    // question has shown it in full.
    (void)app::WebLinks::shared().open(target, QString(), from);
  } else if (services_.workspace != nullptr) {
    // A relative address is a path of the web companion.
    openCompanionLink(toStdString(sheet_.value("target").toString()), *services_.workspace, opener,
                      services_.companionOrigin);
  }
}

QString NewsModel::t(const QString& key) const { return toQString(text(toStdString(key))); }

QVariantMap NewsModel::cardOf(const knowledge::NativeContentItem& item, int index) const {
  const NewsCardContent card = newsCardContent(item, text("NIEUWS.READ_MORE"));
  QVariantList tags;
  for (const std::string& tag : card.tags) tags.push_back(toQString(tag));
  return QVariantMap{{"id", toQString(item.id())},
                     {"sourceID", toQString(item.sourceID)},
                     {"anchor", toQString(card.anchor)},
                     {"title", toQString(card.title)},
                     {"subtitle", toQString(card.subtitle)},
                     {"body", toQString(card.body)},
                     {"closing", toQString(card.closing)},
                     {"date", toQString(card.date)},
                     {"category", toQString(card.category)},
                     {"categorySymbol", toQString(card.categorySymbol)},
                     {"tags", tags},
                     {"imageID", toQString(card.imageID.value_or(""))},
                     {"imageURL", QString()},
                     {"hasLink", card.link.has_value()},
                     {"linkTitle", card.link ? toQString(card.link->title) : QString()},
                     {"linkSymbol", card.link ? toQString(card.link->symbol) : QString()},
                     // Pictures alternate sides, the first on the left.
                     {"imageLeading", index % 2 == 0}};
}

void NewsModel::rebuildCards(std::size_t first) {
  QVariantList added;
  // The index counts from the start of the whole list, not of the page, so the pictures keep
  // alternating sides across pages.
  for (std::size_t i = first; i < items_.size(); ++i) added.push_back(cardOf(items_[i], static_cast<int>(i)));
  // Later pages only append. Building the earlier cards again would blank their picture addresses,
  // because cardOf() leaves imageURL empty.
  if (first == 0) {
    cards_ = added;
    cardList_.reset(std::move(added));
  } else {
    cards_.append(added);
    cardList_.append(added);
  }
  Q_EMIT itemsChanged();
}

void NewsModel::setLoading(bool value) {
  // Like the setters below, silent when nothing changes, and the member is set before the signal
  // so that a slot reads the new value.
  if (loading_ == value) return;
  loading_ = value;
  Q_EMIT loadingChanged();
}

void NewsModel::setExhausted(bool value) {
  if (exhausted_ == value) return;
  exhausted_ = value;
  Q_EMIT exhaustedChanged();
}

void NewsModel::setError(const QString& value) {
  if (error_ == value) return;
  error_ = value;
  Q_EMIT errorChanged();
}

void NewsModel::setSheet(QVariantMap sheet) {
  if (sheet_ == sheet) return;
  sheet_ = std::move(sheet);
  Q_EMIT sheetChanged();
}

std::string NewsModel::text(std::string_view key) const {
  // Without a lookup the key itself is shown.
  return services_.text ? services_.text(key) : std::string(key);
}

}  // namespace corvane::news
