#include "corvane/foundation/local_sign_in.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/sha.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::foundation {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;

// The name of a record a fresh installation starts with, in the interface
// language of its first start (the records are the organisation's own
// afterwards: a later language switch leaves them as they are).
std::string seedName(std::string_view key) { return L10n::localized("LOGIN.LOCAL_SEED." + std::string(key)); }
using backend::DocumentValue;
using core::JSONValue;

constexpr std::string_view kDefaultDatabase = "(default)";

DocumentValue meta(std::string_view schema, std::string_view locale = LocalSignIn::kTenantKey) {
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                          {"schema", DocumentValue(std::string(schema))},
                                          {"status", DocumentValue("publish")},
                                          {"locale", DocumentValue(std::string(locale))}});
}

std::string randomCode() {
  std::uint8_t bytes[32];
  if (!core::fillSecureRandom(bytes))
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "no random bytes");
  return core::base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                            core::Base64Alphabet::urlSafe, core::Base64Padding::unpadded);
}

// The seeded location of the environment: a school in the school edition,
// a branch of the organisation in the others.
std::string_view seededLocationKey() { return currentDesktopBrand() == DesktopBrand::school ? "SCHOOL" : "LOCATION"; }

// The administrator of the whole tenant ("badmin"): the board's in the
// school edition, the organisation's in the others.
std::string boardAdminName() {
  return seedName(editionTextKey("BOARD_ADMIN", currentDesktopBrand() == DesktopBrand::school));
}

// The roles of the people an administrator lets sign in, by the ids their
// accounts and claims name: staff in every edition, students only in the
// school edition (the others have none).
struct PersonRole {
  std::string_view id;
  std::string name;
};

std::vector<PersonRole> seededPersonRoles() {
  const bool school = currentDesktopBrand() == DesktopBrand::school;
  std::vector<PersonRole> roles{{"medewerker", seedName(editionTextKey("STAFF_ROLE", school))}};
  if (school) roles.push_back({"leerling", seedName("STUDENT_ROLE")});
  return roles;
}

// A full name as the person records keep it: the first word the first
// name, the rest (prefixes and all) the last name.
std::pair<std::string, std::string> nameParts(std::string_view name) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
  const auto gap = std::find_if(name.begin(), name.end(), isBlank);
  auto rest = std::find_if_not(gap, name.end(), isBlank);
  return {std::string(name.begin(), gap), std::string(rest, name.end())};
}

bool sameBytes(std::string_view a, std::string_view b) {
  return !a.empty() && core::equalInConstantTime(core::byteView(a), core::byteView(b));
}

// The tenant's collections its administrator keeps.
constexpr std::string_view kAdministeredFolders[] = {
    "assistenten", "bestanden", "documentatie", "groepen",  "leerlingen", "lessen",  "lesgroepen",
    "limieten",    "logboeken", "medewerkers",  "modellen", "permissies", "scholen", "vakken", "videos"};

DocumentValue everyTenantRecord() { return DocumentValue(DocumentValue::Map{{"tenantRecords", DocumentValue(true)}}); }

// The installation's role ("standaard", which its account holds): it may
// open, add, change and remove every record of the tenant's folders.
DocumentValue administeredFolders(bool view) {
  DocumentValue::Map folders;
  for (const auto folder : kAdministeredFolders) {
    DocumentValue::Map rights{{"create", everyTenantRecord()}, {"update", everyTenantRecord()},
                              {"delete", everyTenantRecord()}};
    if (view) rights["view"] = DocumentValue(true);
    folders[std::string(folder)] = DocumentValue(std::move(rights));
  }
  return DocumentValue(std::move(folders));
}

// What a teacher does with lesson groups: make them, and change, remove
// and see the ones they made; see the ones they teach in.
DocumentValue ownLessonGroupRights() {
  const auto own = [] { return DocumentValue(DocumentValue::Map{{"eigenRecords", DocumentValue(true)}}); };
  return DocumentValue(DocumentValue::Map{
      {"lesgroepen", DocumentValue(DocumentValue::Map{
                         {"create", own()},
                         {"update", own()},
                         {"delete", own()},
                         {"read", DocumentValue(DocumentValue::Map{{"eigenRecords", DocumentValue(true)},
                                                                   {"gedeeldeRecords", DocumentValue(true)}})}})}});
}

