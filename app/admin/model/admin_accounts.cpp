// The account and scope operations of the administration model.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <tuple>

#include "admin/model/admin_records.h"
#include "admin/model/admin_texts.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"
#include "corvane/backend/backend_error.h"

namespace corvane::app::admin {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;

namespace {

// loadAccounts also uses this to find the end: a page with another number of rows is the last.
constexpr std::int64_t kAccountPageSize = 500;
constexpr std::size_t kMaxBulkAccounts = 100;

// The id is checked before it is joined, because a slash inside it would make the path name
// another document.
DocumentPath accountPath(const std::string& accountID) {
  if (!isDocumentID(accountID)) throw unavailable("the account identifier is not a safe identifier");
  return DocumentPath("accounts/" + accountID);
}

// A record without a meta map or without a text locale counts as foreign, so callers refuse it.
bool localeIs(const DocumentData& data, std::string_view tenantKey) {
  const auto* meta = valueAt(data, "_fl_meta_");
  if (meta == nullptr || meta->mapValue() == nullptr) return false;
  const auto* locale = meta->member("locale");
  return locale && locale->stringValue() && *locale->stringValue() == tenantKey;
}

// A whole number of magnitude below 10^15 without fraction, else the
// shortest text that reads back as the same number.
std::optional<std::string> retentionText(const DocumentValue& value) {
  if (const auto* text = value.stringValue()) return *text;
  if (const auto integer = value.integerValue()) return std::to_string(*integer);
  // Whole numbers and text have returned by now; a value of another kind than double has no text
  // form and gives none.
  const auto number = value.kind() == DocumentValue::Kind::doubleValue ? value.numberValue() : std::nullopt;
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Below 1e15 a whole double is exact and fits the integer type, so 365.0 becomes "365" and not a
  // form with an exponent.
  if (std::trunc(*number) == *number && std::fabs(*number) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(*number));
  }
  std::ostringstream out;
  out.precision(17);
  out << *number;
  // The shortest form that reads back the same.
  for (int digits = 1; digits <= 17; ++digits) {
    // Tries one more digit per round until the text parses back to the same number: 2.5 fails as
    // "2" with one digit and returns "2.5" with two.
    std::ostringstream shorter;
    shorter.precision(digits);
    shorter << *number;
    if (std::stod(shorter.str()) == *number) return shorter.str();
  }
  // Seventeen significant digits reproduce a double, so the loop has normally returned before this
  // line.
  return out.str();
}

// A missing value or one that is not a boolean counts as not true.
bool isTrueValue(const DocumentValue* value) { return value && value->boolValue() == std::optional<bool>(true); }

}  // namespace

std::string NativeAdminModel::adminText(std::string_view key, const foundation::TextParams& params) const {
  return admin::adminText(key, services_.language(), params);
}

std::string NativeAdminModel::errorMessage(std::exception_ptr error) const {
  return callableErrorMessage(error, services_.language());
}

// --- scope

void NativeAdminModel::loadScope(std::stop_token stop) {
  // Ordering by "naam" has a side effect: a school without that field is not returned.
  const auto schoolDocuments = db().query(publishedQuery("scholen").orderBy("naam"), Source::server, stop);
  std::vector<AdminSchool> all;
  for (const auto& document : schoolDocuments.documents) all.push_back(adminSchool(document));
  std::vector<std::string> own;
  // Collects the main school and the further ones of the administrator's profile. Without a
  // profile the list stays empty and visibleSchools has only the roles to go by.
  if (session_.profile) {
    if (auto main = referencedID(valueAt(*session_.profile, "hoofdvestiging"))) own.push_back(*main);
    for (auto& id : referencedIDs(valueAt(*session_.profile, "alleVestigingen"))) own.push_back(std::move(id));
  }
  const auto visible = visibleSchools(all, identity_.roles, own);
  setSchools(visible);
  const std::string selected = schoolID();
  // A selection survives a reload only while its school is still visible. With "b" selected and a
  // and c visible, the selection moves to a; with no visible school it becomes empty.
  const bool keep = !selected.empty() && std::any_of(visible.begin(), visible.end(),
                                                     [&](const AdminSchool& school) { return school.id == selected; });
  if (!keep) setSchoolID(visible.empty() ? std::string() : visible.front().id);
  loadRolesAndRetention(stop);
  // Set last, so an exception from one of the loads above leaves the model without this mark.
  setLoaded(true);
}

