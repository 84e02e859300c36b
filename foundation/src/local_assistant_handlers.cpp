/*
 * Answers the library's one callable, "manageAssistant", from the local document store. Each call
 * finds its tenant, builds a Library for the caller and goes to the function for its action; the
 * Library holds the rules on who may see, open or change a record. Reads return tagged records,
 * and the editor also gets a revision. Saves and deletions can send that revision back, and they
 * check rights and revision inside a transaction, so that the judgement and the change rest on the
 * same stored state.
 */
#include "local_assistant_handlers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/backend/document_database.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/query.h"
#include "corvane/core/sha.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/library_share_code.h"
#include "local_records.h"

namespace corvane::foundation {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::FunctionsError;
using core::JSONValue;
using Code = backend::FunctionsErrorCode;

constexpr std::string_view kFunction = "manageAssistant";
constexpr std::string_view kSchema = "assistenten";
constexpr std::string_view kMeta = "_fl_meta_";
// More constraints than any screen sends is no query of ours.
constexpr std::size_t kMostConstraints = 16;

// --- Reading stored records ------------------------------------------------

const DocumentValue* valueAt(const DocumentData& data, std::string_view dotted) {
  // Follows a dotted path one map at a time: for "_fl_meta_.locale" it finds the map "_fl_meta_"
  // and then "locale" in it. A missing key, or a step into something that is not a map, gives
  // null. A key that itself contains a dot cannot be reached.
  const DocumentData* map = &data;
  while (true) {
    const auto dot = dotted.find('.');
    const auto it = map->find(dotted.substr(0, dot));
    if (it == map->end()) return nullptr;
    if (dot == std::string_view::npos) return &it->second;
    map = it->second.mapValue();
    if (map == nullptr) return nullptr;
    dotted.remove_prefix(dot + 1);
  }
}

// A missing field, a value that is not a text and an empty text all give the same empty string, so
// callers cannot tell them apart.
std::string textAt(const DocumentData& data, std::string_view dotted) {
  const DocumentValue* value = valueAt(data, dotted);
  const std::string* text = value != nullptr ? value->stringValue() : nullptr;
  return text != nullptr ? *text : std::string();
}

bool flagAt(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = valueAt(data, key);
  // Only a stored true counts; a missing field or another type is false.
  return value != nullptr && value->boolValue() == true;
}

// Records without an ownership are personal, so the rights rest with their creator.
std::string ownershipOf(const DocumentData& data) {
  const std::string ownership = textAt(data, "ownership");
  return ownership.empty() ? "personal" : ownership;
}

// The ids a sharing list names: references (their last segment) or texts.
std::vector<std::string> namedIds(const DocumentData& data, std::string_view key) {
  std::vector<std::string> ids;
  const DocumentValue* value = valueAt(data, key);
  const auto* list = value != nullptr ? value->arrayValue() : nullptr;
  if (list == nullptr) return ids;
  for (const auto& element : *list) {
    if (const auto* reference = element.referenceValue()) {
      // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is the id.
      ids.push_back(reference->path.substr(reference->path.find_last_of('/') + 1));
    } else if (const auto* text = element.stringValue()) {
      ids.push_back(*text);
    }
  }
  return ids;
}

// A record's revision: a digest of what is stored, so that every change,
// by anyone, gives another.
std::string revisionOf(const DocumentData& data) {
  // The metadata is part of the digest, so a save that alters no field still gives another
  // revision once its lastModifiedDate differs.
  return core::sha256Hex(backend::documentDataToJSON(data).jsonString());
}

// The record as the library's clients read it: references and timestamps
// as their tagged maps.
JSONValue tagged(const DocumentValue& value) {
  // A reference to "groepen/a1" becomes {"__ref": "groepen/a1"}. Lists and maps are walked so that
  // references and timestamps deep inside are tagged too; everything else falls through to
  // toJSON().
  if (const auto* reference = value.referenceValue()) return JSONValue::object({{"__ref", reference->path}});
  if (const auto time = value.timestampValue()) return JSONValue::object({{"__timestamp", isoMillisText(*time)}});
  if (const auto* list = value.arrayValue()) {
    JSONValue out = JSONValue::array();
    for (const auto& element : *list) out.push_back(tagged(element));
    return out;
  }
  if (const auto* map = value.mapValue()) {
    JSONValue out = JSONValue::object();
    for (const auto& [key, member] : *map) out[key] = tagged(member);
    return out;
  }
  return value.toJSON();
}

JSONValue taggedRecord(const std::string& id, const DocumentData& data) {
  JSONValue out = tagged(DocumentValue(data));
  // Set last, so the document's own id wins over an "id" field stored in the record.
  out["id"] = id;
  return out;
}

// The id becomes a segment of a document path, so it has to pass both the character rule and the
// store's own rule. A missing id fails with the same error as a malformed one.
std::string requiredId(const JSONValue& data, std::string_view key) {
  const auto id = optionalText(data, key);
  if (!id || !isSafeIdentifier(*id) || !backend::isValidId(*id)) {
    throw FunctionsError(Code::invalidArgument, "A valid \"" + std::string(key) + "\" is required.");
  }
  return *id;
}

// --- The caller --------------------------------------------------------------

// One call's caller in their tenant's library.
class Library {
 public:
  // context.user must be set, as it is dereferenced here. The context and the user are kept by
  // reference, so a Library must not outlive its call. The members are initialised in the order
  // they are declared: records_ needs user_ and tenant_, and database_ needs records_.
  Library(backend::Backend& store, const backend::CallContext& context, std::string tenant)
      : context_(context),
        user_(*context.user),
        tenant_(std::move(tenant)),
        records_(store, user_.uid, tenant_),
        database_(records_.database(kSchema)) {}

