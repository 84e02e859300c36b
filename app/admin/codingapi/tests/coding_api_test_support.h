#pragma once

#include <string>
#include <utility>

#include "admin/model/admin_types.h"

namespace corvane::app::admin::codingapi::fixtures {

// An account of the administration's list with only its id and e-mail.
inline AdminAccount account(std::string id, std::string email) {
  AdminAccount a;
  a.id = std::move(id);
  a.email = std::move(email);
  return a;
}

}  // namespace corvane::app::admin::codingapi::fixtures