void NativeAdminModel::loadRolesAndRetention(std::stop_token stop) {
  // Every role document, also one without "order" (the grantable-role rule
  // orders them, a missing order counting as 0).
  const auto roleDocuments = global().query(Query(CollectionPath("permissies")), Source::server, stop);
  std::vector<DocumentData> records;
  for (const auto& document : roleDocuments.documents) {
    // The rule works on plain data, which does not hold the document's own id, so the id is added
    // as a field.
    DocumentData record = document.exists() ? *document.data : DocumentData{};
    record["id"] = DocumentValue(document.id());
    records.push_back(std::move(record));
  }
  setRoles(grantableRoles(std::move(records), identity_.roles));

  const auto retentionDocuments = global().query(publishedQuery("dataRetentie"), Source::server, stop);
  // Only the first published document counts. Without one, or without a list in it, the present
  // retention values stay as they are.
  if (!retentionDocuments.empty() && retentionDocuments.documents.front().exists()) {
    const auto* entries = valueAt(*retentionDocuments.documents.front().data, "bewaartermijn");
    if (const auto* list = entries ? entries->arrayValue() : nullptr) {
      // Starts from the present values, so a collection the list does not name keeps its own; one
      // that is named twice takes the later entry.
      auto values = retention();
      for (const auto& entry : *list) {
        const auto* map = entry.mapValue();
        if (map == nullptr) continue;
        const auto* collection = textAt(*map, "collectie");
        const auto* value = valueAt(*map, "retentie");
        if (collection == nullptr || value == nullptr) continue;
        // A value without a text form is passed over and does not clear what was there.
        if (auto text = retentionText(*value)) values[*collection] = std::move(*text);
      }
      setRetention(std::move(values));
    }
  }
}

std::vector<AdminManagedRecord> NativeAdminModel::loadSchoolEmployees(std::string_view collection,
                                                                      std::stop_token stop) {
  // Serves employees, students and groups alike. A person can name the school in different fields,
  // so there is one query per field and the results are merged by document id.
  ensureAccess();
  if (collection != "medewerkers" && collection != "leerlingen" && collection != "groepen") {
    throw unavailable("not a collection of people or groups");
  }
  const std::string school = schoolID();
  const auto known = schools();
  // The selected school must also be among the loaded ones; a selection alone is not enough to
  // read its people.
  if (school.empty() || std::none_of(known.begin(), known.end(), [&](const AdminSchool& s) { return s.id == school; })) {
    throw unavailable("no school of this administrator is selected");
  }
  const DocumentValue reference(DocumentReference{db().name(), "scholen/" + school});
  std::vector<Query> queries{publishedQuery(collection).whereEqualTo("school", reference),
                             publishedQuery(collection).whereEqualTo("hoofdvestiging", reference)};
  // Only employees are also searched by their list of further schools.
  if (collection == "medewerkers") queries.push_back(publishedQuery(collection).whereArrayContains("alleVestigingen", reference));
  std::vector<AdminManagedRecord> records;
  std::set<std::string> seen;
  for (const auto& query : queries) {
    for (const auto& document : db().query(query, Source::server, stop).documents) {
      // The insert reports false for an id already seen, so an employee whose main school also
      // stands in the list of further schools appears once.
      if (document.exists() && seen.insert(document.id()).second) records.push_back({document.id(), *document.data});
    }
  }
  // Checked after the queries, since the selected school can change while they run and the records
  // would then belong to the former one.
  ensureStillCurrent(school);
  sortByName(records);
  return records;
}

// Decides by tenant first, then by school: outside the whole-tenant case, an account is in scope
// when a person record with its address belongs to the selected school. Access is confirmed before
// the reads and again before the answer they lead to.
bool NativeAdminModel::canManageAccount(const DocumentData& account, std::stop_token stop) {
  ensureAccess();
  if (!localeIs(account, tenant_.tenant)) return false;
  const std::string school = schoolID();
  // A central super administrator without a selected school works on the whole tenant, so no
  // person record is needed.
  if (isCentralSuper() && school.empty()) return true;
  const auto* email = textAt(account, "email");
  const std::string normalised = normalisedEmail(email ? *email : std::string());
  // The address is the only link between an account and a person, so an account without one cannot
  // be placed in a school.
  if (normalised.empty()) return false;
  const auto known = schools();
  if (std::none_of(known.begin(), known.end(), [&](const AdminSchool& s) { return s.id == school; })) return false;
  for (const std::string collection : {"medewerkers", "leerlingen"}) {
    // There is no condition on the status. setAccountEnabled makes the person a draft when it
    // blocks an account, and this query must still find that person when the account is allowed
    // again.
    const auto query = Query(CollectionPath(collection))
                           .whereEqualTo("_fl_meta_.locale", DocumentValue(tenant_.tenant))
                           .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                           .whereEqualTo("_fl_meta_.schema", DocumentValue(collection))
                           .whereEqualTo("email", DocumentValue(normalised))
                           .limit(2);
    for (const auto& person : db().query(query, Source::server, stop).documents) {
      if (!person.exists()) continue;
      const bool employee = collection == "medewerkers";
      // Employees name a main school and a list of further ones; students name a single school in
      // another field.
      const auto main = referencedID(valueAt(*person.data, employee ? "hoofdvestiging" : "school"));
      const auto further = employee ? referencedIDs(valueAt(*person.data, "alleVestigingen")) : std::vector<std::string>{};
      if (belongsToSchool(main, further, school)) {
        ensureAccess();
        return true;
      }
    }
  }
  ensureAccess();
  return false;
}

