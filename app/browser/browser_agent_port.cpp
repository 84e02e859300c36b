/*
 * Runs an agent's browser operations from worker threads against a panel that is touched only on
 * the GUI thread. openForAgent, viewPage and usePage each take a Turn, so their work on the page
 * goes one at a time, in ticket order. Inside a turn the work goes through onGui: now carries
 * reads that answer on the spot, script carries page scripts that answer later. The worker blocks
 * until the reply, a stop or detach, so none of this may be called from the GUI thread, where the
 * queued work could not run. mutex_ guards controller_ and the ticket counters; once detach has
 * cleared controller_, waiting operations end without an answer from the panel.
 */
#include "browser/browser_agent_port.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <QBuffer>
#include <QImage>

#include "browser/browser_panel_controller.h"
#include "browser/browser_rules.h"
#include "browser/browser_scripts.h"
#include "browser/browser_web_view.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::browser_ui {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString kNotReached =
    QStringLiteral("did not reach the page: the browser panel is not on screen or an app dialog covers it.");
const QString kNoResponse =
    QStringLiteral("the page did not respond (an alert or confirm dialog may be open, or a script is stuck)");
// Counted in graphemes, not in UTF-16 units, so that the cut never splits a visible character.
constexpr qsizetype kTextLimit = 20000;

QString key(const char* name) { return QString::fromLatin1(name); }

// The record of a step that was left out, so that the answer still holds one record for each step
// asked for.
QVariantMap notRun() { return {{key("ok"), false}, {key("detail"), QStringLiteral("Not run.")}}; }

// A key holding null counts as absent: {"wait": null, "click": {...}} is taken as a click.
bool present(const QVariantMap& step, const char* name) {
  const auto it = step.find(key(name));
  return it != step.end() && it->isValid() && !it->isNull();
}

// Looks at the stored type first because toString would also turn a number into text: 5 gives
// nullopt here, not "5".
std::optional<QString> stringField(const QVariantMap& map, const char* name) {
  const QVariant v = map.value(key(name));
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<double> numberField(const QVariantMap& map, const char* name) {
  const QVariant v = map.value(key(name));
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toDouble();
    default:
      return std::nullopt;
  }
}

// Cuts toward zero, so -3.7 gives -3. Values beyond about 9.2e18 are clamped before the cast,
// because casting a double that does not fit in qint64 is undefined. The negated test also catches
// NaN, which fails both comparisons.
qint64 wholeNumber(double value) {
  const double t = std::trunc(value);
  if (!(t >= -9.2e18 && t <= 9.2e18)) return t < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  return static_cast<qint64>(t);
}

// A field that was not given becomes null and not empty text, so the page script can tell the two
// apart.
QVariant textOrNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant::fromValue(nullptr); }

core::JSONValue answer(const QVariantMap& map) { return app::toJSON(map); }

// The flag is added only when something was dropped: 20000 graphemes pass whole, 20001 lose the
// last one and set truncated.
QVariantMap cut(QVariantMap record, const QString& text) {
  record.insert(key("text"), graphemePrefix(text, kTextLimit));
  if (graphemeCount(text) > kTextLimit) record.insert(key("truncated"), true);
  return record;
}

}  // namespace

