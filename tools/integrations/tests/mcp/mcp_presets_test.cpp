/*
 * Checks how local MCP server configs are built from a fixed table of presets, compared with it
 * and tied to an approval. A preset lookup supplies the allowed command, arguments and fields;
 * make combines it with the given values, validate holds a command line against it, and the
 * config's fingerprint is what a stored approval must match. Refusals are compared by their exact
 * Dutch text, so rewording one breaks a case here.
 */
#include <gtest/gtest.h>

#include "corvane/core/sha.h"
#include "corvane/integrations/mcp/mcp_presets.h"

namespace corvane::integrations {
namespace {

// Gives the message of the MCPManagerError that the body throws, or an empty text when it returns
// normally, so an expected message of "" stands for acceptance. An exception of another type is
// not caught here and fails the test.
std::string refusal(const std::function<void()>& body) {
  try {
    body();
  } catch (const MCPManagerError& e) {
    return e.message();
  }
  return "";
}

TEST(MCPPreset, TableAndFields) {
  // Asserted rather than expected, because the next line indexes the table and must not run on an
  // empty one.
  ASSERT_EQ(MCPPreset::all().size(), 5u);
  EXPECT_EQ(MCPPreset::all()[0].id, "microsoft-365");
  // Lookup is case-sensitive: "Memory" finds nothing, while "memory" below does.
  EXPECT_FALSE(MCPPreset::preset("Memory"));
  EXPECT_EQ(MCPPreset::preset("nextcloud")->configurableFields(),
            (std::vector<std::string>{"NEXTCLOUD_HOST", "NEXTCLOUD_USERNAME", "NEXTCLOUD_PASSWORD"}));
  EXPECT_TRUE(MCPPreset::preset("memory")->configurableFields().empty());
  EXPECT_TRUE(MCPPreset::preset("puppeteer")->allowsEnvironmentKeys({}));
  EXPECT_FALSE(MCPPreset::preset("puppeteer")->allowsEnvironmentKeys({{"X", "1"}}));
}

TEST(MCPServerConfig, FingerprintCoversTheApprovedFields) {
  const MCPServerConfig config = MCPServerConfig::make("puppeteer", {}, "");
  // The hashed text is written out in full, so key order, spacing and the package version all
  // count. The apostrophe is U+2019 and sits in an ordinary literal of its own, since a raw
  // literal would not turn the escape into the character.
  EXPECT_EQ(config.approvalFingerprint(),
            core::sha256Hex(R"({"presetId":"puppeteer","command":"npx","args":["-y","@modelcontextprotocol/server-puppeteer@2025.5.12"],"env":{},"filesystemScopes":[],"capabilities":["browserpagina)"
                            "\u2019"
                            R"(s openen en bedienen"]})"));
  // The id and name stay out of the fingerprint, so relabelling a server keeps its approval, while
  // one extra argument changes it.
  MCPServerConfig renamed = config;
  renamed.id = "other";
  renamed.name = "Other";
  EXPECT_EQ(renamed.approvalFingerprint(), config.approvalFingerprint());
  MCPServerConfig changed = config;
  changed.args.push_back("--x");
  EXPECT_NE(changed.approvalFingerprint(), config.approvalFingerprint());
}

TEST(MCPServerConfig, MakeFillsPlaceholdersAndTheMemoryFile) {
  const auto cloud = MCPServerConfig::make(
      "nextcloud", {{"NEXTCLOUD_HOST", "https://c.example"}, {"NEXTCLOUD_USERNAME", "{NEXTCLOUD_PASSWORD}"}, {"NEXTCLOUD_PASSWORD", "pw"}},
      "/ignored");
  EXPECT_EQ(cloud.env.at("NEXTCLOUD_HOST"), "https://c.example");
  EXPECT_EQ(cloud.env.at("NEXTCLOUD_USERNAME"), "{NEXTCLOUD_PASSWORD}");  // a value is not expanded again
  // The path given as third argument wins over the caller's value for the same key, and that key
  // is not refused although memory has no configurable fields.
  const auto memory = MCPServerConfig::make("memory", {{"MEMORY_FILE_PATH", "/evil"}}, "/data/knowledge-graph.jsonl");
  EXPECT_EQ(memory.env.at("MEMORY_FILE_PATH"), "/data/knowledge-graph.jsonl");
}

struct MakeCase {
  std::string preset;
  std::map<std::string, std::string> values;
  std::string message;
};

class MCPServerConfigMakeRefusal : public ::testing::TestWithParam<MakeCase> {};

