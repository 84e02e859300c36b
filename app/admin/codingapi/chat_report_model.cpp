/*
 * Holds the state of the chat report screen and offers it as lists and texts ready for display.
 * Choosing another month or school starts a load; its answer replaces the stored report, and the
 * totals and rows are worked out from that report whenever they are asked for. A new sort
 * therefore needs no call. Changes are announced through changed(), and a change in the list of
 * schools through schoolsChanged().
 */
#include "admin/codingapi/chat_report_model.h"

#include <QLocale>
#include <QVariantMap>

#include "admin/shell/admin_texts.h"
#include "ui/interface_locale.h"
#include "ui/name_order.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::codingapi {

namespace {

// The first letter of every word upper-cased, as a column heading.
QString capitalised(const QString& text) {
  // A space starts a new word; any other character that is not a letter ends the start without
  // being changed. So "chat messages" becomes "Chat Messages", "e-mail" becomes "E-mail", and "3d"
  // stays as it is.
  QString out = text;
  bool start = true;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].isLetter()) {
      if (start) out[i] = out[i].toUpper();
      start = false;
    } else {
      start = out[i].isSpace();
    }
  }
  return out;
}

// An unknown name gives no column, and sortBy then leaves the sort alone.
std::optional<ChatReportColumn> columnNamed(const QString& name) {
  if (name == QLatin1String("model")) return ChatReportColumn::model;
  if (name == QLatin1String("messages")) return ChatReportColumn::messages;
  if (name == QLatin1String("images")) return ChatReportColumn::images;
  return std::nullopt;
}

}  // namespace

ChatReportModel::ChatReportModel(Services services, QObject* parent)
    : AdminScreenState(parent), services_(std::move(services)) {
  if (services_.schools) schoolList_ = services_.schools();
}

ChatReportModel::~ChatReportModel() = default;

// Setting the same value again returns early, so it starts no second call. The change is announced
// before load(), which may return without announcing anything.
void ChatReportModel::setPrevious(bool previous) {
  if (previous == previous_) return;
  previous_ = previous;
  Q_EMIT changed();
  load();
}

void ChatReportModel::setSchool(const QString& school) {
  if (school == school_) return;
  school_ = school;
  Q_EMIT changed();
  load();
}

QVariantList ChatReportModel::schools() const {
  // The first choice has an empty value and stands for all schools. That empty text is what the
  // call receives as the school.
  QVariantList out{QVariantMap{{"value", QString()}, {"label", services_.allSchoolsLabel}}};
  for (const auto& school : schoolList_) out.push_back(QVariantMap{{"value", toQString(school.id)}, {"label", toQString(school.name)}});
  return out;
}

void ChatReportModel::refreshSchools() {
  if (!services_.schools) return;
  auto schools = services_.schools();
  // An unchanged list is not announced, so the view need not rebuild its choices.
  if (schools == schoolList_) return;
  schoolList_ = std::move(schools);
  Q_EMIT schoolsChanged();
}

// The order decides. A stored report comes before loading, so a refresh keeps showing "report";
// "loading" appears only while there is nothing to show, as at the first load or a retry after an
// error.
QString ChatReportModel::state() const {
  if (services_.central) return QStringLiteral("selectTenant");
  if (failed_) return QStringLiteral("error");
  if (report_) return QStringLiteral("report");
  if (loading()) return QStringLiteral("loading");
  return QStringLiteral("none");
}

QString ChatReportModel::count(std::int64_t value) const {
  return interfaceLocale().toString(static_cast<qlonglong>(value));
}

// Without a report there are no cards. With one all three appear, and a count missing from the
// answer shows as 0.
QVariantList ChatReportModel::totals() const {
  if (!report_) return {};
  struct Card {
    const char* key;
    const char* title;
    const char* icon;
  };
  static constexpr Card cards[] = {
      {"messages", "CHATBERICHTEN.CHAT_MESSAGES_COUNT", "bubble.left.and.bubble.right"},
      {"images", "CHATBERICHTEN.IMAGES_COUNT", "photo"},
      {"activeAccounts", "CHATBERICHTEN.USING_ACCOUNTS", "person.2"},
  };
  QVariantList out;
  for (const Card& card : cards)
    out.push_back(QVariantMap{{"key", QString::fromLatin1(card.key)},
                              {"title", text(QString::fromLatin1(card.title))},
                              {"icon", QString::fromLatin1(card.icon)},
                              {"value", count(chatReportCount(*report_, card.key))}});
  return out;
}

