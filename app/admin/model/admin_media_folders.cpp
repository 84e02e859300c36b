/*
 * Looks up two folder documents in the global database and writes the absent ones, so a repeated
 * call finds both and writes nothing. The ids are taken from the model before the transaction
 * starts, and the same values serve both the lookups and the new records.
 */
#include "admin/model/admin_media_folders.h"

#include "admin/model/native_admin_model.h"
#include "corvane/backend/document_database.h"

namespace corvane::app::admin {

void ensureAdminMediaFolders(NativeAdminModel& model, std::stop_token stop) {
  using backend::DocumentData;
  using backend::DocumentPath;
  using backend::DocumentReference;
  using backend::DocumentValue;
  const std::string uid = model.uid();
  const std::string tenant = model.tenantKey();
  const std::string database = model.global().name();
  model.global().runTransaction(
      [&](backend::Transaction& transaction) {
        model.ensureAccess();
        const auto tenantFolder = transaction.get(DocumentPath("folders/" + tenant));
        // Both reads come before either write, so both decisions rest on the state before this
        // call.
        const auto ownFolder = transaction.get(DocumentPath("folders/" + uid));
        // The id also serves as uuid, name and docId. For tenant t and user u the results are
        // folders/t with parent folders/root, and folders/u with parent folders/t.
        const auto folderRecord = [&](const std::string& id, const std::string& parent) {
          return DocumentData{{"id", DocumentValue(id)},
                              {"uuid", DocumentValue(id)},
                              {"name", DocumentValue(id)},
                              {"order", DocumentValue(0)},
                              {"parentId", DocumentValue(DocumentReference{database, "folders/" + parent})},
                              {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid)},
                                                                             {"createdDate", DocumentValue::serverTimestamp()},
                                                                             {"docId", DocumentValue(id)}})}};
        };
        if (!tenantFolder.exists()) transaction.set(DocumentPath("folders/" + tenant), folderRecord(tenant, "root"));
        if (!ownFolder.exists()) transaction.set(DocumentPath("folders/" + uid), folderRecord(uid, tenant));
      },
      {}, stop);
}

}  // namespace corvane::app::admin