// A super administrator passes at once. For others the role documents are read from the server one
// after another until one of them allows the update for this user and this owner.
bool NativeAdminModel::canUpdateTenantRecord(const DocumentData& record, std::stop_token stop) {
  ensureAccess();
  if (hasRole("super")) return true;
  // Stays empty when the record does not say in text who created it; the permission rule then gets
  // no owner to compare with.
  std::optional<std::string> owner;
  if (const auto* meta = valueAt(record, "_fl_meta_")) {
    if (const auto* createdBy = meta->member("createdBy"); createdBy && createdBy->stringValue()) {
      owner = *createdBy->stringValue();
    }
  }
  std::set<std::string> roleIDs(identity_.roles.begin(), identity_.roles.end());
  // These two roles are added to the administrator's own, so what they permit counts as well. The
  // set keeps a role that is already there from being read twice.
  roleIDs.insert("gast");
  roleIDs.insert("leerling");
  bool allowed = false;
  for (const auto& role : roleIDs) {
    // A malformed role id is skipped instead of refused, so the remaining roles can still grant
    // the update.
    if (!isDocumentID(role)) continue;
    const auto document = global().get(DocumentPath("permissies/" + role), Source::server, stop);
    // A role without a document is judged on empty data, not treated as an error.
    const DocumentData data = document.exists() ? *document.data : DocumentData{};
    if (permissionAllowsRecord(permissionScope(data, "default", "tenants", "update"), uid_, owner)) {
      allowed = true;
      break;
    }
  }
  ensureAccess();
  return allowed;
}

// --- listing

std::vector<AdminGroup> NativeAdminModel::loadGroups(bool publishedOnly, std::stop_token stop) {
  const std::string school = schoolID();
  // Having no school selected is an ordinary state here and gives an empty list, while
  // loadSchoolEmployees refuses it.
  if (school.empty()) return {};
  auto query = Query(CollectionPath("groepen"))
                   .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                   .whereEqualTo("_fl_meta_.locale", DocumentValue(tenant_.tenant))
                   .whereEqualTo("_fl_meta_.schema", DocumentValue("groepen"));
  if (publishedOnly) query = query.whereEqualTo("_fl_meta_.status", DocumentValue("publish"));
  query = query.whereEqualTo("school", DocumentValue(DocumentReference{db().name(), "scholen/" + school}));
  // Sorted here rather than by the query: an ordered query leaves out every
  // group that lacks the field, which would hide it from its school. Groups
  // without an order come after those with one; equal ones by id.
  struct Row {
    bool ordered = false;
    AdminGroup group;
  };
  std::vector<Row> rows;
  for (const auto& document : db().query(query, Source::server, stop).documents) {
    const DocumentValue* order = document.get(FieldPath("order"));
    // A missing order and one that is not a number are treated alike.
    const bool ordered = order != nullptr && order->isNumber();
    rows.push_back({ordered, adminGroup(document, school)});
  }
  std::stable_sort(rows.begin(), rows.end(), [publishedOnly](const Row& a, const Row& b) {
    // The published list goes by name and then id and ignores the order. The full list goes by
    // order: groups with 2, none and 1 come out as 1, 2, none.
    if (publishedOnly) return std::tie(a.group.name, a.group.id) < std::tie(b.group.name, b.group.id);
    if (a.ordered != b.ordered) return a.ordered;
    return std::tie(a.group.order, a.group.id) < std::tie(b.group.order, b.group.id);
  });
  std::vector<AdminGroup> groups;
  for (auto& row : rows) groups.push_back(std::move(row.group));
  return groups;
}

