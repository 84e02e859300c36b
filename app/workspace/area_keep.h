#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace corvane::workspace {

// What the areas keep across the signed-in windows of one application (a
// user's assistant library that the same user's next window finds): one
// value of each type, made the first time an area asks for it, kept until
// the application lets go of the keep. An area's handle holds no more
// than a weak pointer to it, so what is kept goes where the application
// says, not with the last window. GUI thread only.
class AreaKeep {
 public:
  AreaKeep() = default;
  ~AreaKeep() { clear(); }
  AreaKeep(const AreaKeep&) = delete;
  AreaKeep& operator=(const AreaKeep&) = delete;

  // The kept `T`, default-made on the first asking.
  template <class T>
  std::shared_ptr<T> obtain() {
    const std::type_index type(typeid(T));
    for (const auto& [keptType, value] : kept_) {
      if (keptType == type) return std::static_pointer_cast<T>(value);
    }
    auto made = std::make_shared<T>();
    kept_.emplace_back(type, made);
    return made;
  }

  // Lets go of everything kept, the newest first.
  void clear() {
    while (!kept_.empty()) kept_.pop_back();
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> kept_;
};

}  // namespace corvane::workspace
