#include "ui/unsaved_edits.h"

#include <gtest/gtest.h>

#include <memory>

#include <QWindow>

namespace corvane::app {
namespace {

// An editor as the registry sees it: a `dirty` property with its signal.
class FakeEditor : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged)

 public:
  bool dirty() const { return dirty_; }
  void setDirty(bool dirty) {
    dirty_ = dirty;
    Q_EMIT dirtyChanged();
  }

 Q_SIGNALS:
  void dirtyChanged();

 private:
  bool dirty_ = false;
};

class UnsavedEditsTest : public ::testing::Test {
 protected:
  ~UnsavedEditsTest() override {
    edits.stay();
    edits.release(&screen);
    edits.release(&windowed);
  }
  UnsavedEdits& edits = UnsavedEdits::shared();
  FakeEditor screen;
  FakeEditor windowed;
  QWindow window;
  int left = 0;
};

TEST_F(UnsavedEditsTest, LeavesAtOnceWithoutUnsavedEditsAndAsksWithThem) {
  edits.hold(&screen);
  edits.whenLeft([this] { ++left; });
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(edits.asking());

  int changes = 0;
  QObject::connect(&edits, &UnsavedEdits::anyChanged, &screen, [&] { ++changes; });
  screen.setDirty(true);
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(edits.any());
  edits.whenLeft([this] { ++left; });
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(edits.asking());
  // Staying keeps the edits and forgets the leave.
  edits.stay();
  EXPECT_FALSE(edits.asking());
  EXPECT_TRUE(edits.any());
  EXPECT_EQ(left, 1);
  // Discard runs the leave that waits.
  edits.whenLeft([this] { ++left; });
  edits.discard();
  EXPECT_EQ(left, 2);
  EXPECT_FALSE(edits.asking());
}

TEST_F(UnsavedEditsTest, AnotherScreenAsksOnlyAboutEditorsWithoutAWindowOfTheirOwn) {
  edits.hold(&windowed, &window);
  windowed.setDirty(true);
  edits.whenLeft([this] { ++left; }, true);
  EXPECT_EQ(left, 1);
  edits.whenLeft([this] { ++left; });
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(edits.asking());
}

TEST_F(UnsavedEditsTest, AnEditorThatIsGoneAsksNoMore) {
  {
    auto gone = std::make_unique<FakeEditor>();
    edits.hold(gone.get());
    gone->setDirty(true);
    EXPECT_TRUE(edits.any());
  }
  EXPECT_FALSE(edits.any());
  bool wentOn = false;
  edits.whenLeft([&] { wentOn = true; });
  EXPECT_TRUE(wentOn);
}

}  // namespace
}  // namespace corvane::app

#include "unsaved_edits_test.moc"
