/*
 * Exercises ScreenModels, a shared table of makers by screen name: add registers a maker and
 * returns the function that undoes it, makeModel runs the maker with the screen as parent, and
 * lastMade gives the newest model while it lives and has the asked type. The tests work on one
 * registry, so a registration left behind would reach later tests; the fixture undoes those made
 * through its own add when it is destroyed.
 */
#include "ui/screen_models.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace corvane::app {
namespace {

// Takes every registration of a test away again, whatever it left.
class ScreenModelsTest : public ::testing::Test {
 protected:
  ~ScreenModelsTest() override {
    // A destructor's body runs before the members go, so the list of undos is still whole here.
    for (const auto& undo : undos) undo();
  }
  void add(const QString& screen, ScreenModels::Maker maker) { undos.push_back(registry.add(screen, std::move(maker))); }

  ScreenModels& registry = ScreenModels::shared();
  std::vector<std::function<void()>> undos;
};

TEST_F(ScreenModelsTest, AScreenGetsANewModelOfItsMakerOwnedByItself) {
  add("timers", [](QObject* screen) { return new QTimer(screen); });
  EXPECT_TRUE(registry.available("timers"));
  QObject screen;
  QObject* first = registry.makeModel("timers", &screen);
  QObject* second = registry.makeModel("timers", &screen);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second) << "each appearance makes its own";
  EXPECT_EQ(first->parent(), &screen);
  EXPECT_EQ(registry.lastMade<QTimer>("timers"), second);
  EXPECT_EQ(registry.lastMade<ScreenModels>("timers"), nullptr) << "another type";
  delete second;
  EXPECT_EQ(registry.lastMade<QTimer>("timers"), nullptr) << "gone with its screen";
}

TEST_F(ScreenModelsTest, NoModelWithoutAMakerOfThatNameOrAScreen) {
  add("timers", [](QObject* screen) { return new QTimer(screen); });
  QObject screen;
  EXPECT_EQ(registry.makeModel("Timers", &screen), nullptr);
  EXPECT_EQ(registry.makeModel("", &screen), nullptr);
  EXPECT_EQ(registry.makeModel("timers", nullptr), nullptr);
  // The three refused calls must not have made a model either: one would show up as a child of the
  // screen. Names are matched by case, so "Timers" does not find "timers".
  EXPECT_TRUE(screen.children().isEmpty());
}

TEST_F(ScreenModelsTest, TheUndoTakesItsOwnRegistrationAwayAndLeavesALaterOneAlone) {
  QObject screen;
  // Registered on the registry itself because the test calls this undo by hand.
  auto first = registry.add("timers", [](QObject* parent) { return new QTimer(parent); });
  (void)registry.makeModel("timers", &screen);
  first();
  EXPECT_FALSE(registry.available("timers"));
  EXPECT_EQ(registry.lastMade<QTimer>("timers"), nullptr) << "nothing of the maker that went";
  EXPECT_EQ(registry.makeModel("timers", &screen), nullptr);

  // A registration in place of an earlier one: the earlier one's undo,
  // called late, takes nothing away.
  auto earlier = registry.add("timers", [](QObject* parent) { return new QTimer(parent); });
  // This maker returns a plain QObject, so the cast to QTimer below tells which of the two makers
  // ran.
  add("timers", [](QObject* parent) { return new QObject(parent); });
  earlier();
  ASSERT_TRUE(registry.available("timers"));
  QObject* made = registry.makeModel("timers", &screen);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(qobject_cast<QTimer*>(made), nullptr) << "the later maker's";
  EXPECT_EQ(registry.screens(), QStringList{"timers"});
}

TEST_F(ScreenModelsTest, AMakerThatTakesItselfAwayLeavesNoLastModel) {
  std::function<void()> undo;
  // The undo is captured by reference because it is assigned only after add returns. It then runs
  // inside makeModel, so the registration is gone before the new model can be noted as its last
  // one.
  undo = registry.add("once", [&undo](QObject* parent) {
    undo();
    return new QObject(parent);
  });
  QObject screen;
  EXPECT_NE(registry.makeModel("once", &screen), nullptr);
  EXPECT_FALSE(registry.available("once"));
  EXPECT_EQ(registry.lastMade<QObject>("once"), nullptr);
  EXPECT_TRUE(registry.screens().isEmpty());
}

}  // namespace
}  // namespace corvane::app