// One agent operation's turn: granted once all earlier ones have ended.
class BrowserAgentPort::Turn {
 public:
  // Takes the next ticket and blocks until it is served, the caller stops or the panel goes. The
  // turn may come out not granted, so each operation has to test it before it touches the page.
  Turn(BrowserAgentPort& port, std::stop_token stop) : port_(port) {
    std::unique_lock lock(port_.mutex_);
    ticket_ = port_.nextTicket_++;
    granted_ = port_.changed_.wait(lock, stop, [&] { return port_.serving_ == ticket_ || port_.controller_ == nullptr; });
    // The wait also ends with true when the controller has gone, and that must not count as a
    // grant.
    granted_ = granted_ && port_.controller_ != nullptr;
    if (!granted_) {
      // A ticket given up must not block those behind it. If it is already being served it is
      // passed on here, since the destructor does nothing for a turn that was not granted;
      // otherwise it is noted as abandoned and skipped when its number comes up.
      if (port_.serving_ == ticket_) {
        advance();
      } else {
        port_.abandoned_.insert(ticket_);
      }
    }
  }
  ~Turn() {
    if (!granted_) return;
    std::lock_guard lock(port_.mutex_);
    advance();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  explicit operator bool() const { return granted_; }

 private:
  // Under the port's mutex.
  void advance() {
    // Moves to the next ticket that still has a waiter. With ticket 3 ending and 4 and 5
    // abandoned, serving_ goes to 4, then 5, and stops at 6. Erasing the numbers on the way keeps
    // the set small.
    ++port_.serving_;
    while (port_.abandoned_.erase(port_.serving_) > 0) ++port_.serving_;
    // Wakes all waiters because each one waits for its own number; waking a single one could pick
    // a ticket that is not due.
    port_.changed_.notify_all();
  }

  BrowserAgentPort& port_;
  std::uint64_t ticket_ = 0;
  bool granted_ = false;
};

// Wakes the operations queued for a turn, which then find no controller. An operation already
// waiting for a GUI reply is not woken by this and notices within 100 ms.
void BrowserAgentPort::detach() {
  std::lock_guard lock(mutex_);
  controller_ = nullptr;
  changed_.notify_all();
}

// Queues work for the GUI thread and blocks until it calls its callback. Gives nullopt when the
// panel is gone or the caller stops first. A stop ends only the waiting: work already queued is
// not withdrawn and may still run.
std::optional<QVariant> BrowserAgentPort::onGui(
    std::function<void(BrowserPanelController&, std::function<void(QVariant)>)> work, std::stop_token stop) {
  struct Reply {
    std::mutex mutex;
    std::condition_variable_any ready;
    std::optional<QVariant> value;
  };
  // Shared with the queued callback, because a reply can arrive after this call has given up and
  // its stack frame is gone.
  auto reply = std::make_shared<Reply>();
  {
    std::lock_guard lock(mutex_);
    if (controller_ == nullptr) return std::nullopt;
    BrowserPanelController* controller = controller_;
    // Posted under the port's mutex, so detach cannot clear the controller between the check and
    // the post.
    app::postQueued(controller, [controller, work = std::move(work), reply] {
      work(*controller, [reply](QVariant value) {
        std::lock_guard replyLock(reply->mutex);
        // The first reply wins; a callback called twice must not change a value that the waiter
        // may be reading.
        if (reply->value) return;
        reply->value = std::move(value);
        reply->ready.notify_all();
      });
    });
  }
  std::unique_lock lock(reply->mutex);
  while (!reply->value) {
    if (stop.stop_requested()) return std::nullopt;
    // The 100 ms limit is there for detach, which does not signal this condition: each time it
    // runs out, the controller is checked again. A reply or a stop ends the wait sooner.
    reply->ready.wait_for(lock, stop, 100ms, [&] { return reply->value.has_value(); });
    if (reply->value) break;
    std::lock_guard portLock(mutex_);
    if (controller_ == nullptr) return std::nullopt;
  }
  return reply->value;
}

// For work that has its result at once; the callback is called before the queued function returns.
std::optional<QVariant> BrowserAgentPort::now(std::function<QVariant(BrowserPanelController&)> read,
                                              std::stop_token stop) {
  return onGui([read = std::move(read)](BrowserPanelController& c, std::function<void(QVariant)> done) { done(read(c)); },
               stop);
}

// Runs a script in the page and gives its value. The reply is wrapped with an ok flag so that a
// script which ran and returned null differs from one that could not run. No view, a dead or
// crashed page, a failed script, a stop and a gone panel all give nullopt.
std::optional<QVariant> BrowserAgentPort::script(const char* body, const QVariantMap& args, std::stop_token stop) {
  const QString text = QString::fromUtf8(body);
  const auto value = onGui(
      [text, args](BrowserPanelController& c, std::function<void(QVariant)> done) {
        BrowserWebView* web = c.webView();
        if (web == nullptr || !web->alive() || c.crashNote()) {
          done(QVariantMap{{key("ok"), false}});
          return;
        }
        web->runScript(text, args, [done](std::optional<QVariant> v) {
          done(v ? QVariantMap{{key("ok"), true}, {key("value"), *v}} : QVariantMap{{key("ok"), false}});
        });
      },
      stop);
  if (!value || !value->toMap().value(key("ok")).toBool()) return std::nullopt;
  return value->toMap().value(key("value"));
}

// A sleep that a stop cuts short. Nothing signals the condition and its test is false throughout,
// so only the time or the stop ends it. Returns false when stopped; with a token that has no stop
// source it lasts the full time.
bool BrowserAgentPort::pause(int ms, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
  return !stop.stop_requested();
}

std::optional<QString> BrowserAgentPort::currentOrigin(std::stop_token stop) {
  const auto url = now([](BrowserPanelController& c) { return QVariant(c.webView() ? c.webView()->url() : QUrl()); }, stop);
  return url ? BrowserAddresses::origin(url->toUrl()) : std::nullopt;
}

// Loads a local address and answers once the page has been quiet for a while, with its state,
// console messages and resource errors. Other addresses are refused before anything is shown or
// queued.
core::JSONValue BrowserAgentPort::openForAgent(const std::string& address, const std::string& chatId,
                                               std::stop_token stop) {
  const QUrl url(app::toQString(address));
  if (!BrowserAddresses::isLocal(url)) return answer({{key("open"), false}, {key("refused"), QStringLiteral("not-local")}});
  const QVariantMap cancelled{{key("open"), false}, {key("cancelled"), true}};
  // Asked for before taking a turn, so the panel can show while an earlier operation still runs.
  // The result is not needed: if the panel has gone, the turn below fails.
  now(
      [url, chatId](BrowserPanelController& c) {
        if (c.requestShow) c.requestShow(url, chatId);
        return QVariant(true);
      },
      stop);
  const Turn turn(*this, stop);
  if (!turn) return answer(cancelled);
  const auto started = now(
      [url](BrowserPanelController& c) {
        if (!c.ensureView()) return QVariant(false);
        c.loadForAgent(url);
        return QVariant(true);
      },
      stop);
  if (!started) return answer(cancelled);
  if (!started->toBool()) {
    return answer({{key("open"), false},
                   {key("loadError"), QVariantMap{{key("code"), -1},
                                                  {key("description"), QStringLiteral("The built-in browser could not start.")},
                                                  {key("url"), url.toString()}}}});
  }
  const auto deadline = Clock::now() + 20s;
  bool timedOut = false;
  for (;;) {
    if (!pause(200, stop)) {
      // Stopped: the load ends too, without waiting for it.
      std::lock_guard lock(mutex_);
      // Posted and not awaited, since the stop that ended the pause would also end any wait for a
      // reply. The lock's scope closes before the turn's destructor takes the same mutex.
      if (controller_ != nullptr) app::postQueued(controller_, [c = controller_] { c->stop(); });
      return answer(cancelled);
    }
    const auto idle = now(
        [](BrowserPanelController& c) {
          // A loading page reports -1, which can never reach the quiet limit below, however long
          // ago its last activity was.
          const bool loading = c.webView() != nullptr && c.webView()->loading();
          const qint64 quiet = c.lastActivity().msecsTo(QDateTime::currentDateTimeUtc());
          return QVariant(loading ? qint64(-1) : quiet);
        },
        stop);
    if (!idle) return answer(cancelled);
    // Settled means not loading and 2.5 s without activity: 2400 ms of quiet polls again, 2600 ms
    // ends the wait. Tested before the deadline, so a page that settles on the last poll is not
    // marked as timed out.
    if (idle->toLongLong() >= 2500) break;
    if (Clock::now() > deadline) {
      timedOut = true;
      break;
    }
  }
  const auto final = now(
      [](BrowserPanelController& c) {
        QVariantMap record = c.pageStateRecord();
        record.insert(key("consoleMessages"), c.consoleMessages().records());
        record.insert(key("resourceErrors"), c.resourceErrors().records());
        if (!c.loadErrorRecord().isEmpty()) record.insert(key("loadError"), c.loadErrorRecord());
        if (c.crashNote()) record.insert(key("crashed"), *c.crashNote());
        return QVariant(record);
      },
      stop);
  if (!final) return answer(cancelled);
  QVariantMap result = final->toMap();
  // The load may have been redirected away from the local address. Then nothing of the page is
  // passed on, neither its address nor its messages.
  if (!BrowserAddresses::isLocal(QUrl(result.value(key("url")).toString()))) {
    return answer({{key("open"), true}, {key("local"), false}, {key("changed"), true}});
  }
  if (timedOut) result.insert(key("timedOut"), true);
  return answer(result);
}

// Reads the page without acting on it. The state comes first and each check after it can end the
// call early, so the text and the screenshot are read only from a loaded, living page of the
// expected origin.
core::JSONValue BrowserAgentPort::viewPage(bool stateOnly, bool includeScreenshot,
                                           const std::optional<std::string>& expectedOrigin, std::stop_token stop) {
  const Turn turn(*this, stop);
  const QVariantMap closed{{key("open"), false}};
  if (!turn) return answer({{key("open"), false}, {key("cancelled"), true}});
  const auto stateValue = now(
      [](BrowserPanelController& c) {
        QVariantMap state = c.pageStateRecord();
        state.insert(key("_navigations"), c.navigationCount());
        if (c.crashNote()) state.insert(key("_crashed"), *c.crashNote());
        return QVariant(state);
      },
      stop);
  if (!stateValue) return answer(closed);
  QVariantMap state = stateValue->toMap();
  const QUrl url(state.value(key("url")).toString());
  // The navigation count and crash note travel in the same map so that they belong to the same
  // moment as the state. They are taken out again here and do not reach the answer under these
  // names.
  const qint64 navigations = state.take(key("_navigations")).toLongLong();
  const QString crashed = state.take(key("_crashed")).toString();
  const QString scheme = url.scheme().toLower();
  // A view on a blank page or on some other scheme counts as no open page.
  if (url.isEmpty() || (scheme != u"http" && scheme != u"https")) return answer(closed);
  // Returns before the origin check, so expectedOrigin has no effect on a call for the state only.
  if (stateOnly) return answer(state);
  const auto expected = expectedOrigin ? std::optional<QString>(app::toQString(*expectedOrigin)) : std::nullopt;
  // Answers with the state read at the start and no page text, so the caller learns of the change
  // without content it did not ask for.
  const auto changed = [&] {
    QVariantMap r = state;
    r.insert(key("changed"), true);
    return answer(r);
  };
  if (expected && BrowserAddresses::origin(url) != expected) return changed();
  if (!crashed.isEmpty()) {
    // Nothing can be read from a page whose process ended.
    state.insert(key("crashed"), crashed);
    return answer(state);
  }
  if (state.value(key("loading")).toBool()) {
    state.insert(key("busy"), true);
    return answer(state);
  }
  // The text is read in a separate trip to the page, which may navigate in between. The count and
  // address are therefore read again afterwards, and the text is used only if they still fit.
  const auto text = script(BrowserScripts::kPageText, {}, stop);
  const auto after = now(
      [](BrowserPanelController& c) {
        return QVariant(QVariantList{c.navigationCount(), c.webView() ? c.webView()->url() : QUrl()});
      },
      stop);
  if (!after) return answer(closed);
  const QVariantList afterList = after->toList();
  // The count catches a reload or a move within the same origin, which comparing origins alone
  // would miss.
  if (afterList.value(0).toLongLong() != navigations ||
      (expected && BrowserAddresses::origin(afterList.value(1).toUrl()) != expected)) {
    return changed();
  }
  QVariantMap result = cut(state, text && text->typeId() == QMetaType::QString ? text->toString() : QString());
  if (includeScreenshot) {
    QStringList hosts;
    if (const auto frames = script(BrowserScripts::kOtherSiteFrames, {}, stop); frames) {
      for (const QVariant& host : frames->toList()) {
        if (host.typeId() == QMetaType::QString && hosts.size() < 5) hosts.append(host.toString());
      }
    }
    // A screenshot would also show what frames of other sites display, so one such frame is enough
    // to leave it out. At most five hosts are named in its place.
    if (hosts.isEmpty()) {
      if (const auto shot = screenshot(stop)) result.insert(key("screenshot"), *shot);
    } else {
      result.insert(key("screenshotOmitted"), QStringLiteral("other-site-frames"));
      result.insert(key("otherSites"), hosts);
    }
  }
  // If the panel goes at this point, the text already read is still answered, without the two
  // lists.
  if (const auto capture = now(
          [](BrowserPanelController& c) {
            return QVariant(QVariantList{c.consoleMessages().records(), c.resourceErrors().records()});
          },
          stop)) {
    result.insert(key("consoleMessages"), capture->toList().value(0));
    result.insert(key("resourceErrors"), capture->toList().value(1));
  }
  return answer(result);
}

// Gives the view as base64 JPEG, or nullopt when there is no view, no image or the encoding fails;
// inside the GUI call those cases are an empty string.
std::optional<QString> BrowserAgentPort::screenshot(std::stop_token stop) {
  const auto shot = now(
      [](BrowserPanelController& c) {
        QImage image = c.webView() ? c.webView()->grab() : QImage();
        if (image.isNull()) return QVariant(QString());
        // Only shrinks, keeping the proportions: 2560 by 1600 becomes 1280 by 800, and a narrower
        // view stays as it is.
        if (image.width() > 1280) image = image.scaledToWidth(1280, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 75)) return QVariant(QString());
        return QVariant(QString::fromLatin1(jpeg.toBase64()));
      },
      stop);
  if (!shot || shot->toString().isEmpty()) return std::nullopt;
  return shot->toString();
}

