// The process entry: the application object and its first window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include "shell/qml_registration.h"
#include "ui/ui_thread_poster.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Corvane"));
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  corvane::app::UiThreadPoster poster;

  QQmlApplicationEngine engine;
  corvane::app::registerQmlModules(engine);
  QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                   [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  engine.load(QUrl(QStringLiteral("qrc:/Corvane/Shell/Main.qml")));
  return QGuiApplication::exec();
}
