#pragma once

// A store that refuses writes, for road tests of what a failed write does:
// while a RefusedWrites lives, every insert, update and delete of the
// embedded backend's documents in one collection fails inside SQLite, as a
// full disk or a locked file would, for the app and any other process on
// the data folder. Header-only, like road_app.h.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "corvane/core/sqlite_database.h"

namespace corvane::app::testing {

class RefusedWrites {
 public:
  // `home` is the folder the RoadApp was given; `collection` names the
  // refused documents' collection ("accounts"), or the last segment of a
  // nested one's path.
  RefusedWrites(const std::filesystem::path& home, const std::string& collection) {
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      if (entry.path().filename() == "backend.sqlite") file = entry.path();
    EXPECT_FALSE(file.empty()) << "no embedded backend below " << home;
    if (file.empty()) return;
    db_ = std::make_unique<core::SQLiteDatabase>(file);
    std::string quoted;
    for (const char c : collection) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const auto in = [&](const char* row) {
      return std::string(row) + ".collection = '" + quoted + "' OR substr(" + row + ".collection, -" +
             std::to_string(quoted.size() + 1) + ") = '/" + quoted + "'";
    };
    const std::string refuse = " BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;";
    db_->exec("CREATE TRIGGER x_refuse_insert BEFORE INSERT ON backend_documents WHEN " + in("NEW") + refuse +
              "CREATE TRIGGER x_refuse_update BEFORE UPDATE ON backend_documents WHEN " + in("OLD") + refuse +
              "CREATE TRIGGER x_refuse_delete BEFORE DELETE ON backend_documents WHEN " + in("OLD") + refuse);
  }
  // The store takes writes again.
  ~RefusedWrites() {
    if (db_ != nullptr)
      db_->exec("DROP TRIGGER IF EXISTS x_refuse_insert; DROP TRIGGER IF EXISTS x_refuse_update; "
                "DROP TRIGGER IF EXISTS x_refuse_delete;");
  }
  RefusedWrites(const RefusedWrites&) = delete;
  RefusedWrites& operator=(const RefusedWrites&) = delete;

 private:
  std::unique_ptr<core::SQLiteDatabase> db_;
};

}  // namespace corvane::app::testing
