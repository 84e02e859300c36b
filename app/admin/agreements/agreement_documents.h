#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/agreements/agreement_form.h"
#include "admin/values/tenant_records.h"
#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {
class NativeTenantModel;
}

namespace corvane::app::admin::agreements {

// The largest agreement PDF stored with the bookkeeping service, and the
// longest base64 text a download may answer with.
inline constexpr std::size_t kMaxAgreementPdfBytes = 6'291'456;
inline constexpr std::size_t kMaxDownloadTextLength = 9'437'184;
// The file name and the reference prefix of a stored agreement.
inline constexpr std::string_view kAgreementFileName = "verwerkersovereenkomst.pdf";
inline constexpr std::string_view kAgreementReferencePrefix = "Verwerkersovereenkomst - ";

// Bytes that may be stored as an agreement: "%PDF-" first, at most
// kMaxAgreementPdfBytes.
bool isAgreementPdf(core::ByteView bytes);

// The agreement documents of a tenant's customer at the bookkeeping
// service, through the billing callables only. Every operation finds the
// customer through the tenant model (its access check, the own tenant for
// a board administrator) and checks access again when the answer is in.
// Blocks; run on a worker.
class AgreementDocuments {
 public:
  using Call = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token stop)>;

  AgreementDocuments(NativeTenantModel& tenants, Call call);

  // The customer's general documents (one page of 100).
  std::vector<AgreementDocument> generalDocuments(const NativeTenantRecord& tenant, std::stop_token stop = {}) const;
  // Stores the PDF with the customer; refused before any call for bytes
  // that are no agreement PDF.
  void uploadAgreement(core::ByteView pdf, const NativeTenantRecord& tenant, std::stop_token stop = {}) const;
  // The PDF of one attachment of a stored document.
  core::Bytes downloadDocument(const NativeTenantRecord& tenant, const std::string& documentID,
                               const std::string& attachmentID, std::stop_token stop = {}) const;

 private:
  core::JSONValue callChecked(const std::string& name, const core::JSONValue& payload, std::stop_token stop) const;

  NativeTenantModel& tenants_;
  Call call_;
};

}  // namespace corvane::app::admin::agreements
