/*
 * Tests the decisions behind the composer's menus and files: which rows a menu has, which one is
 * checked, and how a dropped, previewed or stored file is classified. The functions take plain
 * values and return plain results, so most tests are tables of arguments and expected answers.
 * Menu rows carry translation keys, not finished texts, and no settings or catalogues are needed.
 * Only the test for dropped files touches the disk.
 */
#include "composer/model_controls.h"

#include <gtest/gtest.h>

#include "composer/composer_files.h"
#include "corvane/testing/temp_dir.h"

#include <fstream>

namespace corvane::composer {
namespace {

// cloud() and local() give the same id a different name, provider and flag, so cloud("m") and
// local("m") compare as unequal and a title tells which of them was picked.
chatmodel::DesktopModel cloud(std::string id) { return {id, "Cloud " + id, "openai", false, {}}; }
chatmodel::DesktopModel local(std::string id) { return {id, "Local " + id, "Ollama", true, {}}; }

// The fields up to offline are the arguments, the rest the expected menu. localChecked and
// cloudChecked hold one entry for each row, so their length also fixes the number of rows.
struct PickerCase {
  const char* name;
  std::optional<chatmodel::DesktopModel> current;
  std::vector<chatmodel::DesktopModel> locals;
  bool connected;
  std::vector<chatmodel::DesktopModel> clouds;
  bool offline;
  std::optional<std::string> title;
  std::string symbol;
  std::optional<std::string> note;
  std::vector<bool> localChecked;
  std::vector<bool> cloudChecked;
  bool showsCloud;
};

class ModelPickerMenuTest : public ::testing::TestWithParam<PickerCase> {};

TEST_P(ModelPickerMenuTest, ListsLocalThenCloudAndChecksTheCurrentById) {
  const auto& c = GetParam();
  const auto menu = modelPickerMenu(c.current, c.locals, c.connected, c.clouds, c.offline);
  EXPECT_EQ(menu.title, c.title);
  EXPECT_EQ(menu.symbol, c.symbol);
  EXPECT_EQ(menu.localNoteKey, c.note);
  EXPECT_EQ(menu.showsCloud, c.showsCloud);
  std::vector<bool> localChecked, cloudChecked;
  for (const auto& row : menu.localRows) localChecked.push_back(row.checked);
  for (const auto& row : menu.cloudRows) cloudChecked.push_back(row.checked);
  EXPECT_EQ(localChecked, c.localChecked);
  EXPECT_EQ(cloudChecked, c.cloudChecked);
}

// An empty local list gets a note that depends on the connection: NO_MODELS when connected,
// DISCONNECTED when not. The symbol follows the current model, desktopcomputer for a local one and
// cpu for a cloud one or none. Being offline removes the cloud part even though a cloud model is
// passed in, whereas connectedNoModels keeps that part with no rows in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelPickerMenuTest,
    ::testing::Values(
        // Same identifier locally and in the cloud: two rows, only the current one checked.
        PickerCase{"sameIdentifier", local("m"), {local("m")}, true, {cloud("m")}, false, "Local m",
                   "desktopcomputer", std::nullopt, {true}, {false}, true},
        PickerCase{"cloudCurrent", cloud("m"), {local("m")}, true, {cloud("m"), cloud("n")}, false, "Cloud m", "cpu",
                   std::nullopt, {false}, {true, false}, true},
        PickerCase{"offlineHidesCloud", local("a"), {local("a")}, true, {cloud("b")}, true, "Local a",
                   "desktopcomputer", std::nullopt, {true}, {}, false},
        PickerCase{"connectedNoModels", std::nullopt, {}, true, {}, false, std::nullopt, "cpu",
                   "LOCAL.OLLAMA.NO_MODELS", {}, {}, true},
        PickerCase{"disconnected", cloud("c"), {}, false, {cloud("c")}, false, "Cloud c", "cpu",
                   "LOCAL.OLLAMA.DISCONNECTED", {}, {true}, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ModelPickerMenu, RowIdsFindTheirModelAndOfflineOffersNoCloudModel) {
  const std::vector locals{local("m")};
  const std::vector clouds{cloud("m"), cloud("x")};
  // The prefix in the row id keeps equal identifiers apart: "ollama:m" finds the local model and
  // "m" the one in the cloud.
  EXPECT_EQ(pickerModel("ollama:m", locals, clouds, false), local("m"));
  EXPECT_EQ(pickerModel("m", locals, clouds, false), cloud("m"));
  // x is in the cloud list, so only the offline flag can make this nullopt; "nope" below is in
  // neither list.
  EXPECT_EQ(pickerModel("x", locals, clouds, true), std::nullopt);
  EXPECT_EQ(pickerModel("nope", locals, clouds, false), std::nullopt);
}

struct EffortCase {
  const char* name;
  std::optional<chatmodel::DesktopModel> model;
  std::vector<std::string> options;
  std::optional<std::string> effort;
  bool shown;
  bool active;
  std::vector<std::string> keys;
  std::vector<std::string> values;
  std::string checked;
};

class EffortMenuTest : public ::testing::TestWithParam<EffortCase> {};

TEST_P(EffortMenuTest, DefaultRowFirstThenTheCatalogueOptions) {
  const auto& c = GetParam();
  const auto menu = effortMenu(c.model, c.options, c.effort);
  EXPECT_EQ(menu.shown, c.shown);
  EXPECT_EQ(menu.active, c.active);
  std::vector<std::string> keys, values;
  // Joins the values of all checked rows, so one comparison also proves that a single row is
  // checked: ticks on both default and high would read "defaulthigh".
  std::string checked;
  for (const auto& row : menu.rows) {
    keys.push_back(row.titleKey);
    values.push_back(row.value);
    if (row.checked) checked += row.value;
  }
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(values, c.values);
  EXPECT_EQ(checked, c.checked);
}

// The default row precedes the options, so three options give four rows, and it is checked when no
// effort is chosen. The key takes the option in capitals: xHigh becomes REASONING_XHIGH. A local
// model, an empty option list or no model at all hides the menu and leaves it without rows, even
// where localModel passes "low" as both option and effort.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffortMenuTest,
    ::testing::Values(
        EffortCase{"threeOptions", cloud("o"), {"low", "medium", "xHigh"}, std::nullopt, true, false,
                   {"DESKTOP_COMPOSER.REASONING_DEFAULT", "DESKTOP_COMPOSER.REASONING_LOW",
                    "DESKTOP_COMPOSER.REASONING_MEDIUM", "DESKTOP_COMPOSER.REASONING_XHIGH"},
                   {"default", "low", "medium", "xHigh"}, "default"},
        EffortCase{"chosenLevel", cloud("o"), {"low", "high"}, "high", true, true,
                   {"DESKTOP_COMPOSER.REASONING_DEFAULT", "DESKTOP_COMPOSER.REASONING_LOW",
                    "DESKTOP_COMPOSER.REASONING_HIGH"},
                   {"default", "low", "high"}, "high"},
        EffortCase{"localModel", local("l"), {"low"}, "low", false, false, {}, {}, ""},
        EffortCase{"noOptions", cloud("o"), {}, std::nullopt, false, false, {}, {}, ""},
        EffortCase{"noModel", std::nullopt, {"low"}, std::nullopt, false, false, {}, {}, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PlanMode, KeyAndVisibility) {
  // Without a chat id the plan mode is kept under one fixed key; with one, the id itself is the
  // key.
  EXPECT_EQ(planModeKey(std::nullopt), "__new__");
  EXPECT_EQ(planModeKey(std::string("chat-1")), "chat-1");
  EXPECT_FALSE(planToggleShown("basic"));
  EXPECT_TRUE(planToggleShown("advanced"));
  EXPECT_TRUE(planToggleShown(""));
}

// ---- Files -------------------------------------------------------------------

struct MenuCase {
  bool local;
  std::size_t attachments;
  std::vector<MenuAction> actions;
};

// Two independent rules meet here: manageFiles needs at least one attachment, and processPerFile
// needs a model that is not local. Comparing whole vectors fixes the order too, with manageFiles
// before processPerFile when both are present.
TEST(AttachmentMenu, ItemsFollowTheModelAndTheAttachments) {
  const MenuCase cases[] = {
      {false, 0, {MenuAction::uploadFiles, MenuAction::selectExisting, MenuAction::processPerFile}},
      {false, 2,
       {MenuAction::uploadFiles, MenuAction::selectExisting, MenuAction::manageFiles, MenuAction::processPerFile}},
      {true, 0, {MenuAction::uploadFiles, MenuAction::selectExisting}},
      {true, 1, {MenuAction::uploadFiles, MenuAction::selectExisting, MenuAction::manageFiles}},
  };
  for (const auto& c : cases) {
    std::vector<MenuAction> actions;
    for (const auto& item : attachmentMenuItems(c.local, c.attachments)) actions.push_back(item.action);
    EXPECT_EQ(actions, c.actions) << c.local << " " << c.attachments;
  }
  EXPECT_EQ(attachmentMenuItems(false, 0)[0].titleKey, "CHAT.UPLOAD_FILES");
  // Position 2 is processPerFile only because there are no attachments; with some, manageFiles
  // would stand there.
  EXPECT_EQ(attachmentMenuItems(false, 0)[2].titleKey, "CHAT.PROCESS_PER_FILE");
}

TEST(DroppedFiles, FoldersAndUnreadableFilesAreRefusedTheRestKeepsItsOrder) {
  corvane::testing::TempDir dir;
  std::ofstream(dir.path() / "b.txt") << "b";
  std::ofstream(dir.path() / "a.pdf") << "a";
  std::filesystem::create_directory(dir.path() / "folder");
  // b.txt is passed before a.pdf, so a result sorted by name would fail. The five paths divide
  // into two files, one folder and two unreadable ones, and none is counted twice.
  const auto sorted = sortDroppedFiles({dir.path() / "b.txt", dir.path() / "folder", dir.path() / "missing.doc",
                                        "/dev/null", dir.path() / "a.pdf"});
  EXPECT_EQ(sorted.files, (std::vector<std::filesystem::path>{dir.path() / "b.txt", dir.path() / "a.pdf"}));
  EXPECT_EQ(sorted.folders, 1u);
  EXPECT_EQ(sorted.unreadable, 2u);  // missing, and a device that is no regular file
}

TEST(Preview, KindByExtension) {
  const std::pair<const char*, PreviewKind> cases[] = {
      {"a.PNG", PreviewKind::image},  {"b.jpeg", PreviewKind::image}, {"notes.md", PreviewKind::text},
      {"data.CSV", PreviewKind::text}, {"r.pdf", PreviewKind::pdf},    {"x.docx", PreviewKind::external},
      {"photo.heic", PreviewKind::external}, {"noextension", PreviewKind::external},
  };
  for (const auto& [file, kind] : cases) EXPECT_EQ(previewKind(file), kind) << file;
}

// The result is a single component, so a stored name cannot lead out of the folder it is joined
// to. With std::filesystem, filename() of "folder/" is empty, but that of ".." is ".." itself, so
// an emptiness check alone would let the latter through.
TEST(LocalFileName, OnlyTheLastComponentOfAStoredName) {
  EXPECT_EQ(localFileName("abc.pdf"), std::filesystem::path("abc.pdf"));
  EXPECT_EQ(localFileName("../../etc/passwd"), std::filesystem::path("passwd"));
  EXPECT_EQ(localFileName(""), std::nullopt);
  EXPECT_EQ(localFileName(".."), std::nullopt);
  EXPECT_EQ(localFileName("folder/"), std::nullopt);
}

}  // namespace
}  // namespace corvane::composer
