/*
 * Downloads a picture over https while refusing destinations on the local machine or network. The
 * path starts in download, which normalises the URL with validatedUrl, rejects literal local hosts
 * and then calls the supplied fetch once per hop, repeating both checks for each redirect target.
 * fetchOnce performs a single request: it resolves the host name, refuses it if one of the
 * addresses is local, and pins the connection to the addresses it checked. It never follows a
 * redirect itself but hands the Location back, so that the loop in download can judge the new URL
 * first. The size limit is applied to the declared length, to the data as it arrives and to the
 * finished body.
 */
#include "corvane/office/tools/image_download.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <memory>

#include "corvane/core/curl_library.h"
#include "corvane/core/http_client.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/package_parts.h"

namespace corvane::office {
namespace {

constexpr const char* invalidUrlMessage = "Ongeldige afbeeldings-URL.";
constexpr const char* httpsOnlyMessage =
    "Alleen https-afbeeldingen van het internet kunnen worden opgeslagen.";
constexpr const char* localNetworkMessage =
    "Afbeeldingen van het lokale netwerk kunnen niet worden opgeslagen.";
constexpr const char* tooLargeMessage = "De afbeelding is groter dan 15 MB.";
constexpr const char* downloadFailedMessage = "De afbeelding kon niet worden gedownload.";
constexpr const char* tooManyRedirectsMessage = "Te veel doorverwijzingen.";

// Lets unique_ptr release a URL handle on every way out, including the many throws below.
struct UrlDeleter {
  void operator()(CURLU* url) const { core::curlLibrary().urlCleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Owns a string that libcurl allocated, which has to go back through libcurl's own free. Do not
// copy an instance: both copies would free the same pointer.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { core::curlLibrary().free(text); }
};

// Copies one URL component out of the handle. A component that is absent, or a failing call, gives
// an empty optional, which lets validatedUrl test for a user or password by presence alone.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  CurlText value;
  if (core::curlLibrary().urlGet(url, which, &value.text, flags) != CURLUE_OK || value.text == nullptr) {
    return std::nullopt;
  }
  return std::string(value.text);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so a char with its high bit set has
  // to pass through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// libcurl returns an IPv6 host with its brackets, as in "[::1]", while inet_pton and the address
// checks need the bare "::1".
std::string stripBrackets(std::string host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.erase(0, 1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.pop_back();
  return host;
}

// The host of a URL that validatedUrl accepted, without brackets.
std::string hostOf(const std::string& url) {
  UrlHandle handle(core::curlLibrary().url());
  if (!handle || core::curlLibrary().urlSet(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    throw ToolsOfficeError(invalidUrlMessage);
  }
  return stripBrackets(part(handle.get(), CURLUPART_HOST).value_or(""));
}

// Only the first two numbers decide (a larger number is not an address the
// connection would use as written; the resolver's answer is checked anyway).
bool refusedIpv4(unsigned long a, unsigned long b) {
  return a == 0 || a == 10 || a == 127 || a >= 224 || (a == 100 && b >= 64 && b <= 127) ||
         (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 192 && (b == 168 || b == 0)) || (a == 198 && (b == 18 || b == 19));
}

// Four decimal pieces (empty pieces dropped); numbers above 255 are not an
// address the resolver would take as given, but the first two still decide.
std::optional<std::array<unsigned long, 4>> dottedDecimal(std::string_view text) {
  std::array<unsigned long, 4> pieces{};
  std::size_t count = 0;
  std::size_t start = 0;
  // The bound is <= so that text after the last dot is still looked at; once end equals the size,
  // start becomes size + 1 and the loop ends. "10.0.0.1." yields four pieces because the empty
  // last one is dropped, while "10.1" yields two and is no address here.
  while (start <= text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      if (count == 4) return std::nullopt;
      unsigned long value = 0;
      const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      // The piece must be consumed completely. In "7f" the parser stops at the f, so the text
      // counts as a name and not as an address.
      if (ec != std::errc() || ptr != piece.data() + piece.size()) return std::nullopt;
      pieces[count++] = value;
    }
    start = end + 1;
  }
  if (count != 4) return std::nullopt;
  return pieces;
}

bool refusedIpv6(const std::array<std::uint8_t, 16>& a) {
  const auto zeros = [&](std::size_t from, std::size_t to) {
    return std::all_of(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(to),
                       [](std::uint8_t byte) { return byte == 0; });
  };
  // ::/96 holds ::, ::1 and the IPv4-compatible form, none of which is a
  // public destination.
  if (zeros(0, 12)) return true;
  // IPv4-mapped, in whatever spelling: judged by its IPv4 part.
  if (zeros(0, 10) && a[10] == 0xff && a[11] == 0xff) return refusedIpv4(a[12], a[13]);
  if (a[0] == 0xff) return true;                                     // multicast
  // The mask clears the lowest bit, so 0xfc and 0xfd both match.
  if ((a[0] & 0xfe) == 0xfc) return true;                            // unique local fc00::/7
  // Only the top two bits of the second byte count: 0x80 to 0xbf match here, and 0xc0 to 0xff in
  // the next test.
  if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;            // link-local fe80::/10
  if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0) return true;            // site-local fec0::/10
  // These addresses carry an IPv4 address in the bytes after the prefix. The whole range is
  // refused without looking at that part.
  if (a[0] == 0x20 && a[1] == 0x02) return true;                     // 6to4 2002::/16
  // NAT64 64:ff9b::/96 reaches any IPv4 address through a translator.
  if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && zeros(4, 12)) return true;
  return false;
}

std::vector<std::string> systemResolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo may list the same address once for each type it supports.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  // A failed lookup gives an empty list, not an exception; fetchOnce treats an empty list as a
  // refusal.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return {};
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(results, &freeaddrinfo);
  std::vector<std::string> addresses;
  for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
    std::array<char, 1025> text{};
    // NI_NUMERICHOST asks for the address as text, without a reverse name lookup. The text can
    // include a zone, which isPrivateAddress cuts off.
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text.data(), text.size(), nullptr, 0,
                    NI_NUMERICHOST) != 0) {
      continue;
    }
    std::string address(text.data());
    // Drops repeated addresses but keeps the resolver's order, which is also the order in the
    // pinned entry.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

