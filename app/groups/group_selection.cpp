// The teacher's choice of home groups: the groups of the teacher's schools
// on offer, and the teacher's staff reference added to or taken from a
// group's "medewerkers" in one transaction that first checks that the
// teacher and the group belong together.
#include <algorithm>
#include <regex>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "groups/groups_model.h"
#include "groups/record_fields.h"
#include "ui/gui_tasks.h"
#include "workspace/background_work.h"

namespace corvane::groups {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;

// Ends a check by throwing, so the code after it may rely on what was checked. Both worker tasks
// catch the exception and turn it into the error text shown.
[[noreturn]] void unavailable(const char* why) {
  throw foundation::FileFailure(foundation::FileFailureCode::unavailable, why);
}

std::string normalizedEmail(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // Some non-blank character exists here, so the last position is valid too: for " ab " first is
  // 1, last is 2 and the length 2.
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A record without "isActive", or with another type in it, is not false and so counts as active.
bool isFalse(const Record& data, std::string_view key) {
  const auto* value = member(data, key);
  return value != nullptr && value->boolValue() == false;
}

// Gives an empty text when the record has no e-mail text, so callers comparing addresses must mind
// two empty ones being equal.
std::string emailOf(const Record& data) {
  const auto* value = member(data, "email");
  return normalizedEmail(value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string());
}

// The main school and all schools of a staff record, without duplicates.
std::vector<DocumentReference> schoolReferences(const Record& staff) {
  std::vector<DocumentReference> refs;
  auto add = [&](const DocumentValue& value) {
    if (const auto* ref = value.referenceValue(); ref != nullptr && std::find(refs.begin(), refs.end(), *ref) == refs.end())
      refs.push_back(*ref);
  };
  // Added first, so the main school leads the list; its repeat in "alleVestigingen" is dropped.
  // Values that are not references are ignored.
  if (const auto* main = member(staff, "hoofdvestiging")) add(*main);
  if (const auto* all = member(staff, "alleVestigingen"); all != nullptr && all->arrayValue() != nullptr)
    for (const auto& value : *all->arrayValue()) add(value);
  return refs;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
// "scholen/a1" gives "a1", and "scholen/" an empty text.
std::string lastSegment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Keeps everything before the last slash: "scholen/a1" gives "scholen", but "x/y/scholen/a1" gives
// "x/y/scholen".
std::string parentCollection(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Like referenceIDs, but keeps the full values so that they can be compared as references and
// written back. One element of another type empties the result.
std::vector<DocumentValue> referenceList(const DocumentValue* value) {
  std::vector<DocumentValue> refs;
  if (value == nullptr || value->arrayValue() == nullptr) return refs;
  for (const auto& element : *value->arrayValue()) {
    if (element.referenceValue() == nullptr) return {};
    refs.push_back(element);
  }
  return refs;
}

}  // namespace

// Runs on the worker, for loading the selection as well as for changing it. It returns only for an
// existing staff record that is not inactive and bears the user's address; otherwise it throws.
std::pair<DocumentReference, Record> GroupsModel::loadOwnStaffRecord(std::stop_token stop) const {
  static const std::regex kPattern("^[A-Za-z0-9_-]{1,128}$");
  const auto id = profileID();
  // The id becomes part of a document path; the pattern allows no slash, so it stays a single
  // segment of 1 to 128 characters.
  if (!id || !std::regex_match(*id, kPattern)) unavailable("no usable staff record id");
  const foundation::FlamelinkStore store = records();
  backend::DocumentDatabase& db = store.database("medewerkers");
  const auto snapshot = db.get(backend::CollectionPath("medewerkers").document(*id), backend::Source::server, stop);
  if (!snapshot.exists()) unavailable("no staff record");
  const Record& data = *snapshot.data;
  if (isFalse(data, "isActive")) unavailable("inactive staff record");
  if (emailOf(data) != lowered(context_.email)) unavailable("staff record of another address");
  // Built with the database name so that it can be compared with the references stored in a
  // group's "medewerkers".
  return {DocumentReference{db.name(), "medewerkers/" + *id}, data};
}

QVariantList GroupsModel::selectableGroupRows() const {
  QVariantList rows;
  for (const auto& g : selectableGroups_) {
    rows.push_back(QVariantMap{{"id", QString::fromStdString(g.id)},
                               {"name", QString::fromStdString(g.name)},
                               {"schoolYear", QString::fromStdString(g.schoolYear)},
                               {"checked", selectedGroupIDs_.contains(g.id)}});
  }
  return rows;
}

void GroupsModel::openGroupSelection() {
  if (!selectingGroups_) {
    selectingGroups_ = true;
    Q_EMIT groupSelectionChanged();
  }
  // Reloads even when the selection was already open; only the signal above is limited to a
  // change.
  loadGroupSelection();
}

void GroupsModel::closeGroupSelection() {
  // Stays open while a change is being written, but a running load does not prevent closing.
  if (!selectingGroups_ || selectionBusy_) return;
  selectingGroups_ = false;
  Q_EMIT groupSelectionChanged();
}

void GroupsModel::loadGroupSelection() {
  // A load during a change could put back the selection from before the write, so the two exclude
  // each other.
  if (selectionLoading_ || selectionBusy_) return;
  selectionLoading_ = true;
  setError({});
  Q_EMIT groupSelectionChanged();
  // The worker fills local values only; the posted gui task assigns the members.
  worker_->post([this](std::stop_token stop) {
    std::optional<std::pair<std::vector<TeacherGroup>, std::set<std::string>>> result;
    std::string failure;
    try {
      const auto [staffRef, staff] = loadOwnStaffRecord(stop);
      const foundation::FlamelinkStore store = records();
      backend::DocumentDatabase& db = store.database("groepen");
      std::vector<Record> collected;
      for (const auto& school : schoolReferences(staff)) {
        // Only references directly in "scholen" are queried.
        if (parentCollection(school.path) != "scholen") continue;
        // One query per school; because schoolReferences drops repeats, no school's groups are
        // collected twice.
        const auto query = store.query("groepen").whereEqualTo(FieldPath("school"), DocumentValue(school));
        for (const auto& document : db.query(query, backend::Source::server, stop).documents) {
          Record data = recordData(document);
          // homeGroups drops inactive groups too, but filtering here also keeps their ids out of
          // `chosen`.
          if (isFalse(data, "isActive")) continue;
          collected.push_back(std::move(data));
        }
      }
      std::set<std::string> chosen;
      for (const Record& record : collected) {
        const auto refs = referenceList(member(record, "medewerkers"));
        // Matches the whole reference, not just the id. Reading "id" below needs no check, since
        // recordData sets it as a text on each record.
        if (std::any_of(refs.begin(), refs.end(), [&](const DocumentValue& r) { return *r.referenceValue() == staffRef; }))
          chosen.insert(*member(record, "id")->stringValue());
      }
      // With showAll true the empty id lists do not matter; the call serves to build the groups
      // and sort them.
      result = std::make_pair(groups::homeGroups(collected, {}, {}, true), std::move(chosen));
    } catch (...) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    gui_->post([this, result = std::move(result), failure] {
      if (result) {
        selectableGroups_ = result->first;
        selectedGroupIDs_ = result->second;
      } else {
        // After a failure the earlier groups and ticks stay.
        setError(QString::fromStdString(failure));
      }
      selectionLoading_ = false;
      Q_EMIT groupSelectionChanged();
    });
  });
}

void GroupsModel::setGroup(const QString& groupID, bool selected) {
  if (selectionBusy_ || selectionLoading_) return;
  const std::string id = groupID.toStdString();
  // Accepts only groups from the last load; an unknown id is ignored before any state changes.
  if (std::none_of(selectableGroups_.begin(), selectableGroups_.end(), [&](const TeacherGroup& g) { return g.id == id; })) return;
  // Stays set through the write and the reload that follows, and is cleared on failure as well;
  // until then further changes, loads and closing are refused.
  selectionBusy_ = true;
  setError({});
  Q_EMIT groupSelectionChanged();
  // Address and tenant are copied before posting, so the task works with the values of the moment
  // the choice was made.
  const std::string email = normalizedEmail(context_.email);
  const std::string tenant = context_.tenant.tenant;
  worker_->post([this, id, selected, email, tenant](std::stop_token stop) {
    std::string failure;
    try {
      const auto staffRef = loadOwnStaffRecord(stop).first;
      const foundation::FlamelinkStore store = records();
      backend::DocumentDatabase& db = store.database("groepen");
      const backend::DocumentPath staffPath(staffRef.path);
      const backend::DocumentPath groupPath = backend::CollectionPath("groepen").document(id);
      // Both records are read again inside the transaction, and the checks use these readings
      // rather than the earlier staff record. The write comes last, so a failed check leaves the
      // group unchanged.
      db.runTransaction(
          [&](backend::Transaction& transaction) {
            const auto staff = transaction.get(staffPath);
            const auto group = transaction.get(groupPath);
            if (!staff.exists() || !group.exists()) unavailable("record gone");
            const Record& staffData = *staff.data;
            const Record& groupData = *group.data;
            const auto* school = member(groupData, "school");
            if (school == nullptr || school->referenceValue() == nullptr) unavailable("group without school");
            // Needed before the address comparison below: a staff record without an address would
            // otherwise match a user without one.
            if (email.empty()) unavailable("no e-mail");
            const std::string schoolID = lastSegment(school->referenceValue()->path);
            const auto schools = schoolReferences(staffData);
            // Schools are compared by their last path segment only. The test for an empty id
            // covers a path that ends in a slash.
            if (schoolID.empty() || std::none_of(schools.begin(), schools.end(), [&](const DocumentReference& r) {
                  return lastSegment(r.path) == schoolID;
                }))
              unavailable("group of another school");
            if (isFalse(staffData, "isActive") || isFalse(groupData, "isActive")) unavailable("inactive");
            if (emailOf(staffData) != email) unavailable("staff record of another address");
            if (!isPublishedRecord(staffData, "medewerkers", tenant) || !isPublishedRecord(groupData, "groepen", tenant))
              unavailable("unpublished");
            std::vector<DocumentValue> teachers = referenceList(member(groupData, "medewerkers"));
            const DocumentValue mine(staffRef);
            // Removing before adding avoids duplicates and makes repeats harmless. With [A, me,
            // B], selecting writes [A, B, me] and deselecting [A, B].
            std::erase(teachers, mine);
            if (selected) teachers.push_back(mine);
            // The modification time is the server's, so it does not depend on this computer's
            // clock.
            transaction.update(groupPath, {{FieldPath("medewerkers"), DocumentValue(DocumentValue::Array(teachers))},
                                           {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}});
          },
          {}, stop);
    } catch (...) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    gui_->post([this, id, selected, failure] {
      // The ticks were not touched yet, so a failure needs no rollback; the signal makes the view
      // read the old state again.
      if (!failure.empty()) {
        setError(QString::fromStdString(failure));
        selectionBusy_ = false;
        Q_EMIT groupSelectionChanged();
        return;
      }
      // Changed only after the write went through, so the ticks follow what is stored.
      if (selected) selectedGroupIDs_.insert(id);
      else selectedGroupIDs_.erase(id);
      memberGroupIDs_.assign(selectedGroupIDs_.begin(), selectedGroupIDs_.end());
      schoolGroups_.clear();
      // Read once and passed along, so that reading and applying the home groups use the same
      // value.
      const bool all = allGroupsFlag();
      auto ids = memberGroupIDs_;
      ids.insert(ids.end(), profileGroupIDs_.begin(), profileGroupIDs_.end());
      // The reload goes back to the worker and its result returns to the gui. The lambda is
      // mutable because it moves `ids` out of its own capture.
      worker_->post([this, all, ids = std::move(ids)](std::stop_token reloadStop) mutable {
        HomeRead home = readHomeGroups(all, {}, std::move(ids), reloadStop);
        gui_->post([this, home = std::move(home), all] {
          applyHome(home, all);
          // Cleared after applyHome, so no new change can start while the lists are still the old
          // ones.
          selectionBusy_ = false;
          Q_EMIT groupSelectionChanged();
          Q_EMIT listsChanged();
        });
      });
    });
  });
}

}  // namespace corvane::groups
