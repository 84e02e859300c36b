/*
 * Probes the desktop's surroundings and writes the outcome to files private to the user. A run
 * looks up tools and an office suite, compares the sign-in with the window's context, then reads
 * the account document in the background; the run number and the running flag decide which answer
 * still counts. The two report writers use what the last run stored, while the data export reads
 * the runtime store afresh. All three writers put their bytes on disk through one routine that
 * gives a file its final name last. The export entry points ask for a folder first and report the
 * result as a message.
 */
#include "settings/desktop_diagnostics.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include "corvane/agent/environment/managed_policy.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runtime/local_document.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/app_info.h"
#include "corvane/integrations/mcp/executable_locator.h"
#include "settings/settings_rules.h"
#include "ui/gui_tasks.h"

namespace corvane::settings {

using core::JSONValue;
namespace fs = std::filesystem;

namespace {

// A descriptor closed with its scope.
struct PrivateFd {
  explicit PrivateFd(int value) : fd(value) {}
  ~PrivateFd() {
    // A negative number means that opening failed, so there is nothing to close.
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same number twice, and by then the number could belong to another file.
  PrivateFd(const PrivateFd&) = delete;
  PrivateFd& operator=(const PrivateFd&) = delete;
  // Open to assignment because writePrivateFile fills it later when its first attempt leaves it
  // negative.
  int fd;
};

constexpr const char* kSaved = "DESKTOP_PREMIUM.DATA_EXPORT_SAVED";
constexpr const char* kFailed = "DESKTOP_PREMIUM.DATA_EXPORT_FAILED";
constexpr const char* kRuntimeBusy = "NATIVE.SETTINGS.RUNTIME_BUSY";
constexpr auto kCloudLimit = std::chrono::seconds(10);
const std::vector<std::string> kTools{"node", "npm", "npx", "uvx", "git"};
// The stages each report lists. One that is missing from chain_ is shown as "unknown".
const std::vector<std::string> kStages{"login", "environment", "cloud"};

std::string isoNow() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// Dates of the runtime store's JSON form ({"__ts": ms}) as ISO text in UTC.
JSONValue jsonSafe(const JSONValue& value) {
  if (const auto* members = value.objectValue()) {
    // Only an object whose single member is a numeric "__ts" is taken for a date: {"__ts": 0}
    // becomes "1970-01-01T00:00:00Z". With a second member, or with text in "__ts", it is copied
    // like any other object.
    if (members->size() == 1) {
      if (const JSONValue* ts = members->find("__ts"); ts != nullptr && ts->isNumber()) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*ts->numberValue()), Qt::UTC)
            .toString(Qt::ISODate)
            .toStdString();
      }
    }
    JSONValue out = JSONValue::object();
    for (const auto& [key, member] : *members) out[key] = jsonSafe(member);
    return out;
  }
  if (const auto* elements = value.arrayValue()) {
    JSONValue out = JSONValue::array();
    for (const JSONValue& element : *elements) out.mutableArray()->push_back(jsonSafe(element));
    return out;
  }
  return value;
}

JSONValue localJSON(const agent::LocalDocument& document) { return agent::LocalValue(document).toJSON(); }

}  // namespace

// Builds one ordered candidate list and returns the first that passes: system paths, then installs
// under /opt, then the snap, then the folders of PATH. A fixed location therefore wins over PATH.
// The test for executability is passed in, so the order can be checked without these files being
// present.
std::optional<std::string> locateOfficeSuite(const std::optional<std::string>& pathVariable,
                                             const std::function<bool(const std::string&)>& isExecutable) {
  std::vector<std::string> candidates{"/usr/bin/soffice", "/usr/bin/libreoffice",
                                      "/usr/lib/libreoffice/program/soffice"};
  std::vector<std::string> optInstalls;
  std::error_code error;
  // With an error code a missing /opt gives an empty walk instead of an exception.
  for (const auto& entry : fs::directory_iterator("/opt", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("libreoffice", 0) == 0) optInstalls.push_back((entry.path() / "program" / "soffice").string());
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. It compares text, not
  // versions: "libreoffice24.2" comes before "libreoffice7.6".
  std::sort(optInstalls.begin(), optInstalls.end());
  candidates.insert(candidates.end(), optInstalls.begin(), optInstalls.end());
  candidates.emplace_back("/snap/bin/libreoffice");
  const std::string path = pathVariable.value_or("");
  std::size_t start = 0;
  // For "/a::/b" the pieces are 0 to 2, an empty one at 3 that is skipped, and 4 to 6. Setting end
  // to the length when no colon is left lets the last piece through and then ends the loop; an
  // empty PATH adds nothing.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    if (end > start) {
      const std::string folder = path.substr(start, end - start);
      candidates.push_back(folder + "/soffice");
      candidates.push_back(folder + "/libreoffice");
    }
    start = end + 1;
  }
  for (const std::string& candidate : candidates)
    if (isExecutable(candidate)) return candidate;
  return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
  std::error_code error;
  // The type is checked as well because X_OK also holds for a folder that may be entered.
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::string appVersion() { return foundation::AppInfo::main().version(); }

