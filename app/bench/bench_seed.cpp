// Seeds a fresh data folder for the app benchmark through the app's own code:
// the application object opens the embedded backend in the XDG folders of
// this process, the local sign-in makes an account (which stays signed in, so
// the next start restores it), and the chats and their messages are written
// as the chat screen and the run coordinator write them; then the session's
// first restore runs, as after a sign-in, and the first-run sheet it shows is
// closed with its close button, as a person with these chats has done.
// With "first-run" last, the sheet is left open: the next start shows it.
// With "employees=<n>" last, the account (the installation's own, the
// tenant's board administrator) then imports n employees into its school
// through the administration's own import, in files of at most 1,000 rows
// as the import takes them.
//
//   corvane_bench_seed <model-server-url> <chats> <long-chat-exchanges> <exchanges-per-chat> [first-run | employees=<n>]
//
// Chats are "bench-chat-000" ... and "bench-long"; every answer is Markdown
// with a table, code and a formula.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

// The backend headers first: they use names Qt defines as macros.
#include "admin/model/native_admin_model.h"
#include "admin/people/people_import.h"
#include "admin/values/csv_policy.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "chatmodel/desktop_model.h"
#include "chatrun/composer_submission.h"
#include "chatrun/message_fields.h"
#include "session/auth_client.h"

#include <QDeadlineTimer>
#include <QGuiApplication>

#include "admin/shell/admin_workspace.h"
#include "shell/corvane_application.h"
#include "shell/onboarding.h"
#include "shell/root_model.h"

