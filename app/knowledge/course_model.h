#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

#include "knowledge/model/content_item.h"
#include "knowledge/model/course_skills.h"
#include "ui/background_jobs.h"

namespace corvane::knowledge {

class KnowledgeModel;

// One e-learning course of the signed-in user: its skill trees, the user's
// progress kept in the account record's "elearningProgress" (one
// transaction per tick that refuses a node another device changed since
// the load), and the certificate request once every node is done. Made per
// opened course sheet and owned by it.
class CourseModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // The course's record id, carried by the videos opened from it.
  Q_PROPERTY(QString courseId READ courseId CONSTANT)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  // [{id, title, depth, state, done, optional, videoId}] in tree order
  Q_PROPERTY(QVariantList skills READ skillRows NOTIFY changed)
  Q_PROPERTY(int completedSkillCount READ completedSkillCount NOTIFY changed)
  Q_PROPERTY(int skillCount READ skillCount NOTIFY changed)
  Q_PROPERTY(bool canRequestCertificate READ canRequestCertificate NOTIFY changed)
  // The course's results from the account record: the assessments'
  // records under their stored keys, the video exercises' under "video:"
  // and the video id.
  Q_PROPERTY(QVariantMap completions READ completionMap NOTIFY changed)
  // [{id, skillId, videoId, title}]: the video exercises of the course, one
  // per video (the first node showing it), id -(position + 1).
  Q_PROPERTY(QVariantList videoAssessments READ videoAssessmentRows NOTIFY changed)

 public:
  CourseModel(KnowledgeModel& model, NativeContentItem course, QObject* parent = nullptr);
  ~CourseModel() override;

  QString title() const;
  QString courseId() const { return QString::fromStdString(course_.sourceID); }
  QString description() const;
  bool loading() const noexcept { return loading_; }
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  void setError(const QString& error);
  QString notice() const { return notice_; }
  QVariantList skillRows() const;
  int completedSkillCount() const;
  int skillCount() const { return static_cast<int>(skills_.size()); }
  bool canRequestCertificate() const;
  bool isCompleted(const std::string& skillID) const;
  QVariantMap completionMap() const;
  QVariantList videoAssessmentRows() const;

  // One video exercise of the course.
  struct Assessment {
    int id = 0;
    core::JSONValue data;  // the quiz, with "type" "quiz" and the video's title
    std::string skillID;
    std::string videoID;
  };
  const std::vector<Assessment>& videoAssessments() const noexcept { return assessments_; }
  const std::map<std::string, backend::DocumentValue>& completions() const noexcept { return completions_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void toggleSkill(const QString& skillID);
  Q_INVOKABLE void requestCertificate();
  // The video of a node: with the session still the sheet's, the course
  // read again, the node's "videoId" in it and that video published, tells
  // videoReady; any failure says "COURSE_REPAIR.VIDEO_ERROR" in `error`.
  Q_INVOKABLE void playSkill(const QString& skillID);

  const NativeContentItem& course() const noexcept { return course_; }
  const CourseProgress& progress() const noexcept { return progress_; }
  const std::vector<NativeCourseSkill>& skills() const noexcept { return skills_; }

  // The course record read again from the server under the access rules:
  // published, of link type "e-learning", for the user's audience and
  // school. ContentUnavailable otherwise. Blocking.
  NativeContentItem reloadCourse(std::stop_token stop) const;
  // The published video of node `skillID` of `course` (the node's
  // "videoId"). ContentUnavailable when the node has none or the video is
  // not published. Blocking.
  NativeContentItem skillVideo(const NativeContentItem& course, const std::string& skillID, std::stop_token stop) const;

 Q_SIGNALS:
  void changed();
  void videoReady(const QString& videoID, const QString& title);

 private:
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }
  void verifySession() const;
  void failWith(const std::exception_ptr& error);

  KnowledgeModel& model_;
  NativeContentItem course_;
  std::string owner_;
  std::vector<NativeCourseSkill> skills_;
  CourseProgress progress_;
  StoredCourseProgress stored_;
  std::map<std::string, backend::DocumentValue> completions_;
  std::vector<Assessment> assessments_;
  bool loading_ = false;
  bool busy_ = false;
  QString error_;
  QString notice_;
  QPointer<CourseModel> self_;
  app::BackgroundJobs jobs_;
};

// The current time as ISO 8601 in UTC, whole seconds ("2026-01-05T10:00:00Z").
std::string isoSecondsNow();

}  // namespace corvane::knowledge
