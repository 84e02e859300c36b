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
//   corvane-backend --data DIR --uid UID --tenant TENANT upload-file FILE
//   corvane-backend --data DIR call-routed NAME [JSON]
//
// Documents are shown as JSON (see DocumentValue::toJSON). Callables: "echo"
// returns its data; the app's local handlers ("verwerkBestand", ...) answer
// as they do in the app. "call" goes to the name as given, "call-routed"
// through the app's function-group routing. "upload-file" stores a file the
// way the app does for the given user and prints its "bestanden" record.
// With --uid every command acts as that user, signed in through a token of
// the installation; without it nobody is signed in, and the local handlers,
// which serve only a signed-in caller, refuse.
//
// The folder is opened with the application's data key, read as the
// application reads it (the keyring; the key file in the data folder that
// holds DIR only where CORVANE_ALLOW_FILE_KEYSTORE=1 allows it); without a
// key the command refuses, since the sealed fields could not be read.

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/core/data_protection.h"
#include "corvane/foundation/app_data_key.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/local_template_handlers.h"

namespace {

using namespace corvane;
using namespace corvane::backend;

int usage() {
  std::cerr << "usage: corvane-backend --data DIR [--database NAME] "
               "(put PATH JSON | get PATH | query COLLECTION [options] | call NAME [JSON] | "
               "upload OBJECT FILE [TYPE] | download OBJECT FILE | "
               "--uid UID --tenant TENANT upload-file FILE | call-routed NAME [JSON])\n";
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
  std::string uid;
  std::string tenant;
  while (!args.empty() && args[0].rfind("--", 0) == 0) {
    if (args.size() < 2) return usage();
    if (args[0] == "--data") dataFolder = args[1];
    else if (args[0] == "--database") database = args[1];
    else if (args[0] == "--uid") uid = args[1];
    else if (args[0] == "--tenant") tenant = args[1];
    else return usage();
    args.erase(args.begin(), args.begin() + 2);
  }
  if (dataFolder.empty() || args.empty()) return usage();

  BackendConfig config;
  config.dataFolder = dataFolder;
  std::optional<core::DataProtection> protection;
  try {
    protection.emplace(foundation::dataKeyForBackendFolder(dataFolder));
  } catch (const core::DataProtectionError& error) {
    std::cerr << "error: no data key, " << dataFolder << " is not opened: " << error.what() << "\n";
    return 1;
  }
  config.dataKey = [key = *protection] { return key; };
  auto backend = LocalBackend::open(config);
  backend->localFunctions().registerHandler(
      "echo", [](const core::JSONValue& data, const CallContext&) { return data; });
  foundation::LocalHandlerServices services;
  services.database = &backend->database();
  services.backend = backend.get();
  // The same handlers as the app's embedded backend.
  foundation::registerLocalHandlers(backend->localFunctions(), services);
  office::registerLocalExportHandlers(*backend);
  office::registerLocalTemplateHandlers(*backend, services);
  foundation::LocalSignIn signIn(*backend);
  signIn.registerHandlers(backend->localFunctions());
  if (!uid.empty()) backend->auth().signInWithCustomToken(backend->createCustomToken(uid));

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
  } else if (command == "upload-file" && args.size() == 2) {
    if (uid.empty() || tenant.empty()) return usage();
    foundation::FunctionGateway gateway(*backend);
    foundation::CloudFileStore store(*backend, gateway, foundation::SignedInContext{uid, {tenant}});
    const auto uploaded = store.upload(args[1], false, [](double fraction) {
      std::cerr << "\r" << static_cast<int>(fraction * 100) << "%" << std::flush;
    });
    std::cerr << "\n";
    const auto record = backend->database().get(DocumentPath::fromSegments({"bestanden", uploaded.id}));
    std::cout << snapshotJSON(record).jsonString(true) << "\n";
  } else if (command == "call-routed" && (args.size() == 2 || args.size() == 3)) {
    foundation::FunctionGateway gateway(*backend);
    const auto route = foundation::BackendCallable::resolveFunctionGroup(gateway, args[1]);
    std::cerr << "routed to " << route.function;
    if (route.action) std::cerr << " (action " << *route.action << ")";
    std::cerr << "\n";
    std::optional<core::JSONValue> payload;
    if (args.size() == 3) payload = core::JSONValue::parse(args[2]);
    std::cout << foundation::BackendCallable(gateway, args[1]).call(payload).jsonString(true) << "\n";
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
  } catch (const std::exception& error) {
    std::cerr << "error: " << error.what() << "\n";
    return 1;
  }
}
