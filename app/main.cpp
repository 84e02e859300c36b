// The process entry: one running copy per user, then the application
// object and its window.
#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "corvane/foundation/desktop_brand.h"
#include "shell/bench_report.h"
#include "shell/corvane_application.h"
#include "shell/single_instance.h"
#include "ui/ui_thread_poster.h"

int main(int argc, char** argv) {
  // The web engine's sandbox cannot run as root; without this it loads
  // nothing (HTML to PDF).
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  QtWebEngineQuick::initialize();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QQuickStyle::setStyle(QStringLiteral("Basic"));

  const auto brand = corvane::foundation::currentDesktopBrand();
  corvane::app::SingleInstance instance(corvane::app::SingleInstance::defaultFolder(),
                                        QString::fromUtf8(corvane::foundation::rawValue(brand)));
  if (!instance.claim()) return 0;  // the running copy shows its window

  corvane::app::UiThreadPoster poster;
  corvane::app::CorvaneApplication corvane({});
  QObject::connect(&instance, &corvane::app::SingleInstance::activationRequested, &corvane,
                   &corvane::app::CorvaneApplication::raiseWindow);
  QQmlApplicationEngine engine;
  if (!corvane.start(engine)) return 1;
  // The app benchmark's frame and timing report (app/bench/README.md); off
  // unless CORVANE_BENCH_REPORT names a file.
  const auto benchReport = corvane::app::BenchReport::fromEnvironment(corvane);
  // For the launch test: report the shown window and end after a while.
  if (const int ms = qEnvironmentVariableIntValue("CORVANE_SMOKE_EXIT_MS"); ms > 0) {
    QTimer::singleShot(ms, &app, [&corvane] {
      QQuickWindow* window = corvane.window();
      const bool shown = window != nullptr && window->isVisible();
      std::printf("corvane: main window %s: %s\n", shown ? "shown" : "missing",
                  window != nullptr ? window->title().toUtf8().constData() : "");
      std::fflush(stdout);
      QCoreApplication::exit(shown ? 0 : 3);
    });
  }
  return QApplication::exec();
}