DocumentValue defaultRights() {
  return DocumentValue(DocumentValue::Map{{"chat", DocumentValue(true)}, {"bestanden", DocumentValue(true)}});
}

// What the installation's administrator needs besides its role: the rights
// its "badmin" claim names (the tenant's records, and the tenant record
// itself), and the tenant's limits, which let staff use connections.
// Only records that are missing are written.
void seedAdministration(backend::DocumentDatabase& central, backend::DocumentDatabase& environment) {
  backend::WriteBatch local;
  bool writes = false;
  if (!environment.get(DocumentPath("permissies/badmin")).exists()) {
    local.set(DocumentPath("permissies/badmin"), {{"naam", DocumentValue(boardAdminName())},
                                                  {"tenant", administeredFolders(false)}});
    writes = true;
  }
  if (environment.count(backend::Query(backend::CollectionPath("limieten")).limit(1)) == 0) {
    local.set(DocumentPath("limieten/" + std::string(LocalSignIn::kTenantKey)),
              {{"_fl_meta_", meta("limieten")},
               {"medewerkerMcpToegang", DocumentValue(true)},
               {"leerlingMcpToegang", DocumentValue(false)}});
    writes = true;
  }
  // The roles of the people an administrator lets sign in, named in the
  // interface language under the ids the accounts refer to.
  const auto personRoles = seededPersonRoles();
  for (const auto& [id, name] : personRoles) {
    const DocumentPath path("permissies/" + std::string(id));
    const bool employees = id == "medewerker";
    const auto stored = environment.get(path);
    if (stored.exists()) {
      // An employee role of an older installation gets the teachers' lesson
      // groups; a role that names its tenant rights keeps them.
      if (employees && !stored.data->contains("tenant")) {
        local.update(path, {{backend::FieldPath("tenant"), ownLessonGroupRights()}});
        writes = true;
      }
      continue;
    }
    backend::DocumentData role{{"naam", DocumentValue(name)}, {"default", defaultRights()}};
    if (employees) role["tenant"] = ownLessonGroupRights();
    local.set(path, std::move(role));
    writes = true;
  }
  if (writes) environment.commit(local);
  backend::WriteBatch roles;
  bool newRoles = false;
  for (const auto& [id, name] : personRoles) {
    const DocumentPath path("permissies/" + std::string(id));
    if (central.get(path).exists()) continue;
    roles.set(path, {{"naam", DocumentValue(name)}, {"default", defaultRights()}});
    newRoles = true;
  }
  if (newRoles) central.commit(roles);
  if (!central.get(DocumentPath("permissies/badmin")).exists()) {
    backend::WriteBatch shared;
    shared.set(DocumentPath("permissies/badmin"),
               {{"naam", DocumentValue(boardAdminName())},
                {"default", DocumentValue(DocumentValue::Map{
                                {"tenants", DocumentValue(DocumentValue::Map{{"view", DocumentValue(true)},
                                                                             {"update", everyTenantRecord()}})}})}});
    central.commit(shared);
  }
}

// The records a fresh installation starts with were named in Dutch
// whatever the language, before they were named in the language of the
// first start. Such a record whose name is still that Dutch text (never
// renamed) is named in the interface language the first time the
// installation opens in another language than Dutch; the record below says
// that this happened (or that the names were given in that language from
// the start), so a name a user later gives is never changed. Only the
// names change: the records' ids, which other records and peers refer to,
// stay.
//
// The names came in rounds: the person roles joined in the second. The
// record keeps the last round given ("round"; none is the first), so an
// installation named before a round names that round's records once more.
constexpr std::string_view kSeedNamesRecord = "localInstallation/seedNames";
constexpr int kSeedNamesRound = 2;

struct DutchSeedName {
  bool central;  // the default database; otherwise the environment's
  std::string_view path;
  std::string_view dutch;
  std::string_view key;           // empty: the edition's location
  bool organisationOnly = false;  // a name the school edition never seeded
  bool byEdition = false;         // the key in the edition's words (editionTextKey)
  int round = 1;
};

