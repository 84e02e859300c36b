// The warning pop-up settings: the working map made from a tenant record,
// its rules, and on both backends the list of onboarding videos and the
// guarded save with its refusals.

#include <gtest/gtest.h>

#include "admin/policy/onboarding_operations.h"
#include "admin/policy/onboarding_popup.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// One default text per audience, short enough to spot in the results. The keys are the prefixes of
// the settings' names, so "T1" must come back under "medewerkerPopupTekst" and "T2" under
// "leerlingPopupTekst".
const std::map<std::string, std::string, std::less<>> kDefaults{{"medewerker", "T1"}, {"leerling", "T2"}};

// The baseline of these tests: an empty record filled up with the defaults. Tests change one field
// of it, so a refusal can only come from that field.
JSONValue validValues() { return onboardingPopupValues(JSONValue::object(), kDefaults); }

TEST(OnboardingPopupValues, ARecordWithoutSettingsGetsTheDefaultsAndKeepsWhatItStores) {
  // The whole map is compared, four settings for each of the two audiences, so an extra or a
  // missing key fails here as well.
  EXPECT_EQ(validValues(), JSONValue::parse(R"({
      "medewerkerPopupTekst": "T1", "medewerkerPopupFrequentie": "eenmalig", "medewerkerPopupIntervalMaanden": 3,
      "medewerkerVerplichteEersteInlogVideoId": "",
      "leerlingPopupTekst": "T2", "leerlingPopupFrequentie": "eenmalig", "leerlingPopupIntervalMaanden": 3,
      "leerlingVerplichteEersteInlogVideoId": ""})"));
  EXPECT_TRUE(isValidOnboardingPopupValues(validValues()));
  // An empty stored text stays empty; an unknown word and a stored Bool pass
  // through and make the map invalid; a value of another type is replaced.
  const JSONValue values = onboardingPopupValues(
      JSONValue::parse(R"({"medewerkerPopupTekst": "", "leerlingPopupFrequentie": "wekelijks",
                           "medewerkerPopupIntervalMaanden": true, "leerlingVerplichteEersteInlogVideoId": 7})"),
      kDefaults);
  EXPECT_EQ(values.string("medewerkerPopupTekst"), std::optional<std::string>(""));
  EXPECT_EQ(values.string("leerlingPopupFrequentie"), std::optional<std::string>("wekelijks"));
  // The Bool is kept as a Bool, neither turned into 1 nor replaced by the default 3; refusing it
  // is left to the validity check.
  EXPECT_EQ(*values.member("medewerkerPopupIntervalMaanden"), JSONValue(true));
  EXPECT_EQ(values.string("leerlingVerplichteEersteInlogVideoId"), std::optional<std::string>(""));
  // Both "wekelijks" and the Bool are in this map, so this line does not tell which one is
  // refused. The table in the next test tries a Bool interval by itself.
  EXPECT_FALSE(isValidOnboardingPopupValues(values));
}