std::int64_t NativeAdminModel::studentCount(const AdminGroup& group, std::stop_token stop) {
  if (!isDocumentID(group.id)) throw unavailable("the group identifier is not a safe identifier");
  // Counts published students whose "stamgroep" refers to this group; students linked in another
  // way do not count.
  const auto query = publishedQuery("leerlingen")
                         .whereEqualTo("stamgroep", DocumentValue(DocumentReference{db().name(), "groepen/" + group.id}));
  return db().count(query, stop);
}

std::vector<AdminAccount> NativeAdminModel::loadAccounts(std::stop_token stop) {
  ensureAccess();
  const std::string school = schoolID();
  // Unset and empty mean different things. Unset passes a null pointer to adminAccount for the
  // whole tenant; an empty set still passes a set, one that holds no address.
  std::optional<std::set<std::string>> emails;
  if (!(isCentralSuper() && school.empty())) {
    emails.emplace();
    std::vector<AdminManagedRecord> people = loadSchoolEmployees("medewerkers", stop);
    auto students = loadSchoolEmployees("leerlingen", stop);
    people.insert(people.end(), students.begin(), students.end());
    for (const auto& person : people) {
      if (!isSchoolMember(person, school)) continue;
      const auto* email = textAt(person.data, "email");
      // Addresses are normalised before they enter the set, as canManageAccount does before its
      // query, so both compare the same form.
      std::string normalised = normalisedEmail(email ? *email : std::string());
      if (!normalised.empty()) emails->insert(std::move(normalised));
    }
  }
  const auto base = Query(CollectionPath("accounts"))
                        .whereEqualTo("_fl_meta_.locale", DocumentValue(tenant_.tenant))
                        .orderBy(FieldPath::documentId())
                        .limit(kAccountPageSize);
  std::vector<AdminAccount> rows;
  std::optional<backend::DocumentSnapshot> last;
  for (;;) {
    const auto page = global().query(last ? base.startAfter(*last) : base, Source::server, stop);
    // Checked for each page, so a change of school stops the loop instead of mixing two scopes.
    ensureStillCurrent(school);
    for (const auto& document : page.documents) {
      if (auto row = adminAccount(document, emails ? &*emails : nullptr)) rows.push_back(std::move(*row));
    }
    // Only a full page can have a successor: 1000 accounts take three reads, the last of them
    // empty. This also guarantees that back() below has a document.
    if (static_cast<std::int64_t>(page.size()) != kAccountPageSize) break;
    last = page.documents.back();
  }
  // The pages arrive by id, so the order for display can only be made once all rows are there.
  sortByLastLogin(rows);
  return rows;
}

// --- inspection, export, files, sessions

JSONValue NativeAdminModel::inspectAccount(const AdminAccount& account, const std::string& action, JSONValue payload,
                                           std::stop_token stop) {
  ensureAccess();
  const std::string school = schoolID();
  if (!isDocumentID(account.id)) throw unavailable("the account identifier is not a safe identifier");
  // A payload that is not a map is replaced by an empty one, because the keys below need a map to
  // go into.
  if (!payload.isObject()) payload = JSONValue::object();
  // Written over the caller's payload, so a caller cannot set another account, action or tenant
  // through it.
  payload["accountId"] = account.id;
  payload["action"] = action;
  payload["tenant"] = tenant_.tenant;
  if (!school.empty()) {
    payload["schoolId"] = school;
  } else {
    // Without a selected school the key is taken out, so that a "schoolId" the caller left in the
    // payload is not sent.
    payload.mutableObject()->erase("schoolId");
  }
  JSONValue reply = services_.call("manageAccountInspection", payload, std::nullopt, stop);
  ensureStillCurrent(school);
  if (!reply.isObject()) throw unavailable("the inspection reply is not a map");
  return reply;
}

std::vector<JSONValue> NativeAdminModel::exportAccountRecords(const std::vector<AdminAccount>& accounts,
                                                              std::stop_token stop) {
  // The same 1 to 100 limit applies in exportAccountDocument, which takes the items returned here.
  if (accounts.empty() || accounts.size() > 100) throw unavailable("an export covers 1 to 100 accounts");
  std::vector<std::string> ids;
  std::set<std::string> requested;
  for (const auto& account : accounts) {
    if (!requested.insert(account.id).second) throw unavailable("an account repeats in the export");
    ids.push_back(account.id);
  }
  // inspectAccount needs one account for its own key, so the first stands in for the group; the
  // full list travels as "accountIds".
  const JSONValue reply =
      inspectAccount(accounts.front(), "export", JSONValue::object({{"accountIds", JSONValue(ids)}}), stop);
  const auto* items = reply.member("items");
  const auto* list = items ? items->arrayValue() : nullptr;
  if (list == nullptr) throw unavailable("the export reply holds no items");
  std::set<std::string> covered;
  for (const auto& item : *list) {
    if (!item.isObject()) throw unavailable("an export item is not a map");
    if (const auto id = item.string("id")) covered.insert(*id);
  }
  // Compares both ways: with a and b asked for, a reply with only a is refused, and so is one with
  // a, b and c.
  if (covered != requested) throw unavailable("the export reply does not cover exactly the accounts asked for");
  return *list;
}

