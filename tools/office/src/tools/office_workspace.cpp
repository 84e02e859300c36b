/*
 * Maps the paths a tool receives to real locations inside the approved folders, and reads, creates
 * and replaces files there. A path first goes through resolve, then through a check for a new, an
 * existing or a chat-owned file. The later open starts from a folder handle and follows no link,
 * so a change on disk after the check is still noticed. create verifies, locks, writes and records
 * a file; that record is what later lets ownedFileURL offer the same path for replacement.
 * Failures leave as exceptions with a Dutch message, except in the two record methods, which
 * swallow them.
 */
#include "corvane/office/tools/office_workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/base64.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/core/sha.h"
#include "corvane/core/uuid.h"
#include "corvane/files/root_policy.h"
#include "corvane/files/trash.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools_office_error.h"
#include "tools/office_failure.h"

namespace corvane::office {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoWorkFolder = "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.";
constexpr std::string_view kUseAbsolute = "Gebruik een absoluut werkmappad, bijvoorbeeld /voorstel.docx.";
// Used for a path whose own text holds ".." or "~"; the next message is for one whose resolved
// location falls outside.
constexpr std::string_view kStayInside = "Het pad moet binnen de actieve werkmap blijven.";
constexpr std::string_view kOutsideAllowedFolders = "Bestandspad valt buiten de expliciet toegestane mappen.";

using detail::fail;

std::string alreadyExists(std::string_view name) {
  return "Er bestaat al een bestand " + std::string(name) +
         "; de app overschrijft geen bestanden. Kies een nieuwe naam.";
}

using Descriptor = files::FileDescriptor;

// Follows all links and needs the path to exist; any error gives nullopt.
std::optional<fs::path> realPathOf(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

// Compares whole names, not just characters: "/work/a" is inside "/work", but "/work2" is not,
// because the character after the prefix must be a slash. A base of "/" already ends in that slash
// and needs its own case. Both paths should be real ones, since links and ".." are not resolved
// here.
bool isInside(const fs::path& path, const fs::path& base) {
  const std::string p = path.string();
  const std::string b = base.string();
  if (p == b) return true;
  if (b == "/") return !p.empty() && p.front() == '/';
  return p.size() > b.size() && p.compare(0, b.size(), b) == 0 && p[b.size()] == '/';
}

// The approved folder (the work folder or a project folder) that holds the
// real location `real`.
std::optional<fs::path> baseOf(const agent::Workspace& workspace, const fs::path& real) {
  if (isInside(real, workspace.root())) return workspace.root();
  for (const auto& [name, folder] : workspace.mounts()) {
    if (isInside(real, folder)) return folder;
  }
  return std::nullopt;
}

// The folder `realFolder` opened beneath its approved folder, one name at a
// time, following no link: a folder swapped for a link since it was
// resolved is refused as outside.
Descriptor openFolder(const agent::Workspace& workspace, const fs::path& realFolder) {
  const auto base = baseOf(workspace, realFolder);
  if (!base) fail(kOutsideAllowedFolders);
  try {
    // With base /work and folder /work/a/b the part opened is "a/b". O_PATH gives a handle that
    // serves as the starting point for the *at calls but cannot be read itself.
    agent::Workspace::OpenFile folder =
        agent::Workspace::openBeneath(*base, realFolder.lexically_relative(*base), O_PATH | O_DIRECTORY);
    // The duplicate belongs to the returned Descriptor, so it stays open independently of folder,
    // which ends with this block.
    Descriptor out(::dup(folder.fd()));
    if (!out.valid()) fail(kOutsideAllowedFolders);
    return out;
  } catch (const agent::ToolFailure&) {
    fail(kOutsideAllowedFolders);
  }
}

// A write may take only part of the data, so it continues from done; a call interrupted by a
// signal is repeated. A result of zero counts as failure, as it would otherwise loop forever.
bool writeAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates `name` in the open folder exclusively (never through a link) and
// writes the bytes; on a failure after the create the file is removed.
void writeEntry(int folder, const std::string& name, std::string_view data) {
  Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.valid()) {
    // Saved at once, because building the message can change errno. EEXIST also covers a link at
    // the name, since O_EXCL does not follow one.
    const int error = errno;
    if (error == EEXIST || error == ELOOP) fail(alreadyExists(name));
    fail("Het bestand kon niet worden aangemaakt (" + officeSystemErrorText(error) + ").");
  }
  const bool written = writeAll(file.get(), data);
  // Taken before the close, which may set errno itself. When both steps fail, the write error is
  // the one reported.
  int error = errno;
  // Closed by hand because some file systems report a failed write only at this point. release
  // gives up ownership first, so the descriptor is not closed a second time.
  const bool closed = ::close(file.release()) == 0;
  if (!closed && written) error = errno;
  if (!written || !closed) {
    ::unlinkat(folder, name.c_str(), 0);
    throw ToolsOfficeError("Het bestand kon niet worden aangemaakt (" + officeSystemErrorText(error) + ").");
  }
}

// Decodes %XX escapes in an image path: "a%20b.png" becomes "a b.png". One malformed escape, as in
// "100%.png", returns the whole text as it was, so a name with a plain percent sign still works.
std::string percentDecoded(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() + 0 || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) return text;
    out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
    i += 2;
  }
  // Only a decoding that gives valid UTF-8 is taken.
  const icu::UnicodeString check = icu::UnicodeString::fromUTF8(out);
  // ICU puts replacement characters in place of ill-formed bytes, so the round trip differs
  // exactly when the decoded bytes are not valid UTF-8. "%FF" therefore stays "%FF".
  std::string round;
  check.toUTF8String(round);
  return round == out ? out : text;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Refuses, with its own text, a location that is or lies inside one of the
