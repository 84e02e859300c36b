/*
 * Keeps the state behind a page that shows either one tenant's use in one month or the price list,
 * and derives the view's lists from it on demand. The constructor fetches the tenants, picks one
 * and then loads; after that a changed month, tenant or mode goes through its setter to load(),
 * which empties rows_ and fills it again from a job. The rows list and editPrice() share the
 * filter in shownRows(), so a position in the shown list means the same row to both. The price
 * editor is an optional form on top of this: it exists while the editor is open, and closing it,
 * saved or not, loads the rows again.
 */
#include "admin/usage/usage_screen_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/usage/usage_fields.h"
#include "admin/usage/usage_figures.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Text of blanks alone gives an empty string. Past that check a non-blank character exists, so the
// search from the end can't fail: " a b " has first 1 and last 3, and 3 - 1 + 1 = 3 characters
// remain, "a b".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The order here is the order of the lines on a usage card. Each entry is both the field read from
// the row and, upper-cased, the end of its text key: "input" is labelled by "AI_USAGE.INPUT".
constexpr const char* kQuantityKeys[] = {"requests", "unpriced", "input",  "output",    "images",
                                         "characters", "seconds", "pages", "megapixels"};

}  // namespace

// months_ is computed by calling clock_, so clock_ has to stay declared before months_ in the
// class: members are initialised in declaration order, not in the order of this list.
UsageScreenModel::UsageScreenModel(AdminWorkspace& workspace, QObject* parent, Clock clock)
    : UsagePageModel(parent),
      workspace_(workspace),
      model_(workspace.model()),
      clock_(usageClockOr(std::move(clock))),
      months_(startingMonths(clock_(), workspace.texts().language())) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &UsageScreenModel::stateChanged);
  loadTenants();
}

// jobs_ is the last member declared, so it is destroyed first, while the rows, tenants and editor
// that its callbacks write to still exist.
UsageScreenModel::~UsageScreenModel() = default;

std::string UsageScreenModel::text(const std::string& key) const { return workspace_.texts().text(key); }

QString UsageScreenModel::month() const { return toQString(months_.month); }
QString UsageScreenModel::tenant() const { return toQString(tenant_); }
QString UsageScreenModel::search() const { return toQString(search_); }
bool UsageScreenModel::busy() const { return model_.busy(); }

QString UsageScreenModel::notice() const { return toQString(text(usageNoticeKey(model_.services().edition()))); }

QVariantList UsageScreenModel::tenants() const {
  QVariantList out;
  for (const auto& record : tenants_)
    out.push_back(QVariantMap{{"value", toQString(record.id)}, {"label", toQString(insightDisplayName(record.id, record.data))}});
  return out;
}

// Writing the current value back is ignored, so a picker that echoes its bound value doesn't start
// another load. The choice is announced before the rows are cleared and fetched.
void UsageScreenModel::setMonth(const QString& month) {
  if (month.toStdString() == months_.month) return;
  months_.month = month.toStdString();
  Q_EMIT choiceChanged();
  load();
}

// The comparison uses the text as given; load() trims only the copy it sends, so the same tenant
// with an extra blank counts as a new choice.
void UsageScreenModel::setTenant(const QString& tenant) {
  if (tenant.toStdString() == tenant_) return;
  tenant_ = tenant.toStdString();
  Q_EMIT choiceChanged();
  load();
}

void UsageScreenModel::setPrices(bool prices) {
  if (prices == prices_) return;
  prices_ = prices;
  Q_EMIT choiceChanged();
  load();
}

void UsageScreenModel::setSearch(const QString& search) {
  // The search filters what is loaded; it never reloads.
  search_ = search.toStdString();
  // The totals and the chart share this signal, so they are read again too, though their values
  // don't depend on the search.
  Q_EMIT rowsChanged();
}

void UsageScreenModel::loadTenants() {
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadTenantScopes(*model, stop); },
      [this](std::vector<NativeInsightRecord> records) {
        // The central tenant goes before a default is picked below, otherwise it could end up as
        // the first of the list.
        std::erase_if(records, [](const NativeInsightRecord& r) { return r.id == NativeAdminModel::kCentralTenant; });
        tenants_ = std::move(records);
        // A tenant chosen while the list was still loading is kept. Otherwise the user's own
        // tenant is taken, else the first: with a, b and c on offer, the own key b gives b, and an
        // own key that isn't listed gives a.
        if (tenant_.empty() && !tenants_.empty()) {
          const auto own = std::find_if(tenants_.begin(), tenants_.end(),
                                        [&](const NativeInsightRecord& r) { return r.id == model_.tenantKey(); });
          tenant_ = own != tenants_.end() ? own->id : tenants_.front().id;
        }
        Q_EMIT choiceChanged();
        // Comes after tenant_ is set, because load() does nothing in usage mode while the tenant
        // is empty.
        load();
      },
      [this](std::exception_ptr) {
        // No tenants to offer: the page stays on its empty text, without a message.
        Q_EMIT rowsChanged();
        Q_EMIT finished(false);
      });
}

