// A second process on a local backend's data folder, for the tests that need
// two real processes. Each command opens the backend, does its work and
// exits; the exit code tells the outcome.
//
//   local_peer increment FOLDER COUNT        transactional increments of counters/shared
//   local_peer create FOLDER PATH VALUE      waits for a line on stdin, then create();
//                                            exit 0 won, 3 already exists
//   local_peer set FOLDER PATH VALUE         one set() of {"v": VALUE}
//   local_peer uploads FOLDER OBJECT BYTES   uploads generations 1, 2, ... forever,
//                                            printing "put N" after each one
//   local_peer churn FOLDER OBJECT BYTES     upload, delete, upload, ... forever,
//                                            printing "put N" / "removed N"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <iostream>
#include <string>

#include "../src/local/local_document_database.h"
#include "../src/local/local_sealing.h"
#include "corvane/backend/local_backend.h"
#include "local_peer_content.h"

namespace {

using namespace corvane::backend;

// The data key the test named, if any.
std::optional<corvane::core::SymmetricKey> peerDataKey() {
  const char* hex = std::getenv(corvane::backend::testing::kDataKeyVariable);
  if (hex == nullptr || std::strlen(hex) != 2 * corvane::core::SymmetricKey::kSize) return std::nullopt;
  corvane::core::Bytes bytes;
  for (std::size_t i = 0; i < std::strlen(hex); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return corvane::core::SymmetricKey::fromBytes(bytes);
}

std::unique_ptr<LocalBackend> openAt(const char* folder) {
  BackendConfig config;
  config.dataFolder = folder;
  if (auto key = peerDataKey()) config.dataKey = [key = *key] { return corvane::core::DataProtection(key); };
  return LocalBackend::open(config);
}

void say(const std::string& line) {
  const std::string text = line + "\n";
  // Straight to the pipe: the parent must see each line before a kill.
  if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) std::_Exit(9);
}

int increment(const char* folder, int count) {
  auto backend = openAt(folder);
  auto& db = backend->database();
  const DocumentPath counter("counters/shared");
  for (int done = 0; done < count;) {
    try {
      db.runTransaction([&](Transaction& transaction) {
        const auto snapshot = transaction.get(counter);
        const std::int64_t now = snapshot.exists() ? snapshot.get(FieldPath("n"))->integerValue().value_or(0) : 0;
        transaction.set(counter, {{"n", DocumentValue(now + 1)}});
      });
      ++done;
    } catch (const BackendError& error) {
      if (error.code() != BackendErrorCode::aborted) throw;
    }
  }
  return 0;
}

int create(const char* folder, const char* path, const char* value) {
  auto backend = openAt(folder);
  auto& db = backend->database();
  std::string go;
  std::getline(std::cin, go);
  try {
    db.commit(WriteBatch().create(DocumentPath(path), {{"v", DocumentValue(std::string(value))}}));
    return 0;
  } catch (const BackendError& error) {
    return error.code() == BackendErrorCode::alreadyExists ? 3 : 4;
  }
}

int set(const char* folder, const char* path, const char* value) {
  auto backend = openAt(folder);
  backend->database().commit(WriteBatch().set(DocumentPath(path), {{"v", DocumentValue(std::string(value))}}));
  return 0;
}

UploadOptions generationOptions(int generation) {
  UploadOptions options;
  options.customMetadata["generation"] = std::to_string(generation);
  return options;
}

int uploads(const char* folder, const char* object, std::size_t bytes, bool churn) {
  auto backend = openAt(folder);
  auto& storage = backend->storage();
  for (int generation = 1;; ++generation) {
    const auto content = corvane::backend::testing::peerContent(generation, bytes);
    storage.putBytes(object, corvane::core::ByteView(content.data(), content.size()), generationOptions(generation));
    say("put " + std::to_string(generation));
    if (churn) {
      storage.remove(object);
      say("removed " + std::to_string(generation));
    }
  }
}

}  // namespace

// The kill tests' stop inside a migration: the pause file is written, then
// the process waits to be killed.
const char* migrationPauseFile = nullptr;

[[noreturn]] void pauseInMigration() {
  if (std::FILE* f = std::fopen(migrationPauseFile, "w")) std::fclose(f);
  while (true) ::pause();
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  if (const char* file = std::getenv(testing::kMigrationPauseVariable); file && *file) {
    migrationPauseFile = file;
    local::LocalDocumentDatabase::setMigrationStepHook(&pauseInMigration);
    local::setSealingStepHook(&pauseInMigration);
  }
  try {
    if (command == "increment" && argc == 4) return increment(argv[2], std::atoi(argv[3]));
    if (command == "create" && argc == 5) return create(argv[2], argv[3], argv[4]);
    if (command == "set" && argc == 5) return set(argv[2], argv[3], argv[4]);
    if (command == "uploads" && argc == 5)
      return uploads(argv[2], argv[3], static_cast<std::size_t>(std::atol(argv[4])), false);
    if (command == "churn" && argc == 5)
      return uploads(argv[2], argv[3], static_cast<std::size_t>(std::atol(argv[4])), true);
  } catch (const std::exception& error) {
    std::cerr << "local_peer: " << error.what() << "\n";
    return 5;
  }
  return 2;
}
