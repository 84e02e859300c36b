/*
 * Exercises AreaKeep with witnesses that log their names on destruction: one value per type, found
 * again until the keep is cleared, and let go newest first when the keep is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "workspace/area_keep.h"

namespace corvane::workspace {
namespace {

// Writes its name into `gone` when it goes.
struct KeptWitness {
  std::vector<std::string>* gone = nullptr;
  std::string name;
  ~KeptWitness() {
    if (gone != nullptr) gone->push_back(name);
  }
};
// Adds nothing but a distinct type, which is enough for the keep to give it a value of its own.
struct OtherKeptWitness : KeptWitness {};

TEST(AreaKeep, EachTypeIsMadeOnceAndFoundAgainUntilTheKeepLetsGo) {
  std::vector<std::string> gone;
  AreaKeep keep;
  std::weak_ptr<KeptWitness> first;
  {
    const std::shared_ptr<KeptWitness> made = keep.obtain<KeptWitness>();
    made->gone = &gone;
    made->name = "first";
    first = made;
  }
  // An area's handle holding only a weak pointer: the value stays with the keep.
  ASSERT_FALSE(first.expired());
  EXPECT_EQ(keep.obtain<KeptWitness>(), first.lock());
  const std::shared_ptr<OtherKeptWitness> other = keep.obtain<OtherKeptWitness>();
  EXPECT_NE(static_cast<KeptWitness*>(other.get()), first.lock().get());
  other->gone = &gone;
  other->name = "second";

  keep.clear();
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(gone, (std::vector<std::string>{"first"})) << "the other is still held here";
  EXPECT_NE(keep.obtain<KeptWitness>(), nullptr) << "a cleared keep makes anew";
}

TEST(AreaKeep, LetsGoOfTheNewestFirst) {
  std::vector<std::string> gone;
  {
    // Declared before the two pointers, so it is destroyed after them and holds the last
    // references: its own order of release decides what the log shows.
    AreaKeep keep;
    auto older = keep.obtain<KeptWitness>();
    older->gone = &gone;
    older->name = "older";
    auto newer = keep.obtain<OtherKeptWitness>();
    newer->gone = &gone;
    newer->name = "newer";
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"newer", "older"}));
}

}  // namespace
}  // namespace corvane::workspace
