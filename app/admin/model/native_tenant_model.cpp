/*
 * Loads and changes tenant records, their form records, customer links, counts and schools on
 * behalf of one signed-in administrator. Roles and the owner are captured at construction; the
 * public operations check them before reaching the backend and check again after an answer
 * arrives, so a changed sign-in discards the result. Platform administrators reach other tenants,
 * while the rest are held to the tenant they signed in to. Changes go through transactions that
 * compare the stored record with the caller's copy, or through backend functions that receive the
 * state the caller expects. The mutex guards just the cached tenant list, which loadTenants fills
 * and clears.
 */
#include "admin/model/native_tenant_model.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/sha.h"
#include "corvane/core/uuid.h"
#include "session/auth_client.h"
#include "ui/name_order.h"

namespace corvane::app::admin {
namespace {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;

// Records of this tenant key are read from and written to global(), not a database named after the
// key.
constexpr std::string_view kCentral = "default";

// A snapshot without data becomes an empty object, so later member lookups simply find nothing.
NativeTenantRecord recordOf(const backend::DocumentSnapshot& document) {
  return {document.id(), document.data ? backend::documentDataToJSON(*document.data) : JSONValue::object()};
}

// A missing key comes back as an empty string, which save refuses explicitly.
std::string tenantKey(const NativeTenantRecord& record) { return record.data.string("tenant").value_or(""); }

}  // namespace

// Accepts a list of exactly one reference into klanten. [{docId: "k1", collection: "klanten"}]
// gives "k1"; an empty list, two references or another collection give nullopt. Callers use the id
// as a path segment, hence the refusal of a slash.
std::optional<std::string> subscriptionCustomerId(const JSONValue& subscription) {
  const auto* klant = subscription.member("klant");
  if (!klant || !klant->isArray() || klant->arrayValue()->size() != 1) return std::nullopt;
  const auto& reference = klant->arrayValue()->front();
  const auto id = reference.string("docId");
  if (reference.string("collection") != std::optional<std::string>("klanten") || !id || id->empty() ||
      id->find('/') != std::string::npos)
    return std::nullopt;
  return id;
}

std::string lowerHexDigest(std::string_view text) {
  std::string hex = core::sha256Hex(text);
  // The cast to unsigned char is required: std::tolower is undefined for negative char values.
  for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

// The same tenant key gives the same document id. Two creations of one key that both pass the
// uniqueness queries in save therefore meet at one path, where the transaction refuses the second.
std::string newTenantDocumentID(std::string_view tenantKey) { return lowerHexDigest("native-tenant:" + std::string(tenantKey)); }

// Rebuilds a customer's list without the subscription and appends it once if linked, so repeating
// the call adds no duplicate. For links [A, B] and subscription B, linked gives [A, B] and not
// linked gives [A]. Input that is not an array counts as empty.
JSONValue subscriptionLinks(const JSONValue& links, std::string_view subscriptionId, bool linked) {
  std::vector<JSONValue> out;
  if (const auto* list = links.arrayValue())
    for (const auto& entry : *list) {
      const auto docId = entry.string("docId");
      // An entry may carry its id under either name; docId wins. An entry with neither is kept,
      // since it cannot be matched to the subscription.
      const auto id = docId ? docId : entry.string("id");
      if (id && *id == subscriptionId) continue;
      out.push_back(entry);
    }
  if (linked)
    out.push_back(JSONValue::object({{"docId", std::string(subscriptionId)}, {"collection", "abonnementen"}}));
  return JSONValue(JSONValue::Array(std::move(out)));
}

// canOpen_ reads isSuper_, and members are initialised in declaration order, so the class must
// declare isSuper_ first. owner_ is the user signed in at this moment, or empty without one; later
// checks compare against it. Without forms JSON the form list is empty and customerId fails for
// lack of a subscription form.
NativeTenantModel::NativeTenantModel(AdminServices& services, session::LoginTenant authTenant,
                                     const session::LoginIdentity& identity, std::optional<std::string_view> formsJSON)
    : services_(services),
      authTenant_(std::move(authTenant)),
      roles_(identity.roles),
      isSuper_(containsText(identity.roles, "super")),
      canOpen_(isSuper_ || containsText(identity.roles, "badmin")),
      owner_([&] {
        const auto user = services.currentUser();
        return user ? user->uid : std::string();
      }()),
      forms_(formsJSON ? decodeTenantForms(*formsJSON) : std::vector<TenantFormSchema>{}) {}

bool NativeTenantModel::hasRole(std::string_view role) const { return containsText(roles_, role); }

// Returns a copy, so a caller can walk the list while loadTenants replaces it on another thread.
std::vector<NativeTenantRecord> NativeTenantModel::tenants() const {
  std::lock_guard lock(mutex_);
  return tenants_;
}
// A missing role and a changed sign-in raise the same failure, so callers cannot tell them apart
// by its kind.
void NativeTenantModel::ensureAccess() const {
  if (!canOpen_ || !ownerSignedIn()) throw AccountLoadFailure::accountMissing();
}

// Compares the user signed in now with the uid and auth tenant this model was built for. With
// nobody signed in, nullopt is passed on to the comparison.
bool NativeTenantModel::ownerSignedIn() const {
  const auto user = services_.currentUser();
  const auto signedIn = user ? std::optional<session::AuthUser>(session::AuthUser{
                                   user->uid, user->email, std::nullopt, std::nullopt, user->tenantId, false})
                             : std::nullopt;
  return session::isOwnerSignedIn(signedIn, {owner_, authTenant_.tenantId});
}

// A platform administrator whose loaded list holds exactly one tenant gets the same title as a
// tenant administrator. Before loading, the list is empty and the plural title applies.
std::pair<std::string, std::string> NativeTenantModel::screenTitle() const {
  if (isSuper_ && tenants().size() != 1) return {"PANELS.OMGEVINGEN", "Tenant"};
  return {"ADMIN.POLICY_COMMON.ENVIRONMENT", "Admin"};
}

// Returns the sorted list and caches the same list for tenants(). On any exception, including a
// lost sign-in, the cache is emptied and the exception passes on to the caller.
std::vector<NativeTenantRecord> NativeTenantModel::loadTenants(std::stop_token stop) {
  std::vector<NativeTenantRecord> found;
  try {
    ensureAccess();
    // An equality filter matches one status, so there is one query for active and one for inactive
    // tenants. Both are needed for setTenantActive to be usable in either direction.
    for (const char* status : {"publish", "review"}) {
      auto query = Query(CollectionPath("tenants"))
                       .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                       .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("tenant"))
                       .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue(status));
      // Limits a tenant administrator to records whose locale is the tenant signed in to.
      if (!isSuper_) query = query.whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(authTenant_.tenant));
      const auto answer = global().query(query, Source::server, stop);
      // The sign-in can change while the query runs; checking here keeps that answer out of the
      // list.
      ensureAccess();
      for (const auto& document : answer.documents) found.push_back(recordOf(document));
    }
    NameOrder().sort(found, [](const NativeTenantRecord& record) { return tenantTitle(record.data); });
  } catch (...) {
    // A half-loaded list is not shown.
    std::lock_guard lock(mutex_);
    tenants_.clear();
    throw;
  }
  // Locked only now, after the queries, so readers of tenants() do not wait for the network.
  std::lock_guard lock(mutex_);
  tenants_ = found;
  return found;
}

