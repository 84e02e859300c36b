/*
 * Sends the administration's assistant requests to the backend and checks what comes back. Saves,
 * deletes and copies pass through manageAssistant, which checks access and the selected school
 * around the blocking call; AI proposals and attachment downloads make their own call between two
 * access checks. List replies are turned into pages, merged into the records already loaded and
 * then filtered by name. A refused request or answer is thrown by the functions that send, and a
 * notice is set on the model after the call has succeeded.
 */
#include "admin/assistants/assistant_admin_operations.h"

#include <algorithm>
#include <set>

#include <QString>
#include <QUuid>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "chatmodel/catalog_resources.h"
#include "corvane/backend/document_value.h"

namespace corvane::app::admin {
namespace {

// A notice in the administrator's language: the administration's texts,
// then the application's (where the assistant messages live).
std::string noticeText(const NativeAdminModel& model, std::string_view key) {
  // The language is read at each call, so a notice follows the language in use when the action
  // finishes.
  return AdminTexts(model.services().language()).text(key);
}

using core::JSONValue;

// An exact, case-sensitive match: "Publish" is not found in a list holding "publish".
bool known(std::string_view value, const auto& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The id stands in when "naam" is absent or not text. An empty "naam" is still text and is
// returned as it is, so such a record is found by an empty search but not by its id.
std::string nameOf(const AdminManagedRecord& record) {
  const auto it = record.data.find("naam");
  if (it != record.data.end() && it->second.stringValue()) return *it->second.stringValue();
  return record.id;
}

}  // namespace

JSONValue assistantRequest(std::string_view action, const JSONValue& payload, const std::string& tenant,
                           const std::string& schoolID) {
  // A payload that is not a map is replaced by an empty one. The keys below are written after the
  // copy, so a payload cannot choose its own action, tenant or school.
  JSONValue request = payload.isObject() ? payload : JSONValue::object();
  request["action"] = action;
  request["tenant"] = tenant;
  request["env"] = "production";
  request["schoolId"] = schoolID;
  return request;
}

// The checks run in order and the first failure is returned, so the caller sees one problem at a
// time.
std::string assistantSaveProblem(const std::string& id, const std::string& status, const JSONValue& record) {
  if (!isDocumentID(id)) return "the assistant id is not valid";
  if (!known(status, assistantStatuses)) return "the status is not one an assistant may have";
  if (!record.isObject()) return "the record is not a map";
  // The size is that of the serialised record in bytes, without the id, status and other keys sent
  // around it. Exactly 1,048,576 bytes still passes.
  if (record.jsonString().size() > kMaxAssistantRecordBytes) return "the record is larger than 1 MiB";
  return {};
}

JSONValue manageAssistant(NativeAdminModel& model, std::string_view action, const JSONValue& payload,
                          std::stop_token stop) {
  // Access is checked before the call and again after it, because the call blocks and the
  // administrator's situation can change while it runs.
  model.ensureAccess();
  if (!known(action, managedAssistantActions)) throw unavailable("not an assistant action of the administration");
  // Kept before the call, so that the school sent in the request is the same one the answer is
  // compared with afterwards.
  const std::string school = model.schoolID();
  JSONValue answer =
      model.services().call("manageAssistant", assistantRequest(action, payload, model.tenantKey(), school), 600.0, stop);
  model.ensureAccess();
  // A reply for a school no longer selected is not used.
  if (model.schoolID() != school) throw unavailable("the selected school changed");
  if (!answer.isObject()) throw unavailable("the answer is not a map");
  return answer;
}

void saveAssistant(NativeAdminModel& model, const std::string& id, const std::string& status, const JSONValue& record,
                   const std::optional<std::string>& expectedRevision, bool remove, std::stop_token stop) {
  // Nothing is sent when a check fails. A delete passes the same checks, so it too needs a valid
  // status and a record that is a map within the size limit.
  if (const std::string problem = assistantSaveProblem(id, status, record); !problem.empty()) throw unavailable(problem);
  JSONValue payload = JSONValue::object({{"id", id}, {"record", record}, {"status", status}});
  // Without an expected revision the key is left out altogether, instead of being sent as an empty
  // text.
  if (expectedRevision) payload["expectedRevision"] = *expectedRevision;
  manageAssistant(model, remove ? "delete" : "save", payload, stop);
  // Reached when manageAssistant has not thrown; a failed save or delete leaves the model's notice
  // as it was.
  model.setNotice(noticeText(model, remove ? "ADMIN.ASSISTENTEN.ASSISTANT_DELETED" : "ADMIN.CHANGES_SAVED"));
}

void copyAssistant(NativeAdminModel& model, const std::string& id, const std::string& expectedRevision,
                   const std::string& visibility, std::stop_token stop) {
  // Both arguments are checked before an id is made or a request sent. The revision is passed on
  // unchecked.
  if (!isDocumentID(id)) throw unavailable("the assistant id is not valid");
  if (visibility != "openbaar" && visibility != "persoonlijk") throw unavailable("not a visibility of a copy");
  // A new id for every request, so that a repeated press makes no double copy.
  const std::string copyID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  manageAssistant(model, "management-copy",
                  JSONValue::object({{"id", id}, {"expectedRevision", expectedRevision}, {"copyId", copyID},
                                     {"visibility", visibility}}),
                  stop);
  model.setNotice(noticeText(model, "ASSISTANTS.MESSAGES.ASSISTANT_COPIED"));
}

std::optional<JSONValue> acceptedProposal(const JSONValue& answer, const std::string& expectedRevision) {
  if (!answer.isObject()) return std::nullopt;
  const JSONValue* revision = answer.member("revision");
  // The revision must be text and match exactly: for an expected "7", the text "7" is accepted,
  // while the number 7, "07" or a missing key gives none.
  if (revision == nullptr || !revision->stringValue() || *revision->stringValue() != expectedRevision) return std::nullopt;
  return answer;
}

JSONValue assistantEditRequest(const JSONValue& request, const std::string& id, const std::string& tenant,
                               const std::string& expectedRevision) {
  // The caller's other keys, such as the prompt and the history, stay in the copy; the five below
  // replace keys of the same name.
  JSONValue out = request.isObject() ? request : JSONValue::object();
  out["id"] = id;
  out["env"] = "production";
  out["tenant"] = tenant;
  out["action"] = "propose";
  out["expectedRevision"] = expectedRevision;
  return out;
}

JSONValue proposeAssistantEdit(NativeAdminModel& model, const JSONValue& request, const std::string& id,
                               const std::string& expectedRevision, std::stop_token stop) {
  // Unlike manageAssistant, this sends no school and does not compare the selected school
  // afterwards; the answer is tied to the editor by its revision.
  model.ensureAccess();
  JSONValue answer = model.services().call(
      "editAssistantWithAi", assistantEditRequest(request, id, model.tenantKey(), expectedRevision), 600.0, stop);
  model.ensureAccess();
  auto accepted = acceptedProposal(answer, expectedRevision);
  if (!accepted) throw unavailable("the proposal is not for the revision the editor holds");
  // Moved out of the optional, so the whole proposal is not copied once more.
  return std::move(*accepted);
}

std::vector<chatmodel::ChatModelOption> assistantModelOptions(NativeAdminModel& model, std::stop_token stop) {
  // Comes first because the target it returns also holds the tenant data from which the model
  // configuration is read below.
  const NativeAiPolicyTarget target = model.canWriteModels(stop);
  // Looked up before loading, so that a missing catalogue is reported as an error of its own and
  // not as a list of options.
  if (!chatmodel::readCatalogResource("ChatCatalog.json")) throw unavailable("the chat catalogue is missing");
  const chatmodel::ChatCatalog catalog = chatmodel::loadChatCatalog();
  const JSONValue* config = target.data.member("aiModelConfig");
  // A missing configuration, or one that is not a map, counts as an empty map.
  return catalog.options(config && config->isObject() ? *config : JSONValue::object(), model.identity().roles);
}

JSONValue assistantDownloadRequest(const std::string& assistantID, const std::string& fileName, bool isImage,
                                   const std::string& tenant) {
  // The flag becomes the text "image" or "file" in "kind"; the file name is passed on unchanged.
  return JSONValue::object({{"assistantId", assistantID},
                            {"fileName", fileName},
                            {"kind", isImage ? "image" : "file"},
                            {"locale", tenant},
                            {"env", "production"}});
}

JSONValue assistantAttachmentDownload(NativeAdminModel& model, const std::string& assistantID, const std::string& fileName,
                                      bool isImage, std::stop_token stop) {
  model.ensureAccess();
  JSONValue answer = model.services().call(
      "getAssistantAttachmentDownloadUrl", assistantDownloadRequest(assistantID, fileName, isImage, model.tenantKey()),
      std::nullopt, stop);
  model.ensureAccess();
  if (!answer.isObject()) throw unavailable("the answer is not a map");
  return answer;
}

// The list is taken whole or not at all where its shape is concerned: one entry that is not a map
// leaves the page without records. An entry that is a map but has no valid id is merely skipped.
// The cursor is read apart from this, so a page without records can still lead to a next one.
AssistantPage readAssistantPage(const JSONValue& reply) {
  AssistantPage page;
  const JSONValue* records = reply.isObject() ? reply.member("records") : nullptr;
  bool allMaps = records && records->isArray();
  if (allMaps)
    for (const auto& record : *records->arrayValue()) allMaps = allMaps && record.isObject();
  if (allMaps)
    for (const auto& record : *records->arrayValue()) {
      const auto id = record.string("id");
      if (!id || !isDocumentID(*id)) continue;
      page.records.push_back({*id, backend::documentDataFromJSON(record)});
    }
  if (const JSONValue* cursor = reply.isObject() ? reply.member("cursor") : nullptr; cursor && cursor->stringValue())
    page.cursor = *cursor->stringValue();
  return page;
}

void appendAssistantPage(std::vector<AdminManagedRecord>& records, const AssistantPage& page) {
  // Holds the ids from before the append. With a and b loaded, a page of b and c gives a, b, c;
  // the b already loaded keeps its data and the page's b is dropped.
  std::set<std::string> loaded;
  for (const auto& record : records) loaded.insert(record.id);
  for (const auto& record : page.records)
    if (!loaded.contains(record.id)) records.push_back(record);
}

// The result points into the given vector and owns nothing. Adding to that vector, as
// appendAssistantPage does, can move its records, so the list must be made again afterwards.
std::vector<const AdminManagedRecord*> visibleAssistantRecords(const std::vector<AdminManagedRecord>& records,
                                                               const std::string& search) {
  // Trimmed first, so a search of spaces alone counts as empty and shows all records.
  const QString needle = QString::fromStdString(search).trimmed();
  std::vector<const AdminManagedRecord*> out;
  for (const auto& record : records)
    if (needle.isEmpty() || QString::fromStdString(nameOf(record)).contains(needle, Qt::CaseInsensitive))
      out.push_back(&record);
  return out;
}

}  // namespace corvane::app::admin
