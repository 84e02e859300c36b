// The AI policy and system prompt operations over the administration
// model, on the embedded backend and on the Firebase implementation
// against its loopback fake: the levels and their order, the write right
// on each level, and the saves with their refusals.

#include <gtest/gtest.h>

#include "admin/policy/ai_policy_operations.h"

#include <mutex>
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Builds the nested maps, such as policies and permissions, that go into seeded records. The
// result is a DocumentValue for put; expected values are written with JSONValue::parse instead,
// because stored() hands back JSON.
DocumentValue json(const char* text) { return DocumentValue::fromJSON(JSONValue::parse(text)); }

// Overwrites createdBy on top of cmsMeta, so a test decides who made a record. With kAdminUid the
// record counts as the administrator's own under an "eigenRecords" right; with the default "seed"
// it counts as someone else's.
DocumentData meta(const std::string& schema, const std::string& createdBy = "seed") {
  DocumentData data = cmsMeta(schema);
  data["createdBy"] = DocumentValue(createdBy);
  return data;
}

// Seeds one tenant with a limits record and three groups, then lets each test act through a model
// from admin() and check the result through stored(), which reads the database and not the model.
// Every TEST_P runs once for each backend named at the end of the file.
class AiPolicyOperationsTest : public AdminFixture {
 protected:
  // The base setup and the tenant seed run first; the records below are written after them, so at
  // a shared path these values are the later ones.
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // The tenant record lives in the default database, while its limits, schools, groups and
    // students are in the tenant's own. The stored limit of 1000 differs from the 2000 saved
    // later, so a save that wrote nothing would show.
    put(defaultDb(), "tenants/ta",
        {{"tenant", DocumentValue(kTenant)}, {"titel", DocumentValue("School A")},
         {"aiPolicy", json(R"({"contextLimit": 1000})")}, {"_fl_meta_", DocumentValue(cmsMeta("tenant"))}});
    // Starts as true so that the tenant save, whose policy says false, has to change it in the
    // second database.
    put(tenantDb(), "limieten/l1", {{"leerlingMcpToegang", DocumentValue(true)}, {"_fl_meta_", DocumentValue(cmsMeta("limieten"))}});
    // The names are picked to fail under plain text order: "Groep 10" sorts before "groep 9" both
    // by its capital and by "1" before "9". Only an order that ignores case and compares the
    // numbers gives g9, then g10. This group is also the only one made by the administrator.
    put(tenantDb(), "groepen/g10", {{"naam", DocumentValue("Groep 10")}, {"school", ref(kTenant, "scholen/s1")},
                                    {"_fl_meta_", DocumentValue(meta("groepen", kAdminUid))}});
    put(tenantDb(), "groepen/g9", {{"naam", DocumentValue("groep 9")}, {"school", ref(kTenant, "scholen/s1")},
                                   {"_fl_meta_", DocumentValue(meta("groepen"))}});
    // Belongs to s2, so it must stay out of the list for s1 until a test moves it there.
    put(tenantDb(), "groepen/g1", {{"naam", DocumentValue("Zuid 1")}, {"school", ref(kTenant, "scholen/s2")},
                                   {"_fl_meta_", DocumentValue(meta("groepen"))}});
  }

  // Sets the schools, the chosen school and the loaded flag by hand, so no sign-in or load is
  // needed first. Each call gives a new model without an earlier notice or error. Targets loaded
  // through a temporary model are used after it is gone, so they may not depend on it.
  std::unique_ptr<NativeAdminModel> admin(std::vector<std::string> roles, std::string school = "s1") {
    auto model = makeModel(std::move(roles));
    model->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
    model->setSchoolID(std::move(school));
    model->setLoaded(true);
    return model;
  }

  // Returns a reference into the given list, so the list has to outlive its use; a temporary list
  // is good only until the end of the full expression. A missing id throws, which fails the test
  // at once with the id in the message.
  static const NativeAiPolicyTarget& find(const std::vector<NativeAiPolicyTarget>& targets, const std::string& id) {
    for (const auto& target : targets)
      if (target.id() == id) return target;
    throw std::runtime_error("no target " + id);
  }

  // Null stands for a missing record, a missing field and a stored null alike, so isNull() in a
  // test shows only that no value is there. The field may be a dotted path, as in
  // "_fl_meta_.lastModifiedBy".
  JSONValue stored(backend::DocumentDatabase& db, const std::string& path, const char* field) {
    const auto data = read(db, path);
    if (!data) return JSONValue();
    const auto* value = backend::storedField(*data, backend::FieldPath(field));
    return value ? value->toJSON() : JSONValue();
  }
};