// Three results: true when the page saw the key, false when it did not arrive, nullopt when the
// name is no known key. The screen check comes first, so an unknown key on a hidden panel gives
// false.
std::optional<bool> BrowserAgentPort::pressKey(const QString& name, std::stop_token stop) {
  const auto onScreen =
      now([](BrowserPanelController& c) { return QVariant(c.webView() != nullptr && c.webView()->onScreen()); }, stop);
  if (!onScreen || !onScreen->toBool()) return false;
  const auto stroke = keyStroke(name);
  if (!stroke) return std::nullopt;
  // Must come before the key is sent; a probe armed afterwards could miss the event.
  script(BrowserScripts::kProbeArm, {}, stop);
  const auto sent = now([s = *stroke](BrowserPanelController& c) { return QVariant(c.webView()->sendKey(s)); }, stop);
  if (!sent || !sent->toBool()) return false;
  // The event reaches the page's process apart from the scripts: look again
  // a few times before saying it did not arrive.
  for (int attempt = 0; attempt < 6; ++attempt) {
    const auto seen = script(BrowserScripts::kProbeRead, {}, stop);
    if (seen && seen->toDouble() > 0) return true;
    if (!pause(40, stop)) break;
  }
  return false;
}

// Works as pressKey does: arm the probe, send, then read the probe up to six times with 40 ms
// pauses. True means that the page saw the event, not merely that it was sent.
bool BrowserAgentPort::clickAt(double x, double y, std::stop_token stop) {
  const auto onScreen =
      now([](BrowserPanelController& c) { return QVariant(c.webView() != nullptr && c.webView()->onScreen()); }, stop);
  if (!onScreen || !onScreen->toBool()) return false;
  script(BrowserScripts::kProbeArm, {}, stop);
  const auto sent = now([x, y](BrowserPanelController& c) { return QVariant(c.webView()->sendClick(x, y)); }, stop);
  if (!sent || !sent->toBool()) return false;
  for (int attempt = 0; attempt < 6; ++attempt) {
    const auto seen = script(BrowserScripts::kProbeRead, {}, stop);
    if (seen && seen->toDouble() > 0) return true;
    if (!pause(40, stop)) break;
  }
  return false;
}

