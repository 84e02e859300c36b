// The tenant list and switch of central administrators, the tenant record's
// write permission, the organisation records and the welcome-mail history.
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/news_record.h"

namespace corvane::app::admin {

using backend::CollectionPath;
using backend::DocumentReference;
using backend::Query;
using backend::Source;
using core::JSONValue;

// Rebuilds the tenant list from a server query and publishes it through setAdminTenants. For
// callers who are not a "super" signed in at the central tenant it returns quietly and leaves the
// earlier list as it was, whereas open() throws for them.
void NativeAdminModel::loadAdminTenants(std::stop_token stop) {
  ensureAccess();
  if (!hasRole("super") || authenticatedTenantID_ != kCentralTenant) return;
  const auto query = Query(CollectionPath("tenants"))
                         .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                         .whereEqualTo("_fl_meta_.schema", DocumentValue("tenant"))
                         .whereEqualTo("_fl_meta_.status", DocumentValue("publish"));
  const auto documents = global().query(query, Source::server, stop);
  // Access is checked a second time because the query blocks; a change meanwhile must be noticed
  // before the list is replaced.
  ensureAccess();
  std::vector<session::LoginTenant> tenants;
  for (const auto& document : documents.documents) {
    // A document that adminTenant cannot turn into an entry is skipped, so one bad record does not
    // cost the whole list.
    if (auto tenant = adminTenant(document)) tenants.push_back(std::move(*tenant));
  }
  sortByTitle(tenants);
  // The current tenant must be in the list even when the query did not return it. It is added
  // after the sort and therefore stands first, out of title order; when the query did return it,
  // it keeps its sorted place.
  if (std::none_of(tenants.begin(), tenants.end(),
                   [&](const session::LoginTenant& t) { return t.tenant == tenant_.tenant; })) {
    tenants.insert(tenants.begin(), tenant_);
  }
  setAdminTenants(std::move(tenants));
}

// Makes a separate model for another tenant and leaves this one on its own tenant. The caller owns
// the result.
std::unique_ptr<NativeAdminModel> NativeAdminModel::open(const session::LoginTenant& requested, std::stop_token stop) {
  ensureAccess();
  if (!hasRole("super") || authenticatedTenantID_ != kCentralTenant || busy()) {
    throw unavailable("only a central super user switches tenant, and not while an operation runs");
  }
  // The list is fetched anew before the lookup, so the choice is checked against the server's
  // present state and not against an older list.
  loadAdminTenants(stop);
  const auto tenants = adminTenants();
  const auto found = std::find_if(tenants.begin(), tenants.end(), [&](const session::LoginTenant& t) {
    // Both identifiers must match; a known name paired with a different tenantId is refused.
    return t.tenant == requested.tenant && t.tenantId == requested.tenantId;
  });
  if (found == tenants.end()) throw unavailable("the tenant is not among the published tenants");
  // The new model gets the entry found in the list, not the caller's copy. authenticatedTenantID_
  // is handed on unchanged because the central checks compare it with kCentralTenant, not with the
  // tenant being viewed.
  return std::make_unique<NativeAdminModel>(services_, *found, identity_, session_, authenticatedTenantID_);
}

// Returns the current tenant's published record as a policy target, with the outcome of the write
// check added to its data. A refusal is thus reported as a flag, not thrown.
NativeAiPolicyTarget NativeAdminModel::canWriteModels(std::stop_token stop) {
  ensureAccess();
  const auto query = Query(CollectionPath("tenants"))
                         .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                         .whereEqualTo("_fl_meta_.locale", DocumentValue(tenant_.tenant))
                         .whereEqualTo("_fl_meta_.schema", DocumentValue("tenant"))
                         .whereEqualTo("_fl_meta_.status", DocumentValue("publish"))
                         .limit(2);
  const auto documents = global().query(query, Source::server, stop);
  if (documents.size() != 1 || !documents.documents.front().exists()) {
    throw unavailable("the tenant's record is missing, unpublished or not unique");
  }
  const auto& document = documents.documents.front();
  DocumentData data = *document.data;
  const bool allowed = canUpdateTenantRecord(data, stop);
  // Set on the local copy after canUpdateTenantRecord has judged the data, so the check sees the
  // record as it was read. The key is not written back here.
  data["_nativeCanWriteModels"] = DocumentValue(allowed);
  ensureAccess();
  const auto title = data.find("titel");
  NativeAiPolicyTarget target;
  target.scope = "tenant";
  target.sourceID = document.id();
  // A missing or non-text "titel" falls back to the tenant's name.
  target.title = title != data.end() && title->second.stringValue() ? *title->second.stringValue() : tenant_.tenant;
  target.data = backend::documentDataToJSON(data);
  return target;
}

std::vector<AdminManagedRecord> NativeAdminModel::organisationRecords(std::string_view collection, std::stop_token stop) {
  ensureAccess();
  if (collection != "scholen" && collection != "vakken") throw unavailable("not an organisation collection");
  auto query = publishedQuery(collection);
  const auto known = schools();
  if (collection == "vakken") {
    const std::string school = schoolID();
    // A selected school outside the known ones gives an empty list before any query runs.
    if (std::none_of(known.begin(), known.end(), [&](const AdminSchool& s) { return s.id == school; })) return {};
    // Subjects hold their school as a document reference, so the filter compares with a reference
    // and not with the id text: school "abc" becomes "scholen/abc" in this database.
    query = query.whereEqualTo("schoolRef", DocumentValue(DocumentReference{db().name(), "scholen/" + school}));
  }
  query = query.orderBy(collection == "scholen" ? "naam" : "order");
  const auto documents = db().query(query, Source::server, stop);
  ensureAccess();
  const bool everySchool = hasRole("badmin") || hasRole("super");
  std::vector<AdminManagedRecord> records;
  for (const auto& document : documents.documents) {
    if (!document.exists()) continue;
    // The query for "scholen" is not narrowed by school, so without "badmin" or "super" the rows
    // are filtered here to the known schools. "vakken" was already narrowed in the query.
    if (collection == "scholen" && !everySchool &&
        std::none_of(known.begin(), known.end(), [&](const AdminSchool& s) { return s.id == document.id(); })) {
      continue;
    }
    records.push_back({document.id(), *document.data});
  }
  return records;
}

std::vector<JSONValue> NativeAdminModel::welcomeMailHistory(std::string_view collection, const std::string& personID,
                                                            std::stop_token stop) {
  ensureAccess();
  if (collection != "medewerkers" && collection != "leerlingen") throw unavailable("not a collection of people");
  // The people are loaded first so that an id outside this list is refused before the mail service
  // is called.
  const auto people = loadSchoolEmployees(collection, stop);
  if (std::none_of(people.begin(), people.end(), [&](const AdminManagedRecord& r) { return r.id == personID; })) {
    throw unavailable("the person is not a published person of the selected school");
  }
  const bool employee = collection == "medewerkers";
  const JSONValue request = JSONValue::object({{"action", employee ? "geschiedenisMedewerker" : "geschiedenisLeerling"},
                                               {employee ? "medewerkerId" : "leerlingId", personID},
                                               {"tenant", tenant_.tenant}});
  const JSONValue reply = services_.call("welkomMail", request, std::nullopt, stop);
  ensureAccess();
  const auto* mails = reply.isObject() ? reply.member("mails") : nullptr;
  const auto* list = mails ? mails->arrayValue() : nullptr;
  // One entry that is not an object empties the whole history, as does a missing "mails" array;
  // callers may rely on each returned element being an object.
  if (list == nullptr || !std::all_of(list->begin(), list->end(), [](const JSONValue& m) { return m.isObject(); })) {
    return {};
  }
  return *list;
}

std::optional<std::string> NativeAdminModel::entreeLoginURL(const DocumentData& record,
                                                            std::string_view companionOrigin) const {
  const auto found = record.find("entreeIdpId");
  const auto* provider = found == record.end() ? nullptr : found->second.stringValue();
  if (provider == nullptr || provider->empty()) return std::nullopt;
  QUrl url(QString::fromUtf8(companionOrigin.data(), static_cast<qsizetype>(companionOrigin.size())));
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  // Replaces whatever path companionOrigin carried; the query is replaced below in the same way,
  // while host and port stay.
  url.setPath(QStringLiteral("/login"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("tenant"), QString::fromStdString(tenant_.tenant));
  query.addQueryItem(QStringLiteral("entree"),
                     QString::fromStdString(*provider).toUtf8().toPercentEncoding());
  url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded).toStdString();
}

void NativeAdminModel::applyNewsAction(const std::string& id, const DocumentData& expected, const std::string& action,
                                       std::stop_token stop) {
  static const std::set<std::string, std::less<>> actions{"delete", "publish", "draft", "testen", "verzenden"};
  // The id is checked before it is joined to "nieuws/" below, so it must pass isDocumentID before
  // it becomes part of a path.
  if (!isPlatformSuper() || !isDocumentID(id) || !actions.contains(action)) {
    throw unavailable("not a news action of a central platform administrator");
  }
  // The stored item must equal `expected` as a whole, so these checks on it
  // hold for the stored item too.
  if (!isNewsRecord(expected)) throw unavailable("not a central news item");
  const auto emails = expected.find("emails");
  const auto* mailState = emails == expected.end() ? nullptr : emails->second.stringValue();
  // A pending run blocks every action, deleting and unpublishing included. A missing or non-text
  // "emails" counts as no run.
  if (mailState && (*mailState == "testen" || *mailState == "verzenden")) {
    throw unavailable("a mail run of this item is pending");
  }
  GuardedWrite write{backend::DocumentPath("nieuws/" + id)};
  write.schema = "nieuws";
  write.wholeRecord = expected;
  if (action == "delete") {
    write.remove = true;
  } else if (action == "publish" || action == "draft") {
    // These two action names are themselves the status values, so the action is stored as it is.
    write.status = action;
    write.stampAuthor = true;
  } else {
    const auto* status = expected.at("_fl_meta_").member("status");
    // Reached for "testen" and "verzenden". The status is read without a null check, so this line
    // depends on isNewsRecord accepting only records with a text status.
    if (*status->stringValue() != "publish") throw unavailable("mails go out only for published items");
    // The action is stored as the mail state, the same value the check above looks for: after
    // "testen" is written, a further action on the item is refused until "emails" changes.
    write.changes = {{backend::FieldPath("emails"), DocumentValue(action)}};
    write.stampAuthor = true;
  }
  guardedWrite(global(), write, stop);
}

}  // namespace corvane::app::admin