TEST_P(AiPolicyOperationsTest, TheLevelsAreTheTenantTheSchoolItsGroupsByNumberAndItsStudents) {
  auto model = admin({"badmin"});
  const auto targets = loadAiPolicyTargets(*model);
  std::vector<std::string> ids;
  for (const auto& target : targets) ids.push_back(target.id());
  // The list runs from the widest level to the narrowest. Group g1 is absent because it belongs to
  // s2, and l-bob comes from the base fixture's seed.
  EXPECT_EQ(ids, (std::vector<std::string>{"tenant:ta", "school:s1", "groep:g9", "groep:g10", "leerling:l-bob"}));
  EXPECT_EQ(targets[0].title, "School A");
  // The limits record is no level of its own: its switches travel inside the tenant's target under
  // "_nativeLimits", although they come from another database.
  EXPECT_EQ(targets[0].data.member("_nativeLimits")->flag("leerlingMcpToegang"), std::optional<bool>(true));

  // No school, or one outside the administrator's: the tenant alone.
  EXPECT_EQ(loadAiPolicyTargets(*admin({"badmin"}, "")).size(), 1u);
  EXPECT_EQ(loadAiPolicyTargets(*admin({"badmin"}, "s9")).size(), 1u);

  // A second limits record makes the tenant's switches ambiguous.
  put(tenantDb(), "limieten/l2", {{"_fl_meta_", DocumentValue(cmsMeta("limieten"))}});
  // This is the same model that gave five targets above, so each load reads the limits records
  // again and does not reuse an earlier answer.
  EXPECT_THROW(loadAiPolicyTargets(*model), foundation::FileFailure);
}

TEST_P(AiPolicyOperationsTest, TheStudentsHigherLevelsFollowItsHomeGroup) {
  auto targets = loadAiPolicyTargets(*admin({"badmin"}));
  // Moves the home group into s1. With the setup's record it belongs to s2, and a load for s1
  // would leave it out, so the student would have no group level in the list.
  put(tenantDb(), "groepen/g1", {{"naam", DocumentValue("Home")}, {"school", ref(kTenant, "scholen/s1")},
                                 {"_fl_meta_", DocumentValue(meta("groepen"))}});
  targets = loadAiPolicyTargets(*admin({"badmin"}));
  // The result has two entries for each higher level: three levels give 6 for the student, tenant
  // and school give 4 for a group, the tenant alone gives 2 for the school, and the tenant has
  // nothing above it.
  EXPECT_EQ(aiPolicyAncestors(targets, find(targets, "leerling:l-bob")).size(), 6u);  // tenant, school, home group
  EXPECT_EQ(aiPolicyAncestors(targets, find(targets, "groep:g9")).size(), 4u);
  EXPECT_EQ(aiPolicyAncestors(targets, find(targets, "school:s1")).size(), 2u);
  EXPECT_TRUE(aiPolicyAncestors(targets, find(targets, "tenant:ta")).empty());
}

