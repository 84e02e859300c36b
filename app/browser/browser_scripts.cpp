/*
 * Builds, as plain text, the JavaScript that the browser's pages run; running it is left to the
 * caller. The capture script wraps the page's console and error events and posts what it catches
 * through the web channel. The constants with a top-level return are function bodies: they parse
 * only once start() has wrapped them, which also files their outcome under a number, and the
 * script from reply() then collects that outcome. A check that input arrived takes three steps in
 * this order: arm the probe, send the input, read the probe.
 */
#include "browser/browser_scripts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::browser_ui {

// capture() pastes this behind "channel.objects.", so it has to be a valid JavaScript identifier
// and match the name under which the relay object is registered.
const char* const BrowserScripts::kRelayName = "corvaneConsole";

// A flag on the window makes a second run in the same document do nothing. Console calls still
// reach the original function after being posted. The error listener uses the capture phase
// because a failed script or image fires an error that does not bubble. Statuses come from
// resource timings: a 404 answer gives kind "resource" and result "HTTP 404". Fetch and
// XMLHttpRequest are wrapped only where timings lack a status, since otherwise one failure would
// be posted twice; the fetch wrapper rethrows, so the page still sees its own failure.
QString BrowserScripts::capture() {
  // Messages posted before the channel is up wait in the queue.
  return QStringLiteral(R"JS((function () {
  if (window.__corvaneCapture) return;
  window.__corvaneCapture = true;
  var queue = [], relay = null;
  function send(m) { try { if (relay) relay.post(m); else queue.push(m); } catch (e) {} }
  function post(kind, data) { try { send(Object.assign({ kind: kind }, data)); } catch (e) {} }
  function text(args) {
    return Array.prototype.map.call(args, function (a) {
      if (a instanceof Error) return a.stack || a.message;
      if (typeof a === 'string') return a;
      try { return JSON.stringify(a); } catch (e) { return String(a); }
    }).join(' ');
  }
  ['error', 'warn'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      post(level === 'error' ? 'error' : 'warning', { text: text(arguments) });
      return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t !== window && (t.src || t.href)) {
      var tag = t.tagName;
      post('resource', { type: tag === 'SCRIPT' ? 'script' : tag === 'LINK' ? 'stylesheet' : tag === 'IMG' ? 'image' : 'other',
                         url: String(t.src || t.href), result: 'failed' });
      return;
    }
    var err = e.error;
    post('error', { text: (err && (err.stack || err.message)) || e.message || 'Uncaught error', uncaught: true });
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    var r = e.reason;
    post('error', { text: 'Unhandled promise rejection: ' + ((r && (r.stack || r.message)) || String(r)), uncaught: true });
  });
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (en) {
        if (!(en.responseStatus >= 400)) return;
        var i = en.initiatorType;
        post('resource', { url: en.name, result: 'HTTP ' + en.responseStatus,
          type: i === 'script' ? 'script' : (i === 'link' || i === 'css') ? 'stylesheet'
              : (i === 'fetch' || i === 'xmlhttprequest') ? 'xhr' : i === 'img' ? 'image' : 'other' });
      });
    }).observe({ type: 'resource', buffered: true });
  } catch (e) {}
  // An engine whose resource timings carry no status: the page's own
  // requests report theirs as they answer.
  var timing = window.PerformanceResourceTiming;
  if (!(timing && 'responseStatus' in timing.prototype)) {
    var answered = function (url, status) {
      if (status >= 400) post('resource', { type: 'xhr', url: String(url), result: 'HTTP ' + status });
    };
    if (window.fetch) {
      var pageFetch = window.fetch;
      window.fetch = function (input) {
        var asked = String((input && input.url) || input);
        return pageFetch.apply(this, arguments).then(function (r) {
          try { answered(r.url || asked, r.status); } catch (e) {}
          return r;
        }, function (e) {
          post('resource', { type: 'xhr', url: asked, result: 'failed' });
          throw e;
        });
      };
    }
    if (window.XMLHttpRequest) {
      var pageSend = XMLHttpRequest.prototype.send;
      XMLHttpRequest.prototype.send = function () {
        var request = this;
        try {
          request.addEventListener('loadend', function () {
            if (request.status === 0 && request.responseURL === '') return;
            answered(request.responseURL, request.status);
          });
        } catch (e) {}
        return pageSend.apply(this, arguments);
      };
    }
  }
  try {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      relay = channel.objects.)JS") +
         QString::fromLatin1(kRelayName) + QStringLiteral(R"JS(;
      var waiting = queue; queue = [];
      waiting.forEach(send);
    });
  } catch (e) {}
})();)JS");
}

// The script itself returns true at once, while the body runs later in a promise. A throw in the
// body, before or after an await, becomes { ok: false, error }, and an undefined result becomes
// null so that the value key is kept. A body that does not parse stops the whole script, so no
// true comes back.
QString BrowserScripts::start(quint64 id, const QString& body, const QVariantMap& args) {
  // JSON text also reads as a JavaScript object literal, so it can be pasted in directly as the
  // argument of the async function.
  const QString json = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(args)).toJson(QJsonDocument::Compact));
  // The number is filled in first, then body and arguments in one two-argument call. That call
  // does not rescan inserted text, so a "%3" inside the body stays as it is; chained single calls
  // would replace it.
  return QStringLiteral(R"JS((function () {
  var replies = window.__corvaneReplies || (window.__corvaneReplies = {});
  var id = %1;
  Promise.resolve().then(function () { return (async function (args) {
%2
  })(%3); }).then(function (v) { replies[id] = { ok: true, value: v === undefined ? null : v }; },
                  function (e) { replies[id] = { ok: false, error: String(e && e.message || e) }; });
  return true;
})())JS")
      .arg(id)
      .arg(body, json);
}

