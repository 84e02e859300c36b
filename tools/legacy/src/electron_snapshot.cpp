// A private, read-only copy of the earlier application's agent database.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>

#include "corvane/core/uuid.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"

namespace corvane::legacy {

namespace fs = std::filesystem;
using core::SQLValue;

namespace {

constexpr std::string_view kSnapshotPrefix = ".electron-import-";
const char* const kSuffixes[] = {"", "-wal", "-journal"};

using detail::corrupt;

std::array<std::optional<FileSignature>, 3> signatures(const fs::path& database) {
  std::array<std::optional<FileSignature>, 3> out;
  for (std::size_t i = 0; i < 3; ++i) out[i] = fileSignature(database.string() + kSuffixes[i]);
  return out;
}

void createPrivateFolder(const fs::path& path, bool intermediate) {
  std::error_code ec;
  if (intermediate) {
    fs::create_directories(path, ec);
    if (ec) throw fs::filesystem_error("work directory", path, ec);
  } else if (!fs::create_directory(path, ec) || ec) {
    throw fs::filesystem_error("snapshot folder", path, ec ? ec : std::make_error_code(std::errc::file_exists));
  }
  fs::permissions(path, fs::perms::owner_all, ec);
}

}  // namespace

std::unique_ptr<ElectronSnapshot> ElectronSnapshot::create(const fs::path& database, const fs::path& workDirectory) {
  const auto before = signatures(database);
  if (!before[0]) return nullptr;
  if (!isPlainDirectory(database.parent_path())) corrupt("the database's folder is not a plain folder");
  createPrivateFolder(workDirectory, true);
  {
    std::error_code ec;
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
  for (std::size_t i = 0; i < 3; ++i) {
    if (!before[i]) continue;
    fs::copy_file(database.string() + kSuffixes[i], copy.string() + kSuffixes[i]);
  }
  if (signatures(database) != before) throw ElectronImportError(ElectronImportErrorCode::busy);
  if (before[1]) {
    sqlite3* rw = nullptr;
    const int rc = sqlite3_open_v2(copy.c_str(), &rw, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = rc == SQLITE_OK &&
                    sqlite3_exec(rw, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;", nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(rw);
    if (!ok) corrupt("the copied log cannot be folded in");
  }
  if (sqlite3_open_v2(copy.c_str(), &snapshot->handle_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    corrupt("the copy cannot be opened");
  }
  return snapshot;
}

ElectronSnapshot::~ElectronSnapshot() { close(); }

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
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          value = SQLValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
          break;
        }
        case SQLITE_BLOB: {
          const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
          value = SQLValue(data == nullptr ? core::Bytes{} : core::Bytes(data, data + size));
          break;
        }
        default: break;
      }
      row.insert_or_assign(name, std::move(value));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) corrupt(sqlite3_errmsg(handle_));
  return rows;
}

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

std::vector<SourceThread> sourceThreads(const ElectronSnapshot& snapshot, const agent::AccountScope& scope) {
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
    if (thread == nullptr || chat == nullptr || chat->empty() || chat->size() > 512 * 4) continue;
    // Characters, not bytes: count the code points.
    std::size_t characters = 0;
    for (const unsigned char ch : *chat) characters += (ch & 0xC0) != 0x80 ? 1 : 0;
    if (characters > 512 || *thread != prefix + *chat) continue;
    const SQLValue& expires = row.at("expires_at");
    const auto expiry = expires.kind() == SQLValue::Kind::integer ? expires.integerValue() : std::nullopt;
    if (expiry && *expiry <= now) continue;
    const SQLValue& accessed = row.at("last_accessed_at");
    const auto last = accessed.kind() == SQLValue::Kind::integer ? accessed.integerValue() : std::nullopt;
    out.push_back(SourceThread{*thread, *chat, expiry, last.value_or(now)});
  }
  return out;
}

}  // namespace corvane::legacy