// Permission records are keyed by role name and read as schema, action and then scope of records.
// The cases check that rights of several roles add up, and that the level itself can still rule a
// write out, as it does for students.
TEST_P(AiPolicyOperationsTest, WriteRightsPerLevel) {
  // The role "admin" may update groups it made; "editor" every school record.
  put(tenantDb(), "permissies/admin", {{"tenant", json(R"({"groepen": {"update": {"eigenRecords": true}}})")}});
  // "tenantRecords" does not look at who made the record. The right is for schools only, so
  // "admin" and "editor" together may write s1 while "admin" alone may not.
  put(tenantDb(), "permissies/editor", {{"tenant", json(R"({"scholen": {"update": {"tenantRecords": true}}})")}});
  // The tenant record is in the default database, so its right is stored there too, under
  // "default" and not "tenant". It counts together with the board administrator role: "badmin"
  // without it is refused.
  put(defaultDb(), "permissies/bestuur",
      {{"default", json(R"({"tenants": {"update": {"alleRecords": true}}})")}});
  struct Case {
    std::vector<std::string> roles;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {{"badmin"}, "school:s1", false},           // a board administrator needs a role's right
      {{"super"}, "school:s1", true},
      {{"super"}, "groep:g9", true},
      {{"admin"}, "groep:g10", true},             // made by the administrator
      {{"admin"}, "groep:g9", false},             // made by someone else
      {{"admin"}, "school:s1", false},
      {{"admin", "editor"}, "school:s1", true},
      {{"super"}, "leerling:l-bob", false},       // students never
      {{"admin"}, "tenant:ta", false},            // not a board administrator
      {{"badmin", "bestuur"}, "tenant:ta", true}, // the tenant record's own permissions
      {{"badmin"}, "tenant:ta", false},
  };
  // One list, loaded as "super", serves all the cases. The answer must therefore follow from the
  // roles of the model passed in, not from who loaded the target.
  const auto targets = loadAiPolicyTargets(*admin({"super"}));
  for (const auto& c : cases) {
    auto model = admin(c.roles);
    EXPECT_EQ(canWriteTargetRecord(*model, find(targets, c.target)), c.allowed)
        << c.target << " for " << c.roles.front() << (c.roles.size() > 1 ? "+" + c.roles[1] : "");
  }
  // A group of a school the administrator does not manage.
  auto model = admin({"super"});
  // The case table lets "super" write g9, so the refusal here comes from the school alone: g9
  // belongs to s1, which is no longer among the model's schools.
  model->setSchools({{"s2", "Zuid"}});
  EXPECT_FALSE(canWriteTargetRecord(*model, find(targets, "groep:g9")));
}

// One save reaches two databases: the policy and its override flag go into the tenant record, the
// student switch into the limits record. The targets are not reloaded between the saves, so the
// second one starts from the old policy and succeeds only because the stored policy already equals
// the new one.
TEST_P(AiPolicyOperationsTest, ATenantSaveMirrorsTheRoleSwitchesIntoTheLimitsRecord) {
  auto model = admin({"badmin"});
  auto targets = loadAiPolicyTargets(*model);
  const auto policy = JSONValue::parse(R"({"contextLimit": 2000, "leerlingFeatures": {"mcpAllowed": false}})");
  ASSERT_TRUE(saveAiPolicy(*model, find(targets, "tenant:ta"), policy)) << model->error().value_or("");
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "aiPolicy"), policy);
  // The flag is true because the policy has content; an empty policy stores false, as the school's
  // save in the next test shows.
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "hasAiPolicyOverride"), JSONValue(true));
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "_fl_meta_.lastModifiedBy"), JSONValue(kAdminUid));
  // mcpAllowed false in the policy becomes leerlingMcpToegang false here, where the setup stored
  // true.
  EXPECT_EQ(stored(tenantDb(), "limieten/l1", "leerlingMcpToegang"), JSONValue(false));
  EXPECT_EQ(model->notice(), model->adminText("ADMIN.AI_POLICY.SAVED"));
  EXPECT_FALSE(model->busy());
  // The same policy again from the same loaded state: already stored.
  EXPECT_TRUE(saveAiPolicy(*model, find(targets, "tenant:ta"), policy)) << model->error().value_or("");
  // A school administrator may not change the tenant's policy.
  auto school = admin({"admin"});
  // The target was loaded by a board administrator, but the right is taken from the model that
  // saves. This refusal returns false and leaves a message on the model.
  EXPECT_FALSE(saveAiPolicy(*school, find(targets, "tenant:ta"), JSONValue::object()));
  EXPECT_EQ(school->error(), school->adminText("FILE.UNAVAILABLE"));
}

