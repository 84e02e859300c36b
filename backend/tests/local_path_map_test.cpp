/*
 * Drives PathMap and std::map through one repeatable sequence of operations and compares them at
 * each step, keeping the address of each live value to show that other inserts and erases do not
 * move it.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "../src/local/path_map.h"

namespace corvane::backend::local {
namespace {

// Random inserts, erases, lookups and clears agree with std::map, through
// growth and reuse of erased entries; entries keep their place meanwhile.
TEST(LocalPathMapTest, AgreesWithAnOrderedMapThroughGrowthErasesAndClears) {
  std::mt19937 random(7);
  PathMap<int> map;
  std::map<std::string, int> expected;
  std::map<std::string, int*> places;
  for (int step = 0; step < 200'000; ++step) {
    // With only 5,000 paths for 200,000 steps, erased paths often come back.
    const std::string path = "items/i" + std::to_string(random() % 5'000);
    switch (random() % 10) {
      case 0:
        map.erase(path);
        expected.erase(path);
        places.erase(path);
        break;
      case 1:
      case 2:
      case 3: {
        int& value = map.insert(path);
        value = step;
        expected[path] = step;
        // For a path already present, emplace keeps the address from its first insert, so a moved
        // value shows up here.
        const auto [at, added] = places.emplace(path, &value);
        EXPECT_EQ(at->second, &value) << "an entry moved: " << path;
        break;
      }
      default: {
        const int* found = map.find(path);
        const auto it = expected.find(path);
        ASSERT_EQ(found != nullptr, it != expected.end()) << path;
        if (found) {
          EXPECT_EQ(*found, it->second);
        }
      }
    }
    // Clears after step 49,999 and every 50,000 steps from there, so the map is also refilled
    // after being emptied.
    if (step % 50'000 == 49'999) {
      map.clear();
      expected.clear();
      places.clear();
    }
    ASSERT_EQ(map.size(), expected.size());
  }
}

TEST(LocalPathMapTest, EmptyMapFindsAndErasesNothing) {
  PathMap<int> map;
  EXPECT_EQ(map.find("a/b"), nullptr);
  map.erase("a/b");
  EXPECT_EQ(map.size(), 0u);
  map.insert("a/b") = 3;
  map.erase("a/b");
  EXPECT_EQ(map.find("a/b"), nullptr);
  EXPECT_EQ(map.insert("a/b"), 0) << "a re-made entry starts empty";
}

}  // namespace
}  // namespace corvane::backend::local
