// Every text key the administration's code and resources name exists in
// each language's "Admin" table, and the JSON resources decode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "admin/values/admin_route.h"
#include "admin/values/ai_policy.h"
#include "admin/values/branding_values.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

const std::vector<std::string>& languages() {
  static const std::vector<std::string> codes{"nl", "en"};
  return codes;
}

core::JSONValue table(const std::string& language) {
  return core::JSONValue::parse(fileText(fs::path(CORVANE_ADMIN_RESOURCES) / ("Admin." + language + ".json")));
}

// Keys written in the code: quoted upper-case dotted words.
std::set<std::string> keysInSources() {
  std::set<std::string> keys;
  const std::regex key("\"([A-Z][A-Z0-9_]*(\\.[A-Z0-9_]+)+)\"");
  for (const auto& entry : fs::recursive_directory_iterator(CORVANE_ADMIN_SOURCES)) {
    const auto path = entry.path();
    const std::string text = path.generic_string();
    if (!entry.is_regular_file() || text.find("/model/") != std::string::npos || text.find("/tests/") != std::string::npos)
      continue;
    const auto ext = path.extension();
    if (ext != ".cpp" && ext != ".h" && ext != ".qml" && ext != ".json") continue;
    if (path.filename().string().rfind("Admin.", 0) == 0) continue;
    const std::string body = fileText(path);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), key); it != std::sregex_iterator(); ++it)
      keys.insert((*it)[1]);
  }
  return keys;
}

TEST(AdminResourcesTest, EveryKeyTheCodeUsesExistsInEachLanguage) {
  auto keys = keysInSources();
  ASSERT_GT(keys.size(), 100u);
  // Keys made from parts.
  for (const char* type : {"SCHOOL", "BOARD", "EMPLOYEE", "PERSON"}) keys.insert(std::string("ADMIN.GLOBAL_SEARCH.TYPES.") + type);
  for (const auto& field : brandingFields()) keys.insert("BRANDING." + std::string(field.labelName));
  // The administration's texts fall back as AdminTexts reads them: the
  // language's table, the Dutch table, then the application's catalogue.
  const auto catalogue = [](const std::string& language) {
    return core::JSONValue::parse(
        fileText(fs::path(CORVANE_ADMIN_SOURCES) / ".." / ".." / "foundation" / "resources" / "i18n" / (language + ".json")));
  };
  const auto dutch = table("nl");
  const auto appDutch = catalogue("nl");
  // The model's own notices (admin_texts.cpp of the model), which the
  // areas ask the model for.
  std::set<std::string> modelKeys;
  {
    const std::string body = fileText(fs::path(CORVANE_ADMIN_SOURCES) / "model" / "admin_texts.cpp");
    const std::regex entry("\\{\"([A-Z][A-Z0-9_]*(\\.[A-Z0-9_]+)+)\",");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it)
      modelKeys.insert((*it)[1]);
  }
  for (const auto& language : languages()) {
    const auto texts = table(language);
    const auto app = catalogue(language);
    for (const auto& k : keys) {
      // A prefix the code completes ("ADMIN.DIREVER.PERIOD_" + days).
      if (k.back() == '_') continue;
      if (modelKeys.count(k) != 0) continue;
      EXPECT_TRUE(foundation::stringAtKeyPath(texts, k) || foundation::stringAtKeyPath(dutch, k) ||
                  foundation::stringAtKeyPath(app, k) || foundation::stringAtKeyPath(appDutch, k))
          << language << ": " << k;
    }
  }
}

TEST(AdminResourcesTest, EveryCatalogueKeyIsInTheTable) {
  // The route catalogue of every audience names only keys the screens find:
  // the Dutch table, or the application's catalogue it shares texts with.
  const auto dutch = table("nl");
  const auto appDutch = core::JSONValue::parse(
      fileText(fs::path(CORVANE_ADMIN_SOURCES) / ".." / ".." / "foundation" / "resources" / "i18n" / "nl.json"));
  const auto has = [&](const std::string& key) {
    return foundation::stringAtKeyPath(dutch, key) || foundation::stringAtKeyPath(appDutch, key);
  };
  for (const char* claim : {"admin", "badmin", "super", "support", "management", "videos", "content", "finance", "accountbeheer"})
    for (const char* tenant : {"lokaal", "default"}) {
      AdminAudience audience;
      audience.claims = core::JSONValue::object({{claim, true}});
      audience.tenant = tenant;
      audience.invoiceAvailable = true;
      audience.direverAllowed = true;
      for (const auto& [area, panels] : adminSections(audience)) {
        EXPECT_TRUE(has(std::string(titleKey(area)))) << titleKey(area);
        for (const auto& panel : panels) {
          EXPECT_TRUE(has(panel.titleKey)) << panel.titleKey;
          EXPECT_TRUE(has(panel.descriptionKey)) << panel.descriptionKey;
        }
      }
    }
}

// Every label of the AI policy editor is in each language's own table in
// the words of both kinds of edition: the organisation editions' words of
// the staff are there beside the school edition's.
TEST(AdminResourcesTest, EveryAiPolicyFieldLabelIsInEachLanguageForBothKindsOfEdition) {
  const auto fields = decodeAiPolicyFields(fileText(fs::path(CORVANE_ADMIN_RESOURCES) / "AiPolicyFields.json"));
  ASSERT_GE(fields.size(), 5u);
  for (const char* language : {"nl", "en", "de", "fr"}) {
    const auto texts = table(language);
    for (const auto& field : fields)
      for (const bool school : {true, false}) {
        const std::string key = aiPolicyFieldLabelKey(field, school);
        EXPECT_TRUE(foundation::stringAtKeyPath(texts, key)) << language << ": " << key;
      }
  }
}

TEST(AdminResourcesTest, TheJSONResourcesDecode) {
  const fs::path folder(CORVANE_ADMIN_RESOURCES);
  const auto fields = decodeAiPolicyFields(fileText(folder / "AiPolicyFields.json"));
  EXPECT_GE(fields.size(), 5u);
  const auto presets = decodeAiAlertPresets(fileText(folder / "AiAlertPresets.json"));
  EXPECT_GE(presets.size(), 3u);
  for (const auto& preset : presets)
    EXPECT_TRUE(preset.action == "signaleren" || preset.action == "blokkeren" || preset.action == "escaleren");
  for (const char* name : {"TenantForms.json", "AdminForms.json"}) {
    const auto forms = core::JSONValue::parse(fileText(folder / name));
    ASSERT_TRUE(forms.isArray()) << name;
    for (const auto& form : *forms.arrayValue()) {
      for (const char* key : {"id", "title", "schema"}) EXPECT_TRUE(form.string(key)) << name << " " << key;
      EXPECT_TRUE(form.flag("superOnly"));
      ASSERT_TRUE(form.member("fields") && form.member("fields")->isArray());
      for (const auto& field : *form.member("fields")->arrayValue()) {
        EXPECT_TRUE(field.string("key") && field.string("label") && field.string("kind"));
        EXPECT_TRUE(field.flag("required") && field.flag("immutable"));
      }
    }
  }
  const auto adminForms = core::JSONValue::parse(fileText(folder / "AdminForms.json"));
  std::set<std::string> ids;
  for (const auto& form : *adminForms.arrayValue()) ids.insert(*form.string("id"));
  EXPECT_TRUE(ids.contains("scholen") && ids.contains("vakken"));
}

}  // namespace
}  // namespace corvane::app::admin
