/*
 * Runs one e-learning course for the signed-in user: its nodes and their states, the video
 * exercises, toggling a node and asking for the certificate. Each operation starts a job that
 * checks the session, reads the course again and posts its outcome back, where the members change
 * and `changed` is emitted. `stored_` holds the progress as the account had it and `progress_` the
 * node states derived from it; toggling compares the first with the server and builds on the
 * second. `loading_` and `busy_` keep loads, toggles and certificate requests from overlapping.
 */
#include "knowledge/course_model.h"

#include <chrono>
#include <ctime>
#include <set>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "knowledge/knowledge_model.h"
#include "knowledge/model/knowledge_records.h"
#include "ui/qt_conversions.h"

namespace corvane::knowledge {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

namespace {

// Puts a node's record in a one-key map so that two lookups can be compared even when one finds
// nothing. A missing tree and a missing node look alike, with a default value inside, while an
// empty record stays distinct from both.
DocumentValue wrapped(const CourseProgress* tree, const std::string& id) {
  if (tree != nullptr)
    if (const auto found = tree->find(id); found != tree->end()) return DocumentValue(DocumentValue::Map{{"value", DocumentValue(found->second)}});
  return DocumentValue(DocumentValue::Map{{"value", DocumentValue()}});
}

}  // namespace

std::string isoSecondsNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the local `utc`, not a buffer shared between threads, which matters as
  // toggleSkill calls this from a job. The text takes 20 characters for a four-digit year, so it
  // fits the 32.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

CourseModel::CourseModel(KnowledgeModel& model, NativeContentItem course, QObject* parent)
    : QObject(parent), model_(model), course_(std::move(course)), self_(this) {
  // The owner is fixed here and names the account document for every later read and write. With
  // nobody signed in it stays empty, and verifySession then refuses.
  if (backend::Backend* backend = model_.services().backend)
    if (const auto user = backend->auth().currentUser()) owner_ = user->uid;
}

// The jobs capture `this`, so they are stopped before the members go.
CourseModel::~CourseModel() { jobs_.stopAll(); }

QString CourseModel::title() const { return app::toQString(course_.localizedValue("titel")); }
QString CourseModel::description() const { return app::toQString(course_.localizedValue("beschrijving")); }

void CourseModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT changed();
}

bool CourseModel::isCompleted(const std::string& skillID) const {
  const auto found = progress_.find(skillID);
  if (found == progress_.end()) return false;
  const std::string* state = textField(found->second, "nodeState");
  return state != nullptr && *state == "selected";
}

int CourseModel::completedSkillCount() const {
  int count = 0;
  for (const NativeCourseSkill& skill : skills_) count += isCompleted(skill.id) ? 1 : 0;
  return count;
}

// The test for empty skills matters: 0 completed of 0 would otherwise count as a finished course.
// With four nodes, three selected ones are not enough.
bool CourseModel::canRequestCertificate() const {
  return !loading_ && !busy_ && course_.database == "default" && !skills_.empty() &&
         completedSkillCount() == static_cast<int>(skills_.size());
}

QVariantList CourseModel::skillRows() const {
  QVariantList rows;
  const std::string language = model_.user().language;
  for (const NativeCourseSkill& skill : skills_) {
    const auto record = progress_.find(skill.id);
    const std::string* state = record != progress_.end() ? textField(record->second, "nodeState") : nullptr;
    const std::string* video = textField(skill.data, "videoId");
    // Without a progress record this is a default iterator that must not be used; the row below
    // tests the record first, so the && never reaches it. Such a node shows as "locked".
    const auto optional = record != progress_.end() ? record->second.find("optional") : DocumentData::const_iterator{};
    rows << QVariantMap{{"id", app::toQString(skill.id)},
                        {"title", app::toQString(skill.localizedText("title", language))},
                        {"depth", skill.depth},
                        {"state", app::toQString(state != nullptr ? *state : std::string("locked"))},
                        {"done", isCompleted(skill.id)},
                        {"optional", record != progress_.end() && optional != record->second.end() &&
                                         optional->second.boolValue().value_or(false)},
                        {"videoId", app::toQString(video != nullptr ? *video : std::string())}};
  }
  return rows;
}

QVariantMap CourseModel::completionMap() const {
  QVariantMap out;
  // The map mixes two kinds of keys: those from the account's "beoordelingProgress" for this
  // course, and "video:" plus a video id for the video exercises.
  for (const auto& [key, value] : completions_)
    out.insert(app::toQString(key), app::toVariant(value.toJSON()));
  return out;
}

