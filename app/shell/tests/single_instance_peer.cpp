// A launch of the app reduced to its single-instance guard, for the tests
// that start several at once and kill them: waits until the file named by
// its second argument exists (so all launches claim together), claims the
// guard of folder argv[1], prints "first" or "second" and, when first,
// stays running (printing "activated" for each later launch) until killed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <QCoreApplication>

#include "shell/single_instance.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QCoreApplication app(argc, argv);
  const std::filesystem::path go = argv[2];
  while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  corvane::app::SingleInstance instance(argv[1], QStringLiteral("school"));
  if (!instance.claim()) {
    std::puts("second");
    return 0;
  }
  std::puts("first");
  std::fflush(stdout);
  QObject::connect(&instance, &corvane::app::SingleInstance::activationRequested, &app, [] {
    std::puts("activated");
    std::fflush(stdout);
  });
  return QCoreApplication::exec();
}