void UsageScreenModel::load() {
  if (!prices_ && tenant_.empty()) return;
  // This number travels with the request and is handed to current() when the answer comes, which
  // is how an overtaken load is told from the newest.
  const int load = startLoad();
  // Cleared at once and not when the answer arrives: rows() reads different fields in each mode,
  // so usage rows left here after a switch would be shown as prices.
  rows_.clear();
  Q_EMIT stateChanged();
  Q_EMIT rowsChanged();
  NativeAdminModel* model = &model_;
  // The job gets copies of the choices, so a setter called while it runs can't change what it asks
  // for halfway.
  const bool prices = prices_;
  const std::string month = months_.month;
  const std::string tenant = trimmed(tenant_);
  startRead(
      jobs_, this,
      [model, prices, month, tenant](std::stop_token stop) {
        return prices ? loadUsagePrices(*model, stop) : loadUsageComparison(*model, month, tenant, stop);
      },
      [this, load] { return current(load); },
      [this](std::vector<JSONValue> rows) {
        // The rows are in place before loadEnded() reports the end, so a listener that reads them
        // then gets the new ones.
        rows_ = std::move(rows);
        loadEnded(std::nullopt);
      },
      [this](std::string failure) { loadEnded(std::move(failure)); });
}

// Returns pointers into rows_. They are valid until rows_ is next cleared or replaced, so use them
// within the calling method and don't store them.
std::vector<const JSONValue*> UsageScreenModel::shownRows() const {
  std::vector<const JSONValue*> out;
  for (const auto& row : rows_)
    if (adminQueryMatches(search_, {textOr(row, "tenant"), textOr(row, "model"), textOr(row, "provider"),
                                    textOr(row, "schoolName")}))
      out.push_back(&row);
  return out;
}

QVariantList UsageScreenModel::rows() const {
  const QLocale locale = interfaceLocale();
  const std::string language = workspace_.texts().language();
  QVariantList out;
  const auto shown = shownRows();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const JSONValue& row = *shown[i];
    const std::string title = textOr(row, "provider") + " \u00b7 " + textOr(row, "model");
    if (prices_) {
      QString unit;
      // Without a pricing object the unit stays empty and the row is still listed. A unit "images"
      // with the currency "eur" gives "images · EUR".
      if (const auto* pricing = row.member("pricing"); pricing && pricing->isObject())
        unit = toQString(textOr(*pricing, "unit") + " \u00b7 " + asciiUpperCased(textOr(*pricing, "currency")));
      // The key and the index count the filtered rows. An index therefore fits editPrice() only as
      // long as the search text and the loaded rows stay the same.
      out.push_back(QVariantMap{{"key", toQString("price-" + std::to_string(i))},
                                {"index", static_cast<int>(i)},
                                {"title", toQString(title)},
                                {"date", toQString(textOr(row, "effective_from"))},
                                {"unit", unit}});
      continue;
    }
    // A missing or non-text school gets the edition's wording for "unassigned"; an empty string
    // counts as a name and is shown as it is.
    const auto* school = row.member("schoolName");
    const std::string schoolText =
        school && school->isString() ? *school->stringValue() : text(unassignedSchoolKey(model_.services().edition()));
    QVariantList lines;
    for (const char* key : kQuantityKeys) {
      const double value = row.number(key).value_or(0);
      const std::string name(key);
      // Quantities that are zero or missing are left out, except the two request counts. A row
      // with requests 3, unpriced 0, input 1200 and images 0 gets three lines: requests, unpriced
      // and input.
      if (value == 0 && name != "requests" && name != "unpriced") continue;
      lines.push_back(QVariantMap{{"label", toQString(text("AI_USAGE." + asciiUpperCased(name)))},
                                  {"value", locale.toString(value, 'g', QLocale::FloatingPointShortest)}});
    }
    // Stays empty when the amount is missing or can't be parsed as a decimal; that emptiness is
    // what turns the card into an unpriced one below.
    QString amount;
    if (const auto amountText = row.string("amount"))
      if (const auto decimal = Decimal::parse(*amountText))
        amount = toQString(formatCurrencyAmount(*decimal, textOr(row, "currency", "eur"), language));
    out.push_back(QVariantMap{{"key", toQString("usage-" + std::to_string(i))},
                              {"title", toQString(title)},
                              {"subtitle", toQString(textOr(row, "tenant") + " \u00b7 " + schoolText)},
                              {"lines", lines},
                              {"amount", amount.isEmpty() ? toQString(text("AI_USAGE.UNPRICED")) : amount},
                              {"priced", !amount.isEmpty()}});
  }
  return out;
}