constexpr DutchSeedName kDutchSeedNames[] = {
    {false, "scholen/lokale-school", "Lokale school", ""},
    {false, "scholen/lokale-school", "Lokale vestiging", "", true},
    {false, "groepen/medewerkers", "Medewerkers", "STAFF_GROUP"},
    {false, "permissies/standaard", "Standaard", "ROLE"},
    {true, "permissies/standaard", "Standaard", "ROLE"},
    {false, "vakken/nederlands", "Nederlands", "SUBJECT_DUTCH"},
    {false, "vakken/wiskunde", "Wiskunde", "SUBJECT_MATHS"},
    {false, "vakken/engels", "Engels", "SUBJECT_ENGLISH"},
    {false, "permissies/badmin", "Bestuursbeheerder", "BOARD_ADMIN", false, true},
    {true, "permissies/badmin", "Bestuursbeheerder", "BOARD_ADMIN", false, true},
    {false, "permissies/medewerker", "Medewerker", "STAFF_ROLE", false, true, 2},
    {true, "permissies/medewerker", "Medewerker", "STAFF_ROLE", false, true, 2},
    {false, "permissies/leerling", "Leerling", "STUDENT_ROLE", false, false, 2},
    {true, "permissies/leerling", "Leerling", "STUDENT_ROLE", false, false, 2},
};

std::string seededNameOf(const DutchSeedName& seeded) {
  if (seeded.key.empty()) return seedName(seededLocationKey());
  return seedName(seeded.byEdition ? editionTextKey(seeded.key, currentDesktopBrand() == DesktopBrand::school)
                                   : std::string(seeded.key));
}

// Whether the interface language names the seeded records in words of its
// own (not in the Dutch it falls back to).
bool speaksOwnSeedNames() {
  return std::any_of(std::begin(kDutchSeedNames), std::end(kDutchSeedNames),
                     [](const DutchSeedName& seeded) { return seededNameOf(seeded) != seeded.dutch; });
}

DocumentValue::Map seedNamesRecord(const std::string& language) {
  return {{"language", DocumentValue(language)}, {"round", DocumentValue(kSeedNamesRound)}};
}

// The last round of names the installation gave: 0 when none.
int seedNamesRound(backend::DocumentDatabase& central) {
  const auto record = central.get(DocumentPath(std::string(kSeedNamesRecord)));
  if (!record.exists()) return 0;
  const auto* round = record.get(backend::FieldPath("round"));
  const auto number = round != nullptr ? round->numberValue() : std::nullopt;
  return number ? static_cast<int>(*number) : 1;
}

void nameDutchSeedsInInterfaceLanguage(backend::DocumentDatabase& central, backend::DocumentDatabase& environment) {
  const std::string language = L10n::sharedLanguage();
  // A language without texts of its own shows the Dutch ones: the names
  // wait for one that has.
  if (language == "nl" || !speaksOwnSeedNames()) return;
  const int named = seedNamesRound(central);
  if (named >= kSeedNamesRound) return;
  backend::WriteBatch centralNames;
  backend::WriteBatch environmentNames;
  bool environmentChanged = false;
  for (const auto& seeded : kDutchSeedNames) {
    if (seeded.round <= named) continue;
    auto& database = seeded.central ? central : environment;
    const DocumentPath path{std::string(seeded.path)};
    const auto record = database.get(path);
    if (!record.exists() || (seeded.organisationOnly && currentDesktopBrand() == DesktopBrand::school)) continue;
    const auto* name = record.get(backend::FieldPath("naam"));
    if (name == nullptr || name->stringValue() == nullptr || *name->stringValue() != seeded.dutch) continue;
    const std::string shown = seededNameOf(seeded);
    if (shown.empty() || shown == seeded.dutch) continue;
    auto& batch = seeded.central ? centralNames : environmentNames;
    batch.update(path, {{backend::FieldPath("naam"), DocumentValue(shown)}});
    if (!seeded.central) environmentChanged = true;
  }
  if (environmentChanged) environment.commit(environmentNames);
  // Recorded last: names cut short before it are given at the next start.
  centralNames.set(DocumentPath(std::string(kSeedNamesRecord)), seedNamesRecord(language));
  central.commit(centralNames);
}

}  // namespace