namespace {

using corvane::backend::DocumentValue;
namespace foundation = corvane::foundation;

constexpr const char* kModel = "qwen3:8b";
constexpr const char* kPassword = "bench-password-1";  // a throwaway account in a temporary folder

std::string answerText(int chat, int index) {
  std::string text = "## Answer " + std::to_string(index) + " of chat " + std::to_string(chat) + "\n\n";
  text += "Here is a short overview with **bold** and *italic* words and `inline code`, as answers have.\n\n";
  text += "| City | People | Share |\n|---|---:|---:|\n| Utrecht | 361000 | 2.0% |\n| Delft | 104000 | 0.6% |\n\n";
  text += "```python\ndef area(r):\n    return 3.14159 * r * r\n```\n\n";
  text += "The area is $A = \\pi r^2$ for a circle of radius $r$.\n";
  return text;
}

foundation::RecordFields recordFields(const corvane::backend::DocumentData& data) {
  foundation::RecordFields fields;
  for (const auto& [key, value] : data) fields.emplace(key, foundation::FieldValue(value));
  return fields;
}

void seedChat(foundation::FlamelinkStore& records, const std::string& chatId, const std::string& title, int chatNumber,
              int exchanges) {
  records.create("chats", chatId,
                 foundation::RecordFields{{"id", DocumentValue(chatId)},
                                          {"titel", DocumentValue(title)},
                                          {"modelIdentifier", DocumentValue(std::string(kModel))},
                                          {"assistentId", DocumentValue(std::string())},
                                          {"lesId", DocumentValue(std::string())},
                                          {"rolId", DocumentValue(std::string())},
                                          {"spraakId", DocumentValue(std::string())},
                                          {"systeemPrompt", DocumentValue(std::string())},
                                          {"heeftTitel", DocumentValue(true)},
                                          {"inputMode", DocumentValue(std::string("tekst"))}});
  corvane::chatmodel::DesktopModel model;
  model.identifier = kModel;
  model.label = kModel;
  model.isLocal = true;
  auto& chats = records.database("chats");
  const corvane::backend::DocumentReference reference{
      chats.name(), corvane::backend::DocumentPath::fromSegments({"chats", chatId}).string()};
  for (int i = 0; i < exchanges; ++i) {
    const std::string messageId = chatId + "-m" + std::to_string(i);
    const auto submission =
        corvane::chatrun::ComposerSubmission::plainText("Question " + std::to_string(i) + ": explain circles.");
    corvane::chatrun::NewMessageInput input;
    input.chatId = chatId;
    input.messageId = messageId;
    input.submission = &submission;
    input.model = &model;
    input.chatReference = reference;
    auto fields = corvane::chatrun::newMessageFields(input);
    fields["isFirstPrompt"] = i == 0;
    for (auto& [key, value] : corvane::chatrun::readyAnswerFields(messageId, answerText(chatNumber, i)))
      fields[key] = value;
    records.create("chatberichten", messageId, recordFields(fields));
  }
}

// Employee `i` of the seeded school as a row of an import file (first
// name, prefix, last name, e-mail, teacher, function): common Dutch names,
// so a typed name narrows the table as it does at a school.
corvane::app::admin::CSVRow employeeRow(int i) {
  static constexpr const char* kFirst[] = {"Anna", "Bram",  "Daan",  "Emma",  "Fleur", "Gijs",   "Iris",
                                           "Jesse", "Julia", "Lars",  "Lotte", "Milan", "Noah",   "Olivia",
                                           "Pieter", "Roos", "Sanne", "Thijs", "Vera",  "Wouter", "Zoë"};
  static constexpr const char* kLast[][2] = {
      {"", "Jansen"},  {"de", "Vries"},  {"van den", "Berg"}, {"", "Bakker"},   {"", "Visser"},
      {"", "Smit"},    {"", "Meijer"},   {"de", "Boer"},      {"", "Mulder"},   {"de", "Groot"},
      {"", "Bos"},     {"", "Vos"},      {"", "Peters"},      {"", "Hendriks"}, {"van", "Leeuwen"},
      {"", "Dekker"},  {"", "Brouwer"},  {"de", "Wit"},       {"", "Dijkstra"}, {"", "Smits"},
      {"de", "Graaf"}, {"van der", "Meer"}, {"van der", "Linden"}, {"", "Kok"}, {"", "Jacobs"}};
  static constexpr const char* kFunction[] = {"Docent", "Mentor", "Teamleider", "Conciërge", "Zorgcoördinator",
                                              "Stagiair"};
  const auto n = static_cast<std::size_t>(i);
  const std::string first = kFirst[n % std::size(kFirst)];
  const auto& last = kLast[(n / std::size(kFirst) + n * 7) % std::size(kLast)];
  std::string mail;
  for (const char c : first + last[1])
    if (c >= 'A' && c <= 'Z') mail += static_cast<char>(c - 'A' + 'a');
    else if (c >= 'a' && c <= 'z') mail += c;
  mail += "." + std::to_string(i) + "@school.nl";
  return {first, last[0], last[1], mail, i % 3 == 0 ? "ja" : "nee", kFunction[n % std::size(kFunction)]};
}

// The import of `count` employees into the administrator's own school, as
// the administration's import runs it (on a worker, the window's events
// handled meanwhile), in files of at most 1,000 rows.
bool importEmployees(int count) {
  using namespace corvane::app::admin;
  AdminWorkspace* workspace = AdminHub::shared().adminWorkspace();
  if (workspace == nullptr) {
    std::fprintf(stderr, "corvane_bench_seed: the account has no administration\n");
    return false;
  }
  NativeAdminModel& model = workspace->model();
  QDeadlineTimer ready(60000);
  while (!(model.loaded() && !model.schoolID().empty() && !model.busy()) && !ready.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (ready.hasExpired()) {
    std::fprintf(stderr, "corvane_bench_seed: the administration did not load a school\n");
    return false;
  }
  for (int from = 0; from < count; from += static_cast<int>(NativeCSVPolicy::kMaxImportRows)) {
    std::vector<CSVRow> rows;
    for (int i = from; i < std::min(count, from + static_cast<int>(NativeCSVPolicy::kMaxImportRows)); ++i)
      rows.push_back(employeeRow(i));
    auto run = std::async(std::launch::async, [&model, rows] { return importPeople(model, rows, "medewerkers", ""); });
    while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto report = run.get();
    if (!report || report->success != static_cast<std::int64_t>(rows.size())) {
      std::fprintf(stderr, "corvane_bench_seed: importing employees %d to %d failed\n", from,
                   from + static_cast<int>(rows.size()));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string last = argc == 6 ? argv[5] : "";
  const bool firstRun = last == "first-run";
  const int employees = last.starts_with("employees=") ? std::atoi(last.c_str() + 10) : 0;
  if (argc != 5 && !firstRun && employees <= 0) {
    std::fprintf(stderr,
                 "usage: %s <model-server-url> <chats> <long-chat-exchanges> <exchanges-per-chat> [first-run | "
                 "employees=<n>]\n",
                 argv[0]);
    return 2;
  }
  const std::string modelServer = argv[1];
  const int chats = std::atoi(argv[2]);
  const int longExchanges = std::atoi(argv[3]);
  const int perChat = std::atoi(argv[4]);
  QGuiApplication app(argc, argv);
  try {
    foundation::SettingsStore(foundation::SettingsStore::defaultPath()).set("ollama.url", modelServer);
    corvane::app::CorvaneApplication::Options options;
    options.useSystemServices = false;
    corvane::app::CorvaneApplication corvane(options);
    auto* local = corvane.backend() != nullptr
                      ? dynamic_cast<corvane::backend::LocalBackend*>(&corvane.backend()->backend())
                      : nullptr;
    if (local == nullptr) {
      std::fprintf(stderr, "corvane_bench_seed: the app did not open the embedded backend\n");
      return 1;
    }
    foundation::LocalSignIn signIn(*local);
    signIn.seed();
    // Signed in by e-mail into the local environment through the sign-in's
    // own auth client, which keeps the environment beside the user the
    // backend keeps: the next start restores both and shows signed in.
    const std::string uid = signIn.createAccount("Bench User", "bench@example.org", kPassword);
    local->auth().signOut();
    corvane::app::session::BackendAuthClient auth(local->auth(), corvane.settings());
    auth.setTenantId(std::string(foundation::LocalSignIn::kTenantKey));
    auth.signInWithEmail("bench@example.org", kPassword);
    foundation::FlamelinkStore records(*local, uid, std::string(foundation::LocalSignIn::kTenantKey));
    seedChat(records, "bench-long", "A long chat", 9999, longExchanges);
    for (int c = 0; c < chats; ++c) {
      char id[32];
      std::snprintf(id, sizeof id, "bench-chat-%03d", c);
      seedChat(records, id, "Chat " + std::to_string(c), c, perChat);
    }
    // Signing in ends with the session's first restore, which keeps what the
    // next start reads (the environment's tenant list, the last tenant and
    // school): run it as the app does, so the benchmark's starts are the
    // ones after a sign-in rather than the first restore of all.
    corvane.root().restoreAtLaunch();
    QDeadlineTimer deadline(30000);
    while (corvane.workspaceObject() == nullptr && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (corvane.workspaceObject() == nullptr) {
      std::fprintf(stderr, "corvane_bench_seed: the seeded account was not restored signed in\n");
      return 1;
    }
    // The signed-in window of a first run shows the first-run sheet; a user
    // with 200 chats has closed it (its close button), which is kept in the
    // settings, so the next start does not show it again.
    if (!corvane.onboarding().visible()) {
      std::fprintf(stderr, "corvane_bench_seed: the first run's sheet was not shown\n");
      return 1;
    }
    if (!firstRun) corvane.onboarding().finish();
    if (employees > 0 && !importEmployees(employees)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane_bench_seed: %s\n", e.what());
    return 1;
  }
  return 0;
}