// A finished outcome is deleted as it is read, so it can be fetched once. Even a value of false
// arrives, because the stored record is an object and therefore truthy. A new document has no
// stored replies and answers null.
QString BrowserScripts::reply(quint64 id) {
  return QStringLiteral(
             "(function () { var r = window.__corvaneReplies && window.__corvaneReplies[%1];"
             " if (r) delete window.__corvaneReplies[%1]; return r || null; })()")
      .arg(id);
}

// Runs of three or more line breaks shrink to two: "a", four breaks, "b" keeps one blank line. A
// document without a body gives an empty text.
const char* const BrowserScripts::kPageText =
    "var b = document.body; return b ? b.innerText.replace(/\\n{3,}/g, '\\n\\n').trim() : '';";

const char* const BrowserScripts::kOtherSiteFrames = R"JS(
var own = location.origin, hosts = [];
document.querySelectorAll('iframe, frame, embed, object').forEach(function (el) {
  var src = el.src || el.data || '';
  try {
    var u = new URL(src, location.href);
    if ((u.protocol === 'http:' || u.protocol === 'https:') && u.origin !== own && hosts.indexOf(u.host) < 0) hosts.push(u.host);
  } catch (e) {}
});
return hosts.slice(0, 5);)JS";

// A selector wins over text. Text is compared trimmed and in lower case, first against whole names
// and only then as a part of them, so "Save" prefers a "Save" button to "Save as". Of nested
// matches the innermost stay, so a label inside a button does not count twice. The index starts at
// 0, the number in the message at 1. Scrolling comes before measuring because it moves the
// element; x and y are its centre in CSS pixels of the viewport, the unit sendClick() takes.
const char* const BrowserScripts::kElementQuery = R"JS(
var q = args.query;
var clickable = 'a,button,input,select,textarea,summary,label,[role=button],[role=link],[role=tab],[role=menuitem],[role=checkbox],[onclick],[tabindex],canvas';
var editable = 'input:not([type=button]):not([type=submit]):not([type=checkbox]):not([type=radio]),textarea,[contenteditable=""],[contenteditable=true]';
function visible(el) {
  var r = el.getBoundingClientRect(), s = getComputedStyle(el);
  return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none';
}
function names(el) {
  var list = [el.getAttribute('aria-label'), el.innerText, el.value, el.title, el.alt, el.placeholder];
  if (el.labels) Array.prototype.forEach.call(el.labels, function (l) { list.push(l.innerText); });
  return list.filter(function (n) { return typeof n === 'string' && n.trim() !== ''; })
             .map(function (n) { return n.trim().toLowerCase(); });
}
var candidates, description;
if (q.selector) {
  description = 'selector "' + q.selector + '"';
  try { candidates = Array.prototype.slice.call(document.querySelectorAll(q.selector)); }
  catch (e) { return { found: false, detail: 'Invalid selector "' + q.selector + '".' }; }
} else {
  var raw = q.text || q.label || '';
  description = 'text "' + raw + '"';
  var wanted = raw.trim().toLowerCase();
  var pool = Array.prototype.filter.call(document.querySelectorAll(q.editable ? editable : clickable), visible);
  candidates = pool.filter(function (el) { return names(el).indexOf(wanted) >= 0; });
  if (!candidates.length) candidates = pool.filter(function (el) { return names(el).some(function (n) { return n.indexOf(wanted) >= 0; }); });
  candidates = candidates.filter(function (el) { return !candidates.some(function (o) { return o !== el && el.contains(o); }); });
}
candidates = candidates.filter(visible);
if (!candidates.length) return { found: false, detail: 'No visible element matches ' + description + '.' };
if (q.index >= candidates.length)
  return { found: false, detail: 'Only ' + candidates.length + ' element(s) match ' + description + '; index ' + q.index + ' is too high.' };
var el = candidates[q.index];
el.scrollIntoView({ block: 'center', inline: 'center' });
var r = el.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight)
  return { found: false, detail: 'The element matching ' + description + ' is outside the visible part of the page.' };
var first = names(el)[0];
var detail = 'Clicked ' + el.tagName.toLowerCase() + (first ? ' "' + first.slice(0, 80) + '"' : '') + '.';
if (candidates.length > 1) detail += ' ' + candidates.length + ' elements match, used number ' + (q.index + 1) + '.';
var top = document.elementFromPoint(x, y);
if (top && top !== el && !el.contains(top)) detail += ' Note: another element is on top of it: ' + top.tagName.toLowerCase() + '.';
return { found: true, x: x, y: y, disabled: el.disabled === true, detail: detail };)JS";

// Arming resets the count each time but adds the listeners once per document, otherwise a second
// arming would count each event twice. A usual click adds 2 (pointerdown and mousedown), a key
// press 1. Listening on the window in the capture phase counts events before handlers on the
// elements can stop them.
const char* const BrowserScripts::kProbeArm = R"JS(
window.__corvaneProbe = 0;
if (!window.__corvaneArmed) {
  window.__corvaneArmed = true;
  ['pointerdown', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function () { window.__corvaneProbe = (window.__corvaneProbe || 0) + 1; }, true);
  });
}
return true;)JS";

// Still 0 after input was sent means that no counted event reached this document.
const char* const BrowserScripts::kProbeRead = "return window.__corvaneProbe || 0;";

// The distance is relative and in CSS pixels, positive for down; true comes back even if the page
// is already at its end.
const char* const BrowserScripts::kScroll = "window.scrollBy(0, args.y); return true;";

}  // namespace corvane::browser_ui
