#pragma once

// The record-store and upload tests run the same bodies against the local
// backend and against the Firebase implementation talking to a loopback fake
// of the platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation::testing {

// The tenant and the signed-in user the store tests write under, and the
// first id a counting id source hands out.
inline constexpr const char* kTenant = "school1";
inline constexpr const char* kUid = "user-1";
inline constexpr const char* kFirstId = "00000000-0000-4000-8000-000000000001";

using Callable = std::function<core::JSONValue(const core::JSONValue& data)>;

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  virtual backend::Backend& backend() = 0;
  // Makes `name` callable in the default region, replacing a handler of the
  // same name.
  virtual void registerCallable(const std::string& name, Callable handler) = 0;
};

struct StoreBackendKind {
  std::string name;
  std::function<std::unique_ptr<StoreBackend>(const std::filesystem::path& folder)> make;
};

StoreBackendKind localStoreBackend();
StoreBackendKind firebaseStoreBackend();

inline void PrintTo(const StoreBackendKind& kind, std::ostream* out) { *out << kind.name; }

inline std::string storeBackendName(const ::testing::TestParamInfo<StoreBackendKind>& info) {
  return info.param.name;
}

// A private (0700) temporary folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace corvane::foundation::testing