TEST_P(MCPServerConfigMakeRefusal, RefusesWithItsMessage) {
  EXPECT_EQ(refusal([&] { MCPServerConfig::make(GetParam().preset, GetParam().values, "/m"); }), GetParam().message);
}

// The first three ids fail on form: empty, a leading dot, and 129 characters. "shell" is well
// formed but not in the table. The value with a NUL needs its explicit length of 3, since a plain
// C string would end after "h".
INSTANTIATE_TEST_SUITE_P(
    Cases, MCPServerConfigMakeRefusal,
    ::testing::Values(MakeCase{"", {}, "Preset-ID is ongeldig."}, MakeCase{".memory", {}, "Preset-ID is ongeldig."},
                      MakeCase{std::string(129, 'a'), {}, "Preset-ID is ongeldig."},
                      MakeCase{"shell", {}, "Deze lokale MCP-preset is niet toegestaan."},
                      MakeCase{"puppeteer", {{"PATH", "/tmp"}}, "Onbekend configuratieveld: PATH"},
                      MakeCase{"nextcloud", {{"NEXTCLOUD_HOST", "h"}, {"NEXTCLOUD_USERNAME", "u"}},
                               "Verplicht configuratieveld ontbreekt: NEXTCLOUD_PASSWORD"},
                      MakeCase{"nextcloud",
                               {{"NEXTCLOUD_HOST", std::string("h\0x", 3)}, {"NEXTCLOUD_USERNAME", "u"}, {"NEXTCLOUD_PASSWORD", "p"}},
                               "Ongeldige waarde voor configuratieveld: NEXTCLOUD_HOST"},
                      MakeCase{"nextcloud",
                               {{"NEXTCLOUD_HOST", std::string(4097, 'h')}, {"NEXTCLOUD_USERNAME", "u"}, {"NEXTCLOUD_PASSWORD", "p"}},
                               "Ongeldige waarde voor configuratieveld: NEXTCLOUD_HOST"}));

struct ValidateCase {
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string message;
};

class MCPServerConfigValidate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(MCPServerConfigValidate, ChecksAgainstThePreset) {
  const MCPPreset preset = *MCPPreset::preset("memory");
  EXPECT_EQ(refusal([&] { MCPServerConfig::validate(GetParam().command, GetParam().args, GetParam().env, preset); }),
            GetParam().message);
}

const std::vector<std::string> kMemoryArgs = {"-y", "@modelcontextprotocol/server-memory@2026.1.26"};

// The "-e" row and the row of 65 arguments also differ from the preset's arguments, yet expect
// their own messages, so those checks have to run before the general comparison. The upper-case
// shell path shows that an exact match on the name is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, MCPServerConfigValidate,
    ::testing::Values(
        ValidateCase{"npx", kMemoryArgs, {{"MEMORY_FILE_PATH", "/x"}}, ""},
        ValidateCase{"/bin/BASH", kMemoryArgs, {}, "Shellcommando\u2019s zijn niet toegestaan voor lokale MCP."},
        ValidateCase{"node", kMemoryArgs, {}, "MCP-commando wijkt af van de toegestane preset."},
        ValidateCase{"npx", std::vector<std::string>(65, "a"), {}, "MCP-argumenten zijn ongeldig."},
        ValidateCase{"npx", {"-e", "code"}, {}, "Inline scriptuitvoering is niet toegestaan voor lokale MCP."},
        ValidateCase{"npx", {"-y", "other"}, {}, "MCP-argumenten wijken af van de toegestane preset."},
        ValidateCase{"npx", kMemoryArgs, {{"NODE_OPTIONS", "--require x"}}, "Niet-toegestane MCP-omgevingsvariabele."}));

TEST(MCPStoredServer, ApprovalFollowsTheFingerprint) {
  MCPStoredServer stored{MCPServerConfig::make("puppeteer", {}, ""), "2025-03-01T10:15:30Z", "", true};
  stored.approvalFingerprint = stored.config.approvalFingerprint();
  EXPECT_TRUE(stored.isApproved());
  MCPStoredServer tampered = stored;
  tampered.config.args.back() = "@evil/server";
  EXPECT_FALSE(tampered.isApproved());
  // The fingerprint still matches in this copy; the missing approval time alone withdraws the
  // approval.
  MCPStoredServer unstamped = stored;
  unstamped.approvedAt.clear();
  EXPECT_FALSE(unstamped.isApproved());
}

}  // namespace
}  // namespace corvane::integrations