  const backend::User& user() const { return user_; }
  const std::string& tenant() const { return tenant_; }
  FlamelinkStore& records() { return records_; }
  backend::DocumentDatabase& database() { return database_; }
  std::stop_token stop() const { return context_.stop; }

  bool staff() const { return hasStaffClaim(context_.claims); }
  bool administrator() const { return hasAdminClaim(context_.claims); }
  bool boardAdministrator() const {
    return context_.claims.flag("badmin") == true || context_.claims.flag("super") == true;
  }

  backend::DocumentPath path(const std::string& id) const {
    return backend::DocumentPath::fromSegments({std::string(kSchema), id});
  }

  // Every record of the library in this tenant.
  std::vector<backend::DocumentSnapshot> all() {
    // The query takes the whole collection and the tenant is filtered afterwards, so the cost
    // grows with the records of all tenants.
    const auto found =
        database_.query(backend::Query(backend::CollectionPath(std::string(kSchema))), backend::Source::defaultSource, stop());
    std::vector<backend::DocumentSnapshot> out;
    for (const auto& document : found.documents) {
      if (document.exists() && textAt(*document.data, "_fl_meta_.locale") == tenant_) out.push_back(document);
    }
    return out;
  }

  // Whether the caller sees the record in their library.
  bool sees(const DocumentData& record) {
    // Comes before the tenant and status checks: creators see their own records even when these
    // are withdrawn. For others a record must be of this tenant and published.
    if (textAt(record, "_fl_meta_.createdBy") == user_.uid) return true;
    if (textAt(record, "_fl_meta_.locale") != tenant_) return false;
    if (textAt(record, "_fl_meta_.status") != FlamelinkStore::kStatusPublished) return false;
    const std::string ownership = ownershipOf(record);
    if ((ownership == "school" || ownership == "board") && staff()) return true;
    // "Public": colleagues find and use it.
    if (staff() && textAt(record, "zichtbaarheid") == "openbaar") return true;
    // Anyone without the staff claim is judged by the flag for students.
    if (flagAt(record, staff() ? "isBestuurBreedGedeeldMetMedewerkers" : "isBestuurBreedGedeeldMetLeerlingen")) return true;
    // profiles() may query the store, so the checks that need only the record come first.
    const auto& mine = profiles();
    for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen"}) {
      for (const auto& id : namedIds(record, list))
        if (mine.contains(id)) return true;
    }
    const DocumentValue* groups = valueAt(record, "gedeeldMetGroepen");
    if (groups != nullptr && groups->arrayValue() != nullptr) {
      for (const auto& group : *groups->arrayValue())
        if (inGroup(group)) return true;
    }
    return false;
  }

  // Whether the caller may open the record: what their library shows, what
  // they may change, and for an administrator every record of the tenant
  // (the administration lists them all).
  bool mayRead(const DocumentData& record) {
    // Unlike sees(), this does not ask for the published status, so an administrator can open
    // withdrawn records of the tenant.
    if (administrator() && textAt(record, "_fl_meta_.locale") == tenant_) return true;
    return mayChange(record) || sees(record);
  }

  // Whether the caller may change or delete the record.
  bool mayChange(const DocumentData& record) const {
    // This claim alone reaches across tenants; every other right ends at the caller's own tenant.
    if (context_.claims.flag("super") == true) return true;
    if (textAt(record, "_fl_meta_.locale") != tenant_) return false;
    const std::string ownership = ownershipOf(record);
    if (ownership == "board") return boardAdministrator();
    if (ownership == "school") return administrator();
    // Reached for "personal" and for any ownership not named above, so an unknown one falls back
    // to the creator.
    return textAt(record, "_fl_meta_.createdBy") == user_.uid;
  }

  // The ids of the caller's own profiles in the tenant: the installation's
  // own (named by the uid) and any with their e-mail address.
  const std::set<std::string>& profiles() {
    // Filled once and kept, so checking a long list of records costs these queries only one time
    // per call.
    if (profiles_) return *profiles_;
    profiles_.emplace();
    profiles_->insert(user_.uid);
    if (user_.email && !user_.email->empty()) {
      // The query compares exactly, so the address is tried as written and in lower case. The set
      // folds the two into one when they are equal.
      std::set<std::string> addresses{*user_.email};
      std::string lower = *user_.email;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      addresses.insert(lower);
      for (const char* collection : {"medewerkers", "leerlingen"}) {
        auto& people = records_.database(collection);
        for (const auto& address : addresses) {
          const auto found = people.query(
              backend::Query(backend::CollectionPath(collection)).whereEqualTo(backend::FieldPath("email"), DocumentValue(address)),
              backend::Source::defaultSource, stop());
          for (const auto& person : found.documents) profiles_->insert(person.id());
        }
      }
    }
    return *profiles_;
  }

