// The backend headers the chat screen pulls in use names Qt defines as
// macros, and Qt's `emit`, which this target switches off (QT_NO_EMIT).
#include "chatscreen/chat_screen_host.h"
#define emit
#include "chatmodel/chat_messages_store.h"
#include "composer/composer_model.h"
#include "workspace/workspace_model.h"
#undef emit
#include "shell/bench_report.h"

#include <dlfcn.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLibraryInfo>
#include <QQuickItem>
#include <QTimer>

#include "chatscreen/chat_page_model.h"
#include "shell/corvane_application.h"
#include "shell/qml_plugin_preload.h"
#include "workspace/chat_list_store.h"

namespace corvane::app {
namespace {

using core::JSONValue;

// Items placed by a Loader hang off the visual tree, not the object tree.
QQuickItem* findItem(QQuickWindow* window, const QString& name) {
  if (window == nullptr) return nullptr;
  std::vector<QQuickItem*> stack{window->contentItem()};
  while (!stack.empty()) {
    QQuickItem* current = stack.back();
    stack.pop_back();
    if (current->objectName() == name) return current;
    for (QQuickItem* child : current->childItems()) stack.push_back(child);
  }
  return nullptr;
}

std::vector<QString> splitScenario(const QString& text) {
  std::vector<QString> parts;
  for (const auto& part : text.split(QLatin1Char(':'))) parts.push_back(part);
  return parts;
}

// What the app does by itself once it shows signed in. Each scenario is
// driven from the frames (beforeFrame runs on the GUI thread just before a
// frame is synchronised) and writes "done" when it is through.
class Scenario : public QObject {
 public:
  explicit Scenario(BenchReport& report) : report_(report) {}
  virtual void begin() = 0;
  virtual void beforeFrame() {}

 protected:
  workspace::WorkspaceModel* workspace() const {
    return qobject_cast<workspace::WorkspaceModel*>(report_.app().workspaceObject());
  }
  chatscreen::ChatScreenHost* screens() const { return report_.app().chatScreens(); }
  // The open chat once its messages have been read and shown as exchanges.
  chatscreen::OpenChat* loadedChat(const std::string& id) const {
    auto* host = screens();
    chatscreen::OpenChat* chat = host != nullptr ? host->openChat() : nullptr;
    if (chat == nullptr || chat->chatId() != id || !chat->messages().loaded() || chat->messageCount() == 0)
      return nullptr;
    return chat;
  }
  void finish(JSONValue fields = JSONValue::object()) {
    report_.setContinuous(false);
    report_.write("done", std::move(fields));
  }

  BenchReport& report_;
};

class IdleScenario final : public Scenario {
 public:
  using Scenario::Scenario;
  void begin() override { finish(); }
};

// Sends one prompt from the start view to the first local model and reports
// the shown length of the answer with every frame until the run has ended.
class StreamScenario final : public Scenario {
 public:
  StreamScenario(BenchReport& report, QString prompt) : Scenario(report), prompt_(std::move(prompt)) {}

  void begin() override {
    auto* model = workspace();
    if (model == nullptr || screens() == nullptr) {
      finish(JSONValue::object({{"error", "no chat screen"}}));
      return;
    }
    connect(model, &workspace::WorkspaceModel::localModelsChanged, this, &StreamScenario::send);
    model->refreshLocalModels();
  }

  void beforeFrame() override {
    if (!sent_ || finished_) return;
    auto* host = screens();
    chatscreen::OpenChat* chat = host != nullptr ? host->openChat() : nullptr;
    if (chat == nullptr) return;
    const QVariantList messages = chat->page().messages();
    if (messages.isEmpty()) return;
    auto* view = messages.back().toMap().value(QStringLiteral("view")).value<QObject*>();
    if (view == nullptr) return;
    const qsizetype shown = view->property("answerMarkdown").toString().size();
    report_.setShownLength(shown);
    if (chat->running()) running_ = true;
    if (running_ && !chat->running() && !ended_) {
      // The run is over, but what finishing it costs (the final record
      // shown in place of the streamed text) comes after: the window keeps
      // drawing for kAfterEnd so those frames are measured too.
      ended_ = true;
      report_.write("answerEnded", JSONValue::object({{"length", static_cast<std::int64_t>(shown)}}));
      endedAt_.start();
    }
    if (ended_ && endedAt_.elapsed() >= kAfterEnd.count()) {
      finished_ = true;
      finish(JSONValue::object({{"length", static_cast<std::int64_t>(shown)}}));
    }
  }