// home folder's secret-holding paths when the work folder holds them.
void refuseHomeSecret(const agent::Workspace& workspace, const fs::path& location) {
  const std::vector<std::string> secrets = core::secretPathsInside(workspace.root().string());
  // Tested twice: the written location also catches a name that does not exist yet, and the real
  // location catches a link that leads to a secret path.
  if (core::isSecretPath(secrets, location.lexically_normal().string())) fail(core::kSecretHomePathRefusal);
  if (const auto real = realPathOf(location); real && core::isSecretPath(secrets, real->string()))
    fail(core::kSecretHomePathRefusal);
}

}  // namespace

// Returns a string of its own, as a later strerror call may overwrite the text behind the pointer.
std::string officeSystemErrorText(int error) { return std::strerror(error); }

// Refuses to exist without a work folder, which is why workspace() can dereference without a
// check. Only a reference to the context is kept, so the context has to outlive this object.
OfficeWorkspace::OfficeWorkspace(agent::ToolContext& context, Trash trashOverride)
    : context_(context), trashOverride_(std::move(trashOverride)) {
  if (!context_.workspace()) fail(kNoWorkFolder);
}

const agent::Workspace& OfficeWorkspace::workspace() const { return *context_.workspace(); }

const fs::path& OfficeWorkspace::root() const { return workspace().root(); }

// Turns a path as the tool received it into a location on disk. Backslashes count as slashes and
// empty names are dropped, so "\map\\brief.docx" is read as "/map/brief.docx". The path is
// relative to the workspace even though it starts with a slash. A NUL is refused because the
// system calls would cut the name off there.
fs::path OfficeWorkspace::resolve(std::string_view path) const {
  if (path.empty() || (path.front() != '/' && path.front() != '\\') || path.find('\0') != std::string_view::npos)
    fail(kUseAbsolute);
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& piece : pieces) {
    // Only a whole name is refused; "a..b" and "~notes" pass.
    if (piece == ".." || piece == "~") fail(kStayInside);
  }
  std::string virtualPath;
  for (const auto& piece : pieces) virtualPath += "/" + piece;
  if (virtualPath.empty()) virtualPath = "/";
  // Done before the workspace resolves anything, so a secret location gets its own message. The
  // leading slash is removed because joining an absolute path with operator/ would discard root().
  refuseHomeSecret(workspace(), virtualPath == "/" ? root() : root() / virtualPath.substr(1));
  try {
    return workspace().resolve(virtualPath).url.lexically_normal();
  } catch (const std::exception&) {
    // A link at the last name that leads nowhere is still a name that is
    // taken: it is reported as an existing file, never followed.
    if (pieces.empty()) fail(kOutsideAllowedFolders);
    // Resolves everything but the last name, so the entry itself can be looked at without
    // following it.
    std::string parent;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) parent += "/" + pieces[i];
    fs::path folder;
    try {
      folder = workspace().resolve(parent.empty() ? "/" : parent).url.lexically_normal();
    } catch (const std::exception&) {
      fail(kOutsideAllowedFolders);
    }
    const fs::path entry = folder / pieces.back();
    struct ::stat status {};
    // lstat sees the link itself, and the failed realPathOf shows that its target is missing.
    // newFileURL then reports the returned entry as taken, and existingFileURL as not found.
    // Anything else that did not resolve is refused.
    if (::lstat(entry.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && !realPathOf(entry)) return entry;
    fail(kOutsideAllowedFolders);
  }
}