  // The profile the caller is shared with by a code: their employee (or
  // student) record, the installation's own by their uid first.
  std::optional<std::pair<std::string, backend::DocumentPath>> profileRecord() {
    // Employees are tried before students, so a caller with both kinds of record is shared with as
    // an employee.
    for (const char* collection : {"medewerkers", "leerlingen"}) {
      auto& people = records_.database(collection);
      std::vector<std::string> ids(profiles().begin(), profiles().end());
      // Moves the uid to the front and leaves the others in the set's sorted order, so the same
      // profile is chosen each time while the stored records stay the same.
      std::stable_partition(ids.begin(), ids.end(), [&](const std::string& id) { return id == user_.uid; });
      for (const auto& id : ids) {
        if (!backend::isValidId(id)) continue;
        const auto path = backend::DocumentPath::fromSegments({collection, id});
        // The ids were gathered from both collections, and the uid without any lookup, so whether
        // this collection has the record must still be asked.
        if (people.get(path, backend::Source::defaultSource, stop()).exists()) {
          return std::make_pair(std::string(collection), path);
        }
      }
    }
    return std::nullopt;
  }

 private:
  // Whether a group a record is shared with (a reference to it, or its id
  // among the tenant's groups) holds one of the caller's profiles.
  bool inGroup(const DocumentValue& group) {
    // A reference gives at most one candidate. A plain id does not say its collection, so it is
    // tried in both.
    std::vector<backend::DocumentPath> candidates;
    const auto add = [&](const std::string& collection, const std::string& id) {
      if (isSafeIdentifier(id) && backend::isValidId(id)) {
        candidates.push_back(backend::DocumentPath::fromSegments({collection, id}));
      }
    };
    if (const auto* reference = group.referenceValue()) {
      const auto slash = reference->path.find('/');
      const std::string collection = reference->path.substr(0, slash);
      // Only the tenant's groups say who is in them.
      if (slash == std::string::npos || (collection != "groepen" && collection != "lesgroepen")) return false;
      // Everything after the first slash must be one plain id: "groepen/a/b" leaves "a/b", which
      // add() refuses.
      add(collection, reference->path.substr(slash + 1));
    } else if (const auto* id = group.stringValue()) {
      add("groepen", *id);
      add("lesgroepen", *id);
    }
    const auto& mine = profiles();
    for (const auto& path : candidates) {
      auto& groups = records_.database(path.segments().front());
      const auto stored = groups.get(path, backend::Source::defaultSource, stop());
      if (!stored.exists()) continue;
      // Membership is looked for in every list of the group document, whatever its field is
      // called. Only references count as members; a plain text id in such a list does not.
      for (const auto& [key, members] : *stored.data) {
        (void)key;
        const auto* list = members.arrayValue();
        if (list == nullptr) continue;
        for (const auto& member : *list) {
          const auto* reference = member.referenceValue();
          if (reference != nullptr && mine.contains(reference->path.substr(reference->path.find_last_of('/') + 1))) {
            return true;
          }
        }
      }
    }
    return false;
  }

  const backend::CallContext& context_;
  const backend::User& user_;
  std::string tenant_;
  FlamelinkStore records_;
  backend::DocumentDatabase& database_;
  // Empty until profiles() first runs; an engaged value always holds at least the uid.
  std::optional<std::set<std::string>> profiles_;
};

// --- read-list ---------------------------------------------------------------

struct Constraint {
  // Tells the two kinds apart: when true only field and descending matter, otherwise field, op and
  // value.
  bool order = false;
  std::string field;
  std::string op;
  DocumentValue value;
  bool descending = false;
};