 private:
  void send() {
    auto* model = workspace();
    if (sent_ || model == nullptr || model->localModels().empty()) return;
    sent_ = true;
    model->setModelChoice(model->localModels().front(), std::nullopt);
    screens()->startComposer().setText(prompt_);
    report_.setContinuous(true);
    report_.write("sent");
    screens()->startChat();
  }

  static constexpr std::chrono::milliseconds kAfterEnd{2000};

  QString prompt_;
  bool sent_ = false;
  bool running_ = false;
  bool ended_ = false;
  bool finished_ = false;
  QElapsedTimer endedAt_;
};

// Opens one chat, then scrolls its message list from the top to the end,
// one step per frame.
class ScrollScenario final : public Scenario {
 public:
  static constexpr double kStep = 600;  // pixels per frame: a fast flick

  ScrollScenario(BenchReport& report, std::string chatId) : Scenario(report), chatId_(std::move(chatId)) {}

  void begin() override {
    auto* model = workspace();
    if (model == nullptr) {
      finish(JSONValue::object({{"error", "no workspace"}}));
      return;
    }
    report_.setContinuous(true);
    report_.write("opening", JSONValue::object({{"chat", chatId_}}));
    model->openChat(QString::fromStdString(chatId_));
  }

  void beforeFrame() override {
    if (done_) {
      // A frame after the last step, so "done" follows the scrollEnd frame.
      if (!finished_) {
        finished_ = true;
        finish(JSONValue::object({{"steps", steps_}, {"contentHeight", list_ ? list_->property("contentHeight").toDouble() : 0.0}}));
      }
      return;
    }
    if (list_ == nullptr) {
      chatscreen::OpenChat* chat = loadedChat(chatId_);
      if (chat == nullptr || report_.window() == nullptr) return;
      auto* list = findItem(report_.window(), QStringLiteral("messageList"));
      if (list == nullptr || list->property("count").toInt() != chat->messageCount()) return;
      list_ = list;
      report_.markNextFrame("chatShown");
      report_.write("chatLoaded", JSONValue::object({{"exchanges", chat->messageCount()}}));
      return;
    }
    if (!complete_) {
      // A long chat's older exchanges join the list after its first frame;
      // the scroll goes through all of them.
      chatscreen::OpenChat* chat = loadedChat(chatId_);
      if (chat == nullptr || chat->messageCount() != chat->messages().count() ||
          list_->property("count").toInt() != chat->messageCount())
        return;
      complete_ = true;
      report_.markNextFrame("chatComplete");
      return;
    }
    if (!started_) {
      // From the top to the end; the list must be laid out (taller than
      // its view) before the first step.
      if (list_->property("contentHeight").toDouble() <= 2 * list_->height()) return;
      started_ = true;
      QMetaObject::invokeMethod(list_, "positionViewAtBeginning");
      report_.markNextFrame("scrollStart");
      return;
    }
    const double y = list_->property("contentY").toDouble();
    const bool atEnd = steps_ > 0 && list_->property("atYEnd").toBool();
    if (atEnd || ++steps_ > kMaxSteps) {
      done_ = true;
      report_.markNextFrame("scrollEnd");
      return;
    }
    list_->setProperty("contentY", y + kStep);
  }

