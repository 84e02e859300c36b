// The projects model over the workspace's services on the embedded backend
// and a runtime store of its own: a project made with two folders, chats
// linked and unlinked, and a deleted project whose chats stay.
#include <map>

#include <QSignalSpy>
#include <QTest>

#include "projects/projects_model.h"
#include "workspace/tests/workspace_fixture.h"

namespace corvane::projects {
namespace {

using workspace::fixtures::kWaitMs;

// Adds a projects model to the workspace fixture, with both desktop services replaced by
// recorders: shown folders land in `revealed`, and the picker notes its start folder and answers
// from the inherited `folderPicks`.
class ProjectsModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  // The model keeps a plain pointer to `workspace`, and its services capture this fixture, so both
  // must outlive it. The tests declare the workspace first, and locals are destroyed in reverse
  // order, so the model goes before it.
  std::unique_ptr<ProjectsModel> makeProjects(workspace::WorkspaceModel& workspace) {
    ProjectsModel::Services services;
    services.workspace = &workspace;
    services.runtime = runtime.get();
    services.backend = local.get();
    services.reveal = [this](const std::string& path) {
      revealed.push_back(path);
      return true;
    };
    services.chooseFolder = [this](const std::optional<std::string>& startIn,
                                   const workspace::WorkspaceModel::Services::FolderChosen& done) {
      pickerStarts.push_back(startIn);
      // With no pick queued the picker acts as if the user cancelled. `done` runs before this call
      // returns, so a test can check the outcome right after asking for the picker.
      if (folderPicks.empty()) return done(std::nullopt);
      // The pick is copied before the erase, which would otherwise leave a reference to a removed
      // element.
      auto pick = folderPicks.front();
      folderPicks.erase(folderPicks.begin());
      done(pick);
    };
    return std::make_unique<ProjectsModel>(std::move(services));
  }

  // Creates the folder with its parents and accepts one that exists already, so repeated calls
  // with a name give the same path. A test that needs a folder to be absent builds the path from
  // `dir` instead.
  std::filesystem::path folder(const std::string& name) {
    const auto path = dir.path() / name;
    std::filesystem::create_directories(path);
    return path;
  }

  std::vector<std::string> revealed;
  std::vector<std::optional<std::string>> pickerStarts;
};

TEST_F(ProjectsModelTest, AProjectWithTwoFoldersAndThreeLinkedChatsShowsThem) {
  cloudChat("c1", {{"titel", "Eerste"}});
  cloudChat("c2", {{"titel", "Tweede"}});
  localChat("offline-1", {{"titel", "Lokaal"}});
  cloudChat("c4", {{"titel", "Niet gekoppeld"}});
  auto workspace = makeModel();
  // The window's list fills asynchronously. Linking and the candidates draw on it, so all four
  // chats must be there before the projects model is used.
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->chats().size() == 4; }, kWaitMs));
  auto projects = makeProjects(*workspace);

  // The editor approves both folders and saves; the new project opens.
  projects->beginCreate();
  // One folder goes in as a file URL and the next as a plain path; the editor has to take both
  // forms.
  projects->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder("site").string())).toString());
  projects->addEditorFolder(QString::fromStdString(folder("docs").string()));
  // docs is the second folder added, so this shows that an explicit choice of primary folder is
  // saved rather than the first one listed.
  projects->setEditorPrimary(QString::fromStdString((dir.path() / "docs").string()));
  ASSERT_TRUE(projects->saveEditor("Website", "Schrijf kort.")) << projects->editorError().toStdString();
  ASSERT_EQ(workspace->projects().size(), 1u);
  const auto saved = workspace->projects()[0];
  EXPECT_EQ(saved.folders.size(), 2u);
  EXPECT_EQ(std::filesystem::path(saved.primaryFolder).filename(), "docs");
  EXPECT_EQ(projects->currentId().toStdString(), saved.id);
  const auto folders = projects->current().value("folders").toList();
  ASSERT_EQ(folders.size(), 2);
  for (const auto& entry : folders) EXPECT_TRUE(entry.toMap().value("approved").toBool());

  // Three chats linked through the sheet.
  for (const char* id : {"c1", "c2", "offline-1"}) projects->toggleLinkSelection(id);
  projects->linkSelected();
  ASSERT_TRUE(QTest::qWaitFor([&] { return projects->projectChats().size() == 3; }, kWaitMs));
  EXPECT_EQ(projects->chatList().size(), 3);
  // Already linked chats are not offered again.
  const auto candidates = projects->linkCandidates();
  // Four chats in the window less the three linked ones leaves c4 alone.
  ASSERT_EQ(candidates.size(), 1);
  EXPECT_EQ(candidates[0].toMap().value("id").toString(), "c4");

  // Unlinking one leaves two; the chat itself stays in the window's list.
  projects->unlink("c2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return projects->projectChats().size() == 2; }, kWaitMs));
  EXPECT_TRUE(workspace->chats()->chat("c2").has_value());
}