std::vector<Constraint> constraintsOf(const JSONValue& data, const std::string& database) {
  std::vector<Constraint> out;
  const JSONValue* list = data.member("constraints");
  // No constraints, or null, means the whole visible library.
  if (list == nullptr || list->isNull()) return out;
  if (!list->isArray() || list->arrayValue()->size() > kMostConstraints) {
    throw FunctionsError(Code::invalidArgument, "\"constraints\" must be a short list.");
  }
  for (const auto& entry : *list->arrayValue()) {
    const auto type = entry.isObject() ? entry.string("type") : std::nullopt;
    const auto field = entry.isObject() ? entry.string("field") : std::nullopt;
    // Refuses paths such as ".a", "a." and "a..b", so valueAt() is not handed an empty segment.
    if (!type || !field || field->empty() || field->size() > 256 || field->front() == '.' || field->back() == '.' ||
        field->find("..") != std::string::npos) {
      throw FunctionsError(Code::invalidArgument, "Each constraint needs a type and a field.");
    }
    Constraint constraint;
    constraint.field = *field;
    if (*type == "orderBy") {
      constraint.order = true;
      const std::string direction = entry.string("direction").value_or("asc");
      if (direction != "asc" && direction != "desc") {
        throw FunctionsError(Code::invalidArgument, "An order is \"asc\" or \"desc\".");
      }
      constraint.descending = direction == "desc";
    } else if (*type == "where") {
      static const std::set<std::string, std::less<>> kOperators = {"==", "!=", "<", "<=", ">", ">=", "array-contains", "in"};
      constraint.op = entry.string("op").value_or("");
      if (!kOperators.contains(constraint.op)) throw FunctionsError(Code::invalidArgument, "Unknown comparison.");
      const JSONValue* value = entry.member("value");
      // A comparison without a value compares with null.
      constraint.value = value != nullptr ? wireValue(*value, database) : DocumentValue(nullptr);
      // holds() dereferences this list without a check, so anything else has to be stopped here.
      if (constraint.op == "in" && constraint.value.arrayValue() == nullptr) {
        throw FunctionsError(Code::invalidArgument, "\"in\" compares with a list.");
      }
    } else {
      throw FunctionsError(Code::invalidArgument, "A constraint is \"where\" or \"orderBy\".");
    }
    out.push_back(std::move(constraint));
  }
  return out;
}

bool holds(const Constraint& constraint, const DocumentData& record) {
  const DocumentValue* value = valueAt(record, constraint.field);
  // A record without the field passes only "!=", so asking for a field that differs from "x" also
  // keeps the records that lack it.
  if (value == nullptr) return constraint.op == "!=";
  const std::string& op = constraint.op;
  if (op == "==") return backend::queryEquals(*value, constraint.value);
  if (op == "!=") return !backend::queryEquals(*value, constraint.value);
  if (op == "array-contains") {
    const auto* list = value->arrayValue();
    return list != nullptr && std::any_of(list->begin(), list->end(), [&](const DocumentValue& element) {
             return backend::queryEquals(element, constraint.value);
           });
  }
  if (op == "in") {
    const auto& list = *constraint.value.arrayValue();
    return std::any_of(list.begin(), list.end(),
                       [&](const DocumentValue& element) { return backend::queryEquals(*value, element); });
  }
  const int order = backend::compareDocumentValues(*value, constraint.value);
  if (op == "<") return order < 0;
  if (op == "<=") return order <= 0;
  if (op == ">") return order > 0;
  // What remains is ">=", because constraintsOf() lets no operator through that is not in its
  // list.
  return order >= 0;
}

JSONValue readList(Library& library, const JSONValue& data) {
  const auto constraints = constraintsOf(data, library.database().name());
  std::vector<backend::DocumentSnapshot> found;
  for (auto& document : library.all()) {
    const DocumentData& record = *document.data;
    // Orders do not filter, so they pass here. The constraints run before sees(), which may have
    // to read groups from the store for each record.
    const bool kept = std::all_of(constraints.begin(), constraints.end(),
                                  [&](const Constraint& c) { return c.order || holds(c, record); });
    if (kept && library.sees(record)) found.push_back(std::move(document));
  }
  // The first order counts most; a record without the field comes last.
  for (auto it = constraints.rbegin(); it != constraints.rend(); ++it) {
    if (!it->order) continue;
    // Sorting from the last order to the first with a stable sort makes the earlier ones count
    // most. For "naam" then "type" the records are sorted by type, then by naam, and equal names
    // keep their order by type.
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
      const DocumentValue* x = valueAt(*a.data, it->field);
      const DocumentValue* y = valueAt(*b.data, it->field);
      // Decided before the direction is looked at, so records without the field end up last in a
      // descending order too. Two such records compare as equal, as the sort requires.
      if (x == nullptr || y == nullptr) return x != nullptr && y == nullptr;
      const int order = backend::compareDocumentValues(*x, *y);
      return it->descending ? order > 0 : order < 0;
    });
  }
  JSONValue records = JSONValue::array();
  for (const auto& document : found) records.push_back(taggedRecord(document.id(), *document.data));
  return JSONValue::object({{"records", std::move(records)}});
}

// --- read, editor ------------------------------------------------------------

JSONValue read(Library& library, const JSONValue& data) {
  const std::string id = requiredId(data, "id");
  const auto stored = library.database().get(library.path(id), backend::Source::defaultSource, library.stop());
  // A record the caller may not see is answered as one that is not there.
  if (!stored.exists() || !library.mayRead(*stored.data)) {
    return JSONValue::object();
  }
  return JSONValue::object({{"record", taggedRecord(id, *stored.data)}});
}

