// The process entry: one running copy per user, then the application
// object and its window.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

#include <QGuiApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QQuickWindow>
#include <QTimer>
#include <QQmlApplicationEngine>

#include "area_resource_trees.h"
#include "chatmodel/catalog_resources.h"
#include "chatmodel/model_catalog.h"
#include "corvane/core/data_protection.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/foundation_error.h"
#include "shell/bench_report.h"
#include "shell/corvane_application.h"
#include "shell/file_selector_off.h"
#include "shell/font_warmup.h"
#include "shell/heap_growth.h"
#include "shell/qml_plugin_preload.h"
#include "shell/qml_registration.h"
#include "shell/script_engine_tuning.h"
#include "shell/script_memory_files.h"
#include "shell/single_instance.h"
#include "ui/icon_map.h"
#include "ui/ui_thread_poster.h"
#include "voice/voice_audio_module.h"

int main(int argc, char** argv) {
  // Set while this is the only thread (setenv is not safe beside getenv).
  corvane::app::tuneScriptEngine();
  corvane::app::refuseScriptMemoryFiles();
  using corvane::app::BenchReport;
  corvane::app::setHeapGrowthStep(corvane::app::kHeapGrowthStep);
  BenchReport::step("main");
  corvane::app::useOneResourceTree();
  // The QML types of every area are registered beside the application's and
  // the engine's set-up (they need neither), so the engine's loader thread
  // starts on the window's files as soon as there is an engine.
  std::jthread qmlTypes([] { corvane::app::registerQmlTypes(); });
  // The web engine's sandbox cannot run as root; without this it loads
  // nothing (HTML to PDF).
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // The web engine only prints HTML to PDF off screen; no window shows web
  // content, so it needs no OpenGL context shared with the windows. Asking
  // for one (QtWebEngineQuick::initialize) made every start create it before
  // the first frame: the driver's set-up, and under X11 tens of megabytes.
  QGuiApplication app(argc, argv);
  BenchReport::step("application");
  // The helpers below set up what the window and the signed-in views use
  // first, beside the engine's set-up on this thread. One thread starts the
  // others and then sets up the model catalogue itself, so this thread
  // starts one thread instead of four. Starting a thread here while a
  // plugin was being loaded on another one waited for the load to end (on
  // the C library's lock of the dynamic loader), and each start changes the
  // process's memory map (the new thread's stack) while the engine is made.
  std::atomic<bool> helpersDone = false;
  std::jthread helpers([&helpersDone, importRoot = QLibraryInfo::path(QLibraryInfo::QmlImportsPath).toStdString()] {
    {
      // The plugins of the Qt Quick modules the window imports load beside
      // the set-up below; the engine then finds them loaded.
      std::jthread qmlPlugins = corvane::app::preloadQmlPlugins(importRoot, corvane::app::firstFrameQmlModules());
      // The font list (fontconfig's configuration and caches) is read on its
      // first use, by the first text of the window on the GUI thread; read it
      // here, beside the application's own set-up. The font database locks
      // itself, so the GUI thread waits at most for the rest of it.
      const std::jthread fonts([] { (void)QFontDatabase::families(); });
      // The first frame's symbols are drawn from their SVG files on a thread
      // of their own; the window's icons then only fill them in their colours.
      const std::jthread icons(
          [] { (void)corvane::app::warmIcons(corvane::app::IconMap(), corvane::app::firstFrameIcons()); });
      // What follows waits for the plugins. A library loading holds the
      // dynamic loader's lock, and the engine's loader thread needs that
      // lock for each plugin it imports: while the cipher's library (below)
      // loaded beside the plugins, the window's compile waited for it, some
      // 1 ms a start.
      qmlPlugins.join();
      // The model catalogue (a script on a JavaScript engine of its own
      // thread) is set up here too: the signed-in workspace asks it for the
      // models the user is offered, and setting it up there held the GUI
      // thread for 5 ms. The settings' catalogue is decoded there too: each
      // signed-in user's settings read it, and the voices' catalogue the
      // signed-in window's live voice reads.
      (void)corvane::chatmodel::ModelCatalog::shared();
      (void)corvane::chatmodel::sharedSettingsCatalog();
      (void)corvane::voice::voiceCatalogue();
      // Then the data cipher's look-up (OpenSSL's library and its cipher):
      // the launch's restore opens the backend's sealed token secret with it,
      // on the way to the signed-in window. By now the engine's loader thread
      // has imported the window's plugins.
      corvane::core::DataProtection::prepare();
    }  // the threads started here are through
    helpersDone = true;
  });
  QGuiApplication::setApplicationName(QStringLiteral("Corvane"));
  // Our views import the Basic style themselves; Qt's own dialogs (the file
  // and folder choosers) choose theirs from this. Set here rather than with
  // QQuickStyle, whose library would then be bound before main: the Basic
  // style's plugin brings it with the other plugins above, on their thread.
  qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");

  // The poster behind core::postToUi outlives the application object and the
  // engine: while they go, their workers' hand-backs are queued (and dropped
  // with it) rather than run on the workers, as they would without a poster.
  corvane::app::UiThreadPoster poster;
  // The engine and the window's files first: the Qt Quick modules they
  // import are read on the engine's loader thread while the application
  // object is made below.
  std::optional<corvane::app::CorvaneApplication> corvane;  // outlives the engine and its window
  QQmlApplicationEngine engine;
  // Without the engine's file selector (see file_selector_off.h); the
  // window's load takes off the one the engine makes then.
  corvane::app::removeUrlInterceptors(engine);
  BenchReport::step("qmlEngine");
  qmlTypes.join();
  corvane::app::CorvaneApplication::beginLoadingWindow(engine);

  const auto brand = corvane::foundation::currentDesktopBrand();
  corvane::app::SingleInstance instance(corvane::app::SingleInstance::defaultFolder(),
                                        QString::fromUtf8(corvane::foundation::rawValue(brand)));
  if (!instance.claim()) return 0;  // the running copy shows its window
  BenchReport::step("singleInstance");

  try {
    corvane.emplace(corvane::app::CorvaneApplication::Options{});
  } catch (const corvane::foundation::FoundationError& error) {
    // Nowhere to keep the user's data (no home folder): the start ends
    // here, saying why, rather than keeping it somewhere shared.
    std::fprintf(stderr, "corvane: %s\n", error.what());
    return 1;
  }
  QObject::connect(&instance, &corvane::app::SingleInstance::activationRequested, &*corvane,
                   &corvane::app::CorvaneApplication::raiseWindow);
  BenchReport::step("appObject");
  if (!corvane->start(engine)) return 1;
  BenchReport::step("rootLoaded");
  // The start's helpers, once through, are joined before the signed-in
  // window's hand-over: the threads the hand-over starts then take their
  // stacks (already mapped and backed) instead of new ones. Still at work,
  // they are joined as before, when main ends.
  if (helpersDone.load() && helpers.joinable()) helpers.join();
  // The app benchmark's frame and timing report (app/bench/README.md); off
  // unless CORVANE_BENCH_REPORT names a file.
  const auto benchReport = corvane::app::BenchReport::fromEnvironment(*corvane);
  // For the launch test: report the shown window and end after a while.
  if (const int ms = qEnvironmentVariableIntValue("CORVANE_SMOKE_EXIT_MS"); ms > 0) {
    QTimer::singleShot(ms, &app, [&corvane] {
      QQuickWindow* window = corvane->window();
      const bool shown = window != nullptr && window->isVisible();
      std::printf("corvane: main window %s: %s\n", shown ? "shown" : "missing",
                  window != nullptr ? window->title().toUtf8().constData() : "");
      std::fflush(stdout);
      QCoreApplication::exit(shown ? 0 : 3);
    });
  }
  return QGuiApplication::exec();
}