std::string appBuild() {
  // A missing build entry, or one that is not text, gives an empty string.
  const JSONValue* build = foundation::AppInfo::main().value(foundation::AppInfo::kBuildKey);
  return build != nullptr && build->isString() ? *build->stringValue() : std::string();
}

std::string processorArchitecture() {
#if defined(__x86_64__)
  return "x64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

// One alert is shown at a time, and an invalid policy comes before a volatile store. An empty key
// means no alert.
std::string advancedAlertKey(bool policyInvalid, bool storeVolatile) {
  if (policyInvalid) return "DESKTOP_PREMIUM.POLICY_INVALID";
  if (storeVolatile) return "DESKTOP_PREMIUM.STORAGE_UNAVAILABLE";
  return {};
}

// On a 64-bit Intel machine the code reads "DESKTOP-", the brand's key and "-linux-x64-ready".
// Tools appear with name and availability, without their paths. The startup state is a constant
// here, not something measured.
JSONValue supportReport(foundation::DesktopBrand brand, const std::vector<std::pair<std::string, bool>>& tools) {
  const std::string key(foundation::rawValue(brand));
  JSONValue optional = JSONValue::array();
  for (const auto& [command, available] : tools)
    optional.mutableArray()->push_back(JSONValue::object({{"command", command}, {"available", available}}));
  return JSONValue::object({{"schema", 1},
                            {"code", "DESKTOP-" + key + "-linux-" + processorArchitecture() + "-ready"},
                            {"brand", key},
                            {"version", appVersion()},
                            {"build", appBuild()},
                            {"platform", "linux"},
                            {"arch", processorArchitecture()},
                            {"runtime", "native"},
                            {"startupState", "ready"},
                            {"optionalTools", optional},
                            {"timings", JSONValue::array()}});
}

// Writes the bytes under a nameless or temporary file and renames it over the target at the end.
// Up to that rename an existing file of this name stays as it was, and false means the target was
// not replaced.
bool writePrivateFile(const fs::path& file, const std::string& bytes) {
  const std::string name = file.filename().string();
  // A path ending in a slash has an empty file name, and the dot names stand for folders; none of
  // them can be the target of a rename.
  if (name.empty() || name == "." || name == "..") return false;
  const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // Later steps work relative to this descriptor, so they stay in the same folder even if its path
  // is renamed or replaced meanwhile.
  const PrivateFd folder(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) return false;
  // Anonymous first: nothing in the folder has its name until it is whole.
  PrivateFd out(::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  const bool anonymous = out.fd >= 0;
  std::string temporary;
  // Used when the file system offers no nameless files. O_EXCL refuses a name that already exists,
  // a link included; such a clash draws a new name, up to 16 times, and any other error ends the
  // attempt.
  for (int attempt = 0; !anonymous && out.fd < 0 && attempt < 16; ++attempt) {
    temporary = "." + name + "." + core::randomUuid().substr(0, 8) + ".tmp";
    out.fd = ::openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0 && errno != EEXIST) return false;
  }
  if (out.fd < 0) return false;
  // Returns false so that a failing step can clean up and leave in one statement. A file that is
  // still nameless needs no removal, as it vanishes when its descriptor closes.
  const auto removeTemporary = [&] {
    if (!temporary.empty()) ::unlinkat(folder.fd, temporary.c_str(), 0);
    return false;
  };
  // The mode given at opening is narrowed by the umask; this sets exactly 0600.
  if (::fchmod(out.fd, 0600) != 0) return removeTemporary();
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(out.fd, bytes.data() + written, bytes.size() - written);
    // An interrupted call is repeated from the same position. A short write moves on: if 4 of 10
    // bytes were taken, the next call offers the 6 bytes from offset 4.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return removeTemporary();
    written += static_cast<std::size_t>(n);
  }
  // The contents go to disk before the rename, so that a crash does not leave the final name on a
  // file whose data was still in memory.
  if (::fsync(out.fd) != 0) return removeTemporary();
  // A link cannot replace an existing file, so the nameless one first gets a temporary name and
  // takes the final one through the rename below.
  if (anonymous) {
    const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
    for (int attempt = 0; temporary.empty() && attempt < 16; ++attempt) {
      const std::string candidate = "." + name + "." + core::randomUuid().substr(0, 8) + ".tmp";
      // The entry under /proc is a symbolic link; following it links the open file itself.
      if (::linkat(AT_FDCWD, self.c_str(), folder.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary = candidate;
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (temporary.empty()) return false;
  }
  // Replaces an existing target in one step, so a reader opens either the old file or the complete
  // new one.
  if (::renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str()) != 0) return removeTemporary();
  return true;
}

DesktopDiagnostics::DesktopDiagnostics(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

DesktopDiagnostics::~DesktopDiagnostics() {
  // All probes are told to stop before the first is waited for, so they wind down side by side.
  // The wait is needed because they hold a pointer to this object.
  for (auto& probe : probes_) probe.request_stop();
  probes_.clear();  // joins
}

// Moving the run number on makes a probe for the previous account void: its answer no longer
// matches run_ and is dropped. The tools found and the time of the last check stay.
void DesktopDiagnostics::setContext(std::optional<app::session::SignedInContext> context) {
  context_ = std::move(context);
  chain_.clear();
  ++run_;
  running_ = false;
  Q_EMIT changed();
}

QVariantMap DesktopDiagnostics::chainMap() const {
  QVariantMap out;
  for (const std::string& stage : kStages) {
    const auto it = chain_.find(stage);
    out.insert(QString::fromStdString(stage), QString::fromStdString(it == chain_.end() ? "unknown" : it->second));
  }
  return out;
}

QVariantList DesktopDiagnostics::toolList() const {
  QVariantList out;
  for (const Tool& tool : tools_)
    out.push_back(QVariantMap{{"command", QString::fromStdString(tool.command)},
                              {"path", QString::fromStdString(tool.path.value_or(""))},
                              {"available", tool.path.has_value()}});
  return out;
}

// Tools, sign-in and tenant are settled before this returns; the cloud stage ends later through
// finishCloud. Starting again during a run is allowed and makes the earlier one void.
void DesktopDiagnostics::run() {
  const std::uint64_t run = ++run_;
  running_ = true;
  integrations::ExecutableLocator locator(services_.environment, services_.home);
  std::vector<Tool> tools;
  for (const std::string& command : kTools) {
    const auto found = locator.locate(command);
    tools.push_back({command, found ? std::optional<std::string>(found->string()) : std::nullopt});
  }
  tools_ = std::move(tools);
  const auto path = services_.environment.find("PATH");
  libreOffice_ = locateOfficeSuite(path == services_.environment.end() ? std::nullopt
                                                                        : std::optional<std::string>(path->second),
                                   &isExecutableFile);
  chain_.clear();
  // With nobody in the window there is nothing to compare or read. finishCloud still closes the
  // run, which clears the flag and sets the time.
  if (!context_) {
    chain_["login"] = "unavailable";
    chain_["environment"] = "unavailable";
    finishCloud(run, "unavailable");
    return;
  }
  // The sign-in: the backend's user must be the window's.
  std::string login = "unavailable";
  if (services_.backend != nullptr) {
    // "changed" means that the backend holds another uid than the window; no user at all stays
    // "unavailable".
    if (const auto user = services_.backend->auth().currentUser())
      login = user->uid == context_->uid ? "ready" : "changed";
  }
  chain_["login"] = login;
  // The school session must belong to the signed-in tenant.
  const auto& tenant = context_->session.tenant;
  std::string environment;
  // A textual tenantId must equal the context's. A tenant record without one cannot be compared
  // and counts as "ready", while an empty record is "unavailable".
  if (const auto it = tenant.find("tenantId"); it != tenant.end() && it->second.toJSON().isString()) {
    environment = *it->second.toJSON().stringValue() == context_->tenant.tenantId ? "ready" : "changed";
  } else {
    environment = tenant.empty() ? "unavailable" : "ready";
  }
  chain_["environment"] = environment;
  // Shows the first two stages at once; the cloud stage reads "unknown" until its answer arrives.
  Q_EMIT changed();
  // The document database, read from the server, within ten seconds.
  if (services_.backend == nullptr) {
    finishCloud(run, "unavailable");
    return;
  }
  // The timer and the probe race, and whichever reaches finishCloud first settles the stage. The
  // timeout ends the waiting, not the read, which may go on in its thread.
  QTimer::singleShot(kCloudLimit, this, [this, run] { finishCloud(run, "timeout"); });
  // The uid and the backend pointer are copied into the thread, since context_ can be replaced
  // while the read is under way.
  probes_.emplace_back([this, run, backend = services_.backend, uid = context_->uid](std::stop_token stop) {
    std::string state = "ready";
    try {
      // The document itself is not looked at: a read that returns means "ready", and one that
      // throws means "unavailable".
      backend->database().get(backend::DocumentPath::fromSegments({"accounts", uid}), backend::Source::server, stop);
    } catch (const std::exception&) {
      state = "unavailable";
    }
    // The result goes back through a queued call because the members it changes have no lock.
    // After a stop request nothing is posted, as the object is then being destroyed.
    if (!stop.stop_requested()) app::postQueued(this, [this, run, state] { finishCloud(run, state); });
  });
}

// Suppose run 3 times out after 10 seconds: the stage becomes "timeout" and running_ goes false,
// so its answer at 12 seconds changes nothing. Had run 4 begun by then, the number 3 would be
// refused as well.
void DesktopDiagnostics::finishCloud(std::uint64_t run, const std::string& state) {
  if (run != run_ || !running_) return;  // a later run, or this one already ended
  chain_["cloud"] = state;
  running_ = false;
  checkedAt_ = QString::fromStdString(isoNow());
  Q_EMIT changed();
}

// Reports what the last run stored and probes nothing itself. Before a first run the tool list is
// empty and the stages read "unknown". Tools and the office suite are given as yes or no, without
// their paths.
std::optional<fs::path> DesktopDiagnostics::writeDiagnostics(const fs::path& folder) const {
  JSONValue tools = JSONValue::array();
  for (const Tool& tool : tools_)
    tools.mutableArray()->push_back(JSONValue::object({{"command", tool.command}, {"available", tool.path.has_value()}}));
  JSONValue chain = JSONValue::object();
  for (const std::string& stage : kStages) {
    const auto it = chain_.find(stage);
    chain[stage] = it == chain_.end() ? std::string("unknown") : it->second;
  }
  const std::string key(foundation::rawValue(services_.brand));
  const JSONValue report = JSONValue::object({{"schema", 1},
                                              {"brand", key},
                                              {"version", appVersion()},
                                              {"build", appBuild()},
                                              {"platform", "linux"},
                                              {"arch", processorArchitecture()},
                                              {"chain", chain},
                                              {"optionalTools", tools},
                                              {"officeSuite", libreOffice_.has_value()},
                                              {"checkedAt", checkedAt_.toStdString()}});
  const fs::path file = folder / ("desktop-diagnostics-" + key + ".json");
  if (!writePrivateFile(file, withoutSecrets(report).jsonString(true))) return std::nullopt;
  return file;
}

// Takes its tools from the last run, so it lists none if no run came before it.
std::optional<fs::path> DesktopDiagnostics::writeSupportBundle(const fs::path& folder) const {
  std::vector<std::pair<std::string, bool>> tools;
  for (const Tool& tool : tools_) tools.emplace_back(tool.command, tool.path.has_value());
  const fs::path file = folder / ("desktop-support-" + std::string(foundation::rawValue(services_.brand)) + ".json");
  if (!writePrivateFile(file, withoutSecrets(supportReport(services_.brand, tools)).jsonString(true))) return std::nullopt;
  return file;
}

// Collects the account's local chats and projects in a temporary folder, which gets its final name
// once the document is written. Every way out after exporting_ is set clears it and signals the
// change, or the window would go on showing an export.
std::optional<fs::path> DesktopDiagnostics::writeDataExport(const fs::path& folder) {
  if (!context_ || services_.store == nullptr) return std::nullopt;
  // Checked here as well as in exportData, because a run can begin while the folder dialog is
  // open.
  if (services_.activeRuns && services_.activeRuns() > 0) return std::nullopt;
  exporting_ = true;
  Q_EMIT changed();
  const std::string key(foundation::rawValue(services_.brand));
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
  const fs::path final = folder / ("desktop-data-" + key + "-" + uuid);
  // Sits beside the final folder so that the closing rename stays within one directory.
  const fs::path temporary = fs::path(final.string() + ".tmp");
  // For use only once the temporary folder has been made here, since it deletes everything under
  // that name.
  const auto fail = [&]() -> std::optional<fs::path> {
    std::error_code error;
    fs::remove_all(temporary, error);
    exporting_ = false;
    Q_EMIT changed();
    return std::nullopt;
  };
  std::error_code error;
  // Made new and private at once (no later change of mode that a link
  // put in its place could redirect); what is there already is not ours.
  if (!fs::is_directory(folder, error) || ::mkdir(temporary.c_str(), 0700) != 0) {
    // Leaves without fail(), which would remove a folder this call did not create.
    exporting_ = false;
    Q_EMIT changed();
    return std::nullopt;
  }
  // Store records are looked up by the context's tenant name, not by the tenantId that run()
  // compares.
  const agent::AccountScope scope{context_->uid, context_->tenant.tenant, "production"};
  JSONValue chats = JSONValue::array();
  try {
    agent::runner::GoalStore goals(*services_.store);
    for (const agent::LocalDocument& chat :
         services_.store->localChats(scope, agent::RuntimeStore::kLocalChatListLimit)) {
      const JSONValue record = localJSON(chat);
      const std::string id = record.string("id").value_or("");
      JSONValue messages = JSONValue::array();
      for (const agent::LocalDocument& message : services_.store->localChatMessages(scope, id))
        messages.mutableArray()->push_back(localJSON(message));
      JSONValue entry = JSONValue::object({{"chat", record}, {"messages", messages}});
      try {
        if (const auto goal = goals.loadGoal(agent::ChatScope{scope, id})) entry["goal"] = goal->toJSON();
      } catch (const std::exception&) {
        // A goal that cannot be read stays out; the chat is still exported.
      }
      chats.mutableArray()->push_back(std::move(entry));
    }
  } catch (const std::exception&) {
    // Chats are the core of the export, so a failed read gives up the whole of it, unlike a failed
    // read of the projects below.
    return fail();
  }
  JSONValue projects = JSONValue::array();
  try {
    for (const auto& project : services_.store->desktopProjects(scope)) projects.mutableArray()->push_back(project.toJSON());
  } catch (const std::exception&) {
    // Drops entries gathered before the error: the project list is either whole or empty, and the
    // export goes on.
    projects = JSONValue::array();
  }
  // The two empty lists and the "excluded" entry tell a reader of the archive that those kinds of
  // data were not collected, as opposed to not existing.
  const JSONValue document = JSONValue::object(
      {{"schema", 1},
       {"brand", key},
       {"projectId", services_.projectID},
       {"scope", JSONValue::object({{"uid", context_->uid}, {"tenant", context_->tenant.tenant}, {"env", "production"}})},
       {"createdAt", isoNow()},
       {"taskData", JSONValue::object({{"projects", projects}, {"localChats", chats}})},
       {"drafts", JSONValue::array()},
       {"recordings", JSONValue::array()},
       {"restoreMode", "archive-only"},
       {"excluded", JSONValue::array({"cloud-chats", "credentials", "cookies", "tool-permissions"})}});
  // Secrets (tokens, keys, passwords) a record may carry stay on the machine.
  if (!writePrivateFile(temporary / "desktop-data.json", withoutSecrets(jsonSafe(document)).jsonString(true)))
    return fail();
  // The folder appears under its final name with its document already inside. If the rename fails,
  // the temporary copy is removed.
  fs::rename(temporary, final, error);
  if (error) return fail();
  exporting_ = false;
  Q_EMIT changed();
  return final;
}

// Tries the brand's own folder name before the shared one and returns the first that holds old
// data.
std::optional<fs::path> DesktopDiagnostics::legacyDataFolder() const {
  std::vector<std::string> names;
  switch (services_.brand) {
    case foundation::DesktopBrand::corporate: names.emplace_back("brixhold-desktop"); break;
    case foundation::DesktopBrand::public_: names.emplace_back("tarnwick-desktop"); break;
    default: names.emplace_back("velmora-desktop"); break;
  }
  names.emplace_back("velmora");
  for (const std::string& name : names) {
    const fs::path candidate = services_.dataHome / name;
    std::error_code error;
    // A symbolic link is passed over even if it leads to a folder, so the result is a real
    // directory in the data home.
    if (fs::is_symlink(candidate, error) || !fs::is_directory(candidate, error)) continue;
    // An existing folder does not count by itself; it must contain one of these two entries.
    if (fs::exists(candidate / "local-runtime", error) || fs::exists(candidate / "recordings", error)) return candidate;
  }
  return std::nullopt;
}

// A supplied function takes precedence over the shared policy and the store. With neither function
// nor store, the store counts as not volatile.
QString DesktopDiagnostics::alertText() const {
  const bool policy = services_.policyInvalid ? services_.policyInvalid() : agent::ManagedPolicy::shared().invalid;
  const bool storeVolatile = services_.storeVolatile ? services_.storeVolatile()
                                                     : services_.store != nullptr && services_.store->isVolatile();
  return QString::fromStdString(advancedAlertKey(policy, storeVolatile));
}

// False means refused because agent runs are active. True means a restart is planned or already
// pending, not that it has finished.
bool DesktopDiagnostics::restartRuntime() {
  if (services_.activeRuns && services_.activeRuns() > 0) {
    if (services_.notify) services_.notify(kRuntimeBusy);
    return false;
  }
  if (restarting_) return true;  // the restart under way serves this one too
  restarting_ = true;
  Q_EMIT changed();
  // The starting state shows before the work holds up the event loop.
  QTimer::singleShot(0, this, [this] {
    // The timer belongs to this object, so the work does not run once the object is gone. The flag
    // drops after the restart, which keeps further requests joined to this one until then.
    if (services_.restartRuntime) services_.restartRuntime();
    restarting_ = false;
    Q_EMIT changed();
    run();  // the chain as it stands after the restart
  });
  return true;
}

QString DesktopDiagnostics::legacyDataFolderText() const {
  const auto folder = legacyDataFolder();
  return folder ? QString::fromStdString(folder->string()) : QString();
}

void DesktopDiagnostics::revealLegacyFolder() {
  const auto folder = legacyDataFolder();
  if (!folder) return;  // gone since the tab was drawn
  // A supplied handler replaces the desktop's own way of opening a folder.
  if (services_.reveal) {
    services_.reveal(*folder);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder->string())));
}

// An empty path stands for every kind of failure, so the message does not tell a refusal from a
// write error.
void DesktopDiagnostics::report(const std::optional<fs::path>& written) {
  if (services_.notify) services_.notify(written ? kSaved : kFailed);
}

void DesktopDiagnostics::chooseThen(std::function<void(const fs::path&)> write) {
  if (!services_.chooseFolder) return;
  // The answer may come after this object is gone. The guarded pointer is checked before write is
  // called, because the functions passed in hold a plain this.
  services_.chooseFolder([self = QPointer<DesktopDiagnostics>(this), write = std::move(write)](
                             const std::optional<std::string>& folder) {
    if (!self || !folder) return;  // cancelled: no message
    write(fs::path(*folder));
  });
}

void DesktopDiagnostics::exportDiagnostics() {
  chooseThen([this](const fs::path& folder) { report(writeDiagnostics(folder)); });
}

void DesktopDiagnostics::exportSupportBundle() {
  chooseThen([this](const fs::path& folder) { report(writeSupportBundle(folder)); });
}

void DesktopDiagnostics::exportData() {
  // Refused before any dialog while agent runs are active.
  if (services_.activeRuns && services_.activeRuns() > 0) {
    report(std::nullopt);
    return;
  }
  chooseThen([this](const fs::path& folder) { report(writeDataExport(folder)); });
}

}  // namespace corvane::settings
