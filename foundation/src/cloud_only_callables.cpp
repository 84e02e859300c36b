/*
 * Keeps the list of callable functions that a local backend can't answer, and gives them one
 * recognisable error. registerCloudOnlyAnswers() installs a handler for each name in the table,
 * and each handler throws what cloudOnlyError() builds. On the calling side, isCloudOnlyError()
 * tells that error from other failures by its code together with a marker in its details.
 * isCloudOnlyCallable() answers from the same table without making a call, using a binary search
 * that needs the rows sorted by name.
 */
#include "corvane/foundation/cloud_only_callables.h"

#include <algorithm>
#include <array>

namespace corvane::foundation {
namespace {

// Short names for the two reasons, to keep the table's rows readable. The reason is information
// for readers of the table: lookup, registration and the error go by the name alone, so changing a
// row's reason does not change the answer a call gets.
constexpr auto kCloud = CloudOnlyReason::cloudServices;
constexpr auto kNotYet = CloudOnlyReason::notYetLocal;

// Rows must stay in ascending byte order of their names, because isCloudOnlyCallable() searches by
// halving; a misplaced row could be missed although its handler is still registered. Upper case
// sorts before lower case, so "exportCentralKnowledgeBundle" comes before "exporteerHtmlDocument",
// and digits sort before letters, so "triggerN8nWorkflow" comes before "triggerNewsPublishFlow". A
// name that begins another goes first, as "updateSkill" does before "updateSkilltree". The array
// takes its size from the rows, so adding one needs no count changed.
constexpr std::array kCloudOnlyRows = std::to_array<CloudOnlyCallable>({
    {"acknowledgeBudgetAlerts", kNotYet},
    {"addLoginProviders", kCloud},
    {"assignEmployeesToSchool", kNotYet},
    {"authorizeContentMedia", kNotYet},
    {"bewaarLesPresentatie", kNotYet},
    {"bewaarLesWerkblad", kNotYet},
    {"bewerkLesPresentatieMetAi", kNotYet},
    {"bewerkLesWerkbladMetAi", kNotYet},
    {"bindPlaudDevice", kCloud},
    {"browseExternalDrive", kCloud},
    {"bulkCreateDireverApiKeys", kCloud},
    {"bulkUpdateAiAlerts", kNotYet},
    {"cancelEduVSync", kCloud},
    {"cancelSomtodaySync", kCloud},
    {"checkAccount", kNotYet},
    {"checkBeschikbareGebruikerMigratieBronnen", kCloud},
    {"createAdminKlantNote", kCloud},
    {"createAnthropicWorkspace", kCloud},
    {"createAuthTenant", kCloud},
    {"createDesktopLoginCode", kCloud},
    {"createDireverApiKey", kCloud},
    {"createEmbedToken", kCloud},
    {"createKlantNote", kCloud},
    {"createMicrosoftIntuneToken", kCloud},
    {"createMicrosoftRelinkToken", kCloud},
    {"createOpenAIProject", kCloud},
    {"createRealtimeClientSecret", kCloud},
    {"createRealtimeTranscriptionSecret", kCloud},
    {"createTicket", kCloud},
    {"deleteKlantNote", kCloud},
    {"deleteWorkflowState", kNotYet},
    {"detecteerHuisstijlVanWebsite", kCloud},
    {"disconnectConnectorOAuth", kCloud},
    {"disconnectMcpStaticSecret", kCloud},
    {"discoverEduVSchools", kCloud},
    {"downloadBrandingLogo", kNotYet},
    {"downloadDocument", kCloud},
    {"duoCkanDatastoreSearch", kCloud},
    {"exchangeEntreeCode", kCloud},
    {"exchangeOAuthCodeForCustomToken", kCloud},
    {"executeMicrosoftDesktopTool", kCloud},
    {"executeRealtimeTool", kCloud},
    {"executeWorkflow", kNotYet},
    {"exportCentralKnowledgeBundle", kNotYet},
    {"exporteerHtmlDocument", kNotYet},
    {"fetchSomtodayVestigingen", kCloud},
    {"generateImageDirect", kNotYet},
    {"generateTtsDirect", kNotYet},
    {"genereerDocumentTemplate", kNotYet},
    {"getAiAlert", kNotYet},
    {"getAllTenantsCosts", kCloud},
    {"getApiPrepaymentBalances", kCloud},
    {"getAssistantAttachmentDownloadUrl", kNotYet},
    {"getBeoordelingFeedback", kNotYet},
    {"getCentralKnowledgeMarkdown", kNotYet},
    {"getConnectorOAuthRetainedScopes", kCloud},
    {"getConnectorOAuthRuntimeTokens", kCloud},
    {"getConnectorOAuthStatus", kCloud},
    {"getConnectorOAuthTokens", kCloud},
    {"getContentMedia", kNotYet},
    {"getCustomerPortalUrl", kCloud},
    {"getDemoInvitation", kCloud},
    {"getDireverApiBeheer", kCloud},
    {"getDireverApiIntegratie", kCloud},
    {"getDireverRapportage", kCloud},
    {"getDuoImportContext", kCloud},
    {"getEduVChanges", kCloud},
    {"getEduVState", kCloud},
    {"getEstimates", kCloud},
    {"getExternalDrivePickerToken", kCloud},
    {"getGebruikerMigratieStatus", kCloud},
    {"getGeneralDocuments", kCloud},
    {"getInvoices", kCloud},
    {"getKlantNotes", kCloud},
    {"getMcpOAuthConnections", kCloud},
    {"getMcpOAuthRuntimeTokens", kCloud},
    {"getMcpOAuthStatus", kCloud},
    {"getMcpStaticSecretConnections", kCloud},
    {"getPlaudBinding", kCloud},
    {"getPlaudSession", kCloud},
    {"getProducts", kCloud},
    {"getPublishedCentralKnowledgeMarkdown", kNotYet},
    {"getSomtodaySyncChanges", kCloud},
    {"getSubscriptions", kCloud},
    {"getSupportIncidents", kCloud},
    {"getTenantApiPrepaymentOverview", kCloud},
    {"getUsageComparison", kNotYet},
    {"getWebsiteMetadata", kCloud},
    {"getYouTubeMetadata", kCloud},
    {"importCentralKnowledgeBundle", kNotYet},
    {"invoiceProcessing", kCloud},
    {"leesLesPresentatie", kNotYet},
    {"leesLesWerkblad", kNotYet},
    {"linkEmailToKlant", kCloud},
    {"listActiveAiAccess", kNotYet},
    {"listAllNotes", kCloud},
    {"listAvailableDocumentTemplates", kNotYet},
    {"listCentralKnowledge", kNotYet},
    {"listMoneybirdUsers", kCloud},
    {"listPublishedCentralKnowledge", kNotYet},
    {"listUsagePrices", kNotYet},
    {"maakLesPresentatie", kNotYet},
    {"maakLesWerkblad", kNotYet},
    {"manageAccountInspection", kNotYet},
    {"manageAiAccess", kNotYet},
    {"manageDemoInvitation", kCloud},
    {"manageEnvironmentCredentials", kCloud},
    {"manageNewsletter", kCloud},
    {"manageSharePointKnowledge", kCloud},
    {"manageTenantSetup", kCloud},
    {"manualEduVSync", kCloud},
    {"manualSomtodaySync", kCloud},
    {"migrateAssistenten", kCloud},
    {"migrateChatberichtAttachments", kCloud},
    {"moveStudentsToGroup", kNotYet},
    {"prepareBrandingLogo", kNotYet},
    {"proposeWorkflowWithAi", kNotYet},
    {"refreshCrmAbonnementsgegevens", kCloud},
    {"refreshKlantFromMoneybird", kCloud},
    {"registerDemoEmployee", kCloud},
    {"registerMcpHttpConnector", kCloud},
    {"removeCentralKnowledge", kNotYet},
    {"reorderCentralKnowledge", kNotYet},
    {"reportGeminiLiveUsage", kCloud},
    {"reportSignInFailure", kCloud},
    {"requestCertificate", kCloud},
    {"resumeN8nWorkflow", kCloud},
    {"revokeDireverApiKey", kCloud},
    {"rotateOpenAIApiKey", kCloud},
    {"saveBudgetAlertRecipients", kNotYet},
    {"saveCostSettings", kNotYet},
    {"saveDesktopProfile", kNotYet},
    {"saveEduVConfig", kCloud},
    {"saveMcpStaticSecret", kCloud},
    {"saveSchoolBudget", kNotYet},
    {"saveUsagePrice", kNotYet},
    {"sendDemoInvitation", kCloud},
    {"sendPasswordReset", kCloud},
    {"sendSignInLink", kCloud},
    {"setAnoniemeLeerlingClaims", kNotYet},
    {"setDireverAllowedModels", kCloud},
    {"setDireverAllowedSchools", kCloud},
    {"setDireverApiEnabled", kCloud},
    {"sluitSessie", kNotYet},
    {"startConnectorOAuth", kCloud},
    {"startGebruikerMigratie", kCloud},
    {"startMcpOAuth", kCloud},
    {"stelDriveVoor", kCloud},
    {"syncClients", kCloud},
    {"translateQuiz", kNotYet},
    {"triggerCustomN8nWorkflow", kCloud},
    {"triggerN8nWorkflow", kCloud},
    {"triggerNewsPublishFlow", kCloud},
    {"unbindPlaudDevice", kCloud},
    {"updateAiAlert", kNotYet},
    {"updateBeoordeling", kNotYet},
    {"updateDireverApiKeyBudget", kCloud},
    {"updateIntroductie", kNotYet},
    {"updateInvoice", kCloud},
    {"updateKlantNote", kCloud},
    {"updateNotitieKanbanColumnFn", kCloud},
    {"updateSkill", kNotYet},
    {"updateSkilltree", kNotYet},
    {"uploadBrandingLogo", kNotYet},
    {"uploadDocumentToMoneybird", kCloud},
    {"uploadToExternalDrive", kCloud},
    {"uploadVerwerkersovereenkomstToMoneybird", kCloud},
    {"verwijderAudioBestand", kNotYet},
    {"watchRealtimeCall", kCloud},
    {"welkomMail", kCloud},
});

// The key is shared by cloudOnlyError(), which sets it, and isCloudOnlyError(), which looks for
// it, so the two can't drift apart.
constexpr std::string_view kNeedsCloudDetail = "needsCloudBackend";

}  // namespace

// The span views a constant array with static lifetime, so it stays valid for the whole program
// and callers need no copy. The rows come in name order.
std::span<const CloudOnlyCallable> cloudOnlyCallables() noexcept { return kCloudOnlyRows; }

bool isCloudOnlyCallable(std::string_view name) noexcept {
  // lower_bound finds the first row whose name is not less than the wanted one, which need not be
  // a match. "updateSkills" lands on "updateSkilltree", and the equality test then rejects it. A
  // name past the last row, such as "zebra", gives end(), which has to be ruled out before the row
  // is read. Matching is case-sensitive.
  const auto found = std::lower_bound(kCloudOnlyRows.begin(), kCloudOnlyRows.end(), name,
                                      [](const CloudOnlyCallable& row, std::string_view wanted) { return row.name < wanted; });
  return found != kCloudOnlyRows.end() && found->name == name;
}

// Builds the error and leaves throwing to the caller. The name goes into the message for people
// reading it, while code should recognise the error by its code and details through
// isCloudOnlyError(), not by the text.
backend::FunctionsError cloudOnlyError(std::string_view name) {
  return backend::FunctionsError(backend::FunctionsErrorCode::unimplemented,
                                 "callable function \"" + std::string(name) +
                                     "\" needs the organisation's cloud backend",
                                 core::JSONValue::object({{std::string(kNeedsCloudDetail), true}}));
}

bool isCloudOnlyError(const std::exception& error) noexcept {
  // The pointer form of dynamic_cast gives null for another exception type, where the reference
  // form would throw inside a noexcept function.
  const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error);
  // The code alone is not enough, because a function can report unimplemented for other reasons;
  // the marker in the details settles it. The details are checked to be an object before the flag
  // is read, and a missing or false flag gives false.
  return functionsError != nullptr && functionsError->code() == backend::FunctionsErrorCode::unimplemented &&
         functionsError->details().isObject() && functionsError->details().flag(kNeedsCloudDetail) == true;
}

// Covers both kinds of rows alike, so a call to a listed name ends in the cloud-only error
// whatever its arguments. A name that gains a real local handler should leave the table, or
// isCloudOnlyCallable() keeps reporting it as cloud-only.
void registerCloudOnlyAnswers(backend::LocalFunctions& functions) {
  for (const auto& row : kCloudOnlyRows) {
    // Each handler captures its own copy of the name, since it runs long after the loop has ended
    // and needs the name for its message. The return type is spelled out because the body only
    // throws, and would otherwise be deduced as void.
    functions.registerHandler(std::string(row.name),
                              [name = std::string(row.name)](const core::JSONValue&, const backend::CallContext&)
                                  -> core::JSONValue { throw cloudOnlyError(name); });
  }
}

}  // namespace corvane::foundation