// Checks that a file may be created at the path and returns the target on the real parent folder.
// The parent must exist, as no folders are made here. A free name is only a finding of this
// moment; the exclusive create in writeEntry settles it.
fs::path OfficeWorkspace::newFileURL(std::string_view path) const {
  const fs::path url = resolve(path);
  const std::string missing =
      "De map voor " + std::string(path) + " bestaat niet; maak die eerst of kies een bestaande map.";
  if (!url.has_filename()) fail(kOutsideAllowedFolders);
  const auto parent = realPathOf(url.parent_path());
  std::error_code error;
  if (!parent || !fs::is_directory(*parent, error)) fail(missing);
  if (!workspace().virtualPath(*parent)) fail(kOutsideAllowedFolders);
  const fs::path target = *parent / url.filename();
  struct ::stat status {};
  // lstat instead of stat, so that a link without a target counts as taken too.
  if (::lstat(target.c_str(), &status) == 0) fail(alreadyExists(path));
  return target;
}

// Returns the location with all links resolved. openExisting depends on that, since it refuses a
// link at the last name, and a link is acceptable only if its real target lies in an approved
// folder.
fs::path OfficeWorkspace::existingFileURL(std::string_view path) const {
  const fs::path url = resolve(path);
  const auto real = realPathOf(url);
  std::error_code error;
  if (!real || !fs::exists(*real, error) || fs::is_directory(*real, error))
    fail("Bestand niet gevonden: " + std::string(path));
  if (!workspace().virtualPath(*real)) fail(kOutsideAllowedFolders);
  return *real;
}

// Decides between replacing and creating. A file this chat created that is still there gives its
// real path. A free name gives nullopt, also when the recorded file has since been deleted. A name
// taken by any other file throws.
std::optional<fs::path> OfficeWorkspace::ownedFileURL(std::string_view path) const {
  const fs::path url = resolve(path);
  struct ::stat status {};
  if (wasCreatedInChat(url) && ::stat(url.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    return existingFileURL(path);
  }
  // Called for its refusals; the path it returns is not needed here.
  newFileURL(path);
  return std::nullopt;
}

// Without a store or on a database error the answer is false, so ownedFileURL treats an existing
// file as somebody else's and refuses it instead of replacing it.
bool OfficeWorkspace::wasCreatedInChat(const fs::path& url) const noexcept {
  agent::RuntimeStore* store = context_.store();
  if (store == nullptr) return false;
  try {
    const auto& scope = context_.scope();
    return store->db()
        .queryOne(
            "SELECT 1 AS found FROM created_files WHERE uid = ? AND locale = ? AND environment = ? "
            "AND chat_id = ? AND path_hash = ?",
            {scope.account.uid, scope.account.locale, scope.account.env, scope.chatId,
             core::sha256Hex(url.lexically_normal().string())})
        .has_value();
  } catch (...) {
    return false;
  }
}

void OfficeWorkspace::recordCreated(const fs::path& url) const noexcept {
  agent::RuntimeStore* store = context_.store();
  if (store == nullptr) return;
  try {
    const auto& scope = context_.scope();
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // OR IGNORE skips a row that would break a unique constraint, so recording a path again is no
    // error. The time is in milliseconds since the Unix epoch.
    store->db().execute(
        "INSERT OR IGNORE INTO created_files(uid, locale, environment, chat_id, path_hash, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {scope.account.uid, scope.account.locale, scope.account.env, scope.chatId,
         core::sha256Hex(url.lexically_normal().string()), now});
  } catch (...) {
    // The file stays written; it only is not marked as this chat's.
  }
}