std::string NativeAdminModel::exportAccountDocument(const std::vector<JSONValue>& items, const std::string& format,
                                                    const std::string& response, std::stop_token stop) {
  ensureAccess();
  const std::string school = schoolID();
  static const std::set<std::string, std::less<>> formats{"excel", "word", "pdf", "powerpoint"};
  // The format is compared exactly, so "PDF" is refused; the check comes before the service is
  // called.
  if (!formats.contains(format) || items.empty() || items.size() > 100) {
    throw unavailable("an export needs 1 to 100 items and one of the four formats");
  }
  // An empty school is sent as empty text here, while inspectAccount leaves the key out.
  const JSONValue request = JSONValue::object({{"response", response},
                                               {"items", JSONValue(items)},
                                               {"exportNaar", format},
                                               {"locale", tenant_.tenant},
                                               {"schoolId", school},
                                               {"includeHeaders", true},
                                               {"baseName", "Accounts"}});
  const JSONValue reply = services_.call("exporteerResponse", request, 180.0, stop);
  ensureStillCurrent(school);
  const auto fileID = reply.isObject() ? reply.string("fileId") : std::nullopt;
  // The result is the id of a stored file, not its content. It must be a well-formed id, which
  // deleteAccountFile demands as well.
  if (!fileID || !isDocumentID(*fileID)) throw unavailable("the export reply names no stored file");
  return *fileID;
}

void NativeAdminModel::ensureManagesAccount(const AdminAccount& account, std::stop_token stop) {
  // Judges the stored account and not the row the caller holds, which may have been loaded long
  // ago. Callers rely on the exception; a normal return means the account is in scope.
  const auto stored = global().get(accountPath(account.id), Source::server, stop);
  if (!stored.exists()) throw unavailable("the account no longer exists");
  if (!canManageAccount(*stored.data, stop)) throw unavailable("the account lies outside this administrator's scope");
}

void NativeAdminModel::deleteAccountFile(const AdminAccount& account, const std::string& fileID, std::stop_token stop) {
  ensureAccess();
  const std::string school = schoolID();
  if (!isDocumentID(fileID)) throw unavailable("the file identifier is not a safe identifier");
  ensureManagesAccount(account, stop);
  const DocumentPath file("bestanden/" + fileID);
  // The file is read and judged in the same transaction that removes it, so the decision rests on
  // the record being deleted.
  global().runTransaction(
      [&](backend::Transaction& transaction) {
        ensureAccess();
        const auto record = transaction.get(file);
        // A missing file becomes empty data, which has no tenant and is therefore refused below.
        const DocumentData data = record.exists() ? *record.data : DocumentData{};
        const auto* meta = valueAt(data, "_fl_meta_");
        const auto* createdBy = meta && meta->mapValue() ? meta->member("createdBy") : nullptr;
        const auto* hidden = valueAt(data, "hiddenInFileManager");
        // All of these must hold for a removal: this tenant, created by this account, not owned by
        // the institution, not hidden, and the same school still selected as at the start.
        if (!localeIs(data, tenant_.tenant) || createdBy == nullptr || createdBy->stringValue() == nullptr ||
            *createdBy->stringValue() != account.id || data.contains("institutionalOwnership") || isTrueValue(hidden) ||
            schoolID() != school) {
          throw unavailable("the file is not a personal file of this account in this tenant");
        }
        transaction.remove(file);
      },
      {}, stop);
  ensureStillCurrent(school);
}

