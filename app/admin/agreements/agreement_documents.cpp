/*
 * Lists, stores and fetches a tenant's agreement PDFs through named calls that take and return
 * JSON. Each operation gets the customer id from the tenant model first, then sends its payload
 * through one helper that checks access again and the shape of the answer before any of it is
 * read. PDFs travel as base64 text, and the same test of size and first bytes applies on the way
 * out and on the way in. Answers that do not fit are thrown as unavailable, so callers never get a
 * partial result.
 */
#include "admin/agreements/agreement_documents.h"

#include <algorithm>

#include "admin/model/admin_types.h"
#include "admin/model/native_tenant_model.h"
#include "corvane/core/base64.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

}  // namespace

// The size is compared first, so that std::equal does not read past the end of shorter or empty
// input. Only the first five bytes are looked at, not the rest of the document.
bool isAgreementPdf(core::ByteView bytes) {
  static constexpr std::string_view kMagic = "%PDF-";
  return bytes.size() >= kMagic.size() && bytes.size() <= kMaxAgreementPdfBytes &&
         std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

AgreementDocuments::AgreementDocuments(NativeTenantModel& tenants, Call call) : tenants_(tenants), call_(std::move(call)) {}

JSONValue AgreementDocuments::callChecked(const std::string& name, const JSONValue& payload, std::stop_token stop) const {
  JSONValue answer = call_(name, payload, stop);
  // Access can end while the call is blocking, so the answer is dropped if this check throws.
  tenants_.ensureAccess();
  if (!answer.isObject()) throw unavailable("the answer is no map");
  return answer;
}

std::vector<AgreementDocument> AgreementDocuments::generalDocuments(const NativeTenantRecord& tenant,
                                                                   std::stop_token stop) const {
  const std::string customer = tenants_.customerId(tenant, stop);
  const JSONValue answer =
      callChecked("getGeneralDocuments", JSONValue::object({{"klantId", customer}, {"per_page", 100}}), stop);
  // A missing flag counts as a failure too, since an empty optional differs from true.
  if (answer.flag("success") != std::optional<bool>(true)) throw unavailable("the documents were not listed");
  return agreementDocumentList(answer.member("data"));
}

void AgreementDocuments::uploadAgreement(core::ByteView pdf, const NativeTenantRecord& tenant, std::stop_token stop) const {
  // Checked before the customer is looked up, so a wrong file costs no call.
  if (!isAgreementPdf(pdf)) throw unavailable("no agreement PDF");
  const std::string customer = tenants_.customerId(tenant, stop);
  const JSONValue answer = callChecked(
      "uploadDocumentToMoneybird",
      JSONValue::object({{"klantId", customer},
                         {"pdfBase64", core::base64Encode(pdf)},
                         {"filename", std::string(kAgreementFileName)},
                         {"reference", std::string(kAgreementReferencePrefix) + tenantTitle(tenant.data)}}),
      stop);
  if (answer.flag("success") != std::optional<bool>(true)) throw unavailable("the agreement was not stored");
}

core::Bytes AgreementDocuments::downloadDocument(const NativeTenantRecord& tenant, const std::string& documentID,
                                                 const std::string& attachmentID, std::stop_token stop) const {
  const std::string customer = tenants_.customerId(tenant, stop);
  const JSONValue answer = callChecked(
      "downloadDocument",
      JSONValue::object({{"klantId", customer}, {"documentId", documentID}, {"attachmentId", attachmentID}}), stop);
  if (answer.flag("success") != std::optional<bool>(true)) throw unavailable("the document was not fetched");
  const auto text = answer.string("data");
  // The largest PDF allowed, 6,291,456 bytes, takes 8,388,608 characters and fits. The limit is
  // wider than that, up to 7,077,888 decoded bytes, so the size is tested again after decoding.
  if (!text || text->size() > kMaxDownloadTextLength) throw unavailable("no document in the answer");
  auto bytes = core::base64Decode(*text);
  if (!bytes || !isAgreementPdf(*bytes)) throw unavailable("the document is no PDF");
  // The bytes sit inside an optional, so without the move they would be copied.
  return std::move(*bytes);
}

}  // namespace corvane::app::admin::agreements
