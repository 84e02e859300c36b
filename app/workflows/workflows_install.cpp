/*
 * Connects the signed-in services to the workflow editor. The hub gets a maker that, each time an
 * editor opens, reads the services anew, fills one Services value with the context, backend,
 * models and callbacks, and returns a new WorkflowEditorModel built from it. The handle given back
 * undoes this by setting an empty maker.
 */
#include "workflows/workflows_install.h"

#include "assistants/assistants_model.h"
#include "chatmodel/model_catalog.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "workflows/workflow_editor_model.h"
#include "workflows/workflows_hub.h"

namespace corvane::workflows {

workspace::AreaInstall installWorkflows(const workspace::SharedSignedInServices& shared) {
  // Each window has its own model of the signed-in user; a save or publish
  // reloads the library.
  WorkflowsHub::shared().setMaker(
      [shared](std::optional<std::string> recordId, QObject* parent) -> WorkflowEditorModel* {
        const workspace::SignedInServices& own = *shared;
        const auto& user = own.context;
        foundation::L10n* l10n = own.l10n;
        WorkflowEditorModel::Services editorServices;
        editorServices.context = user;
        editorServices.functions = &own.backend->gateway();
        editorServices.backend = &own.backend->backend();
        editorServices.brand = own.brand;
        editorServices.studentOnly = assistants::isStudentOnly(user.roles());
        // Asks l10n at each call, so the editor gets the language of that moment and not the one
        // at opening.
        editorServices.language = [l10n] { return l10n->language(); };
        // The first chat model the organisation offers fills an empty model;
        // the settings sheet offers the chat and image models.
        const auto models = own.textModels();
        if (!models.empty()) editorServices.defaultModel = models.front().identifier;
        for (const auto& m : models) editorServices.models.push_back({m.identifier, m.label, m.provider});
        {
          // Stays empty when the tenant has no aiModelConfig or its value is not a JSON object;
          // the catalogue is asked for image models either way.
          std::optional<core::JSONValue> config;
          if (const auto found = user.session.tenant.find("aiModelConfig"); found != user.session.tenant.end())
            if (core::JSONValue value = found->second.toJSON(); value.isObject()) config = std::move(value);
          for (const auto& m : chatmodel::ModelCatalog::shared().configuredImageModels(config, user.claims))
            editorServices.imageModels.push_back({m.identifier, m.label, m.provider});
        }
        // Looks the library model up when called; the cast gives null when there is none, and then
        // nothing is reloaded.
        editorServices.reloadLibrary = [] {
          if (auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model()))
            library->load();
        };
        return new WorkflowEditorModel(std::move(editorServices), std::move(recordId), parent);
      });
  // Setting the empty maker also makes the hub close an editor that is still open.
  return std::make_unique<workspace::AreaHandle>([] { WorkflowsHub::shared().setMaker({}); });
}

}  // namespace corvane::workflows