NativeAccountSessionStats NativeAdminModel::sessionStatistics(const AdminAccount& account, backend::Timestamp since,
                                                              std::stop_token stop) {
  ensureAccess();
  const std::string school = schoolID();
  const auto path = accountPath(account.id);
  // Scope is settled before the sessions are read, because the query itself has no condition on
  // tenant or school.
  ensureManagesAccount(account, stop);
  // A session that starts exactly at since is included.
  const auto query = Query(path.collection("sessies")).whereGreaterThanOrEqualTo("start", DocumentValue(since));
  const auto result = global().aggregate(
      query, {backend::AggregateField::count("count"), backend::AggregateField::sum("duur", "total")}, stop);
  ensureStillCurrent(school);
  const auto count = result.find("count");
  const auto total = result.find("total");
  if (count == result.end() || total == result.end() || !total->second.isNumber()) {
    throw unavailable("the session totals are not numbers");
  }
  NativeAccountSessionStats stats;
  // A total without a usable number becomes -1, so the range check below refuses it and it never
  // passes as zero.
  stats.count = count->second.integerValue().value_or(-1);
  stats.totalSeconds = total->second.numberValue().value_or(-1);
  // The test for a finite number is needed on its own, since NaN would slip through both
  // comparisons.
  if (stats.count < 0 || !std::isfinite(stats.totalSeconds) || stats.totalSeconds < 0 || stats.totalSeconds > 9e15) {
    throw unavailable("the session totals are out of range");
  }
  return stats;
}

// --- account changes

void NativeAdminModel::updateAccount(const AdminAccount& account,
                                     const std::vector<std::pair<FieldPath, DocumentValue>>& changes,
                                     const std::vector<FieldExpectation>& expected, std::stop_token stop) {
  // Builds the path first, so a malformed id is refused before a read. The scope is then checked
  // on the server, and the write carries the conditions under which it may happen.
  const auto path = accountPath(account.id);
  ensureManagesAccount(account, stop);
  ensureAccess();
  GuardedWrite write{path};
  // The address the caller saw goes along as the identity, so that an id that now carries another
  // address is not taken for the same account.
  write.identity = {{FieldPath("email"), DocumentValue(account.email)}};
  write.expected = expected;
  write.changes = changes;
  guardedWrite(global(), write, stop);
}

void NativeAdminModel::changeAccountRole(const AdminAccount& account, const std::string& roleID, std::stop_token stop) {
  // One failure for all refusals here, so the message does not tell which of the checks failed.
  const AdminFailure notGrantable(adminText("ADMIN.ROLE_NOT_GRANTABLE"));
  // A role id that cannot name a document is refused before any read.
  if (!isDocumentID(roleID) || !isDocumentID(account.roleID)) throw notGrantable;
  const auto role = global().get(DocumentPath("permissies/" + roleID), Source::server, stop);
  if (!role.exists()) throw notGrantable;
  DocumentData record = *role.data;
  record["id"] = DocumentValue(roleID);
  // The new role is judged on a fresh read and not on the loaded list, so a role changed in the
  // meantime is seen as it is now.
  const auto grantable = grantableRoles({std::move(record)}, identity_.roles);
  if (std::none_of(grantable.begin(), grantable.end(), [&](const AdminRole& r) { return r.id == roleID; })) {
    throw notGrantable;
  }
  const auto mine = roles();
  // The present role must be in the administrator's list too: an account that holds a role outside
  // it keeps that role, whatever the new one is.
  if (std::none_of(mine.begin(), mine.end(), [&](const AdminRole& r) { return r.id == account.roleID; })) {
    throw notGrantable;
  }
  const std::string database = global().name();
  // The role the caller saw is sent as the expected value, so the change is meant only for an
  // account that still holds it.
  updateAccount(account, {{FieldPath("permissions"), DocumentValue(DocumentReference{database, "permissies/" + roleID})}},
                {{FieldPath("permissions"), DocumentValue(DocumentReference{database, "permissies/" + account.roleID}),
                  ExpectationKind::exact}},
                stop);
  setNotice(adminText("ADMIN.UPDATE_SUCCESS"));
}