TEST(OnboardingPopupValues, TheRulesOfEachField) {
  struct Case {
    const char* key;
    JSONValue value;
    bool valid;
  };
  const std::string longText(20000, 'a');
  // The limit counts UTF-16 units. This text is 19,998 + 2 = 20,000 units, but 20,002 bytes and
  // 19,999 code points: a byte count would refuse it, and a code point count would still accept it
  // with one more "a".
  std::string emojiText(19998, 'a');
  emojiText += "\xF0\x9F\x98\x80";  // two UTF-16 units: 20,000
  // Limits come in pairs, the last accepted value beside the first refused one: 1 and 0, 120 and
  // 121, 200 and 201 characters. The number 12.0 passes because it is whole, while 2.5, a Bool and
  // the text "3" do not.
  const Case cases[] = {
      {"medewerkerPopupTekst", JSONValue(longText), true},
      {"medewerkerPopupTekst", JSONValue(longText + "a"), false},
      {"medewerkerPopupTekst", JSONValue(emojiText), true},
      {"medewerkerPopupTekst", JSONValue(emojiText + "a"), false},
      {"leerlingPopupFrequentie", JSONValue("periodiek"), true},
      {"leerlingPopupFrequentie", JSONValue("Periodiek"), false},
      {"leerlingPopupIntervalMaanden", JSONValue(1), true},
      {"leerlingPopupIntervalMaanden", JSONValue(120), true},
      {"leerlingPopupIntervalMaanden", JSONValue(12.0), true},
      {"leerlingPopupIntervalMaanden", JSONValue(0), false},
      {"leerlingPopupIntervalMaanden", JSONValue(121), false},
      {"leerlingPopupIntervalMaanden", JSONValue(2.5), false},
      {"leerlingPopupIntervalMaanden", JSONValue(true), false},
      {"leerlingPopupIntervalMaanden", JSONValue("3"), false},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue(std::string(200, 'v')), true},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue(std::string(201, 'v')), false},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue("a/b"), false},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue("."), false},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue(".."), false},
      {"medewerkerVerplichteEersteInlogVideoId", JSONValue("intro-1"), true},
  };
  for (const auto& c : cases) {
    // A fresh valid map for each case, so that an invalid value does not carry over into the next
    // one.
    JSONValue values = validValues();
    values[c.key] = c.value;
    // The value is cut to 40 characters in the failure message, as some of the texts are 20,000
    // long.
    EXPECT_EQ(isValidOnboardingPopupValues(values), c.valid) << c.key << " = " << c.value.jsonString().substr(0, 40);
  }
  // The set of keys is closed: eight valid settings with one unknown key beside them are refused.
  JSONValue ninth = validValues();
  ninth["extra"] = "x";
  EXPECT_FALSE(isValidOnboardingPopupValues(ninth));
  // Nor may a key be absent. The defaults are filled in by onboardingPopupValues, not by the
  // check.
  JSONValue missing = validValues();
  missing.mutableObject()->erase("leerlingPopupTekst");
  EXPECT_FALSE(isValidOnboardingPopupValues(missing));
}

class OnboardingOperationsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // Only one of the eight settings is stored, so the others have to come from the defaults. The
    // title is no setting and shows later that a save leaves other fields alone.
    put(defaultDb(), "tenants/ta", {{"tenant", DocumentValue(kTenant)}, {"titel", DocumentValue("School A")},
                                    {"medewerkerPopupTekst", DocumentValue("Let op")},
                                    {"_fl_meta_", DocumentValue(cmsMeta("tenant"))}});
    // The write right on tenant records hangs on the role "bestuur" alone. A model made with or
    // without that role therefore has or lacks the right, whatever its other roles are.
    put(defaultDb(), "permissies/bestuur", {{"default", DocumentValue::fromJSON(JSONValue::parse(
                                                           R"({"tenants": {"update": {"alleRecords": true}}})"))}});
    // The id "gedeeld" is in both databases with different titles and audiences, to show which
    // copy is used. "gewoon" suits neither audience and must not be listed.
    video(tenantDb(), "eigen", kTenant, "Welkom 10", true, false);
    video(tenantDb(), "gedeeld", kTenant, "Eigen versie", false, true);
    video(defaultDb(), "gedeeld", "default", "Centrale versie", true, true);
    video(defaultDb(), "centraal", "default", "welkom 9", false, true);
    video(defaultDb(), "gewoon", "default", "Geen onboarding", false, false);
  }

  // Stores a published video under the given id; the two flags say for which audience it may be
  // chosen.
  void video(backend::DocumentDatabase& db, const std::string& id, const std::string& locale, const char* title,
             bool employees, bool students) {
    put(db, "videos/" + id, {{"titel", DocumentValue(title)},
                             {"geschiktAlsOnboardingVideoVoorMedewerkers", DocumentValue(employees)},
                             {"geschiktAlsOnboardingVideoVoorLeerlingen", DocumentValue(students)},
                             {"_fl_meta_", DocumentValue(cmsMeta("videos", "publish", locale))}});
  }

  // The database goes in front of the id, as the two copies of "gedeeld" could not be told apart
  // otherwise.
  static std::vector<std::string> ids(const std::vector<knowledge::NativeContentItem>& videos) {
    std::vector<std::string> out;
    for (const auto& v : videos) out.push_back(v.database + ":" + v.sourceID);
    return out;
  }
};

TEST_P(OnboardingOperationsTest, TheVideosAreTheTenantsThenTheCentralOnesByTitleWithTheTenantsWinning) {
  auto model = makeModel({"badmin"});
  // One list sorted by title across both databases: "Eigen versie", "welkom 9", "Welkom 10". Case
  // is ignored and numbers compare by value; a plain text comparison would put "Welkom 10" before
  // "welkom 9". The central "gedeeld" gives way to the tenant's copy.
  EXPECT_EQ(ids(loadOnboardingVideos(*model, "nl")),
            (std::vector<std::string>{"schoola:gedeeld", "default:centraal", "schoola:eigen"}));
  // The central tenant reads the default database only.
  auto central = makeModel({"super"}, "default");
  // Here the central copy of "gedeeld" does appear, under its own title "Centrale versie", which
  // sorts before "welkom 9".
  EXPECT_EQ(ids(loadOnboardingVideos(*central, "nl")), (std::vector<std::string>{"default:gedeeld", "default:centraal"}));
}

