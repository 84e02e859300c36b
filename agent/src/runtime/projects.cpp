// Approved work folders (device-wide), the default work folder, and the
// local projects of an account with their chat links.
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "../hashing.h"
#include "../json_read.h"
#include "../text_units.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/unicode.h"
#include "command_json.h"

namespace corvane::agent {

using core::JSONValue;
using core::SQLRow;

namespace {

// stat() follows symbolic links, so a link to a folder counts as one. Any failure, such as a
// missing path or a denied lookup, reads as "not a directory".
bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `path` is `folder` itself or lies inside it.
bool isInside(const std::string& path, const std::string& folder) {
  // Both paths are compared as plain text, so they must already be canonical. The added slash
  // makes the match end at a path component: for folder "/w/app" the prefix is "/w/app/", which
  // accepts "/w/app/src" and rejects "/w/apple". For "/" no second slash is added, since "//"
  // would match nothing below it.
  if (path == folder) return true;
  const std::string prefix = (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool isProjectID(const std::string& id) {
  // Accepts 1 to 64 bytes of ASCII letters, digits and hyphens. The ranges are spelled out so that
  // the result doesn't depend on the process locale, as isalnum() would.
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The order a file manager shows names in: without case, digits by their
// numeric value, by the user's locale. Falls back to byte order should ICU
// have no collator.
class NameOrder {
 public:
  NameOrder() {
    UErrorCode status = U_ZERO_ERROR;
    // Under the C or POSIX locale ICU's default collates like byte order,
    // upper case first; a file manager never sorts that way.
    icu::Locale locale = icu::Locale::getDefault();
    const std::string_view variant = locale.getVariant();
    if (variant == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
      locale = icu::Locale::getRoot();
    }
    // With a failed status the collator is dropped, and less() then compares bytes for the life of
    // this object.
    collator_.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
      collator_.reset();
      return;
    }
    // Secondary strength ignores case but still tells accents apart, so "Work" and "work" tie
    // while "resume" and "résumé" don't. Numeric collation reads digit runs as numbers, which puts
    // "Part 2" before "Part 10".
    collator_->setStrength(icu::Collator::SECONDARY);
    collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }

  bool less(const std::string& a, const std::string& b) const {
    if (!collator_) return a < b;
    // Comparing goes through the one shared collator, so the lock covers the whole compareUTF8()
    // call and sorts on different threads take turns here.
    std::lock_guard guard(lock_);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator_->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a < b;
    return result == UCOL_LESS;
  }

 private:
  mutable std::mutex lock_;  // ICU collators are not safe to share unguarded
  std::unique_ptr<icu::Collator> collator_;
};

const NameOrder& nameOrder() {
  // Built on the first call, which C++ guarantees happens once even with several threads. The
  // locale is read at that moment, so a later change of the default locale doesn't alter the
  // order.
  static const NameOrder order;
  return order;
}

std::vector<std::string> folderList(const std::optional<std::string>& text) {
  // An absent column reads as an empty list. Text that doesn't parse, or parses to something other
  // than an array, gives the same result, so a damaged row shows up as a project without folders
  // instead of failing the whole listing.
  const auto parsed = JSONValue::tryParse(text.value_or("[]"));
  std::vector<std::string> out;
  if (!parsed || !parsed->isArray()) return out;
  for (const JSONValue& element : *parsed->arrayValue()) {
    const std::string* s = element.stringValue();
    // One element of the wrong type discards the folders already collected: ["/a", 5] gives an
    // empty list, not "/a" alone.
    if (s == nullptr) return {};  // not an array of strings: no folders
    out.push_back(*s);
  }
  return out;
}

}  // namespace

namespace detail {
// Calling this early builds the collator ahead of time, so the first project listing doesn't have
// to pay for loading the collation data.
void prepareNameOrder() { (void)nameOrder(); }
}  // namespace detail

std::optional<std::string> canonicalDirectoryPath(const std::string& path) {
  std::string expanded = path;
  // Only "~" and "~/..." are expanded. With HOME set to "/home/u", "~/src" becomes "/home/u" plus
  // "/src". A form such as "~bob/src" is left as it stands and resolved like any other relative
  // path.
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    expanded = std::string(home) + path.substr(1);
  }
  // The C calls below stop at the first NUL byte, so a string with one inside would be resolved as
  // a shorter, different path. It is rejected here instead.
  if (expanded.empty() || expanded.find('\0') != std::string::npos) return std::nullopt;
  char resolved[PATH_MAX];
  // realpath() follows symbolic links, removes "." and ".." and fails for a path that doesn't
  // exist. Approved folders are stored in this form, which is what lets the other methods compare
  // them as plain strings.
  if (::realpath(expanded.c_str(), resolved) == nullptr) return std::nullopt;
  std::string out(resolved);
  if (!isDirectory(out)) return std::nullopt;
  return out;
}

// ---- DesktopProject --------------------------------------------------------

JSONValue DesktopProject::toJSON() const {
  return JSONValue::object({{"id", id},
                            {"name", name},
                            {"folders", detail::stringArray(folders)},
                            {"primaryFolder", primaryFolder},
                            {"instructions", instructions},
                            {"createdAt", JSONValue(createdAt)},
                            {"updatedAt", JSONValue(updatedAt)},
                            {"chatIds", detail::stringArray(chatIds)}});
}

DesktopProject DesktopProject::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "DesktopProject");
  DesktopProject p;
  p.id = r.string("id");
  p.name = r.string("name");
  p.folders = r.stringList("folders");
  p.primaryFolder = r.string("primaryFolder");
  p.instructions = r.string("instructions");
  p.createdAt = r.integer("createdAt");
  p.updatedAt = r.integer("updatedAt");
  p.chatIds = r.stringList("chatIds");
  return p;
}

