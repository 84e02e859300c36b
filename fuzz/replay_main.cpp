// Replays saved fuzz inputs through a target's LLVMFuzzerTestOneInput
// without libFuzzer, so the normal compiler and a plain ctest run can check
// that every seed and every saved crash still passes. Each argument is a
// file or a folder of files; a folder is read in name order. An exception
// that escapes the target, or an abort inside it, fails the run and names
// the file.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The file being replayed, for the abort handler; a plain buffer so the
// handler only reads memory that is never reallocated.
char currentFile[4096] = "";

extern "C" void reportAbort(int signal) {
  constexpr char prefix[] = "fuzz replay: stopped by a signal while replaying ";
  (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!write(STDERR_FILENO, currentFile, std::strlen(currentFile));
  (void)!write(STDERR_FILENO, "\n", 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& argument) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(argument)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(argument);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder or file>...\n", argv[0]);
    return 2;
  }
  std::signal(SIGABRT, reportAbort);
  std::signal(SIGSEGV, reportAbort);
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::filesystem::exists(argv[i])) {
      std::fprintf(stderr, "fuzz replay: %s does not exist\n", argv[i]);
      return 1;
    }
    for (const auto& file : inputsOf(argv[i])) {
      const std::string name = file.string();
      std::snprintf(currentFile, sizeof currentFile, "%s", name.c_str());
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", name.c_str());
        return 1;
      }
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz replay: %s: exception escaped: %s\n", name.c_str(), error.what());
        return 1;
      } catch (...) {
        std::fprintf(stderr, "fuzz replay: %s: unknown exception escaped\n", name.c_str());
        return 1;
      }
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "fuzz replay: no inputs found\n");
    return 1;
  }
  std::printf("fuzz replay: %zu inputs passed\n", replayed);
  return 0;
}
