#include "admin/values/configuration_fields.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

TEST(ConfigurationFieldsTest, Keys) {
  EXPECT_TRUE(isValidConfigurationKey(std::string(100, 'a')));
  EXPECT_FALSE(isValidConfigurationKey(std::string(101, 'a')));
  for (const char* key : {"", "9lives", "with space", "naam.voornaam", "constructor", "__proto__", "prototype", "é"})
    EXPECT_FALSE(isValidConfigurationKey(key)) << key;
  for (const char* key : {"_private", "step-1", "maxParallel"}) EXPECT_TRUE(isValidConfigurationKey(key)) << key;
}

TEST(ConfigurationFieldsTest, DefaultsAndLabels) {
  EXPECT_EQ(defaultConfigurationValue("number"), core::JSONValue(0));
  EXPECT_EQ(defaultConfigurationValue("string"), core::JSONValue(""));
  EXPECT_EQ(defaultConfigurationValue("boolean"), core::JSONValue(false));
  EXPECT_EQ(defaultConfigurationValue("object"), core::JSONValue::object());
  EXPECT_EQ(defaultConfigurationValue("array"), core::JSONValue::array());
  EXPECT_EQ(configurationFieldLabelKeys().size(), 19u);
  EXPECT_EQ(configurationFieldLabelKeys().at("prompt"), "SHARED.WORKFLOW.STEP_PROMPT");
}

}  // namespace
}  // namespace corvane::app::admin