// The tenant form re-reads the record by id and throws if it is gone. Other forms are looked up by
// schema and tenant key, where nullopt means that no published record exists yet; callers can then
// create one by passing no previous record to save.
std::optional<NativeTenantRecord> NativeTenantModel::loadRecord(const TenantFormSchema& form,
                                                                const NativeTenantRecord& tenant,
                                                                std::stop_token stop) {
  ensureAccess();
  if (form.superOnly && !isSuper_) throw AccountLoadFailure::accountMissing();
  const std::string key = tenantKey(tenant);
  if (form.id == "tenants") {
    if (!isDocumentID(tenant.id)) throw unavailable("the tenant record's id is not an identifier");
    const auto document = global().get(DocumentPath::fromSegments({"tenants", tenant.id}), Source::server, stop);
    ensureAccess();
    if (!document.exists()) throw unavailable("the tenant record is gone");
    auto record = recordOf(document);
    // Compares an optional with a string, so a stored record without a tenant key is refused even
    // when the caller's key is empty.
    if (record.data.string("tenant") != key) throw unavailable("the tenant record names another tenant");
    return record;
  }
  // A form goes to the tenant's own database only if it asks for that, the tenant is not the
  // central one and the key can serve as an identifier. Otherwise global() is queried, still
  // filtered by the tenant key.
  auto& database = form.database == std::optional<std::string>("tenant") && key != kCentral && isDocumentID(key)
                       ? services_.database(key)
                       : global();
  const auto answer = database.query(Query(CollectionPath(form.id))
                                         .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                         .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key))
                                         .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(form.schema))
                                         .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"))
                                         .limit(2),
                                     Source::server, stop);
  ensureAccess();
  // The limit of two is enough to tell a single record from duplicates without fetching them all.
  // Duplicates are an error because picking one would be arbitrary.
  if (answer.documents.size() > 1) throw unavailable("the tenant has two records of the form");
  if (answer.documents.empty()) return std::nullopt;
  return recordOf(answer.documents.front());
}

