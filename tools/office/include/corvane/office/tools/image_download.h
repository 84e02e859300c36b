#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {
class HttpClient;
}

namespace corvane::office {

// The answer of one image request.
struct ImageFetchResponse {
  long status = 0;                      // 0 when the answer is not HTTP
  std::optional<std::string> location;  // raw "location" of a 3xx answer
  std::string body;                     // empty for a 3xx answer
};

// One request of the download routine; redirects come back as answers.
using ImageFetch = std::function<ImageFetchResponse(const std::string& url, std::stop_token stop)>;

// Looks a host name up and returns its numeric addresses (empty when the
// lookup fails).
using AddressResolver = std::function<std::vector<std::string>(const std::string& host)>;

// How one fetch may reach its server. Tests swap the resolver (to play a
// name that points elsewhere on its second lookup) and the address check.
struct ImageFetchSettings {
  AddressResolver resolve;  // empty: the system resolver
  std::function<bool(std::string_view address)> isRefused;  // empty: isPrivateAddress
  std::string schemes = "https";
};

// Downloads images for the image saving tool from https addresses on the
// internet, refusing anything that leads into the local network. Every
// refusal is a ToolsOfficeError with a fixed Dutch message; transport errors
// pass through.
class ImageDownload {
 public:
  static constexpr std::size_t maxImageBytes = 15u * 1024u * 1024u;
  static constexpr int maxRedirects = 3;

  // Parses and checks an address: https, a host, no user information.
  // Returns the URL in normalised form.
  static std::string validatedUrl(std::string_view text);
  // Refuses a URL whose host is "localhost" or a refused address literal.
  static void rejectLocalHost(const std::string& url);
  // True when `host` is an address literal in a refused range: loopback,
  // unspecified, private, shared, link-local, benchmarking, multicast and
  // reserved IPv4; IPv6 loopback, unique-local, link-local, site-local,
  // multicast, NAT64, 6to4, IPv4-compatible, and IPv4-mapped addresses whose
  // IPv4 part is refused.
  static bool isPrivateAddress(std::string_view host);
  // The system resolver's numeric addresses for `host`.
  static std::vector<std::string> resolveAddresses(const std::string& host);

  // Follows up to three redirects itself, checking each target again.
  static std::string download(std::string_view source, const ImageFetch& fetch,
                              std::stop_token stop = {});

  // One request without following redirects: resolves the host, refuses a
  // private address, and connects only to the addresses it checked, directly
  // (no proxy, which would do its own lookup).
  static ImageFetchResponse fetchOnce(core::HttpClient& client, const std::string& url,
                                      std::stop_token stop = {},
                                      const ImageFetchSettings& settings = {});
};

}  // namespace corvane::office