TEST_P(OnboardingOperationsTest, TheSettingsAreSavedWithSuitableVideosOnlyAndNotOverAnotherAdministratorsChange) {
  auto model = makeModel({"badmin", "bestuur"});
  // Loaded once and used for each save by this model. After the first successful save it is out of
  // date, which the last part of the test depends on.
  const auto target = model->canWriteModels();
  JSONValue values = onboardingPopupValues(target.data, kDefaults);
  EXPECT_EQ(values.string("medewerkerPopupTekst"), std::optional<std::string>("Let op"));

  // Refused without a message: an invalid map, no board role.
  JSONValue invalid = values;
  invalid["leerlingPopupIntervalMaanden"] = 0;
  EXPECT_FALSE(saveOnboardingSettings(*model, target, invalid));
  // This model has the write right through "bestuur" but not the role "badmin", so the refusal
  // comes from the role and not from the right.
  auto admin = makeModel({"admin", "bestuur"});
  EXPECT_FALSE(saveOnboardingSettings(*admin, admin->canWriteModels(), values));
  EXPECT_EQ(model->error(), std::nullopt);
  EXPECT_EQ(admin->error(), std::nullopt);

  // A students' video as the employees' one is refused; as the students' it is taken.
  values["medewerkerVerplichteEersteInlogVideoId"] = "centraal";
  EXPECT_FALSE(saveOnboardingSettings(*model, target, values));
  EXPECT_EQ(model->error(), model->adminText("FILE.UNAVAILABLE"));
  // "eigen" is the tenant's own video and "centraal" a central one: a tenant may choose from both
  // databases as long as the audience fits.
  values["medewerkerVerplichteEersteInlogVideoId"] = "eigen";
  values["leerlingVerplichteEersteInlogVideoId"] = "centraal";
  values["leerlingPopupFrequentie"] = "periodiek";
  values["leerlingPopupIntervalMaanden"] = 6;
  ASSERT_TRUE(saveOnboardingSettings(*model, target, values)) << model->error().value_or("");
  EXPECT_EQ(model->notice(), model->adminText("ADMIN.WAARSCHUWINGEN.SAVED"));
  EXPECT_FALSE(model->busy());
  const auto stored = read(defaultDb(), "tenants/ta");
  ASSERT_TRUE(stored.has_value());
  // All eight settings are written, also those the record did not have before: leerlingPopupTekst
  // is now stored as the default "T2".
  for (const auto& key : onboardingPopupKeys())
    EXPECT_EQ(backend::storedField(*stored, backend::FieldPath(key))->toJSON(), *values.member(key)) << key;
  EXPECT_EQ(backend::storedField(*stored, backend::FieldPath("titel"))->toJSON(), JSONValue("School A"));

  // The same loaded record again: the settings changed since; nothing is written.
  JSONValue again = values;
  // The stored warning text is still "Let op", the same as in the loaded record. Only other
  // settings differ, such as the students' frequency, now "periodiek", and that is enough to
  // refuse the save.
  again["medewerkerPopupTekst"] = "Anders";
  EXPECT_FALSE(saveOnboardingSettings(*model, target, again));
  EXPECT_EQ(model->error(), model->adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(backend::storedField(*read(defaultDb(), "tenants/ta"), backend::FieldPath("medewerkerPopupTekst"))->toJSON(),
            JSONValue("Let op"));
  // Without the write right on the tenant record.
  auto board = makeModel({"badmin"});
  // The record is loaded afresh here, so it is not out of date. The role "badmin" is there but the
  // write right is not, and unlike the missing role this refusal does leave a message.
  EXPECT_FALSE(saveOnboardingSettings(*board, board->canWriteModels(), again));
  EXPECT_EQ(board->error(), board->adminText("FILE.UNAVAILABLE"));
}

// Runs each TEST_P above once per backend, so both must give the same order and the same refusals.
INSTANTIATE_TEST_SUITE_P(Backends, OnboardingOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