std::string pkceChallenge(std::string_view verifier) {
  const auto digest = core::sha256(verifier);
  return core::base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                            core::Base64Alphabet::urlSafe, core::Base64Padding::unpadded);
}

LocalSignIn::LocalSignIn(backend::LocalBackend& backend, core::Clock& clock) : backend_(backend), clock_(clock) {}

void LocalSignIn::seed() {
  auto& central = backend_.trustedDatabase(kDefaultDatabase);
  const std::string key(kTenantKey);
  if (central.get(DocumentPath("tenants/" + key)).exists()) {
    // Accounts made before they carried their metadata get it, so the
    // administration's account list finds them.
    backend::WriteBatch repair;
    bool repaired = false;
    for (const auto& user : central.query(backend::Query(backend::CollectionPath("localUsers"))).documents) {
      const auto account = central.get(DocumentPath("accounts/" + user.id()));
      if (!account.exists() || account.data->contains("_fl_meta_")) continue;
      repair.setMerge(DocumentPath("accounts/" + user.id()), {{"_fl_meta_", meta("accounts")}});
      repaired = true;
    }
    // The installation's first account (the only one with these claims
    // and no maker) administers the whole tenant.
    for (const auto& user : central.query(backend::Query(backend::CollectionPath("localUsers"))).documents) {
      if (!user.exists() || user.data->contains("aangemaaktDoor")) continue;
      const auto* claims = user.get(backend::FieldPath("claims"));
      const JSONValue stored = claims != nullptr ? claims->toJSON() : JSONValue::object();
      if (stored.flag("admin") != true || stored.flag("badmin") == true) continue;
      repair.update(DocumentPath("localUsers/" + user.id()), {{backend::FieldPath("claims.badmin"), DocumentValue(true)}});
      repaired = true;
    }
    if (repaired) central.commit(repair);
    auto& environment = backend_.trustedDatabase(key);
    const auto role = environment.get(DocumentPath("permissies/" + std::string(kPermissionsID)));
    if (role.exists() && !role.data->contains("tenant")) {
      backend::WriteBatch rights;
      rights.update(DocumentPath("permissies/" + std::string(kPermissionsID)),
                    {{backend::FieldPath("tenant"), administeredFolders(true)}});
      environment.commit(rights);
    }
    seedAdministration(central, environment);
    nameDutchSeedsInInterfaceLanguage(central, environment);
    return;
  }
  auto& environment = backend_.trustedDatabase(key);
  const DocumentReference school{environment.name(), "scholen/" + std::string(kSchoolID)};

  backend::WriteBatch local;
  local.set(DocumentPath("permissies/" + std::string(kPermissionsID)),
            {{"naam", DocumentValue(seedName("ROLE"))}, {"default", defaultRights()}, {"tenant", administeredFolders(true)}});
  local.set(DocumentPath("scholen/" + std::string(kSchoolID)),
            {{"_fl_meta_", meta("scholen")}, {"naam", DocumentValue(seedName(seededLocationKey()))},
             {"order", DocumentValue(0)}});
  local.set(DocumentPath("groepen/medewerkers"),
            {{"_fl_meta_", meta("groepen")}, {"naam", DocumentValue(seedName("STAFF_GROUP"))}, {"school", DocumentValue(school)},
             {"order", DocumentValue(0)}, {"medewerkers", DocumentValue(DocumentValue::Array{})}});
  // A school's first subjects; the other editions name their topics themselves.
  if (currentDesktopBrand() == DesktopBrand::school) {
    const std::pair<const char*, const char*> subjects[] = {{"nederlands", "SUBJECT_DUTCH"}, {"wiskunde", "SUBJECT_MATHS"},
                                                            {"engels", "SUBJECT_ENGLISH"}};
    int order = 0;
    for (const auto& [id, name] : subjects)
      local.set(DocumentPath(std::string("vakken/") + id),
                {{"_fl_meta_", meta("vakken")}, {"naam", DocumentValue(seedName(name))}, {"order", DocumentValue(order++)}});
  }
  environment.commit(local);

  backend::WriteBatch shared;
  shared.set(DocumentPath("permissies/" + std::string(kPermissionsID)),
             {{"naam", DocumentValue(seedName("ROLE"))}, {"default", defaultRights()}});
  shared.set(DocumentPath("tenants/" + key),
             {{"_fl_meta_", meta("tenant")}, {"tenant", DocumentValue(key)}, {"tenantId", DocumentValue(key)},
              {"titel", DocumentValue(std::string(kTenantTitle))}, {"emailWachtwoord", DocumentValue(true)}});
  // Named in another language than Dutch from the start: nothing to rename
  // later (names given in Dutch wait for a start in another language).
  if (const std::string language = L10n::sharedLanguage(); language != "nl" && speaksOwnSeedNames())
    shared.set(DocumentPath(std::string(kSeedNamesRecord)), seedNamesRecord(language));
  central.commit(shared);
  seedAdministration(central, environment);
}