// Tells an editing screen what the caller may do. Without an id it describes a new item; with one
// it adds the stored record, its revision and the rights on it. The ownerships offered follow the
// same claims that checkOwnership() applies on saving.
JSONValue editor(Library& library, const JSONValue& data) {
  const auto schoolId = optionalText(data, "schoolId");
  JSONValue ownerships = JSONValue::array(
      {JSONValue::object({{"ownership", "personal"}, {"ownerTenant", ""}, {"ownerSchoolId", ""}})});
  // The school ownership needs a school to belong to, so it is left out when the request names no
  // valid one.
  if (library.administrator() && schoolId && isSafeIdentifier(*schoolId)) {
    ownerships.push_back(
        JSONValue::object({{"ownership", "school"}, {"ownerTenant", library.tenant()}, {"ownerSchoolId", *schoolId}}));
  }
  if (library.boardAdministrator()) {
    ownerships.push_back(JSONValue::object({{"ownership", "board"}, {"ownerTenant", library.tenant()}, {"ownerSchoolId", ""}}));
  }
  JSONValue answer = JSONValue::object({{"ownerships", std::move(ownerships)},
                                        {"canShareBoard", library.boardAdministrator()}});
  if (data.member("id") == nullptr || data.member("id")->isNull()) {
    const std::string type = optionalText(data, "type").value_or("assistent");
    if (type != "assistent" && type != "workflow") throw FunctionsError(Code::invalidArgument, "Unknown record type.");
    // The same condition as in write(), so that the screen is refused before anything has been
    // filled in.
    if (!library.staff()) throw FunctionsError(Code::permissionDenied, "Only staff make library items.");
    // An empty revision switches off the comparison in write(), which is what a record that does
    // not exist yet needs.
    answer["revision"] = "";
    answer["update"] = true;
    return answer;
  }
  const std::string id = requiredId(data, "id");
  const auto stored = library.database().get(library.path(id), backend::Source::defaultSource, library.stop());
  if (!stored.exists() || !library.mayRead(*stored.data)) {
    throw FunctionsError(Code::notFound, "No such library item.");
  }
  // Changing and deleting are one right. The answer only guides the screen: write() and remove()
  // check again.
  const bool changes = library.mayChange(*stored.data);
  answer["record"] = taggedRecord(id, *stored.data);
  // To be sent back as expectedRevision, so that a save over someone else's later change is
  // refused.
  answer["revision"] = revisionOf(*stored.data);
  answer["update"] = changes;
  answer["delete"] = changes;
  // Copying makes a new record, so it depends on being staff and not on the right to change this
  // one.
  answer["copy"] = library.staff();
  return answer;
}

// --- save, delete, copy ------------------------------------------------------

// The record's fields as stored: the backend's own keys left out.
DocumentData storedFields(const JSONValue& record, const std::string& database) {
  DocumentData fields;
  // The record must be an object, which save() has checked. The metadata is dropped so that a
  // client cannot set its own creator, tenant or status; the expiry is left to write(), and
  // "expectNew" is an instruction and not a field.
  for (const auto& [key, value] : *record.objectValue()) {
    if (key == kMeta || key == "vervaltOp" || key == "expectNew") continue;
    fields.insert_or_assign(key, wireValue(value, database));
  }
  return fields;
}

// Whether the caller may give a record this ownership.
void checkOwnership(Library& library, const DocumentData& fields) {
  const auto it = fields.find("ownership");
  // Without the field a merge leaves the stored ownership alone, and a new record reads as
  // personal.
  if (it == fields.end()) return;
  const std::string* ownership = it->second.stringValue();
  if (ownership == nullptr) throw FunctionsError(Code::invalidArgument, "\"ownership\" must be a text.");
  // Everyone may choose personal. The other two need the matching claim, and any other word ends
  // in the refusal below.
  if (ownership->empty() || *ownership == "personal") return;
  if (*ownership == "school" && library.administrator()) return;
  if (*ownership == "board" && library.boardAdministrator()) return;
  throw FunctionsError(Code::permissionDenied, "This ownership is not yours to give.");
}