QVariantList UsageScreenModel::totals() const {
  if (prices_ || rows_.empty()) return {};
  const QLocale locale = interfaceLocale();
  std::int64_t requests = 0;
  std::int64_t unpriced = 0;
  for (const auto& row : rows_) {
    requests += row.integer("requests").value_or(0);
    unpriced += row.integer("unpriced").value_or(0);
  }
  QVariantList out{QVariantMap{{"label", toQString(text("AI_USAGE.REQUESTS"))}, {"value", locale.toString(qlonglong(requests))}},
                   QVariantMap{{"label", toQString(text("AI_USAGE.UNPRICED"))}, {"value", locale.toString(qlonglong(unpriced))}}};
  const std::string language = workspace_.texts().language();
  // One line per currency found in the rows, since amounts in different currencies can't be added
  // up.
  for (const auto& [currency, sum] : usagePriceCostTotals(rows_))
    out.push_back(QVariantMap{{"label", toQString(asciiUpperCased(currency))},
                              {"value", toQString(formatCurrencyAmount(sum, currency, language))}});
  return out;
}

QVariantList UsageScreenModel::chart() const {
  if (prices_) return {};
  const std::string language = workspace_.texts().language();
  QVariantList out;
  for (const auto& row : rows_) {
    const auto amountText = row.string("amount");
    const auto decimal = amountText ? Decimal::parse(*amountText) : std::nullopt;
    // A row without a readable amount gets no bar, not a bar of height zero, so there can be fewer
    // bars than rows.
    if (!decimal) continue;
    // The bar's height only; the figure is the exact text.
    out.push_back(QVariantMap{{"label", toQString(textOr(row, "model"))},
                              {"value", std::stod(decimal->toFixed(6))},
                              {"valueText", toQString(formatCurrencyAmount(*decimal, textOr(row, "currency", "eur"), language))}});
  }
  return out;
}

// Builds the chart anew at each call. Starting from 0 makes an empty chart answer 0, and so does
// one with nothing but negative amounts, so a caller that scales by this value has to handle 0.
double UsageScreenModel::chartMaximum() const {
  double most = 0;
  for (const auto& bar : chart()) most = std::max(most, bar.toMap()["value"].toDouble());
  return most;
}

// --- price editor

void UsageScreenModel::openEditor(PriceFieldValues values) {
  // Replaces a form that is still open, together with what was typed in it. The two questions are
  // reset below so that one asked about the old form doesn't stay up over the new one.
  editor_.emplace(std::move(values));
  askingSave_ = false;
  askingLeave_ = false;
  editorUpdated();
}

void UsageScreenModel::editPrice(int index) {
  // In usage mode the rows aren't prices, so there is nothing here that could fill the form.
  if (!prices_ || model_.busy()) return;
  const auto shown = shownRows();
  if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return;
  // The first ten characters of an RFC 3339 text are its date: four digits for the year, two each
  // for month and day, and two hyphens.
  const std::string today = backend::Timestamp::fromTimePoint(clock_()).rfc3339().substr(0, 10);
  openEditor(usagePriceFormValues(*shown[static_cast<std::size_t>(index)], today));
}

void UsageScreenModel::newPrice() {
  if (model_.busy()) return;
  const std::string today = backend::Timestamp::fromTimePoint(clock_()).rfc3339().substr(0, 10);
  // An empty object stands for a price without stored values, so new and existing prices fill the
  // form by the same route.
  openEditor(usagePriceFormValues(JSONValue::object(), today));
}

void UsageScreenModel::setPriceField(const QString& key, const QString& value) {
  // Typing is refused while the model is busy, so the form still holds what was sent when a save
  // succeeds and markSaved() is called.
  if (!editor_ || model_.busy()) return;
  editor_->write(key.toStdString(), value.toStdString());
  editorUpdated();
}