// Follows the subscription form to the tenant's published subscription and on to its single
// customer reference. A missing link in that chain throws, so a returned id is never empty.
std::string NativeTenantModel::customerId(const NativeTenantRecord& tenant, std::stop_token stop) {
  ensureAccess();
  if (!isSuper_ && tenantKey(tenant) != authTenant_.tenant) throw unavailable("another tenant's customer");
  const auto form = formWithID(forms_, "abonnementen");
  if (!form) throw unavailable("no subscription form");
  const auto record = loadRecord(*form, tenant, stop);
  if (!record) throw unavailable("the tenant has no subscription");
  auto id = subscriptionCustomerId(record->data);
  if (!id) throw unavailable("the subscription names no customer");
  return *id;
}

// A platform administrator gets the whole customer collection in the server's name order. Others
// get a list of one, the customer named by their own subscription.
std::vector<AdminSchool> NativeTenantModel::loadCustomers(const NativeTenantRecord& tenant, std::stop_token stop) {
  ensureAccess();
  std::vector<AdminSchool> customers;
  if (isSuper_) {
    const auto answer =
        global().query(Query(CollectionPath("klanten")).orderBy(FieldPath("companyName")), Source::server, stop);
    ensureAccess();
    for (const auto& document : answer.documents) {
      const auto* name = document.get(FieldPath("companyName"));
      // A customer without a text name is shown under its document id instead of being left out.
      customers.push_back({document.id(), name && name->stringValue() ? *name->stringValue() : document.id()});
    }
    return customers;
  }
  const std::string id = customerId(tenant, stop);
  const auto document = global().get(DocumentPath::fromSegments({"klanten", id}), Source::server, stop);
  ensureAccess();
  if (!document.exists()) throw unavailable("the customer is gone");
  const auto* name = document.get(FieldPath("companyName"));
  customers.push_back({id, name && name->stringValue() ? *name->stringValue() : id});
  return customers;
}

// Counts published production records in three collections, one after another. Stopping or losing
// access partway throws, so no partial counts are returned.
NativeTenantCounts NativeTenantModel::loadCounts(const JSONValue& tenant, std::stop_token stop) {
  ensureAccess();
  const std::string key = tenant.string("tenant").value_or("");
  if (!isSuper_ && key != authTenant_.tenant) throw unavailable("another tenant's counts");
  // The key becomes a database name below, so it must be an identifier; the central key is exempt
  // because it uses global().
  if (key != kCentral && !isDocumentID(key)) throw unavailable("the tenant key is not an identifier");
  auto& database = key == kCentral ? global() : services_.database(key);
  std::int64_t counts[3] = {0, 0, 0};
  int at = 0;
  for (const char* collection : {"scholen", "medewerkers", "leerlingen"}) {
    // The collection name doubles as the schema name in the filter. Results are stored in loop
    // order, so reordering the collections would swap the values in the returned struct.
    counts[at++] = database.count(Query(CollectionPath(collection))
                                      .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                      .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(collection))
                                      .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key))
                                      .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish")),
                                  stop);
    ensureAccess();
  }
  return {counts[0], counts[1], counts[2]};
}