bool LocalSignIn::hasUsers() {
  return backend_.trustedDatabase(kDefaultDatabase).count(backend::Query(backend::CollectionPath("localUsers")).limit(1)) > 0;
}

std::string LocalSignIn::createAccount(const std::string& name, const std::string& email, const std::string& password) {
  seed();
  auto& auth = backend_.auth();
  auto& central = backend_.trustedDatabase(kDefaultDatabase);
  auto& environment = backend_.trustedDatabase(kTenantKey);
  std::string uid;
  try {
    uid = auth.createUser(email, password).uid;
  } catch (const backend::BackendError& error) {
    // A creation that ended (the app killed) after its sign-in user and
    // before its records: the same address and password finish it, tried
    // as often as passwords are. Any other user of the address keeps it.
    if (error.code() != backend::BackendErrorCode::alreadyExists) throw;
    try {
      uid = verifyPassword(email, password);
    } catch (const backend::BackendError& refused) {
      if (refused.code() == backend::BackendErrorCode::unauthenticated) throw error;
      throw;
    }
    if (central.get(DocumentPath("localUsers/" + uid)).exists()) {
      auth.signOut();
      throw error;
    }
  }
  const JSONValue claims = JSONValue::object({{"medewerker", true}, {"admin", true}, {"badmin", true}});
  // Custom claims of an e-mail user are set through a custom-token sign-in
  // for the same uid; the user stays signed in.
  auth.signInWithCustomToken(backend_.createCustomToken(uid, claims));

  // The installation's own records of its users: only the backend writes
  // them. The user's record (localUsers, what hasUsers reads) comes last,
  // so that an account is made or, after a creation cut short, made again.
  const DocumentReference profile{environment.name(), "medewerkers/" + uid};
  const DocumentReference school{environment.name(), "scholen/" + std::string(kSchoolID)};
  backend::WriteBatch local;
  const auto [firstName, lastName] = nameParts(name);
  local.set(DocumentPath("medewerkers/" + uid),
            {{"_fl_meta_", meta("medewerkers")},
             {"naam", DocumentValue(name)},
             {"voornaam", DocumentValue(firstName)},
             {"achternaam", DocumentValue(lastName)},
             {"email", DocumentValue(email)},
             {"isDocent", DocumentValue(true)},
             {"hoofdvestiging", DocumentValue(school)},
             {"alleVestigingen", DocumentValue(DocumentValue::Array{DocumentValue(school)})}});
  local.update(DocumentPath("groepen/medewerkers"),
               {{backend::FieldPath("medewerkers"), DocumentValue(DocumentValue::Array{DocumentValue(profile)})}});
  environment.commit(local);

  backend::WriteBatch shared;
  shared.set(DocumentPath("localUsers/" + uid),
             {{"naam", DocumentValue(name)},
              {"email", DocumentValue(email)},
              {"claims", DocumentValue::fromJSON(claims)},
              {"tenant", DocumentValue(std::string(kTenantKey))}});
  shared.set(DocumentPath("accounts/" + uid),
             {{"_fl_meta_", meta("accounts")},
              {"displayName", DocumentValue(name)},
              {"email", DocumentValue(email)},
              {"tenant", DocumentValue(std::string(kTenantKey))},
              {"permissions", DocumentValue(DocumentReference{central.name(), "permissies/" + std::string(kPermissionsID)})}});
  central.commit(shared);
  return uid;
}