std::size_t DesktopProject::hash() const noexcept {
  return detail::FieldHasher()
      .add(id)
      .add(name)
      .add(folders)
      .add(primaryFolder)
      .add(instructions)
      .add(createdAt)
      .add(updatedAt)
      .add(chatIds)
      .value();
}

// ---- Approved folders ---------------------------------------------------------

std::vector<std::string> RuntimeStore::allowedRoots() {
  std::vector<std::string> roots;
  for (const SQLRow& row : db_->query("SELECT path FROM allowed_roots ORDER BY approved_at, rowid")) {
    const auto path = row.string("path");
    if (!path) continue;
    if (!isDirectory(*path)) {
      // Reading the list also prunes it: a folder that was deleted or isn't mounted right now
      // loses its approval for good and has to be approved again when it returns. Every method
      // that calls allowedRoots() can therefore write to the database.
      db_->execute("DELETE FROM allowed_roots WHERE path = ?", {*path});
      continue;
    }
    roots.push_back(*path);
  }
  return roots;
}

std::string RuntimeStore::approveRoot(const std::string& path) {
  const auto canonical = canonicalDirectoryPath(path);
  if (!canonical) throw ProjectError(ProjectError::kFolderMissing);
  // The test runs on the resolved path, so "/usr/.." or a link to "/" is refused as well.
  // Approving "/" would make isInside() true for every absolute path.
  if (*canonical == "/") throw ProjectError(ProjectError::kWholeDisk);
  db_->execute("INSERT OR IGNORE INTO allowed_roots(path, approved_at) VALUES (?, ?)",
               {*canonical, nowMillis()});
  // Callers should keep the returned path rather than their own input, because setDefaultRoot()
  // and saveProject() look for an exact match with the stored text.
  return *canonical;
}

void RuntimeStore::removeRoot(const std::string& path) {
  // The path is matched as given, without resolving it. This still works for a folder that no
  // longer exists, which canonicalDirectoryPath() would refuse.
  db_->execute("DELETE FROM allowed_roots WHERE path = ?", {path});
  const auto stored = setting(std::string(kDefaultRootSetting));
  if (stored && *stored == path) {
    // Runs after the delete, so the removed folder can't be picked again. The earliest approved
    // folder that is left becomes the default, and with none left the setting is cleared.
    const auto roots = allowedRoots();
    setSetting(std::string(kDefaultRootSetting),
               roots.empty() ? std::nullopt : std::optional<std::string>(roots.front()));
  }
}