// The one way a full record gets stored, used by save() and managementCopy(). What depends only on
// the request is checked first; what depends on the stored record is checked inside the
// transaction, which then merges into an existing record or creates a new one.
void write(Library& library, const std::string& id, DocumentData fields, const std::string& status, bool expectNew,
           const std::optional<std::string>& expectedRevision, bool clearExpiry) {
  checkOwnership(library, fields);
  if (const auto type = fields.find("type"); type != fields.end()) {
    const std::string* text = type->second.stringValue();
    if (text == nullptr || (*text != "assistent" && *text != "workflow")) {
      throw FunctionsError(Code::invalidArgument, "Unknown record type.");
    }
  }
  // Replaces any id in the fields, so the stored field and the document's path agree.
  fields.insert_or_assign("id", DocumentValue(id));
  // The retention date of a new record, read before the transaction, which
  // may run more than once.
  const auto expiry = library.records().retentionExpiry(kSchema, library.stop());
  const auto path = library.path(id);
  library.database().runTransaction(
      [&](backend::Transaction& transaction) {
        // Read through the transaction, so existence, rights and revision are judged on the state
        // that the write replaces.
        const auto stored = transaction.get(path);
        if (stored.exists()) {
          if (expectNew) throw FunctionsError(Code::alreadyExists, "A library item with this id exists.");
          if (!library.mayChange(*stored.data)) throw FunctionsError(Code::permissionDenied, "This library item is another user's.");
          // A missing or empty revision means the caller does not ask for this protection, and the
          // save goes through.
          if (expectedRevision && !expectedRevision->empty() && *expectedRevision != revisionOf(*stored.data)) {
            throw FunctionsError(Code::aborted, "The library item was changed meanwhile.");
          }
          // Copied and not moved, because the transaction may run again and needs the fields
          // intact.
          DocumentData update = fields;
          // Only these two metadata keys are given. The creator and tenant in the stored metadata
          // have to survive the merge, as mayChange() and sees() read them.
          update.insert_or_assign(std::string(kMeta), DocumentValue(DocumentData{
                                                           {"lastModifiedDate", DocumentValue::serverTimestamp()},
                                                           {"status", DocumentValue(status)},
                                                       }));
          if (clearExpiry) update.insert_or_assign("vervaltOp", DocumentValue(nullptr));
          transaction.setMerge(path, std::move(update));
          return;
        }
        // A revision means the caller had the record open. Stopping here keeps a save from
        // bringing back an item that another user deleted.
        if (expectedRevision && !expectedRevision->empty()) {
          throw FunctionsError(Code::aborted, "The library item was deleted meanwhile.");
        }
        // Applies to new records only; changing an existing one was decided by mayChange().
        if (!library.staff()) throw FunctionsError(Code::permissionDenied, "Only staff make library items.");
        DocumentData record = fields;
        if (!record.contains("type")) record.emplace("type", DocumentValue(std::string("assistent")));
        // Full metadata for a new record, replacing whatever the fields hold under this key.
        record.insert_or_assign(std::string(kMeta), DocumentValue(library.records().cmsMeta(kSchema, id, status)));
        // The key is always stored, as null when there is no retention date or when the caller
        // asked to clear it.
        record.insert_or_assign("vervaltOp", expiry && !clearExpiry ? DocumentValue(*expiry) : DocumentValue(nullptr));
        transaction.set(path, std::move(record));
      },
      {}, library.stop());
}

std::string statusOf(const JSONValue& data) {
  // Without a status the record is published, so a client that wants it withdrawn has to say so on
  // each save.
  const std::string status = optionalText(data, "status").value_or(std::string(FlamelinkStore::kStatusPublished));
  if (status != FlamelinkStore::kStatusPublished && status != FlamelinkStore::kStatusWithdrawn) {
    throw FunctionsError(Code::invalidArgument, "A status is \"publish\" or \"review\".");
  }
  return status;
}

// Saves a new or an existing item; which of the two it is follows from the store and not from the
// request, unless "expectNew" is set.
JSONValue save(Library& library, const JSONValue& data, core::UuidSource& uuids) {
  const JSONValue* record = data.member("record");
  if (record == nullptr || !record->isObject()) throw FunctionsError(Code::invalidArgument, "A record is required.");
  const std::string status = statusOf(data);
  const auto expectedRevision = optionalText(data, "expectedRevision");
  const bool expectNew = record->flag("expectNew") == true;
  // The administration names the record beside it.
  std::string id;
  // The record's own id goes first, then the one beside it, and only then a fresh one. An id that
  // is present but malformed is an error and is not replaced by a fresh one.
  if (const auto own = optionalText(*record, "id")) {
    id = requiredId(*record, "id");
  } else if (data.member("id") != nullptr && !data.member("id")->isNull()) {
    id = requiredId(data, "id");
  } else {
    id = uuids.next();
  }
  write(library, id, storedFields(*record, library.database().name()), status, expectNew, expectedRevision,
        data.flag("clearExpiry") == true);
  // The id is returned because it may have been made here, and a later save needs it to reach the
  // same record.
  return JSONValue::object({{"success", true}, {"id", id}});
}

// Deleting an item that is already gone succeeds, so a repeated request does no harm. An existing
// one needs the right to change it and, when a revision is given, an unchanged record.
JSONValue remove(Library& library, const JSONValue& data) {
  const std::string id = requiredId(data, "id");
  const auto expectedRevision = optionalText(data, "expectedRevision");
  const auto path = library.path(id);
  library.database().runTransaction(
      [&](backend::Transaction& transaction) {
        const auto stored = transaction.get(path);
        if (!stored.exists()) return;  // gone already
        if (!library.mayChange(*stored.data)) throw FunctionsError(Code::permissionDenied, "This library item is another user's.");
        if (expectedRevision && !expectedRevision->empty() && *expectedRevision != revisionOf(*stored.data)) {
          throw FunctionsError(Code::aborted, "The library item was changed meanwhile.");
        }
        transaction.remove(path);
      },
      {}, library.stop());
  return JSONValue::object({{"success", true}});
}