void NativeAdminModel::setAccountEnabled(const AdminAccount& account, bool enabled, std::stop_token stop) {
  const std::string email = normalisedEmail(account.email);
  const std::vector<std::pair<FieldPath, DocumentValue>> change{
      {FieldPath("enabled"), DocumentValue(enabled ? "Yes" : "No")}};
  // The state shown to the administrator is the expected one, not the opposite of the new value;
  // the two may be equal.
  const std::vector<FieldExpectation> expectation{
      {FieldPath("enabled"), DocumentValue(account.enabled ? "Yes" : "No"), ExpectationKind::enabledFlag}};

  // The linked person record follows the sign-in: published while allowed,
  // a draft while blocked. It is read again in a transaction, so a record
  // that changed owner or address meanwhile is left alone.
  const auto updatePerson = [&](std::string_view status) {
    // Without an address there is no person to look for, and only the account itself changes.
    if (email.empty()) return;
    // Students come first. Once a person is found and written the function returns, so an employee
    // with the same address is not changed as well.
    for (const std::string collection : {"leerlingen", "medewerkers"}) {
      const auto query = Query(CollectionPath(collection))
                             .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                             .whereEqualTo("_fl_meta_.locale", DocumentValue(tenant_.tenant))
                             .whereEqualTo("_fl_meta_.schema", DocumentValue(collection))
                             .whereEqualTo("email", DocumentValue(email))
                             .limit(1);
      const auto found = db().query(query, Source::server, stop);
      if (found.empty()) continue;
      ensureAccess();
      // Only the path is taken from the query result; the data is read again inside the
      // transaction.
      const DocumentPath path = found.documents.front().path;
      db().runTransaction(
          [&](backend::Transaction& transaction) {
            ensureAccess();
            const auto person = transaction.get(path);
            if (!person.exists() || !localeIs(*person.data, tenant_.tenant)) {
              throw unavailable("the person record changed meanwhile");
            }
            const auto* stored = textAt(*person.data, "email");
            // Compares with the normalised address the query used, so a record that was given
            // another address since then is refused.
            if (stored == nullptr || *stored != email) throw unavailable("the person record changed meanwhile");
            std::optional<DocumentData> previous;
            if (const auto* meta = valueAt(*person.data, "_fl_meta_"); meta && meta->mapValue()) {
              // The present meta fields are handed to makeCmsMeta as the basis for the new ones; a
              // record without them passes none.
              previous = *meta->mapValue();
            }
            DocumentData meta = makeCmsMeta(previous, path.id(), collection, tenant_.tenant, uid_, status);
            meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
            // Filled in only when missing, so an existing creation date is kept, while the date of
            // change above is replaced each time.
            if (!meta.contains("createdDate")) meta["createdDate"] = DocumentValue::serverTimestamp();
            // A merge that names only the meta map, so the person's other fields stay untouched.
            transaction.setMerge(path, DocumentData{{"_fl_meta_", DocumentValue(std::move(meta))}});
          },
          {}, stop);
      return;
    }
  };

  if (!enabled) {
    // Blocking closes the account first. If the person record then fails, the sign-in is already
    // shut.
    updateAccount(account, change, expectation, stop);
    updatePerson("draft");
  } else {
    const auto stored = global().get(accountPath(account.id), Source::server, stop);
    if (!stored.exists()) throw unavailable("the account no longer exists");
    const auto* storedEmail = textAt(*stored.data, "email");
    // updateAccount checks the address as well, but it runs last here; without this test the
    // person record could be published for an account that has become another one.
    if (storedEmail == nullptr || *storedEmail != account.email) throw unavailable("the account is another one now");
    if (!canManageAccount(*stored.data, stop)) throw unavailable("the account lies outside this administrator's scope");
    ensureAccess();
    // Allowing runs the other way round: the person is published first and the account opens last,
    // so a failure in between leaves the sign-in blocked.
    updatePerson("publish");
    updateAccount(account, change, expectation, stop);
  }
  if (!email.empty()) setNotice(adminText("ADMIN.UPDATE_SUCCESS"));
}

void NativeAdminModel::deleteAccount(const AdminAccount& account, std::stop_token stop) {
  if (account.id == uid_) throw unavailable("an administrator does not delete the own account");
  const auto mine = roles();
  // As with a change of role, an account whose role is outside the administrator's list is left
  // alone.
  if (std::none_of(mine.begin(), mine.end(), [&](const AdminRole& r) { return r.id == account.roleID; })) {
    throw unavailable("the account's role is not one this administrator may grant");
  }
  const auto path = accountPath(account.id);
  ensureManagesAccount(account, stop);
  ensureAccess();
  GuardedWrite write{path};
  write.identity = {{FieldPath("email"), DocumentValue(account.email)}};
  // Role and sign-in state must still be what the administrator saw when choosing to delete; a
  // change to either in the meantime is a reason to refuse.
  write.expected = {
      {FieldPath("permissions"), DocumentValue(DocumentReference{global().name(), "permissies/" + account.roleID}),
       ExpectationKind::exact},
      {FieldPath("enabled"), DocumentValue(account.enabled ? "Yes" : "No"), ExpectationKind::enabledFlag}};
  // Makes the guarded write a deletion, so no changes are filled in.
  write.remove = true;
  guardedWrite(global(), write, stop);
}