TEST_F(ProjectsModelTest, AProjectChatCarriesTheStateOfItsRunAndFollowsIt) {
  cloudChat("c1", {{"titel", "Eerste"}, {"pinned", true}});
  auto workspace = makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->chats().size() == 1; }, kWaitMs));
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  projects->toggleLinkSelection("c1");
  projects->linkSelected();
  ASSERT_TRUE(QTest::qWaitFor([&] { return projects->chatList().size() == 1; }, kWaitMs));
  // Reads the list afresh on each call, so the same expression shows the row before and after the
  // run. On an empty list `value(0)` gives an empty map instead of failing.
  auto row = [&] { return projects->chatList().value(0).toMap(); };
  EXPECT_TRUE(row().value("pinned").toBool());
  EXPECT_TRUE(row().value("running").toString().isEmpty());
  EXPECT_TRUE(row().value("runTip").toString().isEmpty());

  // The spy starts after the project is saved and the chat linked, so it counts only the signals
  // that follow the run's marks.
  QSignalSpy changed(projects.get(), &ProjectsModel::changed);
  // The run coordinator's marks: a run starts and fails.
  workspace->tracker().start("c1", "m1", std::nullopt);
  workspace->tracker().finish("c1", "m1", workspace::RunTracker::State::error);
  const QString state = workspace->runState("c1");
  ASSERT_EQ(state, "error");
  // At least one signal is required, not an exact number: start and finish may each announce a
  // change.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(row().value("running").toString(), state);
  // The tip's text key ends in the state itself, here DESKTOP_PROJECTS.RUNS.STATUS.error, so a
  // state needs a text under its own name.
  EXPECT_EQ(row().value("runTip").toString(), projects->text("DESKTOP_PROJECTS.RUNS.STATUS." + state));
}

TEST_F(ProjectsModelTest, TheScreenShowsAProjectSavedElsewhereWhenItAppears) {
  auto workspace = makeModel();
  workspace->reloadProjects();
  ASSERT_TRUE(workspace->projects().empty());
  // The project must be saved under the account that the fixture's workspace reads, or it would
  // not turn up in the list below.
  const agent::AccountScope scope{"u1", "school-a", "production"};
  const std::string root = store->approveRoot(folder("site").string());
  (void)store->saveProject(std::nullopt, "Elders gemaakt", {root}, root, "", scope);
  // Saving straight to the store does not touch the list the workspace published earlier, so it is
  // still empty here.
  EXPECT_TRUE(workspace->projects().empty());

  auto projects = makeProjects(*workspace);
  // Nothing reloads explicitly between the two checks: making the projects model is what takes the
  // list from zero projects to one.
  ASSERT_EQ(workspace->projects().size(), 1u);
  ASSERT_EQ(projects->projectList().size(), 1);
  EXPECT_EQ(projects->projectList()[0].toMap().value("name").toString(), "Elders gemaakt");
}

TEST_F(ProjectsModelTest, DeletingAProjectKeepsItsChats) {
  cloudChat("c1", {{"titel", "Eerste"}});
  localChat("offline-1", {{"titel", "Lokaal"}});
  auto workspace = makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->chats().size() == 2; }, kWaitMs));
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  projects->toggleLinkSelection("c1");
  projects->toggleLinkSelection("offline-1");
  projects->linkSelected();
  // Checked without waiting, because the links are stored and published by the time `linkSelected`
  // returns. Only the page's rows are waited for in the other tests.
  ASSERT_EQ(workspace->projects()[0].chatIds.size(), 2u);

  // `currentId()` returns a copy, so the id passed in stays intact while the model clears its own
  // during the deletion.
  EXPECT_TRUE(projects->deleteProject(projects->currentId()));
  EXPECT_TRUE(workspace->projects().empty());
  EXPECT_TRUE(projects->currentId().isEmpty());
  // The chats are where they were: the cloud record and the local chat.
  EXPECT_TRUE(records().database("chats").get(backend::DocumentPath::fromSegments({"chats", "c1"})).exists());
  EXPECT_TRUE(store->localChatData({"u1", "school-a", "production"}, "offline-1").has_value());
  EXPECT_FALSE(store->project("c1", {"u1", "school-a", "production"}).has_value());
  EXPECT_EQ(workspace->chats()->chats().size(), 2u);
}

