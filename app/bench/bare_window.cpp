// The floor of the app benchmark: a bare Qt Quick window, built with the same
// Qt, that shows one line of text. With CORVANE_BENCH_REPORT set it writes
// its first frame as the app does ({"event":"frame","t":...,"marks":
// ["firstFrame"]}, CLOCK_MONOTONIC nanoseconds) and then stays idle. Like the
// app it also writes when `main` was entered ({"event":"step","name":"main"}),
// so the time before it (exec, the dynamic loader, static initialisers) can be
// set beside the app's.
#include <time.h>

#include <cstdio>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

long long monotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const long long entered = monotonicNanoseconds();
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(R"(
import QtQuick
Window {
    width: 1280; height: 860; visible: true; title: "Bare window"
    Rectangle {
        anchors.fill: parent; color: "white"
        Text { anchors.centerIn: parent; text: "Hello"; font.pixelSize: 15 }
    }
})");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (window == nullptr) return 1;
  const QByteArray path = qgetenv("CORVANE_BENCH_REPORT");
  std::FILE* report = path.isEmpty() ? nullptr : std::fopen(path.constData(), "ae");
  if (report != nullptr) {
    std::fprintf(report, "{\"event\":\"step\",\"name\":\"main\",\"t\":%lld}\n", entered);
    std::fflush(report);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [report, first = true]() mutable {
          if (!first) return;
          first = false;
          std::fprintf(report, "{\"event\":\"frame\",\"t\":%lld,\"marks\":[\"firstFrame\"]}\n", monotonicNanoseconds());
          std::fflush(report);
        },
        Qt::DirectConnection);
  }
  const int code = QGuiApplication::exec();
  if (report != nullptr) std::fclose(report);
  return code;
}