// Replaces each image that points to a workspace path by one with a data URL, so the markdown
// carries its own pictures. Other markdown passes through unchanged, and so do images whose
// address does not start with a slash, such as https ones.
std::string OfficeWorkspace::inlineImages(std::string_view markdown) const {
  UErrorCode status = U_ZERO_ERROR;
  // Group 1 is the alt text. Group 2 is a path in angle brackets, which may hold spaces; group 3
  // is a bare path, which ends at a space or a closing parenthesis.
  static const icu::UnicodeString pattern =
      icu::UnicodeString::fromUTF8(R"(!\[([^\]]*)\]\((?:<(/[^>]+)>|(/[^)\s]+))\))");
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, status));
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(markdown.data(), static_cast<int32_t>(markdown.size())));
  if (U_FAILURE(status)) return std::string(markdown);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  struct Match {
    int32_t start, end;
    std::string alt, path;
  };
  // All matches are gathered before a file is read, so a document with too many images fails
  // without loading one.
  std::vector<Match> found;
  while (U_SUCCESS(status) && matcher->find(status)) {
    Match m{matcher->start(status), matcher->end(status), utf8(matcher->group(1, status)), {}};
    // ICU reports -1 as the start of a group that took no part in the match.
    const bool bracketed = matcher->start(2, status) >= 0;
    m.path = utf8(matcher->group(bracketed ? 2 : 3, status));
    found.push_back(std::move(m));
    if (found.size() > kMaxImages) fail("Gebruik hooguit 20 afbeeldingen per document.");
  }
  if (found.empty()) return std::string(markdown);
  icu::UnicodeString out;
  // Offsets count UTF-16 units of text, so the copying has to happen in that form and not on the
  // UTF-8 input. For "a ![x](/p.png) b" the match runs from 2 to 14: units 0 to 2 are copied, then
  // the data URL, and after the loop 14 to 16.
  int32_t previous = 0;
  for (const Match& m : found) {
    const OfficeImage image = loadImage(percentDecoded(m.path), m.alt).compressedIfLarge();
    out.append(text, previous, m.start - previous);
    const std::string type = image.fileExtension == "jpg" ? "image/jpeg" : "image/png";
    out.append(icu::UnicodeString::fromUTF8("![" + m.alt + "](data:" + type + ";base64," +
                                            core::base64Encode(std::string_view(image.data)) + ")"));
    previous = m.end;
  }
  out.append(text, previous, text.length() - previous);
  return utf8(out);
}

OfficeImage OfficeWorkspace::loadImage(std::string_view path, const std::optional<std::string>& description) const {
  const fs::path url = existingFileURL(path);
  // An absent or empty description falls back to the file name without extension: "/map/foto.png"
  // gives "foto".
  std::string used = description && !description->empty() ? *description : url.stem().string();
  std::string bytes = readFile(url, kMaxReadBytes, "Afbeelding is groter dan 50 MB.");
  return OfficeImage::decode(bytes, std::move(used));
}

