// corvane-backend: exercises the embedded local backend in a data folder.
//
//   corvane-backend --data DIR [--database NAME] put PATH JSON
//   corvane-backend --data DIR [--database NAME] get PATH
//   corvane-backend --data DIR [--database NAME] query COLLECTION
//                   [--where FIELD=JSON]... [--contains FIELD=JSON]...
//                   [--order FIELD[:desc]]... [--limit N | --limit-last N]
//   corvane-backend --data DIR call NAME [JSON]
//   corvane-backend --data DIR upload OBJECT_PATH FILE [CONTENT_TYPE]
//   corvane-backend --data DIR download OBJECT_PATH FILE
//
// Documents are shown as JSON (see DocumentValue::toJSON). Only the built-in
// "echo" callable exists here; it returns its data.

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"

namespace {

using namespace corvane;
using namespace corvane::backend;

int usage() {
  std::cerr << "usage: corvane-backend --data DIR [--database NAME] "
               "(put PATH JSON | get PATH | query COLLECTION [options] | call NAME [JSON] | "
               "upload OBJECT FILE [TYPE] | download OBJECT FILE)\n";
  return 2;
}

std::int64_t parseCount(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw BackendError(BackendErrorCode::invalidArgument, "not a number: " + text);
  return value;
}

std::pair<std::string, DocumentValue> fieldAndValue(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw BackendError(BackendErrorCode::invalidArgument, "expected FIELD=JSON: " + text);
  return {text.substr(0, eq), DocumentValue::fromJSON(core::JSONValue::parse(text.substr(eq + 1)))};
}

core::JSONValue snapshotJSON(const DocumentSnapshot& snapshot) {
  return core::JSONValue::object({{"path", snapshot.path.string()},
                                  {"exists", snapshot.exists()},
                                  {"data", snapshot.data ? documentDataToJSON(*snapshot.data) : core::JSONValue()}});
}

int run(std::vector<std::string> args) {
  std::string dataFolder;
  std::string database(kDefaultDatabase);
  while (!args.empty() && args[0].rfind("--", 0) == 0) {
    if (args.size() < 2) return usage();
    if (args[0] == "--data") dataFolder = args[1];
    else if (args[0] == "--database") database = args[1];
    else return usage();
    args.erase(args.begin(), args.begin() + 2);
  }
  if (dataFolder.empty() || args.empty()) return usage();

  BackendConfig config;
  config.dataFolder = dataFolder;
  auto backend = LocalBackend::open(config);
  backend->localFunctions().registerHandler(
      "echo", [](const core::JSONValue& data, const CallContext&) { return data; });

  const std::string command = args[0];
  if (command == "put" && args.size() == 3) {
    const CommitResult result = backend->database(database).commit(
        WriteBatch().set(DocumentPath(args[1]), documentDataFromJSON(core::JSONValue::parse(args[2]))));
    std::cout << "committed at " << result.commitTime.rfc3339() << "\n";
  } else if (command == "get" && args.size() == 2) {
    std::cout << snapshotJSON(backend->database(database).get(DocumentPath(args[1]))).jsonString(true) << "\n";
  } else if (command == "query" && args.size() >= 2) {
    Query query{CollectionPath(args[1])};
    for (std::size_t i = 2; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) return usage();
      const std::string& option = args[i];
      const std::string& value = args[i + 1];
      if (option == "--where") {
        auto [field, v] = fieldAndValue(value);
        query = query.whereEqualTo(FieldPath(field), v);
      } else if (option == "--contains") {
        auto [field, v] = fieldAndValue(value);
        query = query.whereArrayContains(FieldPath(field), v);
      } else if (option == "--order") {
        const bool descending = value.size() > 5 && value.substr(value.size() - 5) == ":desc";
        query = query.orderBy(FieldPath(descending ? value.substr(0, value.size() - 5) : value),
                              descending ? SortDirection::descending : SortDirection::ascending);
      } else if (option == "--limit") {
        query = query.limit(parseCount(value));
      } else if (option == "--limit-last") {
        query = query.limitToLast(parseCount(value));
      } else {
        return usage();
      }
    }
    core::JSONValue out = core::JSONValue::array();
    for (const auto& d : backend->database(database).query(query).documents) out.push_back(snapshotJSON(d));
    std::cout << out.jsonString(true) << "\n";
  } else if (command == "call" && (args.size() == 2 || args.size() == 3)) {
    const core::JSONValue data = args.size() == 3 ? core::JSONValue::parse(args[2]) : core::JSONValue();
    std::cout << backend->functions().call(args[1], data).jsonString(true) << "\n";
  } else if (command == "upload" && (args.size() == 3 || args.size() == 4)) {
    UploadOptions options;
    if (args.size() == 4) options.contentType = args[3];
    const ObjectMetadata meta = backend->storage().putFile(args[1], args[2], options, [](std::int64_t done, std::optional<std::int64_t> total) {
      std::cerr << "\r" << done << " / " << total.value_or(-1) << " bytes" << std::flush;
    });
    std::cerr << "\n";
    std::cout << "uploaded " << meta.path << " (" << meta.size << " bytes, " << meta.contentType << ")\n";
  } else if (command == "download" && args.size() == 3) {
    const ObjectMetadata meta = backend->storage().downloadToFile(args[1], args[2]);
    std::cout << "downloaded " << meta.path << " (" << meta.size << " bytes) to " << args[2] << "\n";
  } else {
    return usage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const FunctionsError& error) {
    std::cerr << "error: " << error.status() << ": " << error.what();
    if (!error.details().isNull()) std::cerr << " " << error.details().jsonString();
    std::cerr << "\n";
    return 1;
  } catch (const BackendError& error) {
    std::cerr << "error: " << backendErrorCodeName(error.code()) << ": " << error.what() << "\n";
    return 1;
  } catch (const corvane::Error& error) {
    std::cerr << "error: " << error.what() << "\n";
    return 1;
  }
}