QVariantList CourseModel::videoAssessmentRows() const {
  QVariantList out;
  for (const Assessment& assessment : assessments_)
    out << QVariantMap{{"id", assessment.id},
                       {"skillId", app::toQString(assessment.skillID)},
                       {"videoId", app::toQString(assessment.videoID)},
                       {"title", app::toQString(assessment.data.string("titel").value_or(""))}};
  return out;
}

// Beyond the session check this needs an owner, as an empty one would turn "accounts/" plus the id
// into a path without a document.
void CourseModel::verifySession() const {
  backend::Backend* backend = model_.services().backend;
  const auto& signedIn = model_.services().ownerSignedIn;
  if (owner_.empty() || backend == nullptr || !signedIn || !signedIn()) throw ContentUnavailable();
}

NativeContentItem CourseModel::reloadCourse(std::stop_token stop) const {
  verifySession();
  return reloadPublishedCourse(model_.contentAccess(), course_.sourceID, course_.database, stop);
}

// Clears both flags because load holds `loading_` while the toggle and the certificate hold
// `busy_`; one left set would block all three from then on.
void CourseModel::failWith(const std::exception_ptr& error) {
  error_ = app::toQString(model_.message(error));
  loading_ = false;
  busy_ = false;
  Q_EMIT changed();
}

