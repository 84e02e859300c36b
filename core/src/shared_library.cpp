#include "corvane/core/shared_library.h"

#include <dlfcn.h>

namespace corvane::core {

namespace {

int bindingFlags(SharedLibrary::Binding binding) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)binding;
  return 0;
#else
  return binding == SharedLibrary::Binding::own ? RTLD_DEEPBIND : 0;
#endif
}

}  // namespace

SharedLibrary SharedLibrary::open(const std::string& soname, Binding binding) {
  // A bare name is looked up where the dynamic linker looks; a path would
  // load whatever file it names.
  if (soname.empty() || soname.find('/') != std::string::npos)
    throw LibraryUnavailable("\"" + soname + "\" is not a library name");
  // RTLD_NODELETE: the library stays even if a later dlclose came along;
  // GLib's types and libcurl's global state cannot be unloaded.
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE | bindingFlags(binding));
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw LibraryUnavailable(soname + " could not be loaded: " +
                             (reason != nullptr ? reason : "unknown reason"));
  }
  return SharedLibrary(handle, soname);
}

void* SharedLibrary::address(const char* symbol) const {
  ::dlerror();
  void* found = ::dlsym(handle_, symbol);
  if (found == nullptr) throw LibraryUnavailable(name_ + " has no function " + symbol);
  return found;
}

}  // namespace corvane::core
