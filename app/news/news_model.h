#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/backend/document_snapshot.h"
#include "knowledge/model/content_item.h"
#include "news/news_feed.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class DocumentDatabase;
}
namespace corvane::rendering {
class UrlOpener;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::news {

// The cards of the feed as the list view reads them: one role, "card",
// the card's map. Pages are appended as rows, so a view keeps its place.
class NewsCardList final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void reset(QVariantList cards);
  void append(const QVariantList& cards);
  // Replaces the card at `row`.
  void replace(int row, const QVariantMap& card);

 private:
  QVariantList cards_;
};

// The news screen's feed: the published records of one category, read six
// at a time as the list reaches its last card. Each page is read on a
// worker; the model is the GUI thread's. A failed page stops the paging
// (the refresh or another category starts over) and keeps what is shown.
class NewsModel final : public QObject {
  Q_OBJECT
  // One map per card, in query order (see cardOf()).
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
  Q_PROPERTY(int count READ count NOTIFY itemsChanged)
  // The same cards as rows, for the list view.
  Q_PROPERTY(QAbstractListModel* cards READ cards CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool exhausted READ exhausted NOTIFY exhaustedChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  // The raw value of the category shown ("Nieuws", "Update"); another value
  // starts the list over.
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
  // {value, label} per category, in picker order.
  Q_PROPERTY(QVariantList categories READ categories CONSTANT)
  // The sheet a card's link opened: {kind: "video" | "web", target, title};
  // empty while none is open.
  Q_PROPERTY(QVariantMap sheet READ sheet NOTIFY sheetChanged)

 public:
  struct Services {
    // The default database of the content store; must outlive the model.
    backend::DocumentDatabase* database = nullptr;
    // Where companion links lead; none: they are dropped.
    workspace::WorkspaceModel* workspace = nullptr;
    // Where companion paths open in the browser; the process's URL opener
    // when null. A record's own web address goes through app::WebLinks.
    rendering::UrlOpener* opener = nullptr;
    // The scheme and host of the edition's web companion.
    std::string companionOrigin;
    std::function<std::string(std::string_view key)> text;
    // The interface language that loaded items are shown in.
    std::function<std::string()> language;
    // The user text of a failed read.
    std::function<std::string(std::exception_ptr)> errorMessage;
    // The address of a card's picture (a web or file address, or the path
    // of a local copy); blocking, run on a worker; throws when there is
    // none. Cards keep their placeholder without it.
    std::function<std::string(const std::string& mediaID, const knowledge::NativeContentItem& item,
                              std::stop_token stop)>
        pictureAddress;
  };

  explicit NewsModel(Services services, QObject* parent = nullptr);
  ~NewsModel() override;

  QVariantList items() const { return cards_; }
  int count() const { return static_cast<int>(items_.size()); }
  QAbstractListModel* cards() noexcept { return &cardList_; }
  const std::vector<knowledge::NativeContentItem>& records() const noexcept { return items_; }
  bool loading() const noexcept { return loading_; }
  bool exhausted() const noexcept { return exhausted_; }
  QString error() const { return error_; }
  QString category() const;
  NewsCategory categoryValue() const noexcept { return category_; }
  void setCategory(const QString& raw);
  void setCategoryValue(NewsCategory category);
  QVariantList categories() const;
  QVariantMap sheet() const { return sheet_; }

  // Empties the list and reads the first page again. A page still being
  // read for the list before is dropped when it arrives.
  Q_INVOKABLE void reload();
  // Reads the next page unless one is being read or the feed has ended.
  Q_INVOKABLE void loadMore();
  // The card at `index` came into view: the last one asks for more.
  Q_INVOKABLE void cardShown(int index);
  // The link button of the card of that record id. A web address of the
  // record opens in the browser after the link question (app::WebLinks),
  // shown over the window of `from`; a companion path of the app's own web
  // application opens at once.
  Q_INVOKABLE void openLink(const QString& sourceID, QObject* from = nullptr);
  Q_INVOKABLE void closeSheet();
  // Opens the open web sheet's address in the browser, as openLink does.
  Q_INVOKABLE void openSheetInBrowser(QObject* from = nullptr);
  Q_INVOKABLE QString t(const QString& key) const;

  // The card of one record at `index` in the list: {id, sourceID, anchor,
  // title, subtitle, body, closing, date, category, categorySymbol, tags,
  // imageID, imageURL, hasLink, linkTitle, linkSymbol, imageLeading};
  // imageURL is "" until the picture's address is known.
  QVariantMap cardOf(const knowledge::NativeContentItem& item, int index) const;

 Q_SIGNALS:
  void itemsChanged();
  void loadingChanged();
  void exhaustedChanged();
  void errorChanged();
  void categoryChanged();
  void sheetChanged();

 private:
  void setLoading(bool value);
  void setExhausted(bool value);
  void setError(const QString& value);
  void setSheet(QVariantMap sheet);
  // Cards for the items from `first` on; the rows before stay.
  void rebuildCards(std::size_t first = 0);
  // Looks up the pictures of the items from `first` on, each on a worker.
  void loadPictures(std::size_t first);
  std::string text(std::string_view key) const;

  Services services_;
  std::vector<knowledge::NativeContentItem> items_;
  QVariantList cards_;
  NewsCardList cardList_;
  bool loading_ = false;
  bool exhausted_ = false;
  QString error_;
  NewsCategory category_ = NewsCategory::news;
  std::optional<backend::DocumentSnapshot> cursor_;
  // Bumped by every reload; a page read for an older list is dropped.
  std::uint64_t generation_ = 0;
  QVariantMap sheet_;
  QPointer<NewsModel> self_{this};
  app::BackgroundJobs jobs_;  // last: stopped before what the jobs read
};

}  // namespace corvane::news
