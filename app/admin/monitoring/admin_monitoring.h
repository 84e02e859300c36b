#pragma once

class QObject;

namespace corvane::app::admin {
class AdminWorkspace;
}

namespace corvane::app::monitoring {

// The monitoring screens inside the administration, of the tenant
// `workspace` works on (the one a platform administrator switched to).
// Every request goes through the administration's guarded invoker
// (callMonitoringFunction: the guard at the teachers' level before and
// after the call, the tenant's payload); a change of alerts (one or many)
// runs in the administration's operation frame: busy claimed and its
// messages cleared before anything is sent (nothing is sent while another
// administration operation runs), busy given back on the job's thread
// however the change ends. A failure's text stays the screen's own (the
// alerts screen shows it in its error dialog, not in the administration's
// message bar). Each returns a new model owned by `parent`.

// The AI alerts; an alerted chat is read after its alert is read again
// through the invoker, and the access is checked once more when it is in.
QObject* makeAdministrationAlerts(admin::AdminWorkspace& workspace, QObject* parent);
// The weekly reports of every group, first at the level of the schools.
QObject* makeAdministrationReports(admin::AdminWorkspace& workspace, QObject* parent);

}  // namespace corvane::app::monitoring