TEST_F(ProjectsModelTest, ARefusedDeletionShowsTheSaveErrorAndKeepsThePageAndTheProject) {
  cloudChat("c1", {{"titel", "Eerste"}});
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  const QString id = projects->currentId();
  // Makes the database itself refuse: the trigger aborts the delete statement, so the project's
  // row survives. A temporary trigger exists only on the connection that made it, so the deletion
  // has to run through this same store.
  store->db().exec(
      "CREATE TEMP TRIGGER refuse_project_delete BEFORE DELETE ON projects "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");

  EXPECT_FALSE(projects->deleteProject(id));
  // The save-error text, not the store's own words; page and project stay.
  EXPECT_EQ(projects->error(), projects->text("DESKTOP_PROJECTS.ERRORS.SAVE"));
  EXPECT_FALSE(projects->error().contains("disk says no"));
  EXPECT_EQ(projects->currentId(), id);
  EXPECT_EQ(workspace->projects().size(), 1u);
  // The refusal belongs to this screen's error alone; it must not appear a second time as the
  // workspace notice.
  EXPECT_TRUE(workspace->noticeText().isEmpty());
  projects->clearError();
  EXPECT_TRUE(projects->error().isEmpty());

  // A project already gone counts as deleted: the page closes.
  store->db().exec("DROP TRIGGER refuse_project_delete");
  ASSERT_TRUE(projects->deleteProject(id));
  // Opens the id after its project has been deleted, so the next call finds nothing to remove,
  // must still report success, and must leave no page open.
  projects->openProject(id);
  EXPECT_TRUE(projects->deleteProject(id));
  EXPECT_TRUE(projects->error().isEmpty());
  EXPECT_TRUE(projects->currentId().isEmpty());
  EXPECT_TRUE(workspace->projects().empty());
}

TEST_F(ProjectsModelTest, ARefusedProjectSaysWhyAndWritesNothing) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  // The path is built without `folder()`, which would create it. Adding it to the editor is not
  // where it fails: the refusal is expected from saving, where the folders get approved.
  projects->addEditorFolder(QString::fromStdString((dir.path() / "missing").string()));
  EXPECT_FALSE(projects->saveEditor("Website", ""));
  EXPECT_FALSE(projects->editorError().isEmpty());
  EXPECT_TRUE(workspace->projects().empty());
  // No name: refused by the store as well.
  projects->beginCreate();
  // Starting a new editor has dropped the missing folder, so with a folder that exists the blank
  // name is the only reason left to refuse.
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  EXPECT_FALSE(projects->saveEditor("   ", ""));
  EXPECT_TRUE(workspace->projects().empty());
}

TEST_F(ProjectsModelTest, TheEditorCutsTheNameAndInstructionsByUserPerceivedCharacters) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");  // one character, two code points
  struct Case {
    QString text;
    int limit;
    int count;
    QString cut;
  };
  // The third case tells characters from code units: 119 letters and two thumbs are 121 characters
  // but 127 UTF-16 units. Cutting to 120 keeps one whole thumb, which is 123 units, whereas a cut
  // at 120 units would split it. The spaces case shows that nothing is trimmed, since its 15
  // characters include the four outer spaces.
  const Case cases[] = {
      {QString(150, QLatin1Char('n')), 120, 150, QString(120, QLatin1Char('n'))},
      {QString(120, QLatin1Char('n')), 120, 120, QString(120, QLatin1Char('n'))},
      {QString(119, QLatin1Char('n')) + thumb + thumb, 120, 121, QString(119, QLatin1Char('n')) + thumb},
      {QStringLiteral("  spaces kept  "), 120, 15, QStringLiteral("  spaces kept  ")},
      {QString(25000, QLatin1Char('i')), 20000, 25000, QString(20000, QLatin1Char('i'))},
      {QString(), 120, 0, QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projects->characterCount(c.text), c.count);
    EXPECT_EQ(projects->cutText(c.text, c.limit), c.cut);
  }
  EXPECT_EQ(projects->nameLimit(), 120);
  EXPECT_EQ(projects->instructionsLimit(), 20000);
}

