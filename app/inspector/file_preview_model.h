#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "corvane/office/renderers/office_preview.h"
#include "inspector/file_tree.h"
#include "inspector/inspector_model.h"

class QTemporaryFile;

namespace corvane::inspector {

// The preview of one file of the work folder. Workbooks and Office
// documents are read and drawn on a worker thread; a newer load (the file
// saved again) wins over an older one still running, and what was shown
// stays until the new result comes. A failed reload keeps the old content.
class FilePreviewModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the files panel")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString path READ pathText CONSTANT)
  Q_PROPERTY(QUrl url READ url CONSTANT)
  // "missing", "sheet", "office", "pdf", "image", "text" or "other".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  // Counts up at every change of the file on disk (pictures and PDFs read
  // it again).
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  // "loading", "ready" or "failed" for sheets and Office documents.
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  // The rendered pages of an Office document, a PDF file of their own.
  Q_PROPERTY(QUrl pdfSource READ pdfSource NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool textTruncated READ textTruncated NOTIFY changed)
  Q_PROPERTY(QStringList sheetNames READ sheetNames NOTIFY changed)
  Q_PROPERTY(int activeSheet READ activeSheet WRITE setActiveSheet NOTIFY changed)
  Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
  // [{number, cells: [{text, numeric}]}] of the active sheet.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool sheetEmpty READ sheetEmpty NOTIFY changed)
  Q_PROPERTY(bool sheetTruncated READ sheetTruncated NOTIFY changed)
  Q_PROPERTY(QString omittedNote READ omittedNote NOTIFY changed)
  // The accessible name of the table: the sheet's name, else the file's.
  Q_PROPERTY(QString tableName READ tableName NOTIFY changed)

 public:
  // `file` is none when the kept path does not name a file of the folder.
  FilePreviewModel(std::optional<std::filesystem::path> file, QString name, Texts texts, QObject* parent = nullptr);
  ~FilePreviewModel() override;

  QString name() const { return name_; }
  QString pathText() const;
  QUrl url() const;
  QString kind() const;
  QString symbol() const;
  int revision() const { return revision_; }
  QString status() const { return status_; }
  QString failure() const { return failure_; }
  QUrl pdfSource() const { return pdfSource_; }
  QString text() const { return text_; }
  bool textTruncated() const { return textTruncated_; }
  QStringList sheetNames() const;
  int activeSheet() const { return active_; }
  void setActiveSheet(int index);
  QStringList columns() const;
  QVariantList rows() const;
  bool sheetEmpty() const;
  bool sheetTruncated() const;
  QString omittedNote() const;
  QString tableName() const;
  const std::optional<office::PreviewWorkbook>& workbook() const { return workbook_; }

  // Reads the file again: kind, text, a new load of a sheet or document.
  Q_INVOKABLE void reload();
  Q_INVOKABLE QString label(const QString& key) const;

  // Whether a cell's text is a number (aligned at the end): "," read as ".".
  static bool numericCell(const std::string& text);

 Q_SIGNALS:
  void changed();
  // A load finished (tests wait on it).
  void loaded();

 private:
  void startLoad();
  void applyPdf(int generation, std::optional<std::string> bytes, std::optional<std::string> error);
  void applyWorkbook(int generation, std::optional<office::PreviewWorkbook> workbook, std::optional<std::string> error);
  void watch();

  std::optional<std::filesystem::path> file_;
  QString name_;
  Texts texts_;
  PreviewKind kind_ = PreviewKind::missing;
  int revision_ = 0;
  int generation_ = 0;
  QString status_;
  QString failure_;
  bool hasFailure_ = false;
  QUrl pdfSource_;
  std::unique_ptr<QTemporaryFile> pdfFile_;
  QString text_;
  bool textTruncated_ = false;
  std::optional<office::PreviewWorkbook> workbook_;
  int active_ = 0;
  QFileSystemWatcher watcher_;
  // Last, so they are joined before anything they report to goes.
  std::vector<std::jthread> workers_;
};

}  // namespace corvane::inspector
