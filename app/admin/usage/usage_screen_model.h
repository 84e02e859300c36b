#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_tables.h"
#include "admin/shell/admin_jobs.h"
#include "admin/usage/usage_figures.h"
#include "admin/usage/usage_page_load.h"
#include "admin/usage/usage_price_form.h"
#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The AI usage page of "super" administrators: the measured use of one
// tenant in one month, row by row, with its totals (requests, unpriced
// requests and the exact sum of the amounts per currency) and a chart of
// the amount per row; or the usage prices with their editor. Amounts are
// the backend's: the page only adds them up, in exact decimals. Loads may
// overlap; only the newest one may set the rows, the error and the end of
// loading.
class UsageScreenModel final : public UsagePageModel {
  Q_OBJECT
  Q_PROPERTY(QVariantList months READ months CONSTANT)
  Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY choiceChanged)
  Q_PROPERTY(QVariantList tenants READ tenants NOTIFY choiceChanged)
  Q_PROPERTY(QString tenant READ tenant WRITE setTenant NOTIFY choiceChanged)
  Q_PROPERTY(bool prices READ prices WRITE setPrices NOTIFY choiceChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
  // The page's notice, in the edition's words.
  Q_PROPERTY(QString notice READ notice CONSTANT)
  // Usage mode: [{key, title, subtitle, lines: [{label, value}], amount,
  // priced}]; price mode: [{key, index, title, date, unit}]. Filtered by
  // the search text.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  // [{label, value}] over all rows, whatever the search.
  Q_PROPERTY(QVariantList totals READ totals NOTIFY rowsChanged)
  // [{label, value, valueText}] of the priced rows; the largest value.
  Q_PROPERTY(QVariantList chart READ chart NOTIFY rowsChanged)
  Q_PROPERTY(double chartMaximum READ chartMaximum NOTIFY rowsChanged)
  // The price editor: the text values by key; the price fields the unit
  // shows ([{key, label}], changed only when that list changes, so typing
  // keeps the focus); the choices of the unit and currency pickers.
  Q_PROPERTY(bool editing READ editing NOTIFY editorChanged)
  Q_PROPERTY(QVariantMap priceValues READ priceValues NOTIFY editorChanged)
  Q_PROPERTY(QVariantList priceFields READ priceFields NOTIFY priceFieldsChanged)
  Q_PROPERTY(QVariantList priceUnits READ priceUnits CONSTANT)
  Q_PROPERTY(QVariantList priceCurrencies READ priceCurrencies CONSTANT)
  Q_PROPERTY(bool priceShowsPer READ priceShowsPer NOTIFY editorChanged)
  Q_PROPERTY(bool priceShowsLongContext READ priceShowsLongContext NOTIFY editorChanged)
  Q_PROPERTY(QString priceLongContextLabel READ priceLongContextLabel CONSTANT)
  Q_PROPERTY(bool priceDirty READ priceDirty NOTIFY editorChanged)
  Q_PROPERTY(bool priceValid READ priceValid NOTIFY editorChanged)
  Q_PROPERTY(bool priceCanSave READ priceCanSave NOTIFY editorChanged)
  // The save question and the unsaved-changes question are up.
  Q_PROPERTY(bool askingSave READ askingSave NOTIFY editorChanged)
  Q_PROPERTY(bool askingLeave READ askingLeave NOTIFY editorChanged)

 public:
  using Clock = UsageClock;
  explicit UsageScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr, Clock clock = {});
  ~UsageScreenModel() override;

  QVariantList months() const { return months_.choices; }
  QString month() const;
  void setMonth(const QString& month);
  QVariantList tenants() const;
  QString tenant() const;
  void setTenant(const QString& tenant);
  bool prices() const { return prices_; }
  void setPrices(bool prices);
  QString search() const;
  void setSearch(const QString& search);
  bool busy() const override;
  bool empty() const { return rows_.empty() && !loading_ && !error_; }
  QString notice() const;
  QVariantList rows() const;
  QVariantList totals() const;
  QVariantList chart() const;
  double chartMaximum() const;
  bool editing() const { return editor_.has_value(); }
  QVariantMap priceValues() const;
  QVariantList priceFields() const { return priceFields_; }
  QVariantList priceUnits() const;
  QVariantList priceCurrencies() const;
  bool priceShowsPer() const { return editor_ && editor_->showsPer(); }
  bool priceShowsLongContext() const { return editor_ && editor_->showsLongContext(); }
  QString priceLongContextLabel() const;
  bool priceDirty() const { return editor_ && editor_->dirty(); }
  bool priceValid() const { return editor_ && editor_->payload().has_value(); }
  bool priceCanSave() const { return editor_ && editor_->canSave(); }
  bool askingSave() const { return askingSave_; }
  bool askingLeave() const { return askingLeave_; }

  // Loads the rows of the current mode (nothing in usage mode without a
  // tenant); the answer of an older load is dropped.
  Q_INVOKABLE void load();
  Q_INVOKABLE void editPrice(int index);
  Q_INVOKABLE void newPrice();
  Q_INVOKABLE void setPriceField(const QString& key, const QString& value);
  // Asks before saving; only an edited, valid price.
  Q_INVOKABLE void askSavePrice();
  Q_INVOKABLE void cancelSavePrice();
  // The confirmed save: a saved price closes the editor; a refused one
  // leaves it open with what was typed.
  Q_INVOKABLE void savePrice();
  // Closes at once when nothing was edited, else asks first; nothing while
  // a save runs.
  Q_INVOKABLE void requestCloseEditor();
  Q_INVOKABLE void cancelLeave();
  // Closes the editor without saving and loads again.
  Q_INVOKABLE void closeEditor();

  const std::vector<core::JSONValue>& rawRows() const { return rows_; }

 Q_SIGNALS:
  void choiceChanged();
  void editorChanged();
  void priceFieldsChanged();

 private:
  std::string text(const std::string& key) const;
  std::vector<const core::JSONValue*> shownRows() const;
  void loadTenants();
  void openEditor(PriceFieldValues values);
  void editorUpdated();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  Clock clock_;
  UsageMonths months_;
  std::vector<NativeInsightRecord> tenants_;
  std::string tenant_;
  bool prices_ = false;
  std::string search_;
  std::vector<core::JSONValue> rows_;
  std::optional<UsagePriceForm> editor_;
  QVariantList priceFields_;
  bool askingSave_ = false;
  bool askingLeave_ = false;
  std::uint64_t observer_ = 0;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