// The administration's copy: a personal copy for the caller, its sharing
// and governance left behind.
JSONValue managementCopy(Library& library, const JSONValue& data) {
  const std::string id = requiredId(data, "id");
  std::string copyId = requiredId(data, "copyId");
  // The copy is stored under the lower-case form, which is also the id returned; a client must use
  // that one from then on.
  std::transform(copyId.begin(), copyId.end(), copyId.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string visibility = optionalText(data, "visibility").value_or("persoonlijk");
  const auto expectedRevision = optionalText(data, "expectedRevision");
  const auto stored = library.database().get(library.path(id), backend::Source::defaultSource, library.stop());
  // Being able to open the source is enough, as the copy belongs to the caller. The staff check
  // for making it comes in write().
  if (!stored.exists() || !library.mayRead(*stored.data)) {
    throw FunctionsError(Code::notFound, "No such library item.");
  }
  // Compared with the same snapshot that is copied below, so the copy holds just the revision that
  // was asked for.
  if (expectedRevision && !expectedRevision->empty() && *expectedRevision != revisionOf(*stored.data)) {
    throw FunctionsError(Code::aborted, "The library item was changed meanwhile.");
  }
  DocumentData copy = *stored.data;
  for (const char* key : {"_fl_meta_", "vervaltOp", "activeVersion", "attachmentFileIds", "attachmentOwners",
                          "attachmentOwnerUids", "shareCode", "presetId"}) {
    // These keys belong to the source record alone. write() then gives the copy metadata and an
    // expiry of its own.
    copy.erase(key);
  }
  copy.insert_or_assign("zichtbaarheid", DocumentValue(visibility));
  copy.insert_or_assign("copyFromAssistantId", DocumentValue(id));
  // Set before write(), so checkOwnership() accepts the copy even when the source belonged to a
  // school or board.
  copy.insert_or_assign("ownership", DocumentValue(std::string("personal")));
  copy.insert_or_assign("ownerTenant", DocumentValue(std::string()));
  copy.insert_or_assign("ownerSchoolId", DocumentValue(std::string()));
  for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen", "gedeeldMetGroepen", "gedeeldMetNamen"}) {
    // Emptied, so nobody the source was shared with gets the copy through it.
    copy.insert_or_assign(list, DocumentValue(DocumentValue::Array{}));
  }
  copy.insert_or_assign("isBestuurBreedGedeeldMetMedewerkers", DocumentValue(false));
  copy.insert_or_assign("isBestuurBreedGedeeldMetLeerlingen", DocumentValue(false));
  const std::string name = textAt(copy, "naam");
  // "Rekenen" becomes "Rekenen (kopie)"; a source without a name lends its id, as in "a1 (kopie)".
  copy.insert_or_assign("naam", DocumentValue((name.empty() ? id : name) + " (kopie)"));
  // With expectNew set, a copyId already in use fails and is not written over.
  write(library, copyId, std::move(copy), std::string(FlamelinkStore::kStatusPublished), true, std::nullopt, false);
  return JSONValue::object({{"success", true}, {"id", copyId}});
}

// The administration's list: every record of the tenant, in one page (no
// cursor: there is no next one).
JSONValue managementList(Library& library) {
  if (!library.administrator()) throw FunctionsError(Code::permissionDenied, "Only administrators manage the library.");
  auto documents = library.all();
  // Compares the names byte by byte, so capitals come before small letters.
  std::sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
    return textAt(*a.data, "naam") < textAt(*b.data, "naam");
  });
  JSONValue records = JSONValue::array();
  for (const auto& document : documents) {
    // Workflows are left out of this list; readList() does return them.
    if (textAt(*document.data, "type") == "workflow") continue;
    JSONValue record = taggedRecord(document.id(), *document.data);
    // Lifted out of the metadata to the top level, so withdrawn items, which are listed too, can
    // be told from published ones.
    record["status"] = textAt(*document.data, "_fl_meta_.status");
    records.push_back(std::move(record));
  }
  return JSONValue::object({{"records", std::move(records)}});
}

// --- sharing -----------------------------------------------------------------