std::optional<std::string> RuntimeStore::defaultRoot() {
  const auto roots = allowedRoots();
  const auto stored = setting(std::string(kDefaultRootSetting));
  // The stored default counts only while it is still an approved, existing folder. Otherwise the
  // earliest approval stands in, without the setting being rewritten.
  if (stored && std::find(roots.begin(), roots.end(), *stored) != roots.end()) return stored;
  if (roots.empty()) return std::nullopt;
  return roots.front();
}

void RuntimeStore::setDefaultRoot(const std::string& path) {
  const auto roots = allowedRoots();
  if (std::find(roots.begin(), roots.end(), path) == roots.end()) {
    throw ProjectError(ProjectError::kNotApproved);
  }
  setSetting(std::string(kDefaultRootSetting), path);
}

std::optional<std::string> RuntimeStore::approvedRoot(const std::string& containing) {
  // The path is resolved before the comparison, so a link inside an approved folder that leads
  // outside it gives no match. A path that isn't an existing directory, a plain file included,
  // gives nothing either.
  const auto canonical = canonicalDirectoryPath(containing);
  if (!canonical) return std::nullopt;
  for (const std::string& root : allowedRoots()) {
    // Where approved folders overlap, the one approved first wins, not the deepest. With "/w"
    // approved before "/w/app", a lookup of "/w/app/src" returns "/w".
    if (isInside(*canonical, root)) return root;
  }
  return std::nullopt;
}

// ---- Projects -------------------------------------------------------------------

std::optional<DesktopProject> RuntimeStore::projectFromRow(const SQLRow& row) {
  DesktopProject p;
  const auto id = row.string("id");
  if (!id) return std::nullopt;
  p.id = *id;

  const auto nameBytes = row.data("name");
  if (!nameBytes) return std::nullopt;
  // In a volatile store, a name that can't be opened makes the row absent, and desktopProjects()
  // then leaves that project out of its list.
  if (isVolatile()) {
    const auto text = openText(nameBytes);
    if (!text) return std::nullopt;
    p.name = *text;
  } else {
    p.name = *openText(nameBytes);  // keyed: throws rather than returning absent
  }

  p.folders = folderList(row.string("folders"));

  // The newest links come first and the list stops at kProjectChatLimit, so chatIds may be shorter
  // than the full set of linked chats. Don't use it to decide whether a chat belongs to a project;
  // project() asks the link table for that.
  for (const SQLRow& link : db_->query(
           "SELECT chat_id FROM project_chats WHERE project_id = ? ORDER BY linked_at DESC LIMIT ?",
           {p.id, kProjectChatLimit})) {
    if (auto chat = link.string("chat_id")) p.chatIds.push_back(std::move(*chat));
  }

  if (auto primary = row.string("primary_folder")) {
    p.primaryFolder = std::move(*primary);
  } else if (!p.folders.empty()) {
    // saveProject() writes the primary folder at the front of the list, so the first entry is the
    // right substitute when the column is null.
    p.primaryFolder = p.folders.front();
  }

  p.instructions = openText(row.data("instructions")).value_or("");
  p.createdAt = row.integer("created_at").value_or(0);
  p.updatedAt = row.integer("updated_at").value_or(0);
  return p;
}

std::vector<DesktopProject> RuntimeStore::desktopProjects(const AccountScope& scope) {
  std::vector<DesktopProject> projects;
  for (const SQLRow& row :
       db_->query("SELECT * FROM projects WHERE uid = ? AND locale = ? AND environment = ?",
                  {scope.uid, scope.locale, scope.env})) {
    if (auto p = projectFromRow(row)) projects.push_back(std::move(*p));
  }
  const NameOrder& order = nameOrder();
  // Names are sealed in the database, so SQL can't sort them; they are ordered here once opened.
  // The stable sort keeps names that tie, such as "Work" and "work", in the order the query
  // returned them.
  std::stable_sort(projects.begin(), projects.end(),
                   [&](const DesktopProject& a, const DesktopProject& b) {
                     return order.less(a.name, b.name);
                   });
  return projects;
}

