// The warning pop-up screen over a loaded tenant record: who may edit, the
// audiences of each edition, the interval as typed, and a stored video that
// is no onboarding video.

#include "admin/policy/onboarding_settings_screen_model.h"

#include <gtest/gtest.h>

#include <QTest>

#include "admin/policy/onboarding_popup.h"
#include "admin/shell/admin_texts.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// Keeps the model and the texts as members because the screens refer to them.
class OnboardingScreenTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // No video with this id is stored by this setup, so the screen meets a reference that it
    // cannot resolve to a title.
    put(defaultDb(), "tenants/ta", {{"tenant", DocumentValue(kTenant)},
                                    {"medewerkerVerplichteEersteInlogVideoId", DocumentValue("verdwenen")},
                                    {"_fl_meta_", DocumentValue(cmsMeta("tenant"))}});
    // The right on tenant records goes with the role "bestuur", so a test gives or withholds it
    // through the list of roles.
    put(defaultDb(), "permissies/bestuur", {{"default", DocumentValue::fromJSON(JSONValue::parse(
                                                           R"({"tenants": {"update": {"alleRecords": true}}})"))}});
  }

  // Replaces the model on each call, and a screen refers to its model, so the screen of an earlier
  // call has to be gone by then. The loop below keeps to this by holding each screen for one round
  // only.
  std::unique_ptr<OnboardingSettingsScreenModel> screenFor(std::vector<std::string> roles,
                                                           foundation::DesktopBrand edition) {
    model_ = makeModel(std::move(roles));
    auto screen = std::make_unique<OnboardingSettingsScreenModel>(*model_, texts_, edition);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loaded(); }, 5000)) << screen->loadError().toStdString();
    return screen;
  }

  AdminTexts texts_{"nl"};
  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(OnboardingScreenTest, OnlyABoardAdministratorWithTheRightEditsAndTheCorporateEditionShowsEmployeesOnly) {
  struct Case {
    std::vector<std::string> roles;
    bool canEdit;
  };
  // Both conditions are needed: the right without the board role is refused, and so is the board
  // role without the right.
  const Case cases[] = {{{"badmin", "bestuur"}, true}, {{"badmin"}, false}, {{"admin", "bestuur"}, false}};
  for (const auto& c : cases) {
    auto screen = screenFor(c.roles, foundation::DesktopBrand::school);
    EXPECT_EQ(screen->canEdit(), c.canEdit) << c.roles.front() << " " << c.roles.size();
    // Who may edit does not change what is shown; all three cases see both audiences.
    EXPECT_EQ(screen->sections().size(), 2);
  }
  auto corporate = screenFor({"badmin", "bestuur"}, foundation::DesktopBrand::corporate);
  ASSERT_EQ(corporate->sections().size(), 1);
  EXPECT_EQ(corporate->sections()[0].toMap().value("audience").toString(), "medewerker");
  // The students' fields are still all there, with the corporate product named.
  EXPECT_EQ(corporate->values().objectValue()->size(), 8u);
  EXPECT_TRUE(isValidOnboardingPopupValues(corporate->values()));
  EXPECT_NE(corporate->values().string("leerlingPopupTekst")->find("Brixhold"), std::string::npos);
}

TEST_P(OnboardingScreenTest, TheIntervalAsTypedAndAStoredVideoThatIsNoOnboardingVideo) {
  auto screen = screenFor({"badmin", "bestuur"}, foundation::DesktopBrand::school);
  ASSERT_TRUE(screen->canEdit());
  EXPECT_FALSE(screen->dirty());
  // The stored id is offered as its own row, after "none".
  const auto rows = screen->sections()[0].toMap().value("videoRows").toList();
  // One row for "none" and one for the stored id, whose label is the id itself.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1].toMap().value("label").toString(), "verdwenen");
  EXPECT_EQ(screen->sections()[0].toMap().value("videoIndex").toInt(), 1);

  // Clears the video first, so there is already a change to save and canSave() below depends on
  // the interval alone.
  screen->setVideo("medewerker", "");
  struct Typed {
    const char* text;
    std::int64_t stored;
    bool savable;
  };
  // Text that is no number is kept as 0, and "+12" is read as 12. A value out of range is not
  // corrected: -5 stays -5 and only blocks saving.
  for (const auto& t : {Typed{"abc", 0, false}, Typed{"", 0, false}, Typed{"+12", 12, true}, Typed{"-5", -5, false},
                        Typed{"120", 120, true}}) {
    screen->setInterval("leerling", t.text);
    EXPECT_EQ(screen->values().integer("leerlingPopupIntervalMaanden"), std::optional<std::int64_t>(t.stored)) << t.text;
    EXPECT_EQ(screen->canSave(), t.savable) << t.text;
  }
  // An unknown audience or frequency changes nothing.
  const JSONValue before = screen->values();
  // The audience is known here and the frequency is not; in the next call the audience "gast" is
  // the unknown part. Comparing all values shows that neither call left a trace in another field.
  screen->setFrequency("leerling", "wekelijks");
  screen->setText("gast", "x");
  EXPECT_EQ(screen->values(), before);
}

// Runs on the embedded backend only.
INSTANTIATE_TEST_SUITE_P(Backends, OnboardingScreenTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