// Follows one school target through the kinds of refusal. Invalid input gives false without a
// message, a change made meanwhile gives false with one, and in neither case does the stored
// policy change.
TEST_P(AiPolicyOperationsTest, InvalidPoliciesBusyModelsAndConcurrentChangesAreRefused) {
  auto model = admin({"badmin"});
  const auto targets = loadAiPolicyTargets(*model);
  const auto& school = find(targets, "school:s1");
  // A limit must be a whole number that is not negative, so 2.5, -1 and true all fail. The access
  // hours fail because the window starts at 9 and ends at 8.
  for (const char* bad : {R"({"contextLimit": 2.5})", R"({"contextLimit": -1})", R"({"contextLimit": true})",
                          R"({"availability": {"toegangsuren": {"ma": {"van": 9, "tot": 8}}}})"}) {
    EXPECT_FALSE(saveAiPolicy(*model, school, JSONValue::parse(bad))) << bad;
    EXPECT_FALSE(model->error().has_value()) << bad;  // refused without a message
  }
  // The empty policy is valid, as the save at the end of this test shows, so only the busy flag
  // can be the reason for this refusal. The flag was set by hand and has to be cleared by hand, or
  // the later saves would be refused as well.
  model->setBusy(true);
  EXPECT_FALSE(saveAiPolicy(*model, school, JSONValue::object()));
  model->setBusy(false);
  EXPECT_TRUE(stored(tenantDb(), "scholen/s1", "aiPolicy").isNull());

  // Someone else stores a policy after this list was loaded.
  put(tenantDb(), "scholen/s1", {{"naam", DocumentValue("Noord")}, {"aiPolicy", json(R"({"outputLimit": 5})")},
                                 {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
  // The target still says that the school has no policy, while the store now holds an outputLimit
  // of 5. The save compares what was loaded with what is stored, and refuses to put 7 over a value
  // this administrator has not seen.
  EXPECT_FALSE(saveAiPolicy(*model, school, JSONValue::parse(R"({"outputLimit": 7})")));
  EXPECT_EQ(model->error(), model->adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(stored(tenantDb(), "scholen/s1", "aiPolicy"), JSONValue::parse(R"({"outputLimit": 5})"));
  // A failed save has to release the model, or the save below would be refused as busy.
  EXPECT_FALSE(model->busy());

  // An empty policy is stored as such, without an override.
  const auto fresh = loadAiPolicyTargets(*model);
  // Works only from the fresh list, whose school target carries the outputLimit of 5 that is now
  // stored. With the older target this save would meet the same refusal as above.
  ASSERT_TRUE(saveAiPolicy(*model, find(fresh, "school:s1"), JSONValue::object())) << model->error().value_or("");
  // The field holds an empty map and is not removed, so a cleared policy can be told from one that
  // was never set.
  EXPECT_EQ(stored(tenantDb(), "scholen/s1", "aiPolicy"), JSONValue::object());
  EXPECT_EQ(stored(tenantDb(), "scholen/s1", "hasAiPolicyOverride"), JSONValue(false));
}

TEST_P(AiPolicyOperationsTest, AStudentsSaveSetsItsAccessFields) {
  // The student begins with one switch on, both in the policy and in its access field, so that the
  // save below can show what happens to a switch that the new policy leaves out.
  put(tenantDb(), "leerlingen/l-bob",
      {{"naam", DocumentValue("Bob")}, {"school", ref(kTenant, "scholen/s1")},
       {"aiPolicy", json(R"({"leerlingFeatures": {"mcpAllowed": true}})")}, {"mcpToegang", DocumentValue("toegestaan")},
       {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
  auto model = admin({"badmin"});
  const auto targets = loadAiPolicyTargets(*model);
  // The new policy replaces the old one whole: it brings in spraakChatAllowed and no longer
  // mentions mcpAllowed.
  ASSERT_TRUE(saveAiPolicy(*model, find(targets, "leerling:l-bob"),
                           JSONValue::parse(R"({"leerlingFeatures": {"spraakChatAllowed": false}})")))
      << model->error().value_or("");
  // A switch that is false in the policy is written as the text "niet-toegestaan", not as a
  // boolean.
  EXPECT_EQ(stored(tenantDb(), "leerlingen/l-bob", "spraakChatToegang"), JSONValue("niet-toegestaan"));
  // The old policy had this switch and the new one does not, so its field goes back to
  // "standaard". Leaving "toegestaan" would keep an access that the policy no longer gives.
  EXPECT_EQ(stored(tenantDb(), "leerlingen/l-bob", "mcpToegang"), JSONValue("standaard"));
  // Neither policy has a switch for this field, so the save does not add it, not even as
  // "standaard".
  EXPECT_TRUE(stored(tenantDb(), "leerlingen/l-bob", "documentenMakenToegang").isNull());
}

// Prompt saves report a refusal by throwing, where the policy saves return false. The refusals
// come first, and the same target is then used for a good save, which works only because nothing
// was written before it.
TEST_P(AiPolicyOperationsTest, PromptSavesFollowTheLevelsFieldsSizeAndRight) {
  auto model = admin({"super"});
  const auto targets = loadPromptTargets(*model);
  // Students have a policy level but no prompt level, so this list ends at the groups.
  for (const auto& target : targets) EXPECT_NE(target.scope, "leerling");
  const auto& group = find(targets, "groep:g9");
  // The right is worked out during the load and kept on the target as a flag.
  EXPECT_EQ(group.data.flag("_nativeCanWritePrompts"), std::optional<bool>(true));

  // A group has no employee prompt; the field name is refused, whatever its text. An empty set of
  // fields is refused too, not taken as a save with nothing to do.
  EXPECT_THROW(savePrompts(*model, group, {{"medewerkerSysteemprompt", "x"}}), foundation::FileFailure);
  EXPECT_THROW(savePrompts(*model, group, {}), foundation::FileFailure);
  // One byte over the limit; the save further down with exactly 100000 bytes passes.
  EXPECT_THROW(savePrompts(*model, group, {{"leerlingSysteemprompt", std::string(100001, 'a')}}),
               foundation::FileFailure);
  EXPECT_TRUE(stored(tenantDb(), "groepen/g9", "leerlingSysteemprompt").isNull());
  // Exactly 100000 bytes, over a field the record lacks.
  savePrompts(*model, group, {{"leerlingSysteemprompt", std::string(100000, 'a')}});
  EXPECT_EQ(stored(tenantDb(), "groepen/g9", "leerlingSysteemprompt"), JSONValue(std::string(100000, 'a')));
  EXPECT_EQ(model->notice(), model->adminText("ADMIN.PROMPTS.SAVED"));
  // A second save from the same loaded state finds the text changed.
  EXPECT_THROW(savePrompts(*model, group, {{"leerlingSysteemprompt", "b"}}), foundation::FileFailure);
  // The target still describes a record without this field, so the short text "b" is refused for
  // the change and the long text stays.
  EXPECT_EQ(stored(tenantDb(), "groepen/g9", "leerlingSysteemprompt"), JSONValue(std::string(100000, 'a')));

  // Without the right (a school administrator on another's group) nothing is written.
  auto other = admin({"admin"});
  // The list is loaded by this same model just before the save, so a changed text cannot be the
  // reason for the refusal. The temporary list lives until savePrompts returns, which keeps the
  // reference from find() valid.
  EXPECT_THROW(savePrompts(*other, find(loadPromptTargets(*other), "groep:g9"), {{"leerlingSysteemprompt", "c"}}),
               foundation::FileFailure);
}

// Goes from invalid configurations, through a good save, to a stale one and one without the right.
// Both kinds of refusal return false; only the message on the model tells them apart, so each
// group of checks looks at error() too.
TEST_P(AiPolicyOperationsTest, TheModelConfigurationIsCheckedAndRefusedWhenChangedMeanwhile) {
  put(defaultDb(), "permissies/bestuur", {{"default", json(R"({"tenants": {"update": {"alleRecords": true}}})")}});
  auto model = admin({"badmin", "bestuur"});
  // Returns a target, not a yes or no: the loaded tenant record with the right as a flag on it.
  // The same target is the base that a later save compares with the store, so keeping it across
  // saves makes it stale on purpose.
  const auto target = model->canWriteModels();
  ASSERT_EQ(target.data.flag("_nativeCanWriteModels"), std::optional<bool>(true));
  struct Case {
    const char* config;
    bool saved;
  };
  // In turn: a provider that is not accepted, a selection without a quality, a background provider
  // that is not accepted, and an unknown quality inside the students' part, which is checked like
  // the general one.
  const Case refusedWithoutMessage[] = {
      {R"({"providerSelections": [{"provider": "azure", "quality": "combined"}]})", false},
      {R"({"providerSelections": [{"provider": "openai"}]})", false},
      {R"({"provider": "anthropic"})", false},
      {R"({"students": {"providerSelections": [{"provider": "google", "quality": "best"}]}})", false},
  };
  for (const auto& c : refusedWithoutMessage) {
    EXPECT_FALSE(saveAiModelConfig(*model, target, JSONValue::parse(c.config))) << c.config;
    EXPECT_FALSE(model->error().has_value()) << c.config;
  }
  // The target was loaded without this field, and it is still absent, so the good save below can
  // use the same target.
  EXPECT_TRUE(stored(defaultDb(), "tenants/ta", "aiModelConfig").isNull());

  // A legacy provider id and a students value that is no map pass.
  const auto config =
      JSONValue::parse(R"({"providerSelections": [{"provider": "mistral", "quality": "combined"}], "students": 3})");
  ASSERT_TRUE(saveAiModelConfig(*model, target, config)) << model->error().value_or("");
  // The configuration is stored exactly as given; neither the legacy id nor the odd students value
  // is rewritten on the way.
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "aiModelConfig"), config);
  EXPECT_EQ(model->notice(), model->adminText("ADMIN.MODELLEN.AI_PROVIDER.SAVED"));
  // A second change from the same loaded record finds it changed.
  EXPECT_FALSE(saveAiModelConfig(*model, target, JSONValue::parse(R"({"provider": "european"})")));
  // The message shows that this configuration passed the checks on its content, whose failures
  // leave no message, and was refused for the change: the target was loaded before any
  // configuration was stored.
  EXPECT_EQ(model->error(), model->adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "aiModelConfig"), config);
  EXPECT_FALSE(model->busy());

  // Without the tenant record's right nothing is written.
  auto other = admin({"badmin"});
  // Without the right there is still a target to load. The save has to refuse by itself and cannot
  // count on the caller to look at the flag.
  const auto fresh = other->canWriteModels();
  EXPECT_FALSE(saveAiModelConfig(*other, fresh, JSONValue::object()));
  EXPECT_EQ(other->error(), other->adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "aiModelConfig"), config);
}

// Local (stdio) servers may only be switched on or off here, so each one has to match a stored
// entry in everything but "enabled". Remote ones are reduced to their stored form. One save writes
// the servers, the connectors and the provider settings together.
TEST_P(AiPolicyOperationsTest, ToolSettingsKeepLocalServersAsStoredAndRefuseRepeatsAndChangesMeanwhile) {
  put(defaultDb(), "permissies/bestuur", {{"default", json(R"({"tenants": {"update": {"alleRecords": true}}})")}});
  // Gives the tenant one local server, against which the local entries below are compared.
  put(defaultDb(), "tenants/ta",
      {{"tenant", DocumentValue(kTenant)}, {"titel", DocumentValue("School A")},
       {"mcpServers", json(R"([{"id": "files", "transport": "stdio", "command": "mcp-files", "enabled": true}])")},
       {"_fl_meta_", DocumentValue(cmsMeta("tenant"))}});
  auto model = admin({"badmin", "bestuur"});
  const auto target = model->canWriteModels();
  // Differs from the stored entry in "enabled" only, which is the one change that passes.
  const auto local = JSONValue::parse(R"({"id": "files", "transport": "stdio", "command": "mcp-files", "enabled": false})");
  // Carries an address and a secret so that the checks after the save can show that both are left
  // out.
  const auto remote = JSONValue::parse(R"({"connectorId": "crm", "name": "CRM", "url": "https://crm.example", "secret": "x"})");
  const auto connectors = JSONValue::parse(R"({"enabledConnectors": ["microsoft-outlook"]})");
  const auto settings = JSONValue::parse(R"({"openai": {"webSearch": "disabled"}})");

  struct Refused {
    const char* why;
    std::vector<JSONValue> servers;
  };
  // Each list breaks one rule. The first entry keeps the id and the switch but has another
  // command. The remote server is valid by itself, as the save below shows, so the third list
  // fails for the repeat alone.
  const Refused refused[] = {
      {"a local server changed beyond its switch",
       {JSONValue::parse(R"({"id": "files", "transport": "stdio", "command": "rm -rf", "enabled": true})")}},
      {"a local server that was never stored", {JSONValue::parse(R"({"id": "new", "transport": "stdio"})")}},
      {"a remote id twice", {remote, remote}},
      {"a connector id with a slash", {JSONValue::parse(R"({"connectorId": "a/b"})")}},
  };
  for (const auto& r : refused) {
    EXPECT_THROW(saveToolsSettings(*model, target, settings, connectors, r.servers), foundation::FileFailure) << r.why;
  }
  // The connectors and settings were valid in every attempt, yet nothing of them is stored: a
  // refused server stops the whole save. The target is therefore still current for the save that
  // follows.
  EXPECT_TRUE(stored(defaultDb(), "tenants/ta", "mcpConnectors").isNull());

  saveToolsSettings(*model, target, settings, connectors, {local, remote});
  EXPECT_EQ(model->notice(), model->adminText("TOOLS.SAVE_SUCCESS"));
  const JSONValue servers = stored(defaultDb(), "tenants/ta", "mcpServers");
  ASSERT_EQ(servers.arrayValue()->size(), 2u);
  EXPECT_EQ(servers.arrayValue()->at(0), local);
  EXPECT_EQ(servers.arrayValue()->at(1).member("url"), nullptr);  // the stored remote form keeps no address or secret
  EXPECT_EQ(servers.arrayValue()->at(1).member("secret"), nullptr);
  // Only the ids sent by the caller are in this list; who saved it and when are added beside it,
  // in the same map.
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "mcpConnectors.enabledConnectors"), JSONValue::parse(R"(["microsoft-outlook"])"));
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "mcpConnectors.updatedBy"), JSONValue(kAdminUid));
  {
    // The connectors' stamp is the server's time, set inside the map the save writes.
    const auto record = read(defaultDb(), "tenants/ta");
    ASSERT_TRUE(record.has_value());
    const auto* at = backend::storedField(*record, backend::FieldPath("mcpConnectors.updatedAt"));
    ASSERT_NE(at, nullptr);
    // Read as a document value and not through stored(), because the check is on the type: the
    // field must hold a real timestamp.
    EXPECT_TRUE(at->timestampValue().has_value());
  }
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "providerToolSettings"), settings);

  // The same loaded record again: the settings changed meanwhile.
  EXPECT_THROW(saveToolsSettings(*model, target, settings, connectors, {local}), foundation::FileFailure);
  // A fresh load (whose record now holds server times) saves again.
  const auto fresh = model->canWriteModels();
  // The given servers and connectors replace the stored ones: leaving the remote server out
  // removes it, and an empty connector list is accepted.
  EXPECT_NO_THROW(saveToolsSettings(*model, fresh, settings, JSONValue::parse(R"({"enabledConnectors": []})"), {local}));
  EXPECT_EQ(stored(defaultDb(), "tenants/ta", "mcpServers").arrayValue()->size(), 1u);
}