// Gives a map with found in it in every case, so callers need not treat a silent page separately:
// its detail already holds the message for them.
QVariantMap BrowserAgentPort::findElement(const QVariantMap& query, std::stop_token stop) {
  const auto found = script(BrowserScripts::kElementQuery, {{key("query"), query}}, stop);
  if (!found || found->typeId() != QMetaType::QVariantMap) return {{key("found"), false}, {key("detail"), kNoResponse}};
  return found->toMap();
}

// Sends the text as single key presses, each confirmed by the page before the next. The first one
// that fails ends the typing, and what was typed before it stays in the field.
QVariantMap BrowserAgentPort::typeText(const QString& text, bool clear, std::stop_token stop) {
  if (clear) {
    // Select all and delete (the Control shortcut on this system).
    pressKey(QStringLiteral("Control+a"), stop);
    pressKey(QStringLiteral("Backspace"), stop);
  }
  for (const QString& character : graphemes(text)) {
    QString name;
    // A CR LF pair is one grapheme and gives one Enter, while a lone CR is skipped: "a\r\nb" sends
    // a, Enter, b.
    if (character == u"\n" || character == u"\r\n") {
      name = QStringLiteral("Enter");
    } else if (character == u"\r") {
      continue;
    } else if (character == u"\t") {
      name = QStringLiteral("Tab");
    } else {
      name = character;
    }
    const auto pressed = pressKey(name, stop);
    if (!pressed || !*pressed) return {{key("ok"), false}, {key("detail"), kNotReached}};
  }
  return {{key("ok"), true}, {key("detail"), QStringLiteral("Typed %1 characters.").arg(graphemeCount(text))}};
}