DesktopProject RuntimeStore::saveProject(const std::optional<std::string>& id,
                                         const std::string& name,
                                         const std::vector<std::string>& folders,
                                         const std::string& primaryFolder,
                                         const std::string& instructions,
                                         const AccountScope& scope) {
  const std::string trimmed(detail::trimWhitespaceAndNewlines(name));
  // The limit applies after trimming, and a name made of whitespace alone has length 0 and is
  // refused. The trimmed form is also what gets stored.
  const std::size_t nameLength = detail::characterCount(trimmed);
  if (nameLength < 1 || nameLength > kProjectNameLimit) throw ProjectError(ProjectError::kBadName);
  if (detail::characterCount(instructions) > kProjectInstructionsLimit) {
    throw ProjectError(ProjectError::kInstructionsTooLong);
  }

  std::vector<std::string> unique;
  for (const std::string& folder : folders) {
    // Repeats are dropped before counting, so listing a folder twice doesn't use up the limit. The
    // first occurrence keeps its place.
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(folder);
  }
  if (unique.empty() || unique.size() > kProjectFolderLimit) {
    throw ProjectError(ProjectError::kFolderCount);
  }

  const auto roots = allowedRoots();
  for (const std::string& folder : unique) {
    // Each folder has to be an approved folder itself, in its exact stored spelling. With only
    // "/w" approved, "/w/app" is refused although it lies inside.
    if (std::find(roots.begin(), roots.end(), folder) == roots.end()) {
      throw ProjectError(ProjectError::folderNotApproved(folder));
    }
  }
  for (const std::string& a : unique) {
    // Tests each ordered pair, so the nesting is found whichever of the two folders comes first in
    // the list.
    for (const std::string& b : unique) {
      if (a != b && isInside(b, a)) throw ProjectError(ProjectError::kNested);
    }
  }
  if (std::find(unique.begin(), unique.end(), primaryFolder) == unique.end()) {
    throw ProjectError(ProjectError::kPrimaryNotAFolder);
  }

  // Moves the primary folder to the front and keeps the others in order: folders A, B, C with
  // primary B are stored as B, A, C.
  std::vector<std::string> ordered{primaryFolder};
  for (const std::string& folder : unique) {
    if (folder != primaryFolder) ordered.push_back(folder);
  }

  if (id && !isProjectID(*id)) throw ProjectError(ProjectError::kInvalidProject);
  const std::string projectID = id ? *id : ids_.next();
  const std::string folderText = detail::stringArray(ordered).jsonString(false);
  const std::int64_t now = nowMillis();

  // The existence check, the write and the read-back land together: a
  // failure anywhere leaves the project as it was.
  return db_->transaction([&] {
    // The upsert below conflicts on the id alone. Without this check, an id belonging to another
    // account, locale or environment would have its row overwritten from this scope.
    if (id && !db_->queryOne(
                  "SELECT id FROM projects WHERE id = ? AND uid = ? AND locale = ? AND environment = ?",
                  {projectID, scope.uid, scope.locale, scope.env})) {
      throw ProjectError(ProjectError::kProjectGone);
    }
    core::Bytes sealedName = sealText(trimmed);
    core::Bytes sealedInstructions = sealText(instructions);
    // On an update, created_at and the three scope columns keep their old values, because the
    // conflict clause doesn't name them. Passing `now` for both times therefore sets the creation
    // time of new rows only.
    db_->execute(
        "INSERT INTO projects(id, uid, locale, environment, name, folders, primary_folder, "
        "instructions, created_at, updated_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, folders = excluded.folders, "
        "primary_folder = excluded.primary_folder,\n"
        "  instructions = excluded.instructions, updated_at = excluded.updated_at",
        {projectID, scope.uid, scope.locale, scope.env, std::move(sealedName), folderText,
         primaryFolder, std::move(sealedInstructions), now, now});
    // Reading back through the normal listing returns what later callers will see, with the linked
    // chats and the original creation time. Throwing from here undoes the write.
    for (DesktopProject& p : desktopProjects(scope)) {
      if (p.id == projectID) return std::move(p);
    }
    throw ProjectError(ProjectError::kProjectGone);
  });
}

