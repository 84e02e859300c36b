/*
 * Holds the signed-in user's model for QML and builds from it, on request, a separate model for
 * central knowledge. That second model gets its services copied out of the first at the moment of
 * the call, so a model has to be set before; without one the caller gets null.
 */
#include "knowledge/knowledge_hub.h"

#include "knowledge/central_knowledge_model.h"
#include "ui/web_engine_context.h"

namespace corvane::knowledge {

KnowledgeHub& KnowledgeHub::shared() {
  static KnowledgeHub* hub = new KnowledgeHub;
  return *hub;
}

void KnowledgeHub::setModel(KnowledgeModel* model) {
  if (model_ == model) return;
  model_ = model;
  // model_ is a QPointer and already reads null when the workspace destroys the model; this signal
  // makes the bindings read it again.
  if (model != nullptr)
    connect(model, &QObject::destroyed, this, [this] { Q_EMIT modelChanged(); });
  Q_EMIT modelChanged();
}

QString KnowledgeHub::webViewSource() {
  app::prepareWebEngineContext();
  return QStringLiteral("qrc:/Corvane/Knowledge/KnowledgeWebView.qml");
}

QObject* KnowledgeHub::centralKnowledge(QObject* parent) { return centralKnowledgeOf(parent, QString()); }

QObject* KnowledgeHub::centralKnowledgeOf(QObject* parent, const QString& tenantKey) {
  KnowledgeModel* model = model_.data();
  if (model == nullptr) return nullptr;
  CentralKnowledgeModel::Services services;
  services.backend = model->services().backend;
  services.ownerSignedIn = model->services().ownerSignedIn;
  services.call = model->services().call;
  const std::string own = model->context().tenant.tenant;
  services.tenant = tenantKey.isEmpty() ? own : tenantKey.toStdString();
  services.adminOnly = services.tenant != own;
  services.temporaryFolder = model->services().temporaryFolder;
  services.schoolEdition = model->services().brand == foundation::DesktopBrand::school;
  // The guard lets the returned model outlive the one it was made from: errors then read as the
  // generic key.
  services.message = [guard = QPointer<KnowledgeModel>(model)](const std::exception_ptr& error) {
    return guard ? QString::fromStdString(guard->message(error)) : QStringLiteral("CHAT.GENERIC_ERROR");
  };
  return new CentralKnowledgeModel(std::move(services), parent);
}

}  // namespace corvane::knowledge
