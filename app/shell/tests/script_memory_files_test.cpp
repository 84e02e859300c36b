// Qt's script engine without its memory files: the engine's memory comes
// from plain anonymous mappings, and every other system call is passed on.
#include "shell/script_memory_files.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace corvane::app {
namespace {

std::string memoryMap() {
  std::ifstream maps("/proc/self/maps");
  return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

TEST(ScriptMemoryFilesTest, OnlyTheScriptEnginesNamesAreItsFiles) {
  struct Case {
    const char* name;
    bool engines;
  };
  for (const Case& c : {Case{"JSGCHeap:QtQml", true}, Case{"JSVMStack:QtQml", true}, Case{"JITCode:QtQml", true},
                        Case{"unknown-usage:QtQml", true}, Case{":QtQml", false}, Case{"QtQml", false},
                        Case{"JSGCHeap:QtQml2", false}, Case{"wayland-shm", false}, Case{"", false}}) {
    EXPECT_EQ(isScriptMemoryFileName(c.name), c.engines) << c.name;
  }
}

#if defined(__linux__) && defined(SYS_memfd_create)
TEST(ScriptMemoryFilesTest, TheEnginesFilesAreRefusedAndEveryOtherCallPassesOn) {
  refuseScriptMemoryFiles();

  errno = 0;
  EXPECT_EQ(::syscall(SYS_memfd_create, "JSGCHeap:QtQml", MFD_CLOEXEC), -1);
  EXPECT_EQ(errno, ENOSYS);

  // Another program's memory file is made as before.
  const long file = ::syscall(SYS_memfd_create, "corvane-test", MFD_CLOEXEC);
  ASSERT_GE(file, 0) << std::strerror(errno);
  EXPECT_EQ(::ftruncate(static_cast<int>(file), 4096), 0);
  ::close(static_cast<int>(file));

  // A call's answer and its error come back as the C library gives them.
  EXPECT_EQ(::syscall(SYS_getpid), ::getpid());
  errno = 0;
  EXPECT_EQ(::syscall(SYS_close, -1), -1);
  EXPECT_EQ(errno, EBADF);

  // All six arguments arrive.
  void* page = reinterpret_cast<void*>(
      ::syscall(SYS_mmap, nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(page, MAP_FAILED);
  static_cast<volatile char*>(page)[0] = 1;
  EXPECT_EQ(::munmap(page, 4096), 0);
}

// Qt falls back to anonymous mappings for the engine's heap, its stacks and
// the code it compiles; a script that fills the heap and has a function
// compiled to machine code runs as before.
TEST(ScriptMemoryFilesTest, TheScriptEngineRunsOnAnonymousMemory) {
  refuseScriptMemoryFiles();
  QJSEngine engine;
  const QJSValue result = engine.evaluate(QStringLiteral(R"(
      function weight(item) { return item.name.length + item.parts.length; }
      var items = [];
      for (var i = 0; i < 200000; ++i) items.push({ name: "item " + i, parts: [i, i + 1] });
      var total = 0;
      for (var j = 0; j < items.length; ++j) total += weight(items[j]);
      total;
  )"));
  ASSERT_FALSE(result.isError()) << result.toString().toStdString();
  EXPECT_GT(result.toNumber(), 200000.0);

  const std::string map = memoryMap();
  EXPECT_EQ(map.find(":QtQml"), std::string::npos) << "a mapping of the script engine's memory files is left";
}
#endif

}  // namespace
}  // namespace corvane::app