// The whole 3xx range counts, so a 304 does as well; without a Location, download turns that into
// a failure.
bool isRedirect(long status) { return status >= 300 && status <= 399; }

}  // namespace

// Returns the URL as libcurl puts it together from the parsed components. Callers must go on with
// this result and not with their own text, so that the URL requested is the one that was checked.
std::string ImageDownload::validatedUrl(std::string_view text) {
  UrlHandle handle(core::curlLibrary().url());
  if (!handle) throw std::bad_alloc();
  const std::string owned(text);
  // c_str() would end at an embedded NUL, and libcurl would then judge a shorter text than the
  // caller passed. CURLU_NON_SUPPORT_SCHEME lets unknown schemes parse, so they get the https-only
  // message below instead of "invalid URL".
  if (owned.find('\0') != std::string::npos ||
      core::curlLibrary().urlSet(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK) {
    throw ToolsOfficeError(invalidUrlMessage);
  }
  const std::string scheme = lower(part(handle.get(), CURLUPART_SCHEME).value_or(""));
  const bool hasUser = part(handle.get(), CURLUPART_USER).has_value();
  const bool hasPassword = part(handle.get(), CURLUPART_PASSWORD).has_value();
  const std::string host = part(handle.get(), CURLUPART_HOST).value_or("");
  if (scheme != "https" || hasUser || hasPassword || host.empty()) {
    throw ToolsOfficeError(httpsOnlyMessage);
  }
  const auto url = part(handle.get(), CURLUPART_URL);
  if (!url) throw ToolsOfficeError(invalidUrlMessage);
  return *url;
}

// Looks at the host as written and resolves nothing. A name that leads to a local address is
// caught later, in fetchOnce.
void ImageDownload::rejectLocalHost(const std::string& url) {
  const std::string host = hostOf(url);
  if (isPrivateAddress(host) || lower(host) == "localhost") {
    throw ToolsOfficeError(localNetworkMessage);
  }
}

// A colon marks the IPv6 branch, since the host comes without a port. False means "not a literal
// address in a refused range"; an ordinary host name gets false too, so names need their resolved
// addresses tested as well.
bool ImageDownload::isPrivateAddress(std::string_view host) {
  std::string text = lower(host);
  if (text.find(':') != std::string::npos) {
    // A zone ("fe80::1%eth0") names a local interface; the address decides.
    if (const auto zone = text.find('%'); zone != std::string::npos) text.erase(zone);
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return refusedIpv6(bytes);
    // Not a valid literal: refuse what only a local prefix could mean.
    return text == "::" || text == "::1" || text.starts_with("fc") || text.starts_with("fd") ||
           text.starts_with("fe8") || text.starts_with("fe9") || text.starts_with("fea") ||
           text.starts_with("feb") || text.starts_with("ff");
  }
  if (const auto pieces = dottedDecimal(text)) {
    return refusedIpv4((*pieces)[0], (*pieces)[1]);
  }
  return false;
}

std::vector<std::string> ImageDownload::resolveAddresses(const std::string& host) {
  return systemResolve(host);
}

std::string ImageDownload::download(std::string_view source, const ImageFetch& fetch,
                                    std::stop_token stop) {
  std::string current = validatedUrl(source);
  rejectLocalHost(current);
  // Counts redirects already followed. If maxRedirects were 3, three redirects would be followed
  // and the fourth would throw, after at most four fetches.
  int hops = 0;
  while (true) {
    ImageFetchResponse response = fetch(current, stop);
    if (isRedirect(response.status)) {
      if (!response.location) throw ToolsOfficeError(downloadFailedMessage);
      UrlHandle handle(core::curlLibrary().url());
      if (!handle) throw std::bad_alloc();
      // Setting the current URL first and the Location second makes libcurl resolve a relative
      // target: from /a/b.png, the Location c.png becomes /a/c.png on the same host.
      if (core::curlLibrary().urlSet(handle.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
          response.location->find('\0') != std::string::npos ||
          core::curlLibrary().urlSet(handle.get(), CURLUPART_URL, response.location->c_str(),
                       CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        throw ToolsOfficeError(downloadFailedMessage);
      }
      const auto absolute = part(handle.get(), CURLUPART_URL);
      if (!absolute) throw ToolsOfficeError(downloadFailedMessage);
      // The target goes through the same two checks as the first URL before it is fetched, so a
      // redirect to http or to a local address ends the download. This comes before the hop count,
      // so a bad target is reported as such even at the limit.
      current = validatedUrl(*absolute);
      rejectLocalHost(current);
      if (hops == maxRedirects) throw ToolsOfficeError(tooManyRedirectsMessage);
      ++hops;
      continue;
    }
    if (response.status >= 200 && response.status <= 299) {
      // fetch is supplied by the caller and need not be fetchOnce, so the size is checked here as
      // well.
      if (response.body.size() > maxImageBytes) throw ToolsOfficeError(tooLargeMessage);
      return std::move(response.body);
    }
    throw ToolsOfficeError("De afbeelding kon niet worden gedownload (" +
                           std::to_string(response.status) + ").");
  }
}

ImageFetchResponse ImageDownload::fetchOnce(core::HttpClient& client, const std::string& url,
                                            std::stop_token stop,
                                            const ImageFetchSettings& settings) {
  UrlHandle handle(core::curlLibrary().url());
  if (!handle) throw std::bad_alloc();
  if (core::curlLibrary().urlSet(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    throw ToolsOfficeError(invalidUrlMessage);
  }
  // Both forms are needed: the bracketed host goes into the pinned entry, the bare one to the
  // address checks and the resolver.
  const std::string rawHost = part(handle.get(), CURLUPART_HOST).value_or("");
  const std::string host = stripBrackets(rawHost);
  // A replacement from the settings is used for the host and for each resolved address alike;
  // without one, isPrivateAddress decides.
  const auto refused = [&](std::string_view address) {
    return settings.isRefused ? settings.isRefused(address) : isPrivateAddress(address);
  };
  if (host.empty() || refused(host)) throw ToolsOfficeError(localNetworkMessage);

  core::HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.headers = {{"Accept", "image/*"}, {"User-Agent", std::string(applicationName()) + "-Desktop"}};
  request.timeout = std::chrono::seconds(20);
  request.connectTimeout = std::chrono::seconds(20);
  // One byte above the limit, so a picture of exactly maxImageBytes still passes and the first
  // surplus byte can be noticed.
  request.maxStreamBytes = maxImageBytes + 1;
  request.maxErrorBodyBytes = 4096;
  // A proxy would look up the name and connect by itself, so the pinned addresses would have no
  // effect.
  request.useProxy = false;
  request.allowedSchemes = settings.schemes;

  // The parsed bytes are not used further; only the success of inet_pton matters. A literal
  // address was already judged above and needs neither resolver nor pin.
  std::array<std::uint8_t, 16> literal{};
  const bool isLiteral = inet_pton(AF_INET, host.c_str(), literal.data()) == 1 ||
                         inet_pton(AF_INET6, host.c_str(), literal.data()) == 1;
  if (!isLiteral) {
    const std::vector<std::string> addresses =
        settings.resolve ? settings.resolve(host) : systemResolve(host);
    // One refused address refuses the whole host, because the connection may go to whichever of
    // the listed addresses works.
    if (addresses.empty() ||
        std::any_of(addresses.begin(), addresses.end(),
                    [&](const std::string& address) { return refused(address); })) {
      throw ToolsOfficeError(localNetworkMessage);
    }
    // The connection goes only to the addresses just checked: libcurl does
    // not ask the resolver again, so a name that changes its answer between
    // the check and the connect cannot lead anywhere else.
    const std::string port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("443");
    // Builds libcurl's resolve format, host:port:address,address. A host "pics" with an IPv4
    // address A and an IPv6 address B becomes "pics:443:A,[B]"; the brackets keep the colons of B
    // apart from the separators.
    std::string entry = rawHost + ":" + port + ":";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      if (i > 0) entry += ',';
      const bool v6 = addresses[i].find(':') != std::string::npos;
      entry += v6 ? "[" + addresses[i] + "]" : addresses[i];
    }
    request.pinnedAddresses.push_back(std::move(entry));
  }

  ImageFetchResponse result;
  // Shared by both callbacks and the code after the transfer, which is where a stop requested by
  // onData becomes the size message.
  bool tooLarge = false;
  core::HttpBodySink sink;
  sink.onHead = [&](const core::HttpResponse& head) {
    if (const auto length = head.header("Content-Length")) {
      std::uint64_t declared = 0;
      const auto [ptr, ec] =
          std::from_chars(length->data(), length->data() + length->size(), declared);
      // A length that is not a plain number, such as "12x", is ignored and the count in onData
      // decides. A number too big for 64 bits is certainly over the limit, so it counts as too
      // large.
      if ((ec == std::errc() && ptr == length->data() + length->size() &&
           declared > maxImageBytes) ||
          ec == std::errc::result_out_of_range) {
        tooLarge = true;
      }
    }
    // Ends the transfer before any body is read; a redirect's body is never
    // read, so its declared length does not matter.
    if (tooLarge && !isRedirect(head.status)) throw ToolsOfficeError(tooLargeMessage);
    // Matters for a redirect with a large declared length: a flag left set would make onData stop
    // the transfer.
    tooLarge = false;
  };
  sink.onData = [&](std::string_view chunk) {
    if (tooLarge) return false;
    // The sum is tested before appending, so the collected body never grows past the limit.
    if (result.body.size() + chunk.size() > maxImageBytes) {
      tooLarge = true;
      result.body.clear();
      return false;
    }
    result.body.append(chunk);
    return true;
  };
  core::HttpResponse head;
  try {
    head = client.stream(request, sink, stop);
  } catch (const core::HttpError& error) {
    // The client's own limit can be hit as well; it gets the same message as the other size
    // checks. Other transport errors pass on unchanged.
    if (error.code() == core::HttpErrorCode::responseTooLarge) {
      throw ToolsOfficeError(tooLargeMessage);
    }
    throw;
  }
  result.status = head.status;
  // Has to come before the size and status handling below: download needs just the status and the
  // Location of a redirect.
  if (isRedirect(head.status)) {
    result.location = head.header("Location");
    result.body.clear();
    return result;
  }
  if (tooLarge) throw ToolsOfficeError(tooLargeMessage);
  // For a failed status the body is taken from the response the client returned, replacing what
  // onData collected.
  if (!head.ok()) result.body = head.body;
  return result;
}

}  // namespace corvane::office
