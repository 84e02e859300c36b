#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "admin/agreements/agreement_form.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {
class AdminTexts;
class NativeAdminModel;
}

namespace corvane::app::admin::agreements {

// The agreement page of one tenant: the agreement form (the "Agreement.json"
// resource) filled in and signed, previewed as a PDF and stored with the
// tenant's customer; a PDF made elsewhere imported instead; the agreements
// stored so far, each attachment opened as a PDF. The answers and the
// signature live only here and leave only inside the PDF. The backend calls
// run in the administration's operation frame on job threads (`busy` while
// one runs; one operation at a time, a second one is refused); the read of
// the stored agreements asked for while another operation of the
// administration holds the frame waits (`busy` too) and starts once the
// frame is free. The preview files are removed when the page goes.
class AgreementModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString tenantTitle READ tenantTitle CONSTANT)
  // The user's language, for the calendar of the date sheet.
  Q_PROPERTY(QString language READ language CONSTANT)
  Q_PROPERTY(bool saved READ saved NOTIFY changed)
  // {id, title, attachments: [{label}]} per stored document.
  Q_PROPERTY(QVariantList documents READ documents NOTIFY changed)
  // {kind: "html" | "field" | "date" | "signature" | "image", label, image}
  // per element row; the answers are read through answer(row), html(row)
  // and dateLabel(row), which follow `revision`.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(int revision READ revision NOTIFY answersChanged)
  Q_PROPERTY(bool canPreview READ canPreview NOTIFY answersChanged)
  Q_PROPERTY(bool canSignAndSave READ canSignAndSave NOTIFY answersChanged)
  Q_PROPERTY(bool hasSignature READ hasSignature NOTIFY answersChanged)
  // The date sheet: shown, and the month it shows (month 0-11).
  Q_PROPERTY(bool choosingDate READ choosingDate NOTIFY dateChanged)
  Q_PROPERTY(int shownYear READ shownYear NOTIFY dateChanged)
  Q_PROPERTY(int shownMonth READ shownMonth NOTIFY dateChanged)
  Q_PROPERTY(QString shownMonthTitle READ shownMonthTitle NOTIFY dateChanged)
  Q_PROPERTY(QString chosenDay READ chosenDay NOTIFY dateChanged)  // yyyy-MM-dd

 public:
  struct Services {
    // The customer's stored documents; the upload of a PDF; the download of
    // an attachment (document id, attachment id). Throw what the calls throw.
    std::function<std::vector<AgreementDocument>(std::stop_token)> documents;
    std::function<void(const core::Bytes& pdf, std::stop_token)> upload;
    std::function<core::Bytes(const std::string& document, const std::string& attachment, std::stop_token)> download;
    // The administration model whose operation frame the calls run in (its
    // busy flag, its access guard, its failure messages).
    NativeAdminModel* admin = nullptr;
    const AdminTexts* texts = nullptr;
    std::string language = "nl";
    QString tenantTitle;
    // The agreement form's file.
    QString definitionFile = QStringLiteral(":/Corvane/AdminAgreements/Agreement.json");
    // Shows a PDF file (the desktop's viewer in the app).
    std::function<void(const QString& file)> showFile;
    // Where the preview files go; the user's private temporary folder when
    // empty.
    QString previewFolder;
    std::function<QDate()> today;  // the system's date when unset
  };

  explicit AgreementModel(Services services, QObject* parent = nullptr);
  ~AgreementModel() override;

  QString title() const;
  QString tenantTitle() const { return services_.tenantTitle; }
  QString language() const { return QString::fromStdString(services_.language); }
  // An operation runs, or the read of the agreements waits for the frame.
  bool busy() const override { return working_ || loadWait_.waiting(); }
  QString error() const override { return error_; }
  bool saved() const { return saved_; }
  QVariantList documents() const;
  QVariantList rows() const;
  int revision() const { return revision_; }
  bool complete() const;
  bool canPreview() const { return !working_ && complete(); }
  bool canSignAndSave() const { return !working_ && !saved_ && complete(); }
  bool hasSignature() const { return signature_.has_value(); }
  bool choosingDate() const { return choosingDate_; }
  int shownYear() const { return shown_.year(); }
  int shownMonth() const { return shown_.month() - 1; }
  QString shownMonthTitle() const;
  QString chosenDay() const { return date_.toString(QStringLiteral("yyyy-MM-dd")); }

  Q_INVOKABLE QString text(const QString& key) const;
  // Reads the form once, then the stored documents (each time); nothing
  // while an operation of the page runs or the read waits.
  Q_INVOKABLE void load();
  Q_INVOKABLE QString answer(int row) const;
  Q_INVOKABLE void setAnswer(int row, const QString& text);
  Q_INVOKABLE QString html(int row) const;
  Q_INVOKABLE QString dateLabel(int row) const;
  // The pad's drawing at the end of a stroke: its PNG when it holds a line
  // (`usable`), else none; an empty picture (the clear button) is none.
  Q_INVOKABLE void setSignature(const QByteArray& png, bool usable);
  Q_INVOKABLE void preview();
  Q_INVOKABLE void signAndSave();
  // A PDF chosen in the file picker, stored as the agreement.
  Q_INVOKABLE void importFile(const QUrl& file);
  Q_INVOKABLE void openAttachment(int document, int attachment);
  Q_INVOKABLE void chooseStartDate();
  Q_INVOKABLE void moveMonth(int delta);
  Q_INVOKABLE void pickDay(int year, int month, int day);  // month 0-11
  Q_INVOKABLE bool isChosenDay(int year, int month, int day) const;
  // Stores the chosen date under "ingangsdatum" and closes the sheet.
  Q_INVOKABLE void applyStartDate();
  Q_INVOKABLE void dismissDate();
  Q_INVOKABLE void removeLocalFiles();

  // For tests.
  const AgreementAnswers& answers() const { return values_; }
  const std::optional<QByteArray>& signature() const { return signature_; }
  const QStringList& localFiles() const { return localFiles_; }
  QDate date() const { return date_; }

 Q_SIGNALS:
  void rowsChanged();
  void answersChanged();
  void dateChanged();

 private:
  void produce(bool upload);
  void showPreview(const QByteArray& pdf);
  void fail(std::exception_ptr error);
  // `operation(model, stop)` in the operation frame on a job, `working_`
  // set meanwhile; then on the GUI thread the frame's message of a failure
  // shown and `done(completed)`. False when it did not start.
  template <class Operation, class Done>
  bool run(Operation operation, Done done);
  void workingChanged();
  void markUnsaved();
  void answersEdited();
  const NativeAgreementElement* element(int row) const;

  Services services_;
  core::JSONValue survey_ = core::JSONValue::object();
  std::vector<NativeAgreementElement> elements_;
  std::vector<AgreementDocument> documents_;
  AgreementAnswers values_;
  std::optional<QByteArray> signature_;
  bool working_ = false;
  QString error_;
  bool saved_ = false;
  QStringList localFiles_;
  QDate date_;
  QDate shown_;
  bool choosingDate_ = false;
  int revision_ = 0;
  AdminLoadWhenFree loadWait_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin::agreements
