#pragma once

#include <string>

namespace corvane::app::session::testing {

// Sends `request` as is to 127.0.0.1:port and returns every byte of the
// reply until the server closes. Empty when the connection is refused.
std::string rawExchange(int port, const std::string& request);
bool canConnect(int port);

}  // namespace corvane::app::session::testing
