/*
 * Fills one viewer with text, a video or an image. What needs the backend follows one path: the
 * load method sets the title and `loading_`, a job does the blocking reads, and a posted function
 * stores the result, clears `loading_` and emits `changed`. Failures in a job travel as an
 * exception_ptr to fail(), which turns them into the user's message. The jobs work with `media_`
 * and `model_` directly, so they must end before either goes.
 */
#include "knowledge/content_viewer.h"

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "knowledge/knowledge_model.h"
#include "knowledge/video_exercise.h"

namespace corvane::knowledge {

using backend::DocumentValue;
using core::JSONValue;

QUrl mediaAddress(const std::string& address) {
  const QString text = QString::fromStdString(address);
  if (text.startsWith("https://") || text.startsWith("http://") || text.startsWith("file://")) return QUrl(text);
  return QUrl::fromLocalFile(text);
}

ContentViewer::ContentViewer(KnowledgeModel& model, Kind kind, QObject* parent)
    : QObject(parent), model_(model), kind_(kind), media_(model.makeMedia()), offline_(model.offline()), self_(this) {}

ContentViewer::~ContentViewer() {
  // Running jobs call `media_->url`, so they are stopped before the cache is released.
  jobs_.stopAll();
  media_.reset();  // its private copies go now
}

QString ContentViewer::kindName() const {
  switch (kind_) {
    case Kind::markdown: return QStringLiteral("markdown");
    case Kind::video: return QStringLiteral("video");
    case Kind::image: return QStringLiteral("image");
  }
  return {};
}

std::set<std::filesystem::path> ContentViewer::localCopies() const { return media_->localDirectories(); }

// Leaves the content fields as they are, so what was set before the failure stays visible beside
// the error.
void ContentViewer::fail(const std::exception_ptr& error) {
  error_ = QString::fromStdString(model_.message(error));
  loading_ = false;
  Q_EMIT changed();
}

void ContentViewer::showText(const QString& title, const QString& markdown) {
  title_ = title;
  markdown_ = markdown;
  hasMarkdown_ = true;
  Q_EMIT changed();
}

void ContentViewer::loadKnowledgeMarkdown(const KnowledgeEntry& entry) {
  title_ = QString::fromStdString(entry.title);
  loading_ = true;
  Q_EMIT changed();
  jobs_.start([this, entry](std::stop_token stop) {
    try {
      const std::string* id = textField(entry.data, "id");
      // Without an "id" text the file id is the key minus its first seven characters: "abcdefg42"
      // gives "42". The min keeps substr from throwing on a shorter key, which yields an empty id.
      const std::string fileID = id != nullptr ? *id : entry.key.substr(std::min<std::size_t>(7, entry.key.size()));
      const JSONValue answer =
          model_.knowledgeCall("getPublishedCentralKnowledgeMarkdown", JSONValue::object({{"fileId", fileID}}), stop);
      const std::string* title = answer.member("title") ? answer.member("title")->stringValue() : nullptr;
      const std::string* markdown = answer.member("markdown") ? answer.member("markdown")->stringValue() : nullptr;
      // The strings are copied into the capture because the pointers lead into `answer`, which
      // ends with the job. A missing title falls back to the entry's; missing Markdown becomes an
      // empty text that still counts as loaded.
      post([this, title = title ? *title : entry.title, markdown = markdown ? *markdown : std::string()] {
        title_ = QString::fromStdString(title);
        markdown_ = QString::fromStdString(markdown);
        hasMarkdown_ = true;
        loading_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      post([this, failure = std::current_exception()] { fail(failure); });
    }
  });
}

void ContentViewer::loadVideo(const std::string& videoID, const QString& title, const std::string& courseID) {
  title_ = title;
  loading_ = true;
  Q_EMIT changed();
  // These are taken before the job starts, so the worker uses its own copies instead of asking the
  // model.
  const std::string language = model_.user().language;
  const std::string embedBase = model_.services().videoEmbedBase;
  const ContentAccess access = model_.contentAccess();
  jobs_.start([this, videoID, courseID, language, embedBase, access](std::stop_token stop) {
    try {
      // The request item carries nothing but the course mark, the one field reloadPublishedVideo
      // reads from it. Without a course, a video of visibility "e-learning" is refused there.
      backend::DocumentData asked;
      if (!courseID.empty()) asked["_nativeCourseId"] = DocumentValue(courseID);
      const NativeContentItem item =
          reloadPublishedVideo(access, NativeContentItem{videoID, "default", NativeContentItem::Kind::video, asked, language}, stop);
      const std::string description = item.localizedValue("beschrijving");
      std::string page;
      bool embedded = false;
      std::string file;
      // Kept apart from the outer catch so that a failing media file still lets the video's record
      // and description through.
      std::exception_ptr mediaFailure;
      // The sources are tried in order: the embed, then a stored file, then the record's link. The
      // link counts only when there are no file ids, not when fetching a file failed.
      if (const auto youtube = item.youtubeID()) {
        page = embedBase + *youtube + "?rel=0";
        embedded = true;
      } else {
        std::vector<std::string> ids;
        if (const auto files = item.data.find("videoFiles"); files != item.data.end() && files->second.mapValue()) {
          const auto& map = *files->second.mapValue();
          // Only the first two letters select the files: "en-GB" looks under "en". If that gives
          // no ids, "nl" is tried.
          if (const auto own = map.find(language.substr(0, 2)); own != map.end()) ids = mediaIDs(&own->second);
          if (ids.empty())
            if (const auto dutch = map.find("nl"); dutch != map.end()) ids = mediaIDs(&dutch->second);
        }
        if (!ids.empty()) {
          try {
            file = media_->url(ids.front(), item, stop);
          } catch (...) {
            mediaFailure = std::current_exception();
          }
        } else if (const std::string* link = textField(item.data, "link");
                   link != nullptr && (link->starts_with("https://") || link->starts_with("http://"))) {
          page = *link;
        }
      }
      post([this, item, description, page, embedded, file, mediaFailure] {
        video_ = item;
        description_ = QString::fromStdString(description);
        // The record and description are already set, so the `changed` emitted by fail() announces
        // them with the error, and an exercise stays available.
        if (mediaFailure) return fail(mediaFailure);
        if (!file.empty())
          videoUrl_ = mediaAddress(file);
        else if (!page.empty())
          pageUrl_ = QUrl(QString::fromStdString(page));
        else
          error_ = QString::fromStdString(model_.text("DOCUMENTATIE.ERROR_OCCURRED"));
        embedded_ = embedded;
        loading_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      post([this, failure = std::current_exception()] { fail(failure); });
    }
  });
}

bool ContentViewer::hasExercise() const { return video_.has_value() && hasVideoExercise(*video_); }

QObject* ContentViewer::exercise(QObject* parent) {
  if (!hasExercise()) return nullptr;
  const KnowledgeUser who = model_.user();
  VideoQuizVerdict verdict{model_.services().backend, model_.services().call, who.tenant,
                           model_.services().ownerSignedIn, who};
  // The exercise belongs to `parent` and may outlive the model, so its callbacks hold a QPointer
  // and fall back to the bare key once the model is gone.
  QPointer<KnowledgeModel> model(&model_);
  return new VideoExerciseModel(
      *video_, verdict, [model](const QString& key) { return model ? model->t(key) : key; },
      [model](const std::exception_ptr& error) {
        return model ? QString::fromStdString(model->message(error)) : QStringLiteral("CHAT.GENERIC_ERROR");
      },
      parent);
}

void ContentViewer::loadImage(const KnowledgeEntry& entry) {
  title_ = QString::fromStdString(entry.title);
  // An entry with an image address of its own needs no job and never enters the loading state.
  if (const auto direct = entry.imageURL()) {
    imageUrl_ = QUrl(QString::fromStdString(*direct));
    Q_EMIT changed();
    return;
  }
  const auto id = entry.imageID();
  // Fetching a stored image takes both its id and the record it belongs to; with either missing
  // the error shows at once.
  if (!id || !entry.content) {
    error_ = QString::fromStdString(model_.text("DOCUMENTATIE.ERROR_OCCURRED"));
    Q_EMIT changed();
    return;
  }
  loading_ = true;
  Q_EMIT changed();
  jobs_.start([this, mediaID = *id, item = *entry.content](std::stop_token stop) {
    try {
      const std::string address = media_->url(mediaID, item, stop);
      post([this, address] {
        imageUrl_ = mediaAddress(address);
        loading_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      post([this, failure = std::current_exception()] { fail(failure); });
    }
  });
}

}  // namespace corvane::knowledge