std::vector<AdminSchool> NativeTenantModel::loadSchools(const NativeTenantRecord& tenant, std::stop_token stop) {
  ensureAccess();
  const std::string key = tenantKey(tenant);
  if (!isSuper_ && key != authTenant_.tenant) throw unavailable("another tenant's schools");
  if (key != kCentral && !isDocumentID(key)) throw unavailable("the tenant key is not an identifier");
  auto& database = key == kCentral ? global() : services_.database(key);
  const auto answer = database.query(Query(CollectionPath("scholen"))
                                         .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                         .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("scholen"))
                                         .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key))
                                         .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish")),
                                     Source::server, stop);
  ensureAccess();
  std::vector<AdminSchool> schools;
  for (const auto& document : answer.documents) {
    const auto* name = document.get(FieldPath("naam"));
    schools.push_back({document.id(), name && name->stringValue() ? *name->stringValue() : document.id()});
  }
  // Sorted here, after the id has replaced a missing name, so such schools are ordered by the text
  // that is shown.
  NameOrder().sort(schools, [](const AdminSchool& school) -> const std::string& { return school.name; });
  return schools;
}

// Active means status publish and inactive means review. Returns false before any backend access
// if the caller is not a platform administrator or the given record already has the wanted state.
// The cached list is not updated, so tenants() shows the old status until the next loadTenants.
bool NativeTenantModel::setTenantActive(const NativeTenantRecord& tenant, bool active, std::stop_token stop) {
  if (!isSuper_ || active == isPublishedRecord(tenant.data)) return false;
  ensureAccess();
  if (!isDocumentID(tenant.id)) throw unavailable("the tenant record's id is not an identifier");
  const auto path = DocumentPath::fromSegments({"tenants", tenant.id});
  global().runTransaction(
      [&](backend::Transaction& transaction) {
        // The sign-in may have ended since the check above, and throwing here comes before any
        // write.
        if (!ownerSignedIn()) throw AccountLoadFailure::accountMissing();
        const auto stored = transaction.get(path);
        if (!stored.exists()) throw unavailable("the tenant record is gone");
        // The stored record must still match the caller's copy, so a switch decided on outdated
        // data is not written.
        if (!storedTenantMatches(backend::documentDataToJSON(*stored.data), tenant.id, tenant.data))
          throw unavailable("the tenant record changed meanwhile");
        transaction.update(path, {{FieldPath("_fl_meta_.status"), DocumentValue(active ? "publish" : "review")},
                                  {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}});
      },
      {}, stop);
  // The transaction has finished by now: a throw here reports lost access but does not undo the
  // change.
  ensureAccess();
  return true;
}

// Forwards one setup action to the backend and returns the state it answers with. Only inspect may
// omit expectedRevision; other actions must name the revision they were based on.
JSONValue NativeTenantModel::manageTenantSetup(const std::string& customerId, const std::string& action,
                                              const std::optional<std::string>& expectedRevision,
                                              const JSONValue& input, std::stop_token stop) {
  if (!isSuper_) throw unavailable("only platform administrators set up tenants");
  if (customerId.empty() || action.empty()) throw unavailable("no customer or action");
  if (action != "inspect" && !expectedRevision) throw unavailable("an action needs the state it was based on");
  ensureAccess();
  // Input that is not an object is sent as an empty object, so the payload keeps its shape.
  JSONValue payload = JSONValue::object(
      {{"customerId", customerId}, {"action", action}, {"input", input.isObject() ? input : JSONValue::object()}});
  if (expectedRevision) payload["expectedRevision"] = JSONValue(*expectedRevision);
  const JSONValue answer = services_.call("manageTenantSetup", payload, 300.0, stop);
  ensureAccess();
  // A missing id also differs from customerId, so an answer without one is refused like an answer
  // about another customer.
  if (!answer.isObject() || answer.string("id") != customerId)
    throw unavailable("the setup answer is not the state of this customer");
  return answer;
}

// Returns false without a call for anyone but a platform administrator; true means the backend
// confirmed that the new key is stored.
bool NativeTenantModel::rotateOpenAIKey(const std::string& configId, const JSONValue& config, const JSONValue& tenant,
                                        std::stop_token stop) {
  if (!isSuper_) return false;
  ensureAccess();
  // The request carries a digest of the key the caller knows, not the key itself, as the expected
  // current value.
  const JSONValue request = JSONValue::object(
      {{"persistToConfig", true},
       {"apiConfigId", configId},
       {"tenant", tenant.string("tenant").value_or("")},
       {"projectId", config.string("openAiProjectId").value_or("")},
       {"expectedKeyDigest", lowerHexDigest(config.string("openAi").value_or(""))}});
  const JSONValue answer = services_.call("rotateOpenAIApiKey", request, std::nullopt, stop);
  ensureAccess();
  // A missing flag counts as failure too; only an explicit true passes.
  if (answer.flag("persisted") != true) throw unavailable("the backend did not store a new key");
  return true;
}