// The job builds the whole new state in locals and hands it over in one posted step, so the views
// never see new nodes with old progress.
void CourseModel::load() {
  if (loading_ || busy_) return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  jobs_.start([this](std::stop_token stop) {
    try {
      NativeContentItem fresh = reloadCourse(stop);
      const auto account = model_.services().backend->database().get(backend::DocumentPath("accounts/" + owner_),
                                                                      backend::Source::server, stop);
      verifySession();
      std::vector<NativeCourseSkill> skills = courseSkills(fresh.data);
      // Stays empty when the account or its "elearningProgress" is missing, so a user without
      // progress still gets node states.
      StoredCourseProgress stored;
      if (account.exists())
        if (const auto found = account.data->find("elearningProgress"); found != account.data->end())
          stored = storedProgressOf(&found->second);
      CourseProgress progress = courseNodeStates(skills, fresh.sourceID, stored);
      std::map<std::string, DocumentValue> completions;
      // An empty record stands in for a missing account, so the lookups below need no further test
      // for it.
      const DocumentData record = account.exists() ? *account.data : DocumentData{};
      if (const auto found = record.find("beoordelingProgress"); found != record.end())
        if (const DocumentValue* mine = found->second.member(fresh.sourceID); mine != nullptr && mine->mapValue() != nullptr)
          for (const auto& [key, value] : *mine->mapValue()) completions[key] = value;
      // The video exercises: one per video, from the first node showing it.
      std::vector<Assessment> assessments;
      // One failing video does not stop the load. The last failure is kept and shown beside the
      // course once it is in place.
      std::exception_ptr videoFailure;
      std::set<std::string> seen;
      for (std::size_t i = 0; i < skills.size(); ++i) {
        const std::string* video = textField(skills[i].data, "videoId");
        // The insert both tests and records: for nodes with the videos a, b, a the third is
        // skipped. The video is recorded before it is read, so a failed one is not tried again at
        // a later node.
        if (video == nullptr || video->empty() || !seen.insert(*video).second) continue;
        try {
          const NativeContentItem item = skillVideo(fresh, skills[i].id, stop);
          const auto has = item.data.find("heeftVerwerking");
          const auto quiz = item.data.find("verwerking");
          // An exercise needs the flag to be exactly true and the quiz to be a map; otherwise the
          // node just adds no assessment.
          if (has == item.data.end() || has->second.boolValue() != true || quiz == item.data.end() ||
              quiz->second.mapValue() == nullptr)
            continue;
          JSONValue data = quiz->second.toJSON();
          data["type"] = JSONValue("quiz");
          data["titel"] = JSONValue(item.localizedValue("titel"));
          // The id comes from the node's position: the first node gives -1, the third -3. Skipped
          // nodes leave gaps, but no two assessments share an id.
          assessments.push_back({-static_cast<int>(i + 1), std::move(data), skills[i].id, *video});
          // The account files the result under course and video, this model under the video alone:
          // "c1_v1" is stored here as "video:v1".
          if (const auto done = record.find("videoExerciseCompletions"); done != record.end())
            if (const DocumentValue* result = done->second.member(fresh.sourceID + "_" + *video))
              completions["video:" + *video] = *result;
        } catch (...) {
          // If the session has ended this throws out of the handler to the outer catch, so the
          // whole load fails instead of noting a video error and going on.
          verifySession();
          videoFailure = std::current_exception();
        }
      }
      verifySession();
      post([this, fresh = std::move(fresh), skills = std::move(skills), stored = std::move(stored),
            progress = std::move(progress), completions = std::move(completions), assessments = std::move(assessments),
            videoFailure]() mutable {
        course_ = std::move(fresh);
        skills_ = std::move(skills);
        stored_ = std::move(stored);
        progress_ = std::move(progress);
        completions_ = std::move(completions);
        assessments_ = std::move(assessments);
        // Set after the content, so the message about a video appears with a usable course.
        if (videoFailure) error_ = app::toQString(model_.message(videoFailure));
        loading_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      // Emptying the nodes with the progress also makes canRequestCertificate false, so no request
      // can rest on a course that failed to load.
      post([this, failure = std::current_exception()] {
        skills_.clear();
        progress_.clear();
        completions_.clear();
        assessments_.clear();
        failWith(failure);
      });
    }
  });
}

// The change is worked out from the state the user saw and written only if neither the course nor
// the affected nodes on the server differ from it. Nothing is shown as toggled before the write
// has succeeded.
void CourseModel::toggleSkill(const QString& qid) {
  if (busy_ || loading_) return;
  busy_ = true;
  error_.clear();
  notice_.clear();
  Q_EMIT changed();
  const std::string id = qid.toStdString();
  // The job gets copies of the loaded state, so its comparisons do not touch members that belong
  // to the posting side.
  jobs_.start([this, id, skills = skills_, progress = progress_, stored = stored_,
               loadedTrees = course_.data](std::stop_token stop) {
    try {
      verifySession();
      const NativeContentItem fresh = reloadCourse(stop);
      auto treesOf = [](const DocumentData& data) {
        const auto found = data.find("skilltrees");
        return found != data.end() ? found->second : DocumentValue(DocumentValue::Array{});
      };
      std::vector<std::string> before;
      std::vector<std::string> after;
      for (const auto& s : skills) before.push_back(s.id);
      for (const auto& s : courseSkills(fresh.data)) after.push_back(s.id);
      // A course whose trees or node order changed since the load is refused, as the toggle would
      // be computed on nodes that no longer match.
      if (!(treesOf(fresh.data) == treesOf(loadedTrees)) || before != after) throw ContentUnavailable();
      const auto next = toggleCourseNode(id, skills, progress, isoSecondsNow());
      if (!next) throw ContentUnavailable();
      // The new progress may differ at nodes other than the toggled one, so every node is
      // compared. The pointers lead into the job's own copy of `skills` and hold only while it
      // runs.
      std::vector<const NativeCourseSkill*> changedSkills;
      for (const NativeCourseSkill& skill : skills) {
        const auto a = progress.find(skill.id);
        const auto b = next->find(skill.id);
        const DocumentData empty;
        // A missing record equals an empty one here, so a node that merely gained an empty record
        // is not written.
        if ((a != progress.end() ? a->second : empty) != (b != next->end() ? b->second : empty))
          changedSkills.push_back(&skill);
      }
      verifySession();
      const std::string courseID = course_.sourceID;
      const backend::DocumentPath account("accounts/" + owner_);
      model_.services().backend->database().runTransaction(
          [&](backend::Transaction& transaction) {
            // Reading inside the transaction ties the comparison below to the same account state
            // the write is based on.
            const auto current = transaction.get(account);
            StoredCourseProgress remote;
            if (current.exists())
              if (const auto found = current.data->find("elearningProgress"); found != current.data->end())
                remote = storedProgressOf(&found->second);
            std::vector<std::pair<backend::FieldPath, DocumentValue>> writes;
            for (const NativeCourseSkill* skill : changedSkills) {
              const std::string tree = courseTreeKey(courseID, skill->root);
              const auto mine = stored.find(tree);
              const auto theirs = remote.find(tree);
              // Compares the node as loaded with the node as stored now. Only nodes about to be
              // written are checked, so progress made elsewhere on other nodes does not block the
              // toggle.
              if (!(wrapped(mine != stored.end() ? &mine->second : nullptr, skill->id) ==
                    wrapped(theirs != remote.end() ? &theirs->second : nullptr, skill->id)))
                throw ContentUnavailable();  // changed on another device since the load
              const auto record = next->find(skill->id);
              writes.emplace_back(backend::FieldPath::fromSegments({"elearningProgress", tree, skill->id}),
                                  DocumentValue(record != next->end() ? record->second : DocumentData{}));
            }
            if (writes.empty()) return;
            // The update addresses single nodes by field path, so the account's other fields and
            // nodes are left alone.
            if (current.exists())
              transaction.update(account, std::move(writes));
            else {
              // Without an account the paths are folded into nested maps: t1/a, t1/b and t2/c
              // become t1 with a and b, and t2 with c. Segment 1 is the tree and segment 2 the
              // node.
              DocumentValue::Map trees;
              for (auto& [path, value] : writes) {
                const auto& segments = path.segments();
                DocumentValue& tree = trees[segments[1]];
                // Only the first node of a tree creates its map; doing so each time would drop the
                // nodes already added.
                if (tree.mapValue() == nullptr) tree = DocumentValue(DocumentValue::Map{});
                (*tree.mutableMap())[segments[2]] = value;
              }
              transaction.setMerge(account, {{"elearningProgress", DocumentValue(trees)}});
            }
          },
          {}, stop);
      verifySession();
      // The changed nodes are copied by value because the posted function can run after the job
      // and its `skills` are gone.
      post([this, next = *next, changedSkills = [&] {
              std::vector<NativeCourseSkill> copies;
              for (const auto* s : changedSkills) copies.push_back(*s);
              return copies;
            }()] {
        progress_ = next;
        for (const NativeCourseSkill& skill : changedSkills) {
          const auto record = next.find(skill.id);
          // Keeps `stored_` equal to what was just written. Otherwise the next toggle of the node
          // would take this user's own write for a change from another device.
          stored_[courseTreeKey(course_.sourceID, skill.root)][skill.id] =
              record != next.end() ? record->second : DocumentData{};
        }
        busy_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      post([this, failure = std::current_exception()] { failWith(failure); });
    }
  });
}

NativeContentItem CourseModel::skillVideo(const NativeContentItem& course, const std::string& skillID,
                                          std::stop_token stop) const {
  verifySession();
  return courseSkillVideo(model_.contentAccess(), course, skillID, stop);
}

// Sets no busy flag, so a video can be opened while a load or toggle runs.
void CourseModel::playSkill(const QString& qid) {
  const std::string id = qid.toStdString();
  jobs_.start([this, id](std::stop_token stop) {
    try {
      verifySession();
      const NativeContentItem fresh = reloadCourse(stop);
      const NativeContentItem video = skillVideo(fresh, id, stop);
      std::string title;
      // The title comes from the course node, not from the video's record.
      for (const NativeCourseSkill& skill : courseSkills(fresh.data))
        if (skill.id == id) title = skill.localizedText("title", model_.user().language);
      post([this, videoID = video.sourceID, title] { Q_EMIT videoReady(app::toQString(videoID), app::toQString(title)); });
      return;
    } catch (...) {
    }
    // Reached only after an exception, since success returns above. Whatever the cause, the user
    // gets the same text.
    post([this] {
      error_ = app::toQString(model_.text("COURSE_REPAIR.VIDEO_ERROR"));
      Q_EMIT changed();
    });
  });
}

void CourseModel::requestCertificate() {
  // Checked here as well as in the view, because the slot can be called directly and a second
  // request must not start while one runs.
  if (!canRequestCertificate()) return;
  busy_ = true;
  error_.clear();
  notice_.clear();
  Q_EMIT changed();
  jobs_.start([this](std::stop_token stop) {
    try {
      verifySession();
      const NativeContentItem fresh = reloadCourse(stop);
      // A title stored as plain text is sent as it is; otherwise the one in the user's language is
      // taken.
      const std::string* plain = textField(fresh.data, "titel");
      const app::session::SignedInContext& context = model_.context();
      const JSONValue payload = JSONValue::object(
          {{"courseId", fresh.sourceID},
           {"courseTitle", plain != nullptr ? *plain : fresh.localizedValue("titel")},
           {"tenant", context.tenant.tenant},
           {"userName", context.displayName},
           {"pageUrl", model_.services().webOrigin + "/auth/documentatie/" + fresh.sourceID}});
      // An unset caller becomes the usual refusal; calling it would throw std::bad_function_call.
      // The answer is dropped, so a call that returns without throwing counts as success.
      if (!model_.services().call) throw ContentUnavailable();
      (void)model_.services().call("requestCertificate", payload, std::nullopt, stop);
      verifySession();
      post([this] {
        notice_ = app::toQString(model_.text("DOCUMENTATIE_DETAIL.CERTIFICATE_REQUESTED"));
        busy_ = false;
        Q_EMIT changed();
      });
    } catch (...) {
      post([this, failure = std::current_exception()] { failWith(failure); });
    }
  });
}

}  // namespace corvane::knowledge