void NativeAdminModel::applyBulkAccountAction(const std::vector<AdminAccount>& accounts, const std::string& action,
                                              const std::string& value, std::stop_token stop) {
  // Remembered once for the whole run; ensureSchool compares with it before each account, so a
  // switch of school halfway makes the remaining accounts fail.
  const std::string school = schoolID();
  std::set<std::string> ids;
  for (const auto& account : accounts) ids.insert(account.id);
  static const std::set<std::string, std::less<>> actions{"interfaceMode", "role", "enabled", "delete"};
  // The set drops repeats, so its size shows them: the ids a, b, a leave 2 for 3 accounts and the
  // action is refused before anything is written.
  if (accounts.empty() || accounts.size() > kMaxBulkAccounts || ids.size() != accounts.size() ||
      !actions.contains(action)) {
    throw unavailable("a bulk action takes 1 to 100 different accounts and one of the four actions");
  }
  std::size_t succeeded = 0;
  std::vector<std::string> failures;
  for (const auto& account : accounts) {
    // Each account has its own try block, so one failure does not stop the others and changes
    // already made are not undone.
    try {
      ensureAccess();
      ensureSchool(school);
      if (action == "interfaceMode") {
        if (value != "basic" && value != "advanced") throw unavailable("not an interface mode");
        updateAccount(account, {{FieldPath("interfaceMode"), DocumentValue(value)}},
                      {{FieldPath("interfaceMode"), DocumentValue(account.interfaceMode), ExpectationKind::interfaceMode}},
                      stop);
      } else if (action == "role") {
        changeAccountRole(account, value, stop);
      } else if (action == "enabled") {
        if (value != "Yes" && value != "No") throw unavailable("not a sign-in state");
        // Only "Yes" and "No" get this far, so the comparison cannot turn a misspelt value into a
        // block.
        setAccountEnabled(account, value == "Yes", stop);
      } else {
        deleteAccount(account, stop);
      }
      ++succeeded;
    } catch (...) {
      failures.push_back(account.email + ": " + errorMessage(std::current_exception()));
    }
  }
  // Replaces the notices the single changes have set. With one failure among three accounts it
  // ends in "2 / 3".
  setNotice(adminText("ADMIN.UPDATE_SUCCESS") + ": " + std::to_string(succeeded) + " / " +
            std::to_string(accounts.size()));
  if (!failures.empty()) {
    std::string lines;
    for (const auto& line : failures) {
      if (!lines.empty()) lines += '\n';
      lines += line;
    }
    // Thrown after the notice is set, so a partly failed run still reports its count; the message
    // has one line per failed account, led by its address.
    throw AdminFailure(lines);
  }
}

void NativeAdminModel::sendPasswordReset(const AdminAccount& account, std::stop_token stop) {
  if (!isDocumentID(account.id)) throw unavailable("the account identifier is not a safe identifier");
  const JSONValue request =
      JSONValue::object({{"accountId", account.id}, {"tenant", tenant_.tenant}, {"language", services_.language()}});
  // The reply is not looked at: the notice below appears unless the call throws.
  services_.call("sendPasswordReset", request, std::nullopt, stop);
  setNotice(adminText("LOGIN.PASSWORD_RESET_EMAIL_SENT"));
}

void NativeAdminModel::sendWelcomeMail(const std::vector<std::string>& employeeIDs,
                                       const std::vector<std::string>& studentIDs, std::stop_token stop) {
  const JSONValue request =
      !employeeIDs.empty()
          ? JSONValue::object(
                {{"action", "stuurNaarMedewerker"}, {"medewerkerIds", JSONValue(employeeIDs)}, {"tenant", tenant_.tenant}})
          : JSONValue::object(
                {{"action", "stuurNaarLeerling"}, {"leerlingIds", JSONValue(studentIDs)}, {"tenant", tenant_.tenant}});
  const JSONValue reply = services_.call("welkomMail", request, std::nullopt, stop);
  const auto count = [&](std::string_view key) -> std::int64_t {
    const auto* value = reply.isObject() ? reply.member(key) : nullptr;
    const auto number = value ? value->numberValue() : std::nullopt;
    // A missing, non-numeric or huge count becomes 0 instead of an error, since it only feeds the
    // notice. The bound also keeps the cast below within range.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 9e15) return 0;
    return static_cast<std::int64_t>(*number);
  };
  setNotice(adminText("ADMIN.WELCOME_MAIL_SENT",
                      {{"sent", std::to_string(count("sent"))}, {"skipped", std::to_string(count("skipped"))}}));
}

}  // namespace corvane::app::admin