// Creates a record when previous is absent and otherwise updates it. Input, id, database and
// customer links are settled first, then one transaction compares and writes. False means the role
// does not permit this form; other refusals throw.
bool NativeTenantModel::save(const TenantFormSchema& form, const NativeTenantRecord& tenant,
                             const std::optional<NativeTenantRecord>& previous, const JSONValue& values,
                             std::stop_token stop) {
  if ((form.superOnly || form.id == "abonnementen") && !isSuper_) return false;
  ensureAccess();
  if (!values.isObject()) throw unavailable("the values are not a record");
  // Only the form's own keys; a fixed field is not changed afterwards.
  std::set<std::string, std::less<>> allowed;
  // Builds the accepted keys from the form. On creation immutable fields are allowed, since that
  // is when they get their value. Provider fields share the single key inlogMethodes instead of
  // using their own.
  for (const auto& field : form.fields) {
    if (previous && field.immutable) continue;
    allowed.insert(field.kind == "provider" ? std::string("inlogMethodes") : field.key);
  }
  if (form.id == "tenants") allowed.insert("domeinen");
  if (form.id == "dataRetentie") allowed.insert("bewaartermijn");
  // An unknown key fails the whole save instead of being dropped silently. Sending an immutable
  // field on an update ends here as well.
  for (const auto& [key, value] : *values.objectValue())
    if (!allowed.contains(key)) throw unavailable("the form has no field " + key);
  const std::string key = tenantKey(tenant);
  if (key.empty()) throw unavailable("the tenant has no key");
  if (!isSuper_ && key != authTenant_.tenant) throw unavailable("another tenant's record");

  // An update keeps its id, a new form record gets a random upper-case UUID, and a new tenant gets
  // the id derived from its key.
  std::string id;
  if (previous) {
    id = previous->id;
  } else if (form.id != "tenants") {
    id = core::randomUuid();
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    if (!isSuper_) throw unavailable("only platform administrators create tenants");
    // The key in the values must equal the key of the tenant argument, because the latter
    // determines the document id and the locale in the metadata.
    if (!isValidTenantRecord(values) || values.string("tenant") != key)
      throw unavailable("the tenant's key, id or title is not valid");
    for (const char* unique : {"tenant", "tenantId"}) {
      const auto answer = global().query(
          Query(CollectionPath("tenants")).whereEqualTo(FieldPath(unique), DocumentValue(*values.string(unique))).limit(1),
          Source::server, stop);
      ensureAccess();
      if (!answer.documents.empty()) throw unavailable(std::string("a tenant with this ") + unique + " exists");
    }
    id = newTenantDocumentID(key);
  }
  if (!isDocumentID(id) || !isDocumentID(form.id)) throw unavailable("not a record identifier");
  // Has to agree with the choice in loadRecord, or a saved record would not be found again. Here
  // an unusable key throws instead of falling back to global().
  const bool own = form.database == std::optional<std::string>("tenant") && key != kCentral;
  if (own && !isDocumentID(key)) throw unavailable("the tenant key is not an identifier");
  auto& database = own ? services_.database(key) : global();
  const auto path = DocumentPath::fromSegments({form.id, id});

  // The subscription's customers: the one it named and the one it names.
  const bool links = form.id == "abonnementen" && values.member("klant") != nullptr;
  std::optional<std::string> oldCustomer, newCustomer;
  if (links) {
    const auto* klant = values.member("klant");
    const auto* list = klant->arrayValue();
    if (!list || !std::all_of(list->begin(), list->end(), [](const JSONValue& m) { return m.isObject(); }))
      throw unavailable("the customer link is not a list of references");
    newCustomer = subscriptionCustomerId(values);
    // An empty list is allowed and unlinks the customer. A non-empty list must resolve to exactly
    // one valid reference.
    if (!list->empty() && !newCustomer) throw unavailable("the customer link is not one customer");
    if (previous) oldCustomer = subscriptionCustomerId(previous->data);
  }
  std::vector<std::string> customers;
  // Collects the customers to rewrite without repeats. Changing K1 to K2 gives both; keeping K1
  // gives K1 once, so it is updated once.
  for (const auto& c : {oldCustomer, newCustomer})
    if (c && std::find(customers.begin(), customers.end(), *c) == customers.end()) customers.push_back(*c);
  // The transaction covers one database, while customers are kept in the global one. Linking from
  // a tenant database would look for klanten in the wrong place.
  if (links && !customers.empty() && &database != &global())
    throw unavailable("a subscription and its customers live in different databases");

  // Stands in for a missing field in the comparison below, so a field absent on both sides counts
  // as unchanged.
  const JSONValue none;
  // All reads come before the first write: a missing customer or a changed field throws before any
  // write is issued.
  database.runTransaction(
      [&](backend::Transaction& transaction) {
        const auto stored = transaction.get(path);
        if (!previous) {
          if (stored.exists()) throw unavailable("the record exists already");
        } else {
          if (!stored.exists()) throw unavailable("the record is gone");
          const JSONValue current = backend::documentDataToJSON(*stored.data);
          const auto* meta = current.member("_fl_meta_");
          // The path holds only the form and the id, so the stored locale is what ties the record
          // to this tenant.
          if (!meta || meta->string("locale") != key) throw unavailable("the record belongs to another tenant");
          // Only the fields about to be written are compared. If someone else changed another
          // field meanwhile, the save goes through and their change stays; a change to the same
          // field stops it.
          for (const auto& [field, value] : *values.objectValue()) {
            (void)value;
            const auto* was = previous->data.member(field);
            const auto* now = current.member(field);
            if (!((was ? *was : none) == (now ? *now : none)))
              throw unavailable("the record changed since it was loaded: " + field);
          }
        }
        // Prepares the new lists from the customers as read in this transaction. When K1 is
        // replaced by K2, K1's list loses the subscription and K2's gains it; with no new customer
        // the old one just loses it.
        std::vector<std::pair<std::string, JSONValue>> customerLists;
        for (const auto& customer : customers) {
          const auto customerPath = DocumentPath::fromSegments({"klanten", customer});
          const auto document = transaction.get(customerPath);
          if (!document.exists()) throw unavailable("the customer is gone");
          const auto* current = document.get(FieldPath("abonnementen"));
          const JSONValue list = current ? current->toJSON() : JSONValue::array();
          customerLists.emplace_back(customer,
                                     subscriptionLinks(list.isArray() ? list : JSONValue::array(), id,
                                                       newCustomer == customer));
        }
        if (!previous) {
          backend::DocumentData data;
          // Values go in first, so the id, isActief and metadata set below win over entries with
          // the same name.
          for (const auto& [field, value] : *values.objectValue()) data[field] = DocumentValue::fromJSON(value);
          data["id"] = DocumentValue(id);
          if (form.id == "abonnementen") data["isActief"] = DocumentValue(true);
          backend::DocumentData meta = makeCmsMeta(std::nullopt, id, form.schema, key, owner_, "publish");
          // Both dates are set after makeCmsMeta so that the server's clock decides them, not the
          // device's.
          meta["createdDate"] = DocumentValue::serverTimestamp();
          meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
          data["_fl_meta_"] = DocumentValue(std::move(meta));
          transaction.set(path, std::move(data));
        } else {
          std::vector<std::pair<FieldPath, DocumentValue>> changes;
          // The key is passed as a single segment, so a dot in it would not be read as a path into
          // a nested field.
          for (const auto& [field, value] : *values.objectValue())
            changes.emplace_back(FieldPath::fromSegments({field}), DocumentValue::fromJSON(value));
          changes.emplace_back(FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp());
          transaction.update(path, std::move(changes));
        }
        // Written in the same transaction as the subscription, so the reference and the customer's
        // list change together or not at all.
        for (const auto& [customer, list] : customerLists)
          transaction.update(DocumentPath::fromSegments({"klanten", customer}),
                             {{FieldPath("abonnementen"), DocumentValue::fromJSON(list)},
                              {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}});
      },
      {}, stop);
  ensureAccess();
  return true;
}

}  // namespace corvane::app::admin
