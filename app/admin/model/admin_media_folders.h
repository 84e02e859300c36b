#pragma once

#include <stop_token>

namespace corvane::app::admin {

class NativeAdminModel;

// The media folders of the signed-in administrator in the platform's
// database: the tenant's under the root and the administrator's own under
// it, made in one transaction where missing (existing ones stay as they
// are), the access guard passed inside it. Uploads and template files are
// stored under them.
void ensureAdminMediaFolders(NativeAdminModel& model, std::stop_token stop = {});

}  // namespace corvane::app::admin