// The fake callables record what the model sends, so the test can check the contents of the calls
// as well as their number. A refusal must come before the first call.
TEST_P(AiPolicyOperationsTest, ARemoteServerIsRegisteredWithItsSecretSentOnceAndOnlyOverHttps) {
  put(defaultDb(), "permissies/bestuur", {{"default", json(R"({"tenants": {"update": {"alleRecords": true}}})")}});
  // Guards the list of calls, which the callables fill and the test reads. The callables hold both
  // by reference, so they may not run after the test body has ended.
  std::mutex lock;
  std::vector<std::pair<std::string, JSONValue>> calls;
  // Echoes the connector id with the status "active", the answer that a registration needs to
  // succeed.
  registerCallable("registerMcpHttpConnector", [&](const JSONValue& data) {
    std::lock_guard guard(lock);
    calls.emplace_back("register", data);
    return JSONValue::object({{"connectorId", data.string("connectorId").value_or("")}, {"status", "active"}});
  });
  registerCallable("saveMcpStaticSecret", [&](const JSONValue& data) {
    std::lock_guard guard(lock);
    calls.emplace_back("secret", data);
    return JSONValue::object();
  });
  auto model = admin({"badmin", "bestuur"});

  const auto entry = registerRemoteMcpServer(*model, "c-1", "CRM", "https://crm.example/mcp", "api-key", {"read"}, "",
                                             "s3cret");
  ASSERT_TRUE(entry.has_value());
  // The comparison is on the whole entry, so it also proves that the address, the header name and
  // the secret are not in it.
  EXPECT_EQ(*entry, JSONValue::parse(R"({"id": "c-1", "connectorId": "c-1", "name": "CRM", "transport": "http",
                                         "enabled": true, "authType": "api-key",
                                         "environments": {"school": true, "corporate": true, "public": true}})"));
  {
    std::lock_guard guard(lock);
    // Registration comes first and the secret second, each in a call of its own; the checks below
    // rely on that order.
    ASSERT_EQ(calls.size(), 2u);
    const JSONValue& registration = calls[0].second;
    EXPECT_EQ(registration.string("apiKeyHeader"), std::optional<std::string>("X-API-Key"));
    // The tenant's key and its sign-in tenant are two different values and are sent under two
    // names; mixing them up would fail here.
    EXPECT_EQ(registration.string("tenant"), std::optional<std::string>(kTenant));
    EXPECT_EQ(registration.string("tenantId"), std::optional<std::string>(kAuthTenant));
    EXPECT_EQ(registration.member("secret"), nullptr);  // the registry never sees the secret
    EXPECT_EQ(*registration.member("allowedRoles"), JSONValue::parse(R"(["authenticated", "admin", "super"])"));
    // Whole comparison again: the secret goes with the connector id, the type and the header name,
    // and with nothing else. The header is the same one that the registration named.
    EXPECT_EQ(calls[1].second, JSONValue::parse(
                                   R"({"connectorId": "c-1", "authType": "api-key", "secret": "s3cret", "headerName": "X-API-Key"})"));
    // Emptied so that the next part counts only its own calls.
    calls.clear();
  }
  // OAuth sends no secret; loopback may be plain http.
  ASSERT_TRUE(registerRemoteMcpServer(*model, "c-2", "Lokaal", "http://127.0.0.1:8123/mcp", "oauth", {}, "", "typed").has_value());
  {
    std::lock_guard guard(lock);
    // A secret was passed in, yet only the registration is sent: for OAuth the typed text is
    // dropped.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "register");
    calls.clear();
  }
  // Addresses that are not https (or carry credentials) never reach the backend.
  for (const char* address : {"http://crm.example/mcp", "ftp://crm.example", "https://user:pw@crm.example", "https://",
                              "https://crm.example/#x", "not a url"}) {
    // In turn: plain http to a host that is not loopback, another scheme, credentials in the
    // address, no host, a fragment, and text that is no address at all.
    EXPECT_THROW(registerRemoteMcpServer(*model, "c-3", "CRM", address, "none", {}, "", ""), foundation::FileFailure)
        << address;
  }
  EXPECT_THROW(registerRemoteMcpServer(*model, "c-4", "CRM", "https://crm.example", "bearer", {}, "", ""),
               foundation::FileFailure);  // a bearer server needs its secret
  {
    std::lock_guard guard(lock);
    // Covers the six addresses and the bearer server without a secret: all seven were refused
    // before any call.
    EXPECT_TRUE(calls.empty());
  }
  // A registry answer other than the connector "active" is refused.
  registerCallable("registerMcpHttpConnector", [](const JSONValue&) { return JSONValue::object({{"status", "pending"}}); });
  // The new callable takes the place of the first one. Its answer has another status and no
  // connector id, so the registration fails although the call itself went through.
  EXPECT_THROW(registerRemoteMcpServer(*model, "c-5", "CRM", "https://crm.example", "none", {}, "", ""),
               foundation::FileFailure);
  // Without the right on the tenant record nothing is sent.
  auto other = admin({"badmin"});
  EXPECT_THROW(registerRemoteMcpServer(*other, "c-6", "CRM", "https://crm.example", "none", {}, "", ""),
               foundation::FileFailure);
}

// Both backends get the same tests and the same expected values, so a difference in how one of
// them stores or compares a record shows up under its own name.
INSTANTIATE_TEST_SUITE_P(Backends, AiPolicyOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
