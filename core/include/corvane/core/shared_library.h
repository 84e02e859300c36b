#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "corvane/core/error.h"

namespace corvane::core {

// A system library that cannot be loaded, or lacks a function we call. The
// message names the library and the loader's reason.
class LibraryUnavailable : public Error {
 public:
  using Error::Error;
};

// A system library loaded while the process runs instead of at its start:
// large libraries (and the dozens they pull in) cost every start tens of
// milliseconds to bind, though most runs never use them. Opened by its
// versioned name (the soname: an ABI we were built against) from the
// system's library path, as the dynamic linker would, and never unloaded:
// the functions bound from it stay valid for the life of the process.
class SharedLibrary {
 public:
  // How the library's own references to functions and data are bound.
  enum class Binding {
    // As the dynamic linker binds at start: to the first definition in the
    // process, the executable's and every library loaded before first.
    process,
    // To the library's own definitions and those of the libraries it
    // depends on first. A large library whose parts call each other
    // through exported names (OpenSSL's crypto library: some 4,000 such
    // references) then binds them without first looking each one up in all
    // of the process's forty-odd libraries, which was most of its load.
    // Only for a library nothing in the process means to replace a function
    // of. The sanitizers' runtimes refuse it: built with one, `process`.
    own,
  };

  // Throws LibraryUnavailable when the library cannot be loaded, or when
  // `soname` is a path rather than a name.
  static SharedLibrary open(const std::string& soname, Binding binding = Binding::process);

  const std::string& name() const noexcept { return name_; }

  // Sets `into` to the library's function `symbol` (looked up in the library
  // and the libraries it depends on); throws LibraryUnavailable when absent.
  template <class Function>
  void bind(const char* symbol, Function& into) const {
    static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>);
    void* found = address(symbol);
    static_assert(sizeof found == sizeof into);
    std::memcpy(&into, &found, sizeof into);
  }

 private:
  SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  void* address(const char* symbol) const;

  void* handle_;
  std::string name_;
};

// What a library's loader made the first time it was asked, kept for the
// process: its table of functions, or why there is none (a library missing
// now stays missing). Held in a function-local static, so the first caller
// loads and any other waits for it.
template <class Table>
class LoadedOnce {
 public:
  template <class Load>
  explicit LoadedOnce(Load load) {
    try {
      table_.emplace(load());
    } catch (const LibraryUnavailable& e) {
      failure_ = e.what();
    }
  }

  const Table* table() const noexcept { return table_ ? &*table_ : nullptr; }
  const std::string& failure() const noexcept { return failure_; }

 private:
  std::optional<Table> table_;
  std::string failure_;
};

}  // namespace corvane::core