TEST_F(ProjectsModelTest, NestedFoldersAreRefusedBeforeTheStoreAndWriteNothing) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  const auto data = folder("data");
  struct Case {
    std::vector<std::filesystem::path> folders;
    bool nested;
  };
  // Nesting has to be found whichever folder was added first. data and database share their first
  // letters but are siblings, so a comparison of plain text prefixes would wrongly refuse them.
  const Case cases[] = {
      {{data, folder("data/web")}, true},
      {{folder("data/web"), data}, true},
      {{data, folder("database")}, false},
      {{data}, false},
  };
  const QString nestedText = projects->text("NATIVE.HISTORY.PROJECT_NESTED_FOLDERS");
  for (const auto& c : cases) {
    projects->beginCreate();
    for (const auto& path : c.folders) projects->addEditorFolder(QString::fromStdString(path.string()));
    const bool saved = projects->saveEditor("Website", "");
    EXPECT_EQ(saved, !c.nested) << c.folders.back().string();
    // Compares two truth values: the nested-folders text must be there for nested cases and must
    // not be there for the others.
    EXPECT_EQ(projects->editorError() == nestedText, c.nested) << projects->editorError().toStdString();
    if (saved) {
      // Removes the project of an accepted case, so the final check for an empty list also shows
      // that the refused cases wrote nothing.
      ASSERT_TRUE(projects->deleteProject(projects->currentId()));
    }
  }
  EXPECT_TRUE(workspace->projects().empty());
}

TEST_F(ProjectsModelTest, TheEditorHoldsAtMostTwentyFoldersAndAnAddedFolderClearsTheError) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("a").string()));
  projects->addEditorFolder(QString::fromStdString(folder("a/b").string()));
  // a/b lies inside a, so the save is refused; this gives the test an error line whose lifetime it
  // can follow.
  EXPECT_FALSE(projects->saveEditor("Website", ""));
  ASSERT_FALSE(projects->editorError().isEmpty());
  // A folder already listed changes nothing, the error stays.
  projects->addEditorFolder(QString::fromStdString(folder("a").string()));
  EXPECT_FALSE(projects->editorError().isEmpty());
  projects->removeEditorFolder(QString::fromStdString(folder("a/b").string()));
  // Taking out the folder that caused the refusal does not clear the line; only adding a folder
  // does.
  EXPECT_FALSE(projects->editorError().isEmpty());
  // Only a is left in the list, so the loop adds f0 to f18 to reach twenty. The first of them
  // clears the error.
  for (int i = 0; projects->editorFolders().size() < 20; ++i) {
    projects->addEditorFolder(QString::fromStdString(folder("f" + std::to_string(i)).string()));
  }
  EXPECT_TRUE(projects->editorError().isEmpty());
  projects->addEditorFolder(QString::fromStdString(folder("one-too-many").string()));
  EXPECT_EQ(projects->editorFolders().size(), 20);
  EXPECT_FALSE(projects->editorFolders().contains(QString::fromStdString(folder("one-too-many").string())));
  // The first folder added became the primary one without being chosen, and the later additions
  // and the removal left it so.
  EXPECT_EQ(projects->editorPrimary(), QString::fromStdString(folder("a").string()));
}

TEST_F(ProjectsModelTest, ChatsThatCannotBeLinkedAreNamedNotDroppedInSilence) {
  cloudChat("c1", {{"titel", "Eerste"}});
  auto workspace = makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->chats().size() == 1; }, kWaitMs));
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  // The project goes away while its page is open; linking then fails.
  (void)store->deleteProject(projects->currentId().toStdString(), {"u1", "school-a", "production"});
  projects->toggleLinkSelection("c1");
  projects->linkSelected();
  // The message begins with the general save error and names the chat by its title, so the user
  // can tell which one was not linked.
  EXPECT_TRUE(projects->error().contains(QStringLiteral("Eerste"))) << projects->error().toStdString();
  EXPECT_TRUE(projects->error().startsWith(projects->text("DESKTOP_PROJECTS.ERRORS.SAVE")));
  // The selection is emptied although the link failed, so the sheet does not keep the chat ticked.
  EXPECT_TRUE(projects->linkSelection().isEmpty());
}

