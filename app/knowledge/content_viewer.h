#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "knowledge/model/content_media.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "ui/background_jobs.h"

namespace corvane::knowledge {

class KnowledgeModel;

// What one viewer sheet shows: a Markdown text, a video (an embedded page of
// the video host, a stored file or the record's own link) or an image. It
// has its own media cache, so the private copies of protected media it made
// are removed when the sheet that owns it closes.
class ContentViewer final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kindName CONSTANT)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasMarkdown READ hasMarkdown NOTIFY changed)
  Q_PROPERTY(QString markdown READ markdown NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  // The video host's embed, or a record's link, shown in a web view.
  Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY changed)
  // True for the video host's embed, which needs the internet.
  Q_PROPERTY(bool embedded READ embedded NOTIFY changed)
  // A stored video file, played by the media player.
  Q_PROPERTY(QUrl videoUrl READ videoUrl NOTIFY changed)
  Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(bool offline READ offline CONSTANT)
  // The video carries a quiz the viewer can answer.
  Q_PROPERTY(bool hasExercise READ hasExercise NOTIFY changed)

 public:
  enum class Kind { markdown, video, image };

  ContentViewer(KnowledgeModel& model, Kind kind, QObject* parent = nullptr);
  ~ContentViewer() override;

  QString kindName() const;
  QString title() const { return title_; }
  bool loading() const noexcept { return loading_; }
  QString error() const { return error_; }
  bool hasMarkdown() const noexcept { return hasMarkdown_; }
  QString markdown() const { return markdown_; }
  QString description() const { return description_; }
  QUrl pageUrl() const { return pageUrl_; }
  bool embedded() const noexcept { return embedded_; }
  QUrl videoUrl() const { return videoUrl_; }
  QUrl imageUrl() const { return imageUrl_; }
  bool offline() const noexcept { return offline_; }
  bool hasExercise() const;
  // The exercise of the shown video, owned by `parent` (its sheet); null
  // when the video has none.
  Q_INVOKABLE QObject* exercise(QObject* parent);

  void showText(const QString& title, const QString& markdown);
  void loadKnowledgeMarkdown(const KnowledgeEntry& entry);
  // Under the content rules (ContentAccess); `courseID` is the course the
  // video was opened from, "" when none.
  void loadVideo(const std::string& videoID, const QString& title, const std::string& courseID = {});
  void loadImage(const KnowledgeEntry& entry);

  // The local copies this viewer holds (tests).
  std::set<std::filesystem::path> localCopies() const;

 Q_SIGNALS:
  void changed();

 private:
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }
  void fail(const std::exception_ptr& error);

  KnowledgeModel& model_;
  const Kind kind_;
  std::unique_ptr<NativeContentMedia> media_;
  QString title_;
  bool loading_ = false;
  QString error_;
  bool hasMarkdown_ = false;
  QString markdown_;
  QString description_;
  QUrl pageUrl_;
  bool embedded_ = false;
  QUrl videoUrl_;
  QUrl imageUrl_;
  std::optional<NativeContentItem> video_;
  bool offline_ = false;
  QPointer<ContentViewer> self_;
  app::BackgroundJobs jobs_;  // last: its threads read the media cache
};

// A media address as the views load it: web and file addresses unchanged,
// a local path as a file address.
QUrl mediaAddress(const std::string& address);

}  // namespace corvane::knowledge
