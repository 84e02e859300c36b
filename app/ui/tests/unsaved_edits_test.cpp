#include "ui/unsaved_edits.h"

#include <gtest/gtest.h>

#include <memory>

#include <QWindow>

#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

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

// The language switch of the profile menu and of the settings window: an
// unsaved edit in a main-window screen asks first, one in a window of its
// own does not, and the same language again asks nothing.
TEST_F(UnsavedEditsTest, ALanguageSwitchAsksOnlyAboutEditsInTheMainWindowsScreens) {
  corvane::testing::TempDir dir;
  foundation::SettingsStore settings{dir.path() / "language.json"};
  foundation::TranslationCatalogs catalogs{foundation::resourcesFolder(), "Velmora"};
  foundation::L10n l10n{settings, catalogs, [] { return foundation::SystemLanguages{}; }};
  ASSERT_TRUE(l10n.setLanguage("nl").changed || l10n.language() == "nl");
  edits.hold(&screen);
  edits.hold(&windowed, &window);
  struct Case {
    const char* name;
    bool screenDirty, windowDirty;
    const char* code;
    bool asks;
  };
  const Case cases[] = {
      {"nothing unsaved", false, false, "en", false},
      {"an edit in a window of its own", false, true, "de", false},
      {"the language already in use", true, true, "de", false},
      {"an edit in a screen", true, false, "fr", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.setDirty(c.screenDirty);
    windowed.setDirty(c.windowDirty);
    int switched = 0;
    switchLanguageAskingFirst(l10n, c.code, [&] { ++switched; });
    EXPECT_EQ(edits.asking(), c.asks);
    if (c.asks) {
      // Staying keeps the language; switching anyway changes it and says so.
      const std::string before = l10n.language();
      edits.stay();
      EXPECT_EQ(l10n.language(), before);
      EXPECT_EQ(switched, 0);
      switchLanguageAskingFirst(l10n, c.code, [&] { ++switched; });
      edits.discard();
    }
    EXPECT_EQ(l10n.language(), c.code);
    EXPECT_EQ(switched, 1);
    EXPECT_FALSE(edits.asking());
  }
}

}  // namespace
}  // namespace corvane::app

#include "unsaved_edits_test.moc"