TEST_F(ProjectsModelTest, LinkCandidatesSayWhereEachChatIsNow) {
  cloudChat("c1", {{"titel", "In een project"}});
  cloudChat("c2", {{"titel", "In een map"}, {"workingDirectory", folder("werk/verslag").string()}});
  cloudChat("c3", {{"titel", "Nergens"}});
  auto workspace = makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->chats().size() == 3; }, kWaitMs));
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  projects->toggleLinkSelection("c1");
  projects->linkSelected();
  ASSERT_TRUE(QTest::qWaitFor([&] { return projects->projectChats().size() == 1; }, kWaitMs));
  // Opens a second project, so that c1, linked to Website, is a candidate again: only links to the
  // open project take a chat off the sheet.
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("docs").string()));
  ASSERT_TRUE(projects->saveEditor("Documenten", ""));

  // Keyed by chat id, so the check does not depend on the order of the candidates. Each value
  // pairs the place's name with its icon.
  std::map<QString, std::pair<QString, QString>> places;
  for (const auto& entry : projects->linkCandidates()) {
    const auto row = entry.toMap();
    places[row.value("id").toString()] = {row.value("place").toString(), row.value("placeIcon").toString()};
  }
  // Checked before the look-ups below, because indexing a map with an absent key adds an empty
  // entry, which would pass for c3.
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places["c1"], std::make_pair(QStringLiteral("Website"), QStringLiteral("shippingbox")));
  // For a chat with a working directory but no project, the place is the last part of the path:
  // werk/verslag gives "verslag".
  EXPECT_EQ(places["c2"], std::make_pair(QStringLiteral("verslag"), QStringLiteral("folder")));
  EXPECT_EQ(places["c3"], std::make_pair(QString(), QString()));
}

TEST_F(ProjectsModelTest, AChosenFolderIsApprovedAtOnceAndARefusalBecomesTheErrorLine) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  const auto site = folder("site");
  projects->addChosenFolder(QUrl::fromLocalFile(QString::fromStdString(site.string())).toString());
  ASSERT_EQ(projects->editorFolders().size(), 1);
  EXPECT_TRUE(projects->editorError().isEmpty());
  // Approved before the project is saved, and it stays when the editor is left.
  const auto roots = runtime->allowedRoots();
  // The editor lists the folder under the same canonical path that the runtime approved, so the
  // two strings can be compared directly.
  EXPECT_NE(std::find(roots.begin(), roots.end(), projects->editorFolders()[0].toStdString()), roots.end());
  // A folder that does not exist is refused and named; the list stays.
  projects->addChosenFolder(QString::fromStdString((dir.path() / "missing").string()));
  EXPECT_FALSE(projects->editorError().isEmpty());
  EXPECT_EQ(projects->editorFolders().size(), 1);
  // The next editor offers the approved folder; once listed it is offered no more.
  projects->beginCreate();
  EXPECT_TRUE(projects->availableApprovedFolders().contains(QString::fromStdString(roots.back())));
  projects->addEditorFolder(QString::fromStdString(roots.back()));
  EXPECT_FALSE(projects->availableApprovedFolders().contains(QString::fromStdString(roots.back())));
  EXPECT_TRUE(workspace->projects().empty());
}