bool RuntimeStore::deleteProject(const std::string& id, const AccountScope& scope) {
  // False means that no project with this id exists in this scope, which covers an id that belongs
  // to another account.
  return db_->execute(
             "DELETE FROM projects WHERE id = ? AND uid = ? AND locale = ? AND environment = ?",
             {id, scope.uid, scope.locale, scope.env}) > 0;
}

void RuntimeStore::setProject(const std::optional<std::string>& projectID,
                              const std::string& chatId, const AccountScope& scope) {
  // Unlink and link in one transaction, so a failing link leaves the chat
  // in its old project. A project that is gone is the caller's mistake, not
  // a failure: the chat then stays in no project, as asked to leave its old one.
  const bool gone = db_->transaction([&] {
    db_->execute(
        "DELETE FROM project_chats WHERE uid = ? AND locale = ? AND environment = ? AND chat_id = ?",
        {scope.uid, scope.locale, scope.env, chatId});
    if (!projectID) return false;
    if (!db_->queryOne(
            "SELECT id FROM projects WHERE id = ? AND uid = ? AND locale = ? AND environment = ?",
            {*projectID, scope.uid, scope.locale, scope.env})) {
      // Returns a flag instead of throwing, because an exception inside the transaction would also
      // bring back the link deleted above. The error is raised after the commit.
      return true;
    }
    db_->execute(
        "INSERT INTO project_chats(project_id, chat_id, uid, locale, environment, linked_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {*projectID, chatId, scope.uid, scope.locale, scope.env, nowMillis()});
    return false;
  });
  if (gone) throw ProjectError(ProjectError::kProjectGone);
}

std::optional<DesktopProject> RuntimeStore::project(const std::string& chatId,
                                                    const AccountScope& scope) {
  const auto row = db_->queryOne(
      "SELECT project_id FROM project_chats WHERE uid = ? AND locale = ? AND environment = ? AND "
      "chat_id = ?",
      {scope.uid, scope.locale, scope.env, chatId});
  if (!row) return std::nullopt;
  const auto projectID = row->string("project_id");
  if (!projectID) return std::nullopt;
  // Only projects of the same scope are searched, so a link whose project is missing or can't be
  // read gives no result rather than an error.
  for (DesktopProject& p : desktopProjects(scope)) {
    if (p.id == *projectID) return std::move(p);
  }
  return std::nullopt;
}

// ---- Command rule tokens --------------------------------------------------------

core::Bytes RuntimeStore::sealedTokenList(const std::vector<std::string>& tokens) const {
  return sealEncoded(detail::stringArray(tokens));
}

std::optional<std::vector<std::string>> RuntimeStore::openTokenList(
    const std::optional<core::Bytes>& data) const {
  // An absent value is passed on as absent, but a value of the wrong shape throws. This is
  // stricter than folderList(), which turns bad data into an empty list: here a rule can't
  // silently lose its tokens.
  const auto value = openDecoded(data);
  if (!value) return std::nullopt;
  const JSONValue::Array* elements = value->arrayValue();
  if (elements == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, "CommandRule", "tokens",
                      "CommandRule \"tokens\": expected an array of strings");
  }
  std::vector<std::string> tokens;
  tokens.reserve(elements->size());
  for (const JSONValue& e : *elements) {
    const std::string* s = e.stringValue();
    if (s == nullptr) {
      throw DecodeError(DecodeErrorCode::wrongType, "CommandRule", "tokens",
                        "CommandRule \"tokens\": expected an array of strings");
    }
    tokens.push_back(*s);
  }
  return tokens;
}

}  // namespace corvane::agent