// Carries out one step and gives its record. The kinds are tried in the order below and the first
// one present wins, so a step with both wait and click only waits. A press without a text key
// falls through to the later kinds and ends as unknown if none is there.
QVariantMap BrowserAgentPort::performStep(const QVariantMap& step, std::stop_token stop) {
  if (present(step, "wait")) {
    double ms = numberField(step.value(key("wait")).toMap(), "ms").value_or(0);
    // Held between 0 and 5000, so 7000 waits five seconds and a negative value does not wait. The
    // pause itself is rounded up: 0.4 waits 1 ms.
    ms = ms <= 0 ? 0 : std::min(ms, 5000.0);
    if (ms > 0) pause(static_cast<int>(std::ceil(ms)), stop);
    return {{key("ok"), true}, {key("detail"), QStringLiteral("Waited %1 ms.").arg(wholeNumber(ms))}};
  }
  if (present(step, "scroll")) {
    const double y = numberField(step.value(key("scroll")).toMap(), "y").value_or(0);
    script(BrowserScripts::kScroll, {{key("y"), y}}, stop);
    return {{key("ok"), true}, {key("detail"), QStringLiteral("Scrolled %1 px.").arg(wholeNumber(y))}};
  }
  if (present(step, "press")) {
    if (const auto name = stringField(step.value(key("press")).toMap(), "key")) {
      const auto pressed = pressKey(*name, stop);
      if (!pressed) return {{key("ok"), false}, {key("detail"), QStringLiteral("Unknown key \"%1\".").arg(*name)}};
      if (*pressed) return {{key("ok"), true}, {key("detail"), QStringLiteral("Pressed %1.").arg(*name)}};
      return {{key("ok"), false}, {key("detail"), kNotReached}};
    }
  }
  if (present(step, "click")) {
    const QVariantMap click = step.value(key("click")).toMap();
    const auto index = numberField(click, "index");
    const QVariantMap query{{key("text"), textOrNull(stringField(click, "text"))},
                            {key("selector"), textOrNull(stringField(click, "selector"))},
                            {key("label"), QVariant::fromValue(nullptr)},
                            {key("index"), index ? wholeNumber(*index) : 0},
                            {key("editable"), false}};
    const QVariantMap found = findElement(query, stop);
    const auto x = numberField(found, "x");
    const auto y = numberField(found, "y");
    // Coordinates are required as well as found, because the click goes to a point in the view and
    // not to the element itself.
    if (found.value(key("found")).toBool() && x && y) {
      if (!clickAt(*x, *y, stop)) return {{key("ok"), false}, {key("found"), true}, {key("detail"), kNotReached}};
      QString detail = stringField(found, "detail").value_or(QStringLiteral("Clicked."));
      if (found.value(key("disabled")).toBool()) detail += QStringLiteral(" (it is disabled)");
      return {{key("ok"), true}, {key("found"), true}, {key("detail"), detail}};
    }
    return {{key("ok"), false},
            {key("found"), false},
            {key("detail"), stringField(found, "detail").value_or(QStringLiteral("No visible element matches."))}};
  }
  if (present(step, "type")) {
    const QVariantMap type = step.value(key("type")).toMap();
    const QString text = stringField(type, "text").value_or(QString());
    const bool clear = type.value(key("clear")).typeId() == QMetaType::Bool && type.value(key("clear")).toBool();
    // With a selector or a label the field is looked up and clicked first, to give it the focus.
    // Without either, the keys are sent with no click before them.
    if (type.contains(key("selector")) || type.contains(key("label"))) {
      const QVariantMap query{{key("text"), QVariant::fromValue(nullptr)},
                              {key("selector"), textOrNull(stringField(type, "selector"))},
                              {key("label"), textOrNull(stringField(type, "label"))},
                              {key("index"), 0},
                              {key("editable"), true}};
      const QVariantMap found = findElement(query, stop);
      const auto x = numberField(found, "x");
      const auto y = numberField(found, "y");
      if (!found.value(key("found")).toBool() || !x || !y) {
        return {{key("ok"), false},
                {key("found"), false},
                {key("detail"), stringField(found, "detail").value_or(QStringLiteral("No field matches."))}};
      }
      if (!clickAt(*x, *y, stop)) return {{key("ok"), false}, {key("found"), true}, {key("detail"), kNotReached}};
    }
    return typeText(text, clear, stop);
  }
  return {{key("ok"), false}, {key("detail"), QStringLiteral("Unknown step.")}};
}