JSONValue redeem(Library& library, const JSONValue& data) {
  const std::string id = requiredId(data, "id");
  std::string code = optionalText(data, "code").value_or("");
  // Compared in lower case, so it does not matter how the user typed it.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string zone = optionalText(data, "timeZone").value_or("");
  const auto path = library.path(id);
  const auto stored = library.database().get(path, backend::Source::defaultSource, library.stop());
  // The code works only for published items of the caller's own tenant.
  const bool live = stored.exists() && textAt(*stored.data, "_fl_meta_.locale") == library.tenant() &&
                    textAt(*stored.data, "_fl_meta_.status") == FlamelinkStore::kStatusPublished;
  // The code of this hour, or of the last one when it just turned.
  const auto now = std::chrono::system_clock::now();
  // At 10:03 the code of 9:58, so of hour 9, is still accepted; at 10:06 both times fall in hour
  // 10 and it is not. The length check also keeps an empty text from matching the empty code that
  // assistantShareCode() gives when it cannot make one.
  const bool matches = live && code.size() == 6 &&
                       (assistantShareCode(id, clockHourOf(now, zone)) == code ||
                        assistantShareCode(id, clockHourOf(now - std::chrono::minutes(5), zone)) == code);
  // A missing item, another tenant, a withdrawn item and a wrong code all give this one answer, so
  // it does not tell which it was.
  if (!matches) throw FunctionsError(Code::notFound, "SHARED.ASSISTANT_SHARE.ERROR_CODE_NOT_FOUND");
  const std::string name = textAt(*stored.data, "naam");
  // Someone who already sees the item gets its name without a write.
  if (library.sees(*stored.data)) return JSONValue::object({{"naam", name}});
  const auto profile = library.profileRecord();
  if (!profile) throw FunctionsError(Code::failedPrecondition, "No profile of this user to share with.");
  // The list must fit the collection the profile came from: employees and students are shared with
  // separately.
  const std::string list = profile->first == "medewerkers" ? "gedeeldMetMedewerkers" : "gedeeldMetLeerlingen";
  const DocumentValue reference(backend::DocumentReference{library.database().name(), profile->second.string()});
  library.database().runTransaction(
      [&](backend::Transaction& transaction) {
        const auto current = transaction.get(path);
        if (!current.exists()) throw FunctionsError(Code::notFound, "SHARED.ASSISTANT_SHARE.ERROR_CODE_NOT_FOUND");
        // Built anew from the stored list on each run of the transaction, so a person added in the
        // meantime is kept and a second run does not add the caller twice.
        DocumentValue::Array shared;
        if (const DocumentValue* existing = valueAt(*current.data, list); existing && existing->arrayValue()) {
          shared = *existing->arrayValue();
        }
        if (std::none_of(shared.begin(), shared.end(), [&](const DocumentValue& v) { return v == reference; })) {
          shared.push_back(reference);
        }
        // Merges this one list and leaves the other fields. An added name also changes the
        // revision, so an editor opened before it will be told that the item was changed.
        transaction.setMerge(path, DocumentData{{list, DocumentValue(std::move(shared))}});
      },
      {}, library.stop());
  return JSONValue::object({{"naam", name}});
}

// Who the record can be shared with: the tenant's students and groups.
JSONValue recipients(Library& library, const JSONValue& data) {
  const std::string id = requiredId(data, "id");
  const auto stored = library.database().get(library.path(id), backend::Source::defaultSource, library.stop());
  // Asks for the right to change, since choosing recipients is part of editing. A refusal looks
  // the same as a missing item.
  if (!stored.exists() || !library.mayChange(*stored.data)) throw FunctionsError(Code::notFound, "No such library item.");
  const auto listed = [&](const char* collection, const char* nameKey) {
    JSONValue out = JSONValue::array();
    const auto found = library.records().database(collection).query(library.records().query(collection),
                                                                     backend::Source::defaultSource, library.stop());
    for (const auto& document : found.documents) {
      if (!document.exists()) continue;
      std::string name = textAt(*document.data, nameKey);
      // Records without a full name are shown by their first and last name.
      if (name.empty()) name = (textAt(*document.data, "voornaam") + " " + textAt(*document.data, "achternaam"));
      out.push_back(JSONValue::object({{"id", document.id()}, {"name", name}}));
    }
    return out;
  };
  return JSONValue::object({{"students", listed("leerlingen", "naam")}, {"groups", listed("groepen", "naam")}});
}

JSONValue manageAssistant(const JSONValue& data, const backend::CallContext& context, backend::Backend& store,
                          core::UuidSource& uuids) {
  // The tenant is settled before anything else, because every right the Library checks depends on
  // it.
  const std::string tenant = callersTenant(data, context);
  const std::string action = optionalText(data, "action").value_or("");
  // Made anew for each call, so claims and profiles are not carried over from one caller to the
  // next.
  Library library(store, context, tenant);
  if (action == "read-list") return readList(library, data);
  if (action == "read") return read(library, data);
  if (action == "editor") return editor(library, data);
  if (action == "save") return save(library, data, uuids);
  if (action == "delete") return remove(library, data);
  if (action == "redeem") return redeem(library, data);
  if (action == "recipients") return recipients(library, data);
  if (action == "management-list") return managementList(library);
  if (action == "management-copy") return managementCopy(library, data);
  if (action == "creation-capabilities") {
    // Making one with the AI editor needs the cloud's editing function.
    return JSONValue::object({{"canCreate", library.staff()}, {"canCreateWithAi", false}});
  }
  // The preset library and the conversion into a workflow are the cloud's.
  if (action == "preset" || action == "convert-to-workflow") throw cloudOnlyError(kFunction);
  // Also the answer to a request without an action, which reads as an empty text.
  throw FunctionsError(Code::invalidArgument, "Unknown action.");
}

}  // namespace

// The handler keeps a reference to the store and the bare pointer to the UUID source, so both must
// live as long as the registration. A null source means random ids.
void registerLocalAssistantHandlers(backend::LocalFunctions& functions, backend::Backend& store,
                                    core::UuidSource* uuids) {
  functions.registerHandler(std::string(kFunction), [&store, uuids](const JSONValue& data, const backend::CallContext& context) {
    return manageAssistant(data, context, store, uuids != nullptr ? *uuids : core::UuidSource::random());
  });
}

}  // namespace corvane::foundation
