/*
 * Ties the views to the agreement page's model: open resolves the tenant through startTenantPage,
 * then hands the model callables that list, upload and download that tenant's documents. Each
 * callable forwards its stop token, so a cancelled call reaches the bookkeeping request. When no
 * model can be made, unavailable supplies the text to show.
 */
#include "admin/agreements/agreement_pages.h"

#include <memory>
#include <stdexcept>

#include <QUrl>

#include "admin/agreements/agreement_documents.h"
#include "admin/agreements/agreement_model.h"
#include "admin/model/admin_texts.h"
#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tenant_page.h"
#include "rendering/url_opener.h"

namespace corvane::app::admin::agreements {

QObject* AgreementPages::open(QObject* admin, const QString& tenantID, QObject* page) const {
  auto start = startTenantPage(admin, tenantID);
  if (!start) return nullptr;
  const NativeTenantRecord tenant = std::move(start->tenant);
  const auto& setup = start->workspace->setup();
  // The three callables below share this one object and each keep their own copy of the tenant, so
  // both outlive this function. The admin and texts services are bare pointers into the workspace,
  // which must outlive the model.
  auto documents = std::make_shared<AgreementDocuments>(start->workspace->tenantModel(), std::move(start->call));

  AgreementModel::Services services;
  services.documents = [documents, tenant](std::stop_token stop) {
    return documents->generalDocuments(tenant, stop);
  };
  services.upload = [documents, tenant](const core::Bytes& pdf, std::stop_token stop) {
    documents->uploadAgreement(core::ByteView(pdf), tenant, stop);
  };
  services.download = [documents, tenant](const std::string& document, const std::string& attachment,
                                                    std::stop_token stop) {
    return documents->downloadDocument(tenant, document, attachment, stop);
  };
  services.admin = &start->workspace->model();
  services.texts = &start->workspace->texts();
  services.language = setup.language;
  services.tenantTitle = QString::fromStdString(tenantTitle(tenant.data));
  services.showFile = [](const QString& file) { rendering::UrlOpener::system().open(QUrl::fromLocalFile(file)); };
  return new AgreementModel(std::move(services), page);
}

QString AgreementPages::unavailable(QObject* admin) const {
  auto* workspace = qobject_cast<AdminWorkspace*>(admin);
  // Must work without a workspace too, as a failed cast is one reason for open to return null; the
  // text is then Dutch.
  const std::string language = workspace != nullptr ? workspace->setup().language : std::string("nl");
  return QString::fromStdString(adminText("FILE.UNAVAILABLE", language));
}

}  // namespace corvane::app::admin::agreements