// Runs the steps in order on a local page and answers with a record for each, followed by the page
// as it is afterwards. A failed step, a stop or the time limit leaves the remaining steps out; a
// change of origin ends the run at once.
core::JSONValue BrowserAgentPort::usePage(const core::JSONValue& stepsValue, bool includeScreenshot, std::stop_token stop) {
  const Turn turn(*this, stop);
  if (!turn) return answer({{key("open"), false}, {key("cancelled"), true}});
  const QVariantList steps = app::toVariant(stepsValue).toList();
  // The page's reads are not cut short by the caller's cancel: a cancelled
  // run still settles, reads the page and answers; only the steps not yet
  // started are left out. They end when the panel goes.
  const std::stop_token reads;
  const auto stateValue = now([](BrowserPanelController& c) { return QVariant(c.pageStateRecord()); }, reads);
  if (!stateValue) return answer({{key("open"), false}, {key("cancelled"), true}});
  const QVariantMap startState = stateValue->toMap();
  const QUrl startUrl(startState.value(key("url")).toString());
  if (!BrowserAddresses::isLocal(startUrl)) {
    return answer({{key("open"), !startUrl.isEmpty()}, {key("refused"), QStringLiteral("not-local")}});
  }
  const auto started = Clock::now();
  const auto earlierValue = now(
      [](BrowserPanelController& c) {
        const QVariantList earlier{c.consoleMessages().records(), c.resourceErrors().records()};
        // Emptied so that what the lists hold at the end comes from this run. Read and cleared in
        // one GUI call, so no message can fall between the two.
        c.consoleMessages().clear();
        c.resourceErrors().clear();
        return QVariant(earlier);
      },
      reads);
  if (!earlierValue) return answer({{key("open"), false}, {key("cancelled"), true}});
  const QVariantList earlierConsole = earlierValue->toList().value(0).toList();
  const QVariantList earlierResources = earlierValue->toList().value(1).toList();
  const auto startOrigin = BrowserAddresses::origin(startUrl);
  // Gives a page that is still loading up to 50 pauses of 200 ms, about ten seconds, before the
  // first step. That time counts toward the limit of 60 s below.
  for (int i = 0; i < 50; ++i) {
    const auto loading =
        now([](BrowserPanelController& c) { return QVariant(c.webView() != nullptr && c.webView()->loading()); }, stop);
    if (!loading || !loading->toBool() || !pause(200, stop)) break;
  }
  QVariantList records;
  bool failed = false;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    // Tested only between steps, so a step begun at 59 s may finish past the limit. Going on
    // through the loop instead of leaving it gives each remaining step its record.
    if (failed || stop.stop_requested() || Clock::now() - started > 60s) {
      records.append(notRun());
      continue;
    }
    const QVariantMap record = performStep(steps[i].toMap(), stop);
    records.append(record);
    // Gives a navigation set off by the step time to show before the origin is compared.
    pause(150, stop);
    // A move within the same origin lets the run go on. Anything else must stop it, as the
    // remaining steps were meant for the first page; a gone panel gives no origin and ends here
    // too.
    if (currentOrigin(reads) != startOrigin) {
      const auto state = now([](BrowserPanelController& c) { return QVariant(c.pageStateRecord()); }, reads);
      QVariantMap result = state ? state->toMap() : QVariantMap{};
      result.insert(key("changed"), true);
      const QUrl nowUrl(result.value(key("url")).toString());
      if (BrowserAddresses::isLocal(nowUrl)) {
        if (const auto origin = BrowserAddresses::origin(nowUrl)) result.insert(key("navigatedTo"), *origin);
      }
      // The current step already has its record, so filling up starts at the one after it.
      for (qsizetype rest = i + 1; rest < steps.size(); ++rest) records.append(notRun());
      result.insert(key("steps"), records);
      return answer(result);
    }
    const QVariant ok = record.value(key("ok"));
    if (ok.typeId() != QMetaType::Bool || !ok.toBool()) failed = true;
  }
  // Late errors of the last step are still caught.
  pause(1500, reads);
  const auto after = now(
      [](BrowserPanelController& c) {
        QVariantMap record = c.pageStateRecord();
        record.insert(key("consoleMessages"), c.consoleMessages().records());
        record.insert(key("resourceErrors"), c.resourceErrors().records());
        if (c.crashNote()) record.insert(key("crashed"), *c.crashNote());
        return QVariant(record);
      },
      reads);
  // If the panel went during the last wait, the state from the start stands in, so the step
  // records are still answered.
  QVariantMap result = after ? after->toMap() : startState;
  result.insert(key("steps"), records);
  result.insert(key("earlierConsoleMessages"), earlierConsole);
  result.insert(key("earlierResourceErrors"), earlierResources);
  const auto text = script(BrowserScripts::kPageText, {}, reads);
  result = cut(result, text && text->typeId() == QMetaType::QString ? text->toString() : QString());
  if (includeScreenshot) {
    if (const auto shot = screenshot(reads)) result.insert(key("screenshot"), *shot);
  }
  // The controller's lists: what was there before, then what the run added.
  std::lock_guard lock(mutex_);
  // The lock is declared after the turn and so released before it; the turn's destructor needs the
  // same mutex.
  if (controller_ != nullptr) {
    app::postQueued(controller_, [c = controller_, earlierConsole, earlierResources] {
      // The current records are read when this runs on the GUI thread, so messages that arrive
      // until then are kept, after the earlier ones.
      c->consoleMessages().assign(earlierConsole + c->consoleMessages().records());
      c->resourceErrors().assign(earlierResources + c->resourceErrors().records());
    });
  }
  return answer(result);
}

}  // namespace corvane::browser_ui
