// A private, read-only copy of the earlier application's agent database.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "corvane/core/uuid.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"

namespace corvane::legacy {

namespace fs = std::filesystem;
using core::SQLValue;

namespace {

// Marks the folders made here, so a later create() in the same work directory can recognise and
// delete them. Two live snapshots must therefore not share a work directory.
constexpr std::string_view kSnapshotPrefix = ".electron-import-";
// The order is part of the contract: create() takes index 0 as the database itself and index 1 as
// its write-ahead log. The -shm file is left out because SQLite rebuilds it from the log.
const char* const kSuffixes[] = {"", "-wal", "-journal"};

using detail::corrupt;

// An empty slot stands for a file without a signature. Comparing two whole arrays therefore also
// notices a log or journal that appeared or vanished in between, not just one that changed.
std::array<std::optional<FileSignature>, 3> signatures(const fs::path& database) {
  std::array<std::optional<FileSignature>, 3> out;
  for (std::size_t i = 0; i < 3; ++i) out[i] = fileSignature(database.string() + kSuffixes[i]);
  return out;
}

// With `intermediate` set, missing parents are made and an existing folder is accepted. Without it
// the folder must be new: create_directory returns false with no error when the path already
// exists, so file_exists is put in as the reason.
void createPrivateFolder(const fs::path& path, bool intermediate) {
  std::error_code ec;
  if (intermediate) {
    fs::create_directories(path, ec);
    if (ec) throw fs::filesystem_error("work directory", path, ec);
  } else if (!fs::create_directory(path, ec) || ec) {
    throw fs::filesystem_error("snapshot folder", path, ec ? ec : std::make_error_code(std::errc::file_exists));
  }
  // Replaces the mode with 0700, also on a work directory that was there before.
  fs::permissions(path, fs::perms::owner_all, ec);
}

// The bytes a file really holds on the disk (its holes not counted).
std::uint64_t allocatedBytes(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  const auto apparent = static_cast<std::uint64_t>(st.st_size);
  // st_blocks counts units of 512 bytes whatever the file system's block size. The smaller of the
  // two figures is right both ways: a 100-byte file in one 4096-byte block gives 100, and a 1 GiB
  // file with 2048 units allocated gives 1 MiB.
  const std::uint64_t allocated = static_cast<std::uint64_t>(st.st_blocks) * 512u;
  return std::min(apparent, allocated);
}

[[noreturn]] void copyFailed(const fs::path& path, int error) {
  throw fs::filesystem_error("snapshot copy", path, std::error_code(error, std::generic_category()));
}

// Writes `length` bytes of `from` at `offset` into `to` at the same offset.
void copyRange(int from, int to, off_t offset, off_t length, const fs::path& path) {
  std::array<char, 1 << 16> buffer{};
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(length, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(from, buffer.data(), want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) copyFailed(path, errno);
    if (n == 0) break;  // the file shrank: the signature check after the copy says so
    // pwrite may take fewer bytes than asked, so the rest of the block is offered again from where
    // it stopped.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) copyFailed(path, errno);
      done += w;
    }
    offset += n;
    length -= n;
  }
}

// A private copy (0600, never over anything, no link followed) that keeps
// the source's holes: only its data regions are read and written, and the
// copy gets the source's length.
void copySparse(const fs::path& source, const fs::path& destination) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file test below then turns
  // away. That test uses fstat on the open descriptor, so it judges the very file that is read.
  detail::Fd from{::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (from.fd < 0) copyFailed(source, errno);
  struct stat st {};
  if (::fstat(from.fd, &st) != 0) copyFailed(source, errno);
  if (!S_ISREG(st.st_mode)) corrupt("the database is not a regular file");
  detail::Fd to{::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (to.fd < 0) copyFailed(destination, errno);
  const off_t size = st.st_size;
  off_t at = 0;
  // Steps from one data region to the next. With data at 0-64 KiB and 8192-8196 KiB of a 10 MiB
  // file, the first pass copies 64 KiB, the second copies 4 KiB, and the third lseek gives ENXIO
  // because only a hole follows.
  while (at < size) {
    off_t data = ::lseek(from.fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) {
      // No hole support here: the rest is copied as it is.
      copyRange(from.fd, to.fd, at, size - at, source);
      break;
    }
    off_t hole = ::lseek(from.fd, data, SEEK_HOLE);
    if (hole < 0) hole = size;
    // Clamped to the length seen at the start, in case the source grows meanwhile. If the region
    // begins beyond that length the difference is negative and copyRange does nothing.
    copyRange(from.fd, to.fd, data, std::min(hole, size) - data, source);
    at = hole;
  }
  // A hole at the end is never written, so without this the copy would stop after the last data
  // region.
  if (::ftruncate(to.fd, size) != 0) copyFailed(destination, errno);
}

}  // namespace

// f_bavail counts the blocks open to unprivileged users, in units of f_frsize. An empty result
// means the space is unknown, and create() then goes on without the check.
std::optional<std::uint64_t> freeSpaceOf(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

// Returns null when there is no database to import; other failures throw. The signatures are taken
// before the copy and compared after it, and SQLite opens only the copy, so the source is neither
// locked nor written.
std::unique_ptr<ElectronSnapshot> ElectronSnapshot::create(const fs::path& database, const fs::path& workDirectory,
                                                           const FreeSpaceProvider& freeSpace) {
  const auto before = signatures(database);
  if (!before[0]) return nullptr;
  if (!isPlainDirectory(database.parent_path())) corrupt("the database's folder is not a plain folder");
  createPrivateFolder(workDirectory, true);
  // Before anything is copied: what the copy will take against what is free.
  std::uint64_t needed = 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (before[i]) needed += allocatedBytes(database.string() + kSuffixes[i]);
  const auto available = freeSpace ? freeSpace(workDirectory) : freeSpaceOf(workDirectory);
  // The first test must come first: it keeps the unsigned subtraction from wrapping when less than
  // the reserve is free. If the reserve were 100, then 150 free and 60 needed would be refused,
  // since 60 is more than 50.
  if (available && (*available < kSnapshotSpareBytes || needed > *available - kSnapshotSpareBytes)) {
    throw ElectronImportError(ElectronImportErrorCode::insufficientSpace,
                              std::to_string(needed) + " bytes needed, " + std::to_string(*available) + " free");
  }
  {
    std::error_code ec;
    // Clears what an earlier run left behind when it ended before its destructor could run. Errors
    // are ignored, so a folder that cannot be removed does not stop the import.
    for (fs::directory_iterator it(workDirectory, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().rfind(kSnapshotPrefix, 0) == 0) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
      }
    }
  }
  std::unique_ptr<ElectronSnapshot> snapshot(new ElectronSnapshot());
  snapshot->folder_ = workDirectory / (std::string(kSnapshotPrefix) + core::randomUuid().substr(0, 8));
  createPrivateFolder(snapshot->folder_, false);
  // From here on a failure removes the folder (the destructor closes it).
  const fs::path copy = snapshot->folder_ / "source.sqlite";
  // The copies keep the same suffixes after a common name because SQLite finds a log or journal by
  // adding the suffix to the database's path.
  for (std::size_t i = 0; i < 3; ++i) {
    if (!before[i]) continue;
    copySparse(database.string() + kSuffixes[i], copy.string() + kSuffixes[i]);
  }
  // The files are copied one after another, so a write by the other application could leave a copy
  // that mixes two states. A changed signature gives up with `busy`, and unwinding deletes the
  // folder.
  if (signatures(database) != before) throw ElectronImportError(ElectronImportErrorCode::busy);
  // The log is folded into the copy's main file, then WAL mode is switched off. A database still
  // marked as WAL would need its -wal and -shm files again, which a read-only handle may not be
  // able to create.
  if (before[1]) {
    sqlite3* rw = nullptr;
    const int rc = sqlite3_open_v2(copy.c_str(), &rw, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = rc == SQLITE_OK &&
                    sqlite3_exec(rw, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;", nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
    // Closed on failure as well, since sqlite3_open_v2 usually hands back a handle even when it
    // reports an error.
    sqlite3_close_v2(rw);
    if (!ok) corrupt("the copied log cannot be folded in");
  }
  // Opened straight into the member, so the destructor also closes a handle from a failed open.
  // FULLMUTEX lets several threads use the one connection.
  if (sqlite3_open_v2(copy.c_str(), &snapshot->handle_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    corrupt("the copy cannot be opened");
  }
  return snapshot;
}

ElectronSnapshot::~ElectronSnapshot() { close(); }

// Can be called more than once, because both members are reset. The handle goes first, so the
// database is closed before its files are deleted; query() throws from then on.
void ElectronSnapshot::close() {
  if (handle_ != nullptr) {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

// Runs one statement and returns its rows in memory, keyed by column name. Parameters are bound by
// position, and anything after the first statement in `sql` is ignored.
std::vector<SourceRow> ElectronSnapshot::query(std::string_view sql, const std::vector<SQLValue>& params) const {
  if (handle_ == nullptr) corrupt("the snapshot is closed");
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    corrupt(sqlite3_errmsg(handle_));
  }
  int index = 1;
  for (const SQLValue& p : params) {
    if (const auto* text = p.textValue()) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound bytes need not outlive this
      // call.
      sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* blob = p.blobValue()) {
      sqlite3_bind_blob(stmt, index, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
    } else if (const auto i = p.integerValue(); i && p.kind() == SQLValue::Kind::integer) {
      sqlite3_bind_int64(stmt, index, *i);
    } else if (const auto d = p.doubleValue(); d && p.kind() == SQLValue::Kind::real) {
      sqlite3_bind_double(stmt, index, *d);
    } else {
      sqlite3_bind_null(stmt, index);
    }
    ++index;
  }
  std::vector<SourceRow> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SourceRow row;
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
      const std::string name = sqlite3_column_name(stmt, c);
      SQLValue value;
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: value = SQLValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: value = SQLValue(sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT: {
          // The text is fetched before its length because sqlite3_column_text may convert the
          // value, and sqlite3_column_bytes then gives the converted size. Using that length keeps
          // embedded zero bytes.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          value = SQLValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
          break;
        }
        case SQLITE_BLOB: {
          const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
          // SQLite returns a null pointer for a blob of length zero; it stays an empty blob here
          // and does not turn into a NULL value.
          value = SQLValue(data == nullptr ? core::Bytes{} : core::Bytes(data, data + size));
          break;
        }
        default: break;
      }
      // When two columns share a name the later one wins, so queries need distinct names or
      // aliases.
      row.insert_or_assign(name, std::move(value));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  // `rc` still holds the last step's result, so an error halfway through throws and drops the rows
  // already read instead of returning a partial list.
  if (rc != SQLITE_DONE) corrupt(sqlite3_errmsg(handle_));
  return rows;
}

// Views do not count, and an ElectronImportError from the query is answered as if the table were
// absent.
bool ElectronSnapshot::hasTable(std::string_view table) const {
  try {
    return !query("SELECT 1 AS one FROM sqlite_master WHERE type = 'table' AND name = ?", {SQLValue(table)}).empty();
  } catch (const ElectronImportError&) {
    return false;
  }
}

std::set<std::string> ElectronSnapshot::columns(std::string_view table) const {
  if (table.empty() || table.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string_view::npos) return {};
  std::set<std::string> out;
  try {
    for (const SourceRow& row : query("PRAGMA table_info(" + std::string(table) + ")")) {
      const auto it = row.find("name");
      if (it != row.end() && it->second.textValue()) out.insert(*it->second.textValue());
    }
  } catch (const ElectronImportError&) {
    return {};
  }
  return out;
}

// Lists the unexpired threads of one account scope. A query that fails with ElectronImportError,
// for instance on a missing table, gives an empty list.
std::vector<SourceThread> sourceThreads(const ElectronSnapshot& snapshot, const agent::AccountScope& scope) {
  // The thread ID for an empty chat ID is the part shared by the scope's threads. It is compared
  // through substr, not LIKE, where an underscore or percent sign in it would act as a wildcard.
  const std::string prefix = scope.threadID("");
  std::vector<SourceRow> rows;
  try {
    rows = snapshot.query(
        "SELECT thread_id, chat_id, expires_at, last_accessed_at FROM deep_agent_threads\n"
        "WHERE uid = ? AND locale = ? AND environment = ? AND substr(thread_id, 1, ?) = ?",
        {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env),
         SQLValue(static_cast<std::int64_t>(prefix.size())), SQLValue(prefix)});
  } catch (const ElectronImportError&) {
    return {};
  }
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::vector<SourceThread> out;
  for (const SourceRow& row : rows) {
    const auto* thread = row.at("thread_id").textValue();
    const auto* chat = row.at("chat_id").textValue();
    // A cheap first bound: a UTF-8 code point takes at most 4 bytes, so more than 2048 bytes must
    // be more than 512 characters.
    if (thread == nullptr || chat == nullptr || chat->empty() || chat->size() > 512 * 4) continue;
    // Characters, not bytes: count the code points.
    std::size_t characters = 0;
    // Continuation bytes look like 10xxxxxx and are skipped, so C3 A9 counts as one character.
    for (const unsigned char ch : *chat) characters += (ch & 0xC0) != 0x80 ? 1 : 0;
    // The thread ID must be exactly the prefix followed by the row's own chat ID, which rejects
    // rows whose two IDs disagree.
    if (characters > 512 || *thread != prefix + *chat) continue;
    const SQLValue& expires = row.at("expires_at");
    const auto expiry = expires.kind() == SQLValue::Kind::integer ? expires.integerValue() : std::nullopt;
    // Times are milliseconds since the epoch. A thread expiring at this very moment is already
    // out, while one without an integer expiry is kept.
    if (expiry && *expiry <= now) continue;
    const SQLValue& accessed = row.at("last_accessed_at");
    const auto last = accessed.kind() == SQLValue::Kind::integer ? accessed.integerValue() : std::nullopt;
    // Without an integer access time the thread counts as used just now.
    out.push_back(SourceThread{*thread, *chat, expiry, last.value_or(now)});
  }
  return out;
}

}  // namespace corvane::legacy