std::string LocalSignIn::verifyPassword(const std::string& email, const std::string& password) {
  std::string uid = backend_.auth().signInWithEmailAndPassword(email, password).uid;
  // An account its administrator disabled does not sign in, whatever its
  // password.
  if (const auto record = backend_.trustedDatabase(kDefaultDatabase).get(DocumentPath("accounts/" + uid));
      record.exists() && backend::isDisabledAccount(*record.data)) {
    backend_.auth().signOut();
    throw backend::BackendError(backend::BackendErrorCode::permissionDenied, "This account has been disabled.");
  }
  return uid;
}

namespace {

std::string lowerTrimmedAddress(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  std::string out(text.substr(first, last - first + 1));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const std::string* personText(const backend::DocumentSnapshot& document, const char* field) {
  const auto* value = document.get(backend::FieldPath(field));
  return value != nullptr ? value->stringValue() : nullptr;
}

// The ids of the schools a record references through these fields.
std::vector<std::string> personSchools(const backend::DocumentSnapshot& document, std::initializer_list<const char*> fields) {
  std::vector<std::string> out;
  const auto add = [&](const DocumentValue& value) {
    if (const auto* reference = value.referenceValue(); reference && reference->path.rfind("scholen/", 0) == 0)
      out.push_back(reference->path.substr(8));
  };
  for (const char* field : fields) {
    const auto* value = document.get(backend::FieldPath(field));
    if (value == nullptr) continue;
    if (const auto* list = value->arrayValue()) {
      for (const auto& element : *list) add(element);
    } else {
      add(*value);
    }
  }
  return out;
}

[[noreturn]] void refusePerson(backend::FunctionsErrorCode code, const char* message) {
  throw backend::FunctionsError(code, message);
}

}  // namespace

JSONValue LocalSignIn::setPersonPassword(const JSONValue& data, const backend::CallContext& context) {
  using backend::FunctionsErrorCode;
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("tenantId");
  if (!tenant || !backend::isValidDatabaseName(*tenant) || *tenant == "default")
    refusePerson(FunctionsErrorCode::invalidArgument, "A valid tenantId is required.");
  backend::requireCallerIn(context, *tenant);
  const bool board = context.claims.flag("badmin") == true || context.claims.flag("super") == true;
  if (!board && context.claims.flag("admin") != true)
    refusePerson(FunctionsErrorCode::permissionDenied, "Only an administrator lets people sign in.");
  const auto collection = data.string("collection");
  if (collection != std::optional<std::string>("medewerkers") && collection != std::optional<std::string>("leerlingen"))
    refusePerson(FunctionsErrorCode::invalidArgument, "collection is medewerkers or leerlingen.");
  const bool student = *collection == "leerlingen";
  // Only the school edition has students (and seeds their role).
  if (student && currentDesktopBrand() != DesktopBrand::school)
    refusePerson(FunctionsErrorCode::invalidArgument, "This edition has no students.");
  const auto personID = data.string("personId");
  if (!personID || !backend::isValidId(*personID) || personID->find('/') != std::string::npos)
    refusePerson(FunctionsErrorCode::invalidArgument, "A valid personId is required.");
  const auto password = data.string("password");
  if (!password || password->size() < kPersonPasswordLength || password->size() > 256)
    refusePerson(FunctionsErrorCode::invalidArgument, "The password must have 10 to 256 characters.");

  auto& environment = backend_.trustedDatabase(*tenant);
  const auto person = environment.get(DocumentPath(*collection + "/" + *personID), backend::Source::server, context.stop);
  const auto* locale = person.exists() ? personText(person, "_fl_meta_.locale") : nullptr;
  const auto* status = person.exists() ? personText(person, "_fl_meta_.status") : nullptr;
  if (!person.exists() || locale == nullptr || *locale != *tenant || status == nullptr || *status != "publish")
    refusePerson(FunctionsErrorCode::notFound, "No published person of the tenant has this id.");
  const std::string email = personText(person, "email") ? lowerTrimmedAddress(*personText(person, "email")) : std::string();
  if (email.empty()) refusePerson(FunctionsErrorCode::invalidArgument, "The person has no e-mail address.");
  if (!board) {
    // A school's administrator: only the people of their own schools.
    std::vector<std::string> own;
    const auto self = environment.query(backend::Query(backend::CollectionPath("medewerkers"))
                                            .whereEqualTo("email", DocumentValue(lowerTrimmedAddress(caller.email.value_or(""))))
                                            .limit(1),
                                        backend::Source::server, context.stop);
    if (!self.empty()) own = personSchools(self.documents.front(), {"hoofdvestiging", "alleVestigingen"});
    const auto theirs = personSchools(person, student ? std::initializer_list<const char*>{"school"}
                                                  : std::initializer_list<const char*>{"hoofdvestiging", "alleVestigingen"});
    const bool shared = std::any_of(theirs.begin(), theirs.end(), [&](const std::string& school) {
      return std::find(own.begin(), own.end(), school) != own.end();
    });
    if (!shared) refusePerson(FunctionsErrorCode::permissionDenied, "The person is of another school.");
  }
  std::string name = personText(person, "naam") ? *personText(person, "naam") : std::string();
  if (name.empty()) {
    for (const char* part : {"voornaam", "tussenvoegsel", "achternaam"})
      if (const auto* text = personText(person, part); text && !text->empty()) name += (name.empty() ? "" : " ") + *text;
  }
  if (name.empty()) name = email;
  const std::string role = student ? "leerling" : "medewerker";
  const JSONValue claims = JSONValue::object({{role, true}});

  auto& central = backend_.trustedDatabase(kDefaultDatabase);
  const auto users = central.query(
      backend::Query(backend::CollectionPath("localUsers")).whereEqualTo("email", DocumentValue(email)).limit(1),
      backend::Source::server, context.stop);
  std::string uid;
  if (!users.empty()) {
    const auto& user = users.documents.front();
    // The installation's own account, and the users of another tenant,
    // keep their passwords.
    const auto* userTenant = personText(user, "tenant");
    if (!user.data->contains("aangemaaktDoor") || userTenant == nullptr || *userTenant != *tenant)
      refusePerson(FunctionsErrorCode::permissionDenied, "This account keeps its own password.");
    uid = user.id();
    try {
      backend_.setUserPassword(uid, *password, claims);
    } catch (const backend::BackendError& error) {
      throw backend::FunctionsError(FunctionsErrorCode::failedPrecondition, error.what());
    }
  } else {
    try {
      uid = backend_.addPasswordUser(email, *password, claims);
    } catch (const backend::BackendError& error) {
      if (error.code() == backend::BackendErrorCode::alreadyExists)
        refusePerson(FunctionsErrorCode::alreadyExists, "Another user of this installation has this e-mail address.");
      refusePerson(FunctionsErrorCode::invalidArgument, "The e-mail address or password cannot be used.");
    }
  }

  backend::WriteBatch shared;
  shared.set(DocumentPath("localUsers/" + uid), {{"naam", DocumentValue(name)},
                                                 {"email", DocumentValue(email)},
                                                 {"claims", DocumentValue::fromJSON(claims)},
                                                 {"tenant", DocumentValue(*tenant)},
                                                 {"aangemaaktDoor", DocumentValue(caller.uid)}});
  shared.setMerge(DocumentPath("accounts/" + uid),
                  {{"_fl_meta_", meta("accounts", *tenant)},
                   {"displayName", DocumentValue(name)},
                   {"email", DocumentValue(email)},
                   {"tenant", DocumentValue(*tenant)},
                   {"permissions", DocumentValue(DocumentReference{central.name(), "permissies/" + role})}});
  central.commit(shared);
  backend::WriteBatch local;
  local.update(DocumentPath(*collection + "/" + *personID), {{backend::FieldPath("heeftAccount"), DocumentValue(true)}});
  environment.commit(local);
  return JSONValue::object({{"success", true}, {"uid", uid}});
}

JSONValue LocalSignIn::publicTenants() {
  return JSONValue::object(
      {{"tenants", JSONValue::array({JSONValue::object({{"tenant", std::string(kTenantKey)},
                                                        {"tenantId", std::string(kTenantKey)},
                                                        {"titel", std::string(kTenantTitle)},
                                                        {"inlogMethodes", JSONValue::array({"emailWachtwoord"})},
                                                        {"emailWachtwoord", hasUsers()}})})}});
}

std::string LocalSignIn::issueCode(const std::string& uid, const std::string& challenge) {
  const std::string code = randomCode();
  std::lock_guard lock(mutex_);
  const auto now = clock_.steadyNow();
  std::erase_if(codes_, [&](const auto& entry) { return entry.second.expires <= now; });
  codes_[code] = PendingCode{uid, challenge, now + kCodeLifetime};
  return code;
}

JSONValue LocalSignIn::claimsOf(const std::string& uid) {
  const auto record = backend_.trustedDatabase(kDefaultDatabase).get(DocumentPath("localUsers/" + uid));
  if (const auto* claims = record.get(backend::FieldPath("claims")); claims && claims->mapValue()) return claims->toJSON();
  return JSONValue::object();
}

JSONValue LocalSignIn::redeem(const std::string& code, const std::string& verifier) {
  PendingCode pending;
  {
    std::lock_guard lock(mutex_);
    const auto it = codes_.find(code);
    if (it == codes_.end())
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "Unknown or used code.");
    pending = it->second;
    codes_.erase(it);
  }
  if (pending.expires <= clock_.steadyNow())
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "The code has expired.");
  if (!sameBytes(pkceChallenge(verifier), pending.challenge))
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "The verifier does not match.");
  return JSONValue::object({{"customToken", backend_.createCustomToken(pending.uid, claimsOf(pending.uid))},
                            {"tenantId", std::string(kTenantKey)}});
}

