#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::app::admin::agreements {

// Makes the agreement page's model for a tenant the environments screen
// shows: the views call it by name (AgreementPages.open) with the
// administration workspace, so the tenants area needs no part of this one.
class AgreementPages final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit AgreementPages(QObject* parent = nullptr) : QObject(parent) {}

  // The model of the agreement of the tenant record `tenantID`, owned by
  // `page`; null when `admin` is no workspace, the user may not open the
  // tenant administration or the tenant is not among its records.
  Q_INVOKABLE QObject* open(QObject* admin, const QString& tenantID, QObject* page) const;
  // The line the page shows when no model can be made for it.
  Q_INVOKABLE QString unavailable(QObject* admin) const;
};

}  // namespace corvane::app::admin::agreements