// Follows links, and gives nullopt instead of throwing when the file cannot be examined.
std::optional<std::int64_t> OfficeWorkspace::fileSize(const fs::path& real) const {
  struct ::stat status {};
  if (::stat(real.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}

Descriptor OfficeWorkspace::openFolder(const fs::path& realFolder) const {
  // The qualifier selects the function above; a bare openFolder would find this method again.
  return office::openFolder(workspace(), realFolder);
}

// Expects a path from existingFileURL, with its links already resolved. All checks after the open
// use the handle, so they concern the very file that will be read, not whatever the name points to
// by then.
Descriptor OfficeWorkspace::openExisting(const fs::path& real) const {
  Descriptor folder = openFolder(real.parent_path());
  // Not blocking, so a pipe swapped in for the file cannot hold the call.
  Descriptor file(::openat(folder.get(), real.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    // O_NOFOLLOW reports a link at the last name as ELOOP, which means the file was swapped after
    // it was resolved.
    if (errno == ELOOP) fail(kOutsideAllowedFolders);
    throw ToolsOfficeError("Het bestand kon niet worden gelezen (" + officeSystemErrorText(errno) + ").");
  }
  struct ::stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    fail("Bestand niet gevonden: " + real.filename().string());
  // A second hard link is another name for the same content, possibly outside the approved
  // folders, and no path check can see that.
  if (status.st_nlink > 1) fail(files::kOtherHardLinksDutch);
  return file;
}

// Reads the whole file, with tooLarge as the message when it exceeds maxBytes; a file of exactly
// maxBytes is accepted. The size known beforehand refuses a large file before memory is reserved
// for it.
std::string OfficeWorkspace::readFile(const fs::path& real, std::int64_t maxBytes, std::string_view tooLarge) const {
  Descriptor file = openExisting(real);
  struct ::stat status {};
  if (::fstat(file.get(), &status) != 0) fail("Bestand niet gevonden: " + real.filename().string());
  if (status.st_size > maxBytes) fail(tooLarge);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolsOfficeError("Het bestand kon niet worden gelezen (" + officeSystemErrorText(errno) + ").");
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::int64_t>(bytes.size()) + n > maxBytes) fail(tooLarge);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The lock is keyed by the work folder, also when the file concerned lies in a project folder. The
// stop token goes along with the request.
void OfficeWorkspace::withLock(const std::function<void()>& body) const {
  agent::WorkspaceLocks::shared().withLock(root(), body, context_.stopToken());
}

// Needs a url from newFileURL, whose parent is a real path. writeEntry throws unless all bytes
// were written, so the size of the data is the number written.
std::size_t OfficeWorkspace::writeNewFile(std::string_view data, const fs::path& url) const {
  Descriptor folder = openFolder(url.parent_path());
  writeEntry(folder.get(), url.filename().string(), data);
  return data.size();
}

// Verifies before taking the lock, so data that makes the check throw leaves nothing behind and
// holds nobody up. Finding the free name and writing to it share one lock, so no other holder of
// it can take the name in between.
std::string OfficeWorkspace::create(std::string_view path, std::string_view data, OfficeFileFormat format) const {
  const std::string note = OfficeDocumentCheck::verify(data, format);
  std::string result;
  withLock([&] {
    const fs::path target = newFileURL(path);
    // Comes after the refusals and before the first change on disk, so a path that is refused does
    // not count as a side effect.
    context_.prepareSideEffect();
    const std::size_t written = writeNewFile(data, target);
    // Records the result of resolve, not target, because ownedFileURL looks the file up by that
    // form. It runs after the write, so a failed one leaves no claim to the name.
    recordCreated(resolve(path));
    result = OfficeResultText::created(path, written, note, format);
  });
  return result;
}

// Puts the new version beside the old one, moves the old one to the trash and renames the new one
// into place. In that order a failed write leaves the original untouched. It takes no lock and
// checks no data itself; the note is handed in by the caller.
std::string OfficeWorkspace::replace(const fs::path& url, std::string_view path, std::string_view data,
                                     std::string_view note, OfficeFileFormat format) const {
  Descriptor folder = openFolder(url.parent_path());
  const std::string name = url.filename().string();
  // The staging file sits in the same folder because a rename cannot cross file systems. The
  // random part keeps it apart from leftovers and from parallel calls.
  const std::string staging = "." + name + "." + core::UuidSource::random().next() + ".tmp";
  context_.prepareSideEffect();
  writeEntry(folder.get(), staging, data);
  try {
    // An override goes before the host, and the host before the desktop trash. The override gets
    // only the path.
    if (trashOverride_) {
      trashOverride_(url);
    } else if (const auto& host = context_.host()) {
      // A host that trashes by folder handle acts on the very entry checked
      // above, not on whatever a path names by now.
      if (auto* entries = dynamic_cast<files::EntryTrashing*>(host.get())) {
        entries->trashEntry(folder.get(), name, url);
      } else {
        host->trashItem(url);
      }
    } else {
      files::FreedesktopTrash().trashEntry(folder.get(), name, url);
    }
  } catch (...) {
    ::unlinkat(folder.get(), staging.c_str(), 0);
    throw;
  }
  // Never over an entry that appeared at the name since the old one went.
  int rc = ::renameat2(folder.get(), staging.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE);
  // These two codes say that the flag is not supported. Other errors, such as EEXIST for a name
  // that is taken again, go to the refusal below.
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    rc = ::renameat(folder.get(), staging.c_str(), folder.get(), name.c_str());
  }
  if (rc != 0) {
    // Kept before unlinkat can change errno. By now the old version is in the trash, which is why
    // the message says where to find it.
    const int error = errno;
    ::unlinkat(folder.get(), staging.c_str(), 0);
    fail("Het bijgewerkte bestand kon niet worden geplaatst (" + officeSystemErrorText(error) +
         "); de vorige versie staat in de prullenbak.");
  }
  return OfficeResultText::replaced(path, data.size(), note, format);
}

}  // namespace corvane::office