void LocalSignIn::registerHandlers(backend::LocalFunctions& functions) {
  functions.registerHandler("redeemDesktopLoginCode", [this](const JSONValue& data, const backend::CallContext&) {
    const auto code = data.string("code");
    const auto verifier = data.string("verifier");
    if (!code || !verifier)
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "code and verifier are required.");
    return redeem(*code, *verifier);
  });
  functions.registerHandler("registerDesktopUse", [this](const JSONValue& data, const backend::CallContext& context) {
    backend::requireCaller(context);
    const auto tenant = data.string("tenant");
    if (!tenant) throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "tenant is required.");
    backend::requireCallerIn(context, *tenant);
    backend::WriteBatch batch;
    batch.setMerge(DocumentPath("desktopGebruik/" + context.user->uid),
                   {{"tenant", DocumentValue(*tenant)}, {"laatsteGebruik", DocumentValue::serverTimestamp()}});
    backend_.trustedDatabase(kDefaultDatabase).commit(batch);
    return JSONValue::object({{"success", true}});
  });
  functions.registerHandler("setLocalPersonPassword", [this](const JSONValue& data, const backend::CallContext& context) {
    return setPersonPassword(data, context);
  });
  functions.registerHandler("getMijnLesgroepen", [this](const JSONValue& data, const backend::CallContext& context) {
    backend::requireCaller(context);
    const std::string tenant = data.string("tenantId").value_or(std::string(kTenantKey));
    backend::requireCallerIn(context, tenant);
    if (tenant != kTenantKey) return JSONValue::object({{"lesgroepIds", JSONValue::array()}});
    auto& environment = backend_.database(tenant);
    const auto groups = environment.query(
        backend::Query(backend::CollectionPath("lesgroepen"))
            .whereArrayContains("accounts", DocumentValue(DocumentReference{environment.name(), "accounts/" + context.user->uid})));
    JSONValue ids = JSONValue::array();
    for (const auto& group : groups.documents) ids.push_back(group.id());
    return JSONValue::object({{"lesgroepIds", std::move(ids)}});
  });
}

}  // namespace corvane::foundation
