#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// The Google connector types, withheld from organisations without a Google
// Workspace domain.
const std::set<std::string, std::less<>>& googleConnectorTypes();

// An organisation's connector record as a remote server entry; none for a
// disabled or stdio record, a missing or unsafe connector id, or an id seen
// before in this run (`seen` collects them).
std::optional<core::JSONValue> organizationConnectorEntry(const core::JSONValue& record,
                                                          std::set<std::string, std::less<>>& seen);

// The list without the Google types unless the tenant record names a
// Google Workspace domain.
std::vector<std::string> filterGoogleConnectors(const std::vector<std::string>& types,
                                                const std::optional<core::JSONValue>& tenant);

// A Boolean, or the words "toegestaan" / "niet-toegestaan"; else `fallback`.
bool permissionFlag(const core::JSONValue* value, bool fallback);

// A server address the app may connect to: https with a host, no user
// information and no fragment; plain http only to this computer itself
// ("localhost", "127.0.0.1", "[::1]"), where nothing crosses a network.
struct RemoteURL {
  std::string url;  // as parsed, normalised by the URL parser
  std::string host;
  friend bool operator==(const RemoteURL&, const RemoteURL&) = default;
};
std::optional<RemoteURL> secureRemoteURL(std::string_view text);

}  // namespace corvane::chatmodel