// Rebuilds the list of price fields only when it changed: the view's
// fields are made from it, and a new list would take the focus away.
void UsageScreenModel::editorUpdated() {
  QVariantList fields;
  if (editor_) {
    // The threshold is passed to the labels, so editing that one field can change the list even
    // though the set of visible keys is the same.
    const std::string above = editor_->value("longContextAbove");
    for (const auto& key : editor_->visiblePriceKeys()) {
      const PriceFieldLabel parts = priceFieldLabel(key, above);
      std::string label = parts.prefix + text(parts.key);
      if (!parts.sideKey.empty()) label += " \u00b7 " + text(parts.sideKey);
      fields.push_back(QVariantMap{{"key", toQString(key)}, {"label", toQString(label)}});
    }
  }
  if (fields != priceFields_) {
    priceFields_ = fields;
    Q_EMIT priceFieldsChanged();
  }
  // Sent even when the field list is unchanged, because the values, the validity and the open
  // questions are announced by this signal.
  Q_EMIT editorChanged();
}

QVariantMap UsageScreenModel::priceValues() const {
  QVariantMap out;
  if (!editor_) return out;
  for (const auto& [key, value] : editor_->values()) out.insert(toQString(key), toQString(value));
  return out;
}

QVariantList UsageScreenModel::priceUnits() const {
  QVariantList out;
  for (const char* unit : kPriceUnits)
    out.push_back(QVariantMap{{"value", QString::fromLatin1(unit)}, {"label", toQString(text("AI_USAGE." + asciiUpperCased(unit)))}});
  return out;
}

QVariantList UsageScreenModel::priceCurrencies() const {
  QVariantList out;
  for (const char* currency : kPriceCurrencies)
    out.push_back(QVariantMap{{"value", QString::fromLatin1(currency)}, {"label", toQString(asciiUpperCased(currency))}});
  return out;
}

QString UsageScreenModel::priceLongContextLabel() const { return toQString(text("AI_USAGE.TOKENS")); }

void UsageScreenModel::askSavePrice() {
  if (!editor_ || !editor_->canSave() || model_.busy()) return;
  askingSave_ = true;
  Q_EMIT editorChanged();
}

void UsageScreenModel::cancelSavePrice() {
  askingSave_ = false;
  Q_EMIT editorChanged();
}

void UsageScreenModel::savePrice() {
  askingSave_ = false;
  Q_EMIT editorChanged();
  // Checked again although askSavePrice() did so, as this method can be called without it and the
  // state may have moved on while the question was up. Giving up also emits finished(false), so a
  // waiting caller gets an answer.
  if (!editor_ || !editor_->canSave() || model_.busy()) {
    Q_EMIT finished(false);
    return;
  }
  NativeAdminModel* model = &model_;
  const PriceFieldValues values = editor_->values();
  jobs_.run(
      this, [model, values](std::stop_token stop) { return saveUsagePrice(*model, values, stop); },
      [this](bool saved) {
        // The editor can be gone by now: closeEditor() doesn't look at busy(), so it may have run
        // during the save. When the form is still there, closing it also reloads the list.
        if (saved && editor_) {
          editor_->markSaved();
          closeEditor();
        }
        Q_EMIT stateChanged();
        Q_EMIT editorChanged();
        Q_EMIT finished(saved);
      },
      [this](std::exception_ptr) {
        // The form is left untouched, so the typed values can be sent again.
        Q_EMIT stateChanged();
        Q_EMIT finished(false);
      });
  Q_EMIT stateChanged();
}

void UsageScreenModel::requestCloseEditor() {
  if (!editor_ || model_.busy()) return;
  // With unsaved edits this only raises the question. Confirming it means calling closeEditor(),
  // declining it cancelLeave().
  if (editor_->dirty()) {
    askingLeave_ = true;
    Q_EMIT editorChanged();
    return;
  }
  closeEditor();
}

void UsageScreenModel::cancelLeave() {
  askingLeave_ = false;
  Q_EMIT editorChanged();
}

void UsageScreenModel::closeEditor() {
  // A second call finds no form and returns, so it doesn't start another load.
  if (!editor_) return;
  editor_.reset();
  askingSave_ = false;
  askingLeave_ = false;
  // Has to follow the reset: without a form editorUpdated() builds an empty field list, which
  // removes the fields from the view.
  editorUpdated();
  load();
}

}  // namespace corvane::app::admin