 private:
  static constexpr int kMaxSteps = 20000;
  std::string chatId_;
  QPointer<QQuickItem> list_;
  bool complete_ = false;
  bool started_ = false;
  bool done_ = false;
  bool finished_ = false;
  int steps_ = 0;
};

// Opens `count` chats ("<prefix>000", "<prefix>001", ...) one after the
// other, each once its predecessor is shown, and reports the memory after
// each one.
class SwitchScenario final : public Scenario {
 public:
  SwitchScenario(BenchReport& report, QString prefix, int count)
      : Scenario(report), prefix_(std::move(prefix)), count_(count) {}

  void begin() override {
    if (workspace() == nullptr || count_ <= 0) {
      finish(JSONValue::object({{"error", "no workspace"}}));
      return;
    }
    report_.setContinuous(true);
    report_.write("memory", BenchReport::memory());
    openNext();
  }

  void beforeFrame() override {
    if (index_ >= count_ || loadedChat(current_) == nullptr) return;
    JSONValue fields = BenchReport::memory();
    fields["index"] = index_;
    report_.write("opened", std::move(fields));
    if (++index_ == count_) {
      finish();
      return;
    }
    openNext();
  }

 private:
  void openNext() {
    current_ = QStringLiteral("%1%2").arg(prefix_).arg(index_, 3, 10, QLatin1Char('0')).toStdString();
    workspace()->openChat(QString::fromStdString(current_));
  }