TEST_F(ProjectsModelTest, ShowingAProjectInTheFileManagerShowsEachOfItsFoldersInOrder) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  projects->addEditorFolder(QString::fromStdString(folder("docs").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  const auto saved = workspace->projects()[0];
  projects->revealProject(QString::fromStdString(saved.id));
  // Comparing whole vectors checks the order and that no folder is shown twice.
  EXPECT_EQ(revealed, saved.folders);
  // A project that is gone shows nothing.
  revealed.clear();
  projects->revealProject("gone");
  EXPECT_TRUE(revealed.empty());
  // A folder gone from the disk is left out; with none left nothing opens.
  std::filesystem::remove_all(saved.folders[0]);
  projects->revealProject(QString::fromStdString(saved.id));
  EXPECT_EQ(revealed, std::vector<std::string>{saved.folders[1]});
  revealed.clear();
  std::filesystem::remove_all(saved.folders[1]);
  projects->revealProject(QString::fromStdString(saved.id));
  // Showing a single folder follows the same rule as showing a project: a missing one never
  // reaches the file manager.
  projects->revealFolder(QString::fromStdString(saved.folders[1]));
  EXPECT_TRUE(revealed.empty());
}

TEST_F(ProjectsModelTest, TheListsSelectionFollowsOpeningAndLeavesWithTheDeletedProject) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  EXPECT_TRUE(projects->selectedProject().isEmpty());
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  const QString id = QString::fromStdString(workspace->projects()[0].id);
  // A new project opens and is the list's selection.
  EXPECT_EQ(projects->selection(), id);
  EXPECT_EQ(projects->selectedProject().value("name").toString(), QStringLiteral("Website"));
  const auto row = projects->projectList().value(0).toMap();
  EXPECT_EQ(row.value("folderCount").toInt(), 1);
  EXPECT_EQ(row.value("primaryFolder").toString().toStdString(), workspace->projects()[0].primaryFolder);
  EXPECT_EQ(projects->text("DESKTOP_PROJECTS.FOLDER_COUNT", {{"count", 1}}), QStringLiteral("1 folder"));
  EXPECT_EQ(projects->text("DESKTOP_PROJECTS.FOLDER_COUNT", {{"count", 3}}), QStringLiteral("3 folders"));
  // A selection whose project is gone selects nothing.
  projects->back();
  // An unknown id is accepted as the selection; it is the look-up of its project that comes back
  // empty.
  projects->setSelection("gone");
  EXPECT_TRUE(projects->selectedProject().isEmpty());
  projects->setSelection(id);
  // The page was closed by `back()` above, so this shows that deletion clears the list's selection
  // even when the project is not open.
  ASSERT_TRUE(projects->deleteProject(id));
  EXPECT_TRUE(projects->selection().isEmpty());
  EXPECT_TRUE(projects->selectedProject().isEmpty());
}

// "Approve folder" asks for the folder in the picker, opened at the row's
// folder; what is approved and what the notice says follow the choice.
TEST_F(ProjectsModelTest, ApprovingAFolderApprovesTheFolderChosenInThePicker) {
  auto workspace = makeModel();
  auto projects = makeProjects(*workspace);
  projects->beginCreate();
  projects->addEditorFolder(QString::fromStdString(folder("site").string()));
  ASSERT_TRUE(projects->saveEditor("Website", ""));
  const std::string row = workspace->projects()[0].folders[0];
  // Approved folders are kept by canonical path. If the temporary directory is reached through a
  // symbolic link, the plain path would not match.
  const std::string other = std::filesystem::canonical(folder("other")).string();
  const std::string notApproved = projects->text("NATIVE.PROJECTS.FOLDER_NOT_APPROVED").toStdString();
  struct Case {
    const char* what;
    std::optional<std::string> pick;
    bool rowApproved;
    std::optional<std::string> otherApproved;
    std::string notice;
  };
  // Picking another folder does approve that folder, yet the notice still appears, because the
  // row's own folder remains unapproved. Cancelling is silent, and a missing folder passes on the
  // store's message.
  const std::vector<Case> cases{
      {"cancelled", std::nullopt, false, std::nullopt, ""},
      {"another folder", other, false, other, notApproved},
      {"a folder that does not exist", (dir.path() / "missing").string(), false, std::nullopt,
       agent::ProjectError::kFolderMissing},
      {"the row's folder", row, true, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Saving the project approved its folder, and earlier cases may have approved more. Each case
    // starts with none: the roots are removed from the store, then the runtime reloads the list it
    // answers from.
    for (const auto& root : runtime->allowedRoots()) runtime->store().removeRoot(root);
    runtime->reloadRoots();
    // Clears what the previous case left, so that an empty notice below means this case gave none.
    workspace->setNoticeText({});
    pickerStarts.clear();
    folderPicks = {c.pick};
    projects->approveFolder(QString::fromStdString(row));
    ASSERT_EQ(pickerStarts.size(), 1u);
    EXPECT_EQ(pickerStarts[0], row);
    const auto roots = runtime->allowedRoots();
    const auto approved = [&](const std::string& path) { return std::find(roots.begin(), roots.end(), path) != roots.end(); };
    EXPECT_EQ(approved(row), c.rowApproved);
    // The page's own flag must agree with the runtime's list right after the choice, without
    // reopening the project.
    EXPECT_EQ(projects->current().value("folders").toList().value(0).toMap().value("approved").toBool(), c.rowApproved);
    if (c.otherApproved) {
      EXPECT_TRUE(approved(*c.otherApproved));
    }
    EXPECT_EQ(workspace->noticeText().toStdString(), c.notice);
    // The project itself never changes.
    EXPECT_EQ(workspace->projects()[0].folders, std::vector<std::string>{row});
  }
}

}  // namespace
}  // namespace corvane::projects