// Sorts a fresh copy each time and leaves the report in the answer's order. Rows with equal counts
// thus fall back to that order and not to the previous sort.
std::vector<ChatReportRow> ChatReportModel::sortedRows() const {
  if (!report_) return {};
  std::vector<ChatReportRow> rows = chatReportRows(*report_);
  // The names in the interface language's order of names.
  const NameOrder names;
  sortChatReportRows(rows, sort_, [&](const std::string& a, const std::string& b) { return names.compare(a, b); });
  return rows;
}

QVariantList ChatReportModel::rows() const {
  QVariantList out;
  for (const auto& row : sortedRows())
    out.push_back(QVariantMap{{"id", toQString(row.id)}, {"messages", count(row.messages)}, {"images", count(row.images)}});
  return out;
}

QVariantList ChatReportModel::columns() const {
  const auto column = [&](const char* name, ChatReportColumn which, const QString& title) {
    return QVariantMap{{"column", QString::fromLatin1(name)},
                       {"title", title},
                       {"sorted", sort_.column == which},
                       {"descending", sort_.column == which && sort_.descending}};
  };
  return {column("model", ChatReportColumn::model, text(QStringLiteral("ADMIN.MODELLEN.TITLE"))),
          column("messages", ChatReportColumn::messages, capitalised(text(QStringLiteral("CHATBERICHTEN.MESSAGES_SHORT")))),
          column("images", ChatReportColumn::images, capitalised(text(QStringLiteral("CHATBERICHTEN.IMAGES_SHORT"))))};
}

QString ChatReportModel::text(const QString& key) const {
  // Without a source of texts the key itself is shown.
  return services_.texts ? toQString(services_.texts->text(key.toStdString())) : key;
}

std::string ChatReportModel::monthKey() const {
  // The clock is read at each start, so a screen left open past the end of a month asks for the
  // new month at its next load. Services may supply their own clock.
  return chatReportMonthKey(previous_, services_.now ? services_.now() : std::chrono::system_clock::now());
}

void ChatReportModel::sortBy(const QString& column) {
  const auto which = columnNamed(column);
  if (!which) return;
  sort_ = sortAfterClick(sort_, *which);
  Q_EMIT changed();
}

// load() is for a changed choice and drops the keyed request before it; reload() asks again for
// the same choice and leaves that request valid.
void ChatReportModel::load() { start(true); }
void ChatReportModel::reload() { start(false); }

void ChatReportModel::start(bool keyed) {
  // The central tenant has no report of its own: nothing is asked.
  if (services_.central || !services_.call) return;
  // The flag is shared between this model and the two handlers below, so a later load() can mark
  // this request as dropped while it is still running.
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  if (keyed) {
    if (keyedDropped_) keyedDropped_->store(true);
    keyedDropped_ = dropped;
  }
  // A counter and not a flag, as requests can overlap: the end of a dropped one must not hide that
  // a newer one is still running.
  ++running_;
  failed_ = false;
  Q_EMIT changed();
  // The report shown stays while the new one loads.
  jobs_.run(
      this,
      [call = services_.call, month = monthKey(), school = school_.toStdString()](std::stop_token stop) {
        // Works from copies of the call, month and school taken at the start, so a later choice
        // can't alter a request under way.
        return call(month, school, stop);
      },
      [this, dropped](core::JSONValue answer) {
        // Counted down for a dropped request too, or the model would seem to load for ever.
        --running_;
        // A month or school chosen since: this answer is of the old choice.
        if (!dropped->load()) {
          report_ = std::move(answer);
          failed_ = false;
        }
        Q_EMIT changed();
      },
      [this, dropped](std::exception_ptr) {
        --running_;
        if (!dropped->load()) {
          // The old report goes, so figures of an earlier choice don't remain behind the error. A
          // dropped request that fails touches neither the report nor the error.
          report_.reset();
          failed_ = true;
        }
        Q_EMIT changed();
      });
}

}  // namespace corvane::app::admin::codingapi
