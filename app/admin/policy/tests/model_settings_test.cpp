// The provider rows of the model defaults screen over a loaded tenant
// record: order, tiers, the model line and the top-model switch, and the
// edits that rewrite the selections.

#include "admin/policy/model_settings_screen_model.h"

#include <gtest/gtest.h>

#include <QTest>

#include "admin/shell/admin_texts.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// The screen models take the administration model and the texts by reference. Both are members
// here, so they outlive the screens, which are locals of the tests.
class ModelSettingsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel({"super"});
  }

  // The record has to be stored before the screen is made, since the screen starts loading by
  // itself. The wait runs the Qt event loop until the load ends, for at most five seconds; after
  // that the test is marked as failed with the load error, and the screen is still returned.
  std::unique_ptr<ModelSettingsScreenModel> screenFor(const char* config) {
    put(defaultDb(), "tenants/ta",
        {{"tenant", DocumentValue(kTenant)}, {"aiModelConfig", DocumentValue::fromJSON(JSONValue::parse(config))},
         {"_fl_meta_", DocumentValue(cmsMeta("tenant"))}});
    auto screen = std::make_unique<ModelSettingsScreenModel>(*model_, texts_, foundation::DesktopBrand::school);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loaded(); }, 5000)) << screen->loadError().toStdString();
    return screen;
  }

  // An unknown provider gives an empty map, so a missing row fails the comparison in the test and
  // does not crash it.
  static QVariantMap row(const QVariantList& rows, const QString& provider) {
    for (const auto& entry : rows)
      if (entry.toMap().value("provider") == provider) return entry.toMap();
    return {};
  }

  static QStringList order(const QVariantList& rows) {
    QStringList out;
    for (const auto& entry : rows) out << entry.toMap().value("provider").toString();
    return out;
  }

  AdminTexts texts_{"nl"};
  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(ModelSettingsTest, RowsFollowTheNormalisedOrderAndShowEachTiersModels) {
  struct Case {
    const char* config;
    QStringList order;
  };
  // In the second case "google" comes first, "mistral" reads as "european", the second "google"
  // and the unknown "azure" are dropped, and the missing "openai" and "anthropic" follow in their
  // default order. A text in place of a list counts as no order.
  const Case cases[] = {
      {R"({})", {"openai", "anthropic", "google", "european"}},
      {R"({"providerOrder": ["google", "mistral", "google", "azure"]})", {"google", "european", "openai", "anthropic"}},
      {R"({"providerOrder": "google"})", {"openai", "anthropic", "google", "european"}},
  };
  for (const auto& c : cases) {
    auto screen = screenFor(c.config);
    EXPECT_EQ(order(screen->generalRows()), c.order) << c.config;
    // Without any stored selections each provider is on, at high quality.
    for (const auto& entry : screen->generalRows()) EXPECT_EQ(entry.toMap().value("quality"), "highQuality") << c.config;
  }

  auto screen = screenFor(R"({"providerSelections": [
      {"provider": "anthropic", "quality": "costEffective"},
      {"provider": "openai", "quality": "combined", "includeTopModel": true},
      {"provider": "blackForestLabs", "quality": "disabled"},
      {"provider": "google", "quality": "costEffective"},
      {"provider": "google", "quality": "best"}]})");
  const auto rows = screen->generalRows();
  // Anthropic names its own text model and Google's image model.
  EXPECT_EQ(row(rows, "anthropic").value("models"), "claude-haiku-4-5 · imagen-4.0-fast-generate-001");
  // The "combined" tier lists the models of both tiers: two for text, then two for images.
  EXPECT_EQ(row(rows, "openai").value("models"), "gpt-4.1-mini · gpt-4.1 · gpt-image-1-mini · gpt-image-1");
  EXPECT_TRUE(row(rows, "openai").value("includeTopModel").toBool());
  EXPECT_TRUE(row(rows, "openai").value("topModelLabel").toString().contains("o3"));
  // Once a list of selections exists, a provider that is not in it is off. This differs from the
  // cases above, where no list at all left every provider on.
  EXPECT_EQ(row(rows, "european").value("quality"), "disabled");
  EXPECT_TRUE(row(rows, "european").value("models").toString().isEmpty());
  // The later of two entries counts; an unknown tier reads as high quality.
  EXPECT_EQ(row(rows, "google").value("quality"), "highQuality");
  EXPECT_FALSE(screen->canSave());  // nothing changed, and a stored tier is unknown

  // A tier change rewrites the selections whole; leaving "combined" drops the top model.
  screen->setQuality("", "openai", "highQuality");
  const auto* selections = screen->config().member("providerSelections");
  ASSERT_TRUE(selections && selections->isArray());
  // Five entries were stored and four come out, one for each row: the two for "google" become one,
  // "blackForestLabs" goes, and "european" is added.
  EXPECT_EQ(selections->arrayValue()->size(), 4u);
  for (const auto& entry : *selections->arrayValue()) {
    if (entry.string("provider") == std::optional<std::string>("openai")) {
      EXPECT_EQ(entry.flag("includeTopModel"), std::optional<bool>(false));
    }
    EXPECT_NE(entry.string("provider"), std::optional<std::string>("blackForestLabs"));
  }
  // The rewrite also replaced the unknown tier "best", so nothing stands in the way of saving any
  // more.
  EXPECT_TRUE(screen->canSave());
  // Moves stay inside the order.
  screen->move("", "openai", -1);
  EXPECT_EQ(order(screen->generalRows()).front(), "openai");
  screen->move("", "openai", 1);
  EXPECT_EQ(order(screen->generalRows()), (QStringList{"anthropic", "openai", "google", "european"}));
}

TEST_P(ModelSettingsTest, StudentsStartAsACopyAndGoAsNull) {
  auto screen = screenFor(R"({"provider": "anthropic", "providerOrder": ["google"]})");
  EXPECT_EQ(screen->backgroundProvider(), "openai");  // not a background provider
  // Reading "anthropic" as "openai" above is only how the screen shows the stored value; it does
  // not count as a change.
  EXPECT_FALSE(screen->dirty());
  screen->setStudentsSeparate(true);
  ASSERT_TRUE(screen->studentsSeparate());
  EXPECT_EQ(order(screen->studentRows()), order(screen->generalRows()));
  // The first argument picks the list: "students" here, an empty text for the general one. The
  // students' rows began as a copy, so the edit may not show in the general rows.
  screen->setQuality("students", "google", "disabled");
  EXPECT_EQ(row(screen->generalRows(), "google").value("quality"), "highQuality");  // the general list stays
  EXPECT_EQ(row(screen->studentRows(), "google").value("quality"), "disabled");
  screen->setStudentsSeparate(false);
  // The member must be there with the value null. Checking the pointer first tells that apart from
  // a member that was left out.
  ASSERT_NE(screen->config().member("students"), nullptr);
  EXPECT_TRUE(screen->config().member("students")->isNull());
  EXPECT_TRUE(screen->studentRows().isEmpty());
}

// Runs on the embedded backend only.
INSTANTIATE_TEST_SUITE_P(Backends, ModelSettingsTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