  QString prefix_;
  int count_;
  int index_ = 0;
  std::string current_;
};

// The visible item of that name in the window, or null.
QQuickItem* findShownItem(QQuickWindow* window, const QString& name) {
  if (window == nullptr) return nullptr;
  std::vector<QQuickItem*> stack{window->contentItem()};
  while (!stack.empty()) {
    QQuickItem* current = stack.back();
    stack.pop_back();
    if (!current->isVisible()) continue;
    if (current->objectName() == name) return current;
    for (QQuickItem* child : current->childItems()) stack.push_back(child);
  }
  return nullptr;
}

// A left click at a point of an item, as the window gets it from the
// platform: a press and a release at the same point.
void clickItemAt(QQuickWindow* window, QQuickItem* item, QPointF point) {
  const QPointF at = item->mapToScene(point);
  const QPointF global = window->mapToGlobal(at);
  // Far apart in time, so no two clicks make a double click.
  static quint64 stamp = 0;
  stamp += 10'000;
  QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  press.setTimestamp(stamp);
  QCoreApplication::sendEvent(window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  release.setTimestamp(stamp + 50);
  QCoreApplication::sendEvent(window, &release);
}

void clickItemMiddle(QQuickWindow* window, QQuickItem* item) {
  clickItemAt(window, item, QPointF(item->width() / 2, item->height() / 2));
}

// One key pressed and released, to the window's focus item.
void pressKey(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(window, &release);
}

// The administration's employees search, as the installation's
// administrator uses it: opens the administration from the sidebar and
// the employees tile, waits for the table to show `rows` employees (or more:
// the administrator's own record is among them), then
// types `word` into the search one key at a time (kKeyInterval apart),
// clears it (select all, Backspace) and clicks the first name's header
// twice (ascending, then descending). The window draws continuously;
// marks bound each phase: "peopleShown" (the table filled), "typingStart"
// / "typingEnd", "clearStart" / "clearEnd", "sortStart" / "sortEnd". Each
// phase ends kSettle after its last input, so every frame its work holds
// up falls inside it.
class PeopleSearchScenario final : public Scenario {
 public:
  PeopleSearchScenario(BenchReport& report, QString word, int rows)
      : Scenario(report), word_(std::move(word)), rows_(rows) {
    // Looking for the screens' items walks the window's tree: slowly while
    // the screens open.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &PeopleSearchScenario::poll);
  }

  void begin() override {
    if (report_.window() == nullptr || word_.isEmpty() || rows_ <= 0) {
      finish(JSONValue::object({{"error", "no window, word or row count"}}));
      return;
    }
    report_.setContinuous(true);
    report_.window()->requestActivate();
    clock_.start();
    timer_.start();
  }

 private:
  static constexpr qint64 kKeyInterval = 150;  // a quick typist
  static constexpr qint64 kSettle = 800;
  static constexpr qint64 kTimeout = 120'000;
  static constexpr qint64 kRetry = 8'000;

  enum class Step { admin, tile, table, focus, typing, typed, clearing, cleared, sorting, sorted, done };

  QQuickWindow* window() const { return report_.window(); }
  // Found once: a walk of the window's items on every poll would be work
  // of the GUI thread in the frames measured.
  int tableRows() {
    if (table_ == nullptr) table_ = findShownItem(window(), QStringLiteral("peopleTable"));
    return table_ != nullptr ? table_->property("count").toInt() : -1;
  }
  QString searchText() {
    if (search_ == nullptr) search_ = findShownItem(window(), QStringLiteral("peopleSearch"));
    return search_ != nullptr ? search_->property("text").toString() : QString();
  }
  // Clicks the visible item once it shows; true when clicked.
  bool clickWhenShown(const QString& name) {
    QQuickItem* item = findShownItem(window(), name);
    if (item == nullptr || item->width() <= 0 || item->height() <= 0) return false;
    clickItemMiddle(window(), item);
    return true;
  }
  // Clicks the visible item once it has shown for kSettle; true when clicked.
  bool clickWhenSettled(const QString& name) {
    QQuickItem* item = findShownItem(window(), name);
    if (item == nullptr || item->width() <= 0 || item->height() <= 0) {
      seen_.invalidate();
      return false;
    }
    if (!seen_.isValid()) seen_.start();
    if (seen_.elapsed() < kSettle / 2) return false;
    clickItemMiddle(window(), item);
    seen_.invalidate();
    return true;
  }
  void next(Step step) {
    step_ = step;
    since_.start();
  }
  void fail(const std::string& why) {
    timer_.stop();
    step_ = Step::done;
    finish(JSONValue::object({{"error", why}}));
  }

  void poll() {
    if (window() == nullptr) return fail("the window went");
    if (clock_.elapsed() > kTimeout)
      return fail("the employees scenario timed out at step " + std::to_string(static_cast<int>(step_)) + " with " +
                  std::to_string(tableRows()) + " rows");
    const qint64 waited = since_.isValid() ? since_.elapsed() : 0;
    switch (step_) {
      // An item that has just shown is where its layout puts it only once
      // the window has polished it: each is clicked once it has shown for
      // a while, and again when its screen did not come.
      case Step::admin:
        if (clickWhenSettled(QStringLiteral("nav-admin"))) {
          report_.write("opening", JSONValue::object({{"screen", "admin"}}));
          next(Step::tile);
        }
        return;
      case Step::tile:
        if (clickWhenSettled(QStringLiteral("adminTile_medewerkers"))) {
          report_.write("opening", JSONValue::object({{"screen", "medewerkers"}}));
          next(Step::table);
        } else if (waited > kRetry) {
          next(Step::admin);
        }
        return;
      case Step::table: {
        if (findShownItem(window(), QStringLiteral("peopleScreen")) == nullptr && waited > kRetry) {
          next(Step::tile);
          return;
        }
        // The seeded employees and the administrator's own record.
        if (tableRows() < rows_ || findShownItem(window(), QStringLiteral("peopleLoading")) != nullptr) return;
        shownRows_ = tableRows();
        // From here on nothing is looked for in the window's items.
        timer_.setInterval(5);
        report_.markNextFrame("peopleShown");
        report_.write("peopleShown", JSONValue::object({{"rows", tableRows()}}));
        next(Step::focus);
        return;
      }
      case Step::focus:
        if (waited < kSettle) return;
        if (!clickWhenShown(QStringLiteral("peopleSearch"))) return fail("no search field");
        search_ = findShownItem(window(), QStringLiteral("peopleSearch"));
        if (search_ == nullptr) return fail("no search field");
        if (!search_->hasActiveFocus()) search_->forceActiveFocus(Qt::MouseFocusReason);
        report_.markNextFrame("typingStart");
        typed_ = 0;
        next(Step::typing);
        return;
      case Step::typing:
        if (waited < (typed_ == 0 ? kSettle / 2 : kKeyInterval)) return;
        if (typed_ == word_.size()) {
          next(Step::typed);
          return;
        }
        {
          const QChar c = word_.at(typed_++);
          const int key = c.isLetterOrNumber() ? c.toUpper().unicode() : (c == QLatin1Char(' ') ? Qt::Key_Space : 0);
          pressKey(window(), key, Qt::NoModifier, QString(c));
        }
        since_.start();
        return;
      case Step::typed:
        if (waited < kSettle) return;
        if (searchText() != word_) return fail("the search field did not take the typed keys");
        report_.markNextFrame("typingEnd");
        report_.write("typed", JSONValue::object({{"rows", tableRows()}, {"keys", static_cast<std::int64_t>(word_.size())}}));
        next(Step::clearing);
        return;
      case Step::clearing:
        if (waited < kSettle / 2) return;
        report_.markNextFrame("clearStart");
        // The frame carrying the mark is drawn before the keys come.
        QTimer::singleShot(kSettle / 4, this, [this] {
          if (window() == nullptr) return;
          pressKey(window(), Qt::Key_A, Qt::ControlModifier, QString());
          pressKey(window(), Qt::Key_Backspace, Qt::NoModifier, QString());
        });
        next(Step::cleared);
        return;
      case Step::cleared:
        if (waited < kSettle / 4 + kSettle) return;
        if (!searchText().isEmpty() || tableRows() != shownRows_) return fail("clearing the search did not show every row");
        report_.markNextFrame("clearEnd");
        next(Step::sorting);
        sorts_ = 0;
        return;
      case Step::sorting:
        if (waited < kSettle / 2) return;
        if (sorts_ == 0) report_.markNextFrame("sortStart");
        if (sorts_ == 2) {
          next(Step::sorted);
          return;
        }
        QTimer::singleShot(kSettle / 4, this, [this] {
          if (window() == nullptr) return;
          // Where the first column's header shows, as a user aims: the
          // header lays out its cells anew with the table, and cells it
          // keeps for reuse keep their names.
          if (header_ == nullptr) header_ = findShownItem(window(), QStringLiteral("peopleHeader"));
          if (header_ == nullptr) return fail("no header");
          clickItemAt(window(), header_, QPointF(24, header_->height() / 2));
        });
        ++sorts_;
        since_.start();
        return;
      case Step::sorted:
        if (waited < kSettle) return;
        report_.markNextFrame("sortEnd");
        next(Step::done);
        timer_.stop();
        // A frame after the last mark, so "done" follows the sortEnd frame.
        QTimer::singleShot(kSettle / 4, this, [this] { finish(JSONValue::object({{"rows", tableRows()}})); });
        return;
      case Step::done: return;
    }
  }

  QString word_;
  int rows_;
  int shownRows_ = 0;
  QPointer<QQuickItem> table_;
  QPointer<QQuickItem> search_;
  QPointer<QQuickItem> header_;
  QTimer timer_;
  QElapsedTimer clock_;
  QElapsedTimer since_;
  QElapsedTimer seen_;
  Step step_ = Step::admin;
  qsizetype typed_ = 0;
  int sorts_ = 0;
};

// The start's steps: kept until the report exists, then written by it.
struct StartSteps {
  std::mutex mutex;
  BenchReport* report = nullptr;
  std::vector<std::pair<std::string, std::int64_t>> early;
};

StartSteps& startSteps() {
  static StartSteps steps;
  return steps;
}

bool reportRequested() {
  static const bool requested = !qEnvironmentVariableIsEmpty(BenchReport::kReportVariable);
  return requested;
}

}  // namespace

void BenchReport::step(std::string_view name) {
  if (!reportRequested()) return;
  const std::int64_t t = now();
  StartSteps& steps = startSteps();
  std::lock_guard lock(steps.mutex);
  if (steps.report != nullptr) {
    steps.report->write("step", JSONValue::object({{"name", std::string(name)}, {"t", t}}));
  } else {
    steps.early.emplace_back(std::string(name), t);
  }
}

std::unique_ptr<BenchReport> BenchReport::fromEnvironment(CorvaneApplication& app) {
  const QByteArray path = qgetenv(kReportVariable);
  if (path.isEmpty()) return nullptr;
  std::FILE* file = std::fopen(path.constData(), "ae");
  if (file == nullptr) {
    std::cerr << "corvane: cannot write the bench report " << path.constData() << '\n';
    return nullptr;
  }
  std::unique_ptr<BenchReport> report(new BenchReport(app, file));
  const QString scenario = qEnvironmentVariable(kScenarioVariable, QStringLiteral("idle"));
  const auto parts = splitScenario(scenario);
  if (parts[0] == QLatin1String("stream")) {
    report->scenario_ = std::make_unique<StreamScenario>(
        *report, parts.size() > 1 ? scenario.section(QLatin1Char(':'), 1) : QStringLiteral("Show me everything"));
  } else if (parts[0] == QLatin1String("scroll") && parts.size() == 2) {
    report->scenario_ = std::make_unique<ScrollScenario>(*report, parts[1].toStdString());
  } else if (parts[0] == QLatin1String("people") && parts.size() == 3) {
    report->scenario_ = std::make_unique<PeopleSearchScenario>(*report, parts[2], parts[1].toInt());
  } else if (parts[0] == QLatin1String("switch") && parts.size() == 3) {
    report->scenario_ = std::make_unique<SwitchScenario>(*report, parts[1], parts[2].toInt());
  } else {
    report->scenario_ = std::make_unique<IdleScenario>(*report);
  }
  {
    StartSteps& steps = startSteps();
    std::lock_guard lock(steps.mutex);
    for (auto& [name, t] : steps.early) report->write("step", JSONValue::object({{"name", name}, {"t", t}}));
    steps.early.clear();
    steps.report = report.get();
  }
  report->write("launch", JSONValue::object({{"scenario", scenario.toStdString()}}));
  installSpeedMarks(report.get());
  report->watch(app.window());
  return report;
}

BenchReport::BenchReport(CorvaneApplication& app, std::FILE* file) : app_(app), file_(file) {}

BenchReport::~BenchReport() {
  {
    std::lock_guard lock(swapGate_->mutex);
    swapGate_->report = nullptr;
  }
  installSpeedMarks(nullptr);
  {
    StartSteps& steps = startSteps();
    std::lock_guard lock(steps.mutex);
    steps.report = nullptr;
  }
  if (window_) window_->disconnect(this);
  scenario_.reset();
  std::lock_guard lock(mutex_);
  std::fclose(file_);
}

std::int64_t BenchReport::now() noexcept {
  // The benchmark reads the same clock (CLOCK_MONOTONIC) in its own process.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void BenchReport::write(std::string_view event, JSONValue fields) {
  if (!fields.isObject()) fields = JSONValue::object();
  fields["event"] = std::string(event);
  if (!fields.objectValue()->contains("t")) fields["t"] = now();
  const std::string line = fields.jsonString() + "\n";
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  // A step goes out with the next other event (the start's with the frame
  // that ends it): a write to the disk for each held the GUI thread in the
  // middle of the start it measures. The bench reads steps only once a
  // frame or the end is in the report.
  if (event != "step") std::fflush(file_);
}

void BenchReport::mark(std::string_view name, std::int64_t value) {
  JSONValue fields = JSONValue::object({{"name", std::string(name)}});
  if (value >= 0) fields["value"] = value;
  write("mark", std::move(fields));
}

void BenchReport::markNextFrame(std::string mark) {
  std::lock_guard lock(mutex_);
  pendingMarks_.push_back(std::move(mark));
}

void BenchReport::setShownLength(qsizetype length) {
  std::lock_guard lock(mutex_);
  pendingShown_ = length;
}

void BenchReport::setContinuous(bool on) {
  continuous_ = on;
  if (on && window_) window_->update();
}

JSONValue BenchReport::memory() {
  std::int64_t rss = -1;
  std::int64_t pss = -1;
  std::ifstream in("/proc/self/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    std::int64_t value = 0;
    if (!(fields >> key >> value)) continue;  // the range line first
    if (key == "Rss:") rss = value;
    else if (key == "Pss:") pss = value;
  }
  return JSONValue::object({{"rssKiB", rss}, {"pssKiB", pss}});
}

void BenchReport::watch(QQuickWindow* window) {
  window_ = window;
  if (window == nullptr) {
    write("noWindow");
    return;
  }
  // afterAnimating is emitted on the GUI thread before every frame; the swap
  // may come from the render thread, so its time is taken where it happens.
  connect(window, &QQuickWindow::afterAnimating, this, &BenchReport::afterAnimating, Qt::DirectConnection);
  {
    std::lock_guard lock(swapGate_->mutex);
    swapGate_->report = this;
  }
  connect(
      window, &QQuickWindow::frameSwapped, window,
      [gate = swapGate_] {
        std::lock_guard lock(gate->mutex);
        if (gate->report != nullptr) gate->report->frameSwapped();
      },
      Qt::DirectConnection);
}

namespace {

// How many of the Controls style's plugins (the Basic style's and the
// controls' implementation types) are loaded in this process.
std::int64_t controlsStylePluginsLoaded() {
  const std::filesystem::path root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath).toStdString();
  std::int64_t loaded = 0;
  for (const char* module : {"QtQuick.Controls.Basic", "QtQuick.Controls.impl"}) {
    const std::filesystem::path file = qmlPluginFile(root, module);
    if (file.empty()) continue;
    if (void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      ++loaded;
      ::dlclose(handle);
    }
  }
  return loaded;
}

}  // namespace

void BenchReport::afterAnimating() {
  if (!firstFrameSeen_) {
    firstFrameSeen_ = true;
    markNextFrame("firstFrame");
  }
  if (!signedInSeen_ && findItem(window_, QStringLiteral("workspaceView")) != nullptr) {
    signedInSeen_ = true;
    markNextFrame("signedIn");
    // The signed-in window's first frame is made without the Controls style
    // (see Main.qml); the bench checks that it stays so, once that frame is
    // swapped: the look-up reads the modules' files, which are not the
    // frame's own time.
    {
      std::lock_guard lock(mutex_);
      styleCheckDue_ = true;
    }
    QTimer::singleShot(0, this, [this] {
      if (scenario_) static_cast<Scenario*>(scenario_.get())->begin();
    });
  }
  if (signedInSeen_ && !chatListSeen_) {
    auto* workspace = qobject_cast<workspace::WorkspaceModel*>(app_.workspaceObject());
    if (workspace != nullptr && workspace->chats()->loaded() && workspace->chats()->count() > 0) {
      chatListSeen_ = true;
      markNextFrame("chatList");
    }
  }
  if (scenario_) static_cast<Scenario*>(scenario_.get())->beforeFrame();
}

void BenchReport::frameSwapped() {
  const std::int64_t t = now();
  JSONValue fields = JSONValue::object({{"t", t}});
  bool checkStyle = false;
  {
    std::lock_guard lock(mutex_);
    checkStyle = std::exchange(styleCheckDue_, false);
    if (!pendingMarks_.empty()) {
      JSONValue marks = JSONValue::array();
      for (auto& mark : pendingMarks_) marks.push_back(std::move(mark));
      pendingMarks_.clear();
      fields["marks"] = std::move(marks);
    }
    if (pendingShown_ >= 0) fields["shown"] = static_cast<std::int64_t>(pendingShown_);
  }
  write("frame", std::move(fields));
  if (checkStyle) mark("controlsStyleBeforeSignedIn", controlsStylePluginsLoaded());
  // Asked from the GUI thread: the swap may have come from the render thread.
  QMetaObject::invokeMethod(this, [this] {
    if (continuous_ && window_) window_->update();
  }, Qt::QueuedConnection);
}

}  // namespace corvane::app
