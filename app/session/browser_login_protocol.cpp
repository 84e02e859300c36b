/*
 * Builds and checks the texts of a browser sign-in: random tokens, the challenge, the page address
 * and the answer to the request that comes back. A normalised origin goes into the page address
 * with the port, state and challenge; decide() later judges the returning request, and reply()
 * turns its status and location into bytes. No state is kept here and no socket touched, so the
 * caller must hold the state and verifier between the two steps.
 */
#include "session/browser_login_protocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "corvane/core/base64.h"
#include "corvane/core/error.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/sha.h"
#include "session/text_rules.h"

namespace corvane::app::session::browser_login {
namespace {

// Replaces the two Base64 characters that have a meaning of their own in addresses and drops the
// padding: "a+b/c=" becomes "a-b_c".
std::string urlSafe(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '+') out += '-';
    else if (c == '/') out += '_';
    else if (c != '=') out += c;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Gives -1 for anything but a hex digit, which tells percentDecode to leave the '%' as it stands.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isSchemeChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '.' || c == '-'; }

// The views point into the text given to splitOrigin and are valid no longer than it. The port
// holds the digits without the colon.
struct OriginParts {
  std::string_view scheme;
  std::string_view host;
  std::optional<std::string_view> port;
};

// Wraps the port so that two results stay apart: an acceptable rest without a port, and a rest
// that is refused, where the outer optional is empty.
struct AfterHost {
  std::optional<std::string_view> port;
};

// What may follow the host: an optional ":digits" port, then nothing or a
// path, query or fragment without a line break.
std::optional<AfterHost> readAfterHost(std::string_view rest) {
  AfterHost after;
  if (!rest.empty() && rest.front() == ':') {
    std::size_t end = 1;
    while (end < rest.size() && isAsciiDigit(rest[end])) ++end;
    // A colon without digits is not consumed, so "host:" and "host:abc" are refused below, where a
    // ':' is no valid start.
    if (end > 1) {
      after.port = rest.substr(1, end - 1);
      rest.remove_prefix(end);
    }
  }
  if (rest.empty()) return after;
  if (rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  if (rest.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return after;
}

// Splits "scheme://host[:port][/...]" in one pass; the address comes from
// outside and may be of any length. A bracketed host is tried first, then a
// host that runs to the first '/', '?', '#' or ':'.
std::optional<OriginParts> splitOrigin(std::string_view origin) {
  if (origin.empty() || !isAsciiLetter(origin.front())) return std::nullopt;
  std::size_t schemeEnd = 1;
  while (schemeEnd < origin.size() && isSchemeChar(origin[schemeEnd])) ++schemeEnd;
  // With nothing after the scheme, substr gives an empty view, so a bare "https" is refused
  // without an exception.
  if (origin.substr(schemeEnd, 3) != "://") return std::nullopt;
  const std::string_view rest = origin.substr(schemeEnd + 3);
  const std::string_view scheme = origin.substr(0, schemeEnd);
  if (!rest.empty() && rest.front() == '[') {
    // Colons inside brackets belong to the host: "[::1]:8080" gives host "[::1]" and port "8080".
    // The general rule below would cut at the first colon and leave "[" as the host.
    const std::size_t close = rest.find(']');
    if (close != std::string_view::npos) {
      if (const auto after = readAfterHost(rest.substr(close + 1)))
        return OriginParts{scheme, rest.substr(0, close + 1), after->port};
    }
  }
  // std::min turns npos, for an address without any of these characters, into the length of the
  // whole rest.
  const std::string_view host = rest.substr(0, std::min(rest.find_first_of("/?#:"), rest.size()));
  if (const auto after = readAfterHost(rest.substr(host.size()))) return OriginParts{scheme, host, after->port};
  return std::nullopt;
}

}  // namespace

std::string randomToken() {
  std::uint8_t bytes[32];
  // Throws rather than going on with a token that could be predicted.
  if (!core::fillSecureRandom(bytes)) throw Error("no secure random bytes available");
  // 32 bytes make ten groups of three, 40 characters, and two bytes over, which make three
  // characters and one '='; without it 43 remain, the length isValidCode asks for.
  return urlSafe(core::base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

std::string codeChallenge(std::string_view verifier) {
  // The digest is taken over the verifier's text, not over the random bytes it encodes; whoever
  // checks the challenge must hash the same characters.
  const auto digest = core::sha256(verifier);
  return urlSafe(core::base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())));
}

std::optional<std::string> normalizedOrigin(std::string_view origin) {
  const auto parts = splitOrigin(origin);
  if (!parts) return std::nullopt;
  const std::string scheme = lower(parts->scheme);
  const std::string host(parts->host);
  if (host.empty()) return std::nullopt;
  // The brackets come off for the comparison with "::1" alone; the result is built from `host`,
  // which keeps them.
  std::string bareHost = host;
  if (bareHost.size() >= 2 && bareHost.front() == '[' && bareHost.back() == ']')
    bareHost = bareHost.substr(1, bareHost.size() - 2);
  const std::string lowerHost = lower(bareHost);
  if (scheme == "http") {
    if (lowerHost != "localhost" && lowerHost != "127.0.0.1" && lowerHost != "::1") return std::nullopt;
  } else if (scheme != "https") {
    return std::nullopt;
  }
  std::string out = scheme + "://" + host;
  if (parts->port) {
    // The digits come from outside: a port past the 16-bit range is no
    // address, however many digits it has.
    unsigned long port = 0;
    const auto [end, error] = std::from_chars(parts->port->data(), parts->port->data() + parts->port->size(), port);
    if (error != std::errc() || end != parts->port->data() + parts->port->size() || port > 65535) return std::nullopt;
    out += ":" + std::to_string(port);
  }
  return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) noexcept {
  // Refusing empty texts keeps a request without a state from matching an expected state that is
  // empty.
  if (a.size() != b.size() || a.empty()) return false;
  // Differences are gathered instead of returned at the first one, so the time taken does not tell
  // how many leading characters were right.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return difference == 0;
}

bool isValidCode(std::string_view code) {
  // Checks the shape alone: the length of 32 bytes in unpadded Base64, in the URL-safe alphabet.
  if (code.size() != 43) return false;
  return std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string percentEncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that c >> 4 stays within 0 to 15 for bytes above 127: the UTF-8 bytes of
  // "é" become "%C3%A9".
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two hex digits after it, otherwise it is kept as text: "%41" becomes "A", while
    // "%4" and "%zz" stay as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::string> queryItem(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  // `<=` lets an empty query, or the empty item after a closing '&', have its turn; substr accepts
  // a start equal to the size.
  while (start <= query.size()) {
    const auto end = query.find('&', start);
    const std::string_view item = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto equals = item.find('=');
    // Split first, decoded after, so an encoded '&' or '=' stays part of its value. An item
    // without '=' is all key, and its value is empty rather than absent.
    const std::string key = percentDecode(item.substr(0, equals));
    if (key == name) return equals == std::string_view::npos ? std::string() : percentDecode(item.substr(equals + 1));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::string signInPageURL(std::string_view origin, int port, std::string_view state, std::string_view challenge,
                          const std::optional<std::string>& tenant, std::string_view secret) {
  // The origin goes in as it stands, so it must already be normalised; state, challenge, tenant
  // and secret are encoded.
  std::string url = std::string(origin) + "/desktop-koppelen?port=" + std::to_string(port) +
                    "&state=" + percentEncodeQueryValue(state) + "&challenge=" + percentEncodeQueryValue(challenge);
  if (tenant) {
    const std::string trimmed = trimmedBlanks(*tenant);
    if (!trimmed.empty()) url += "&tenant=" + percentEncodeQueryValue(trimmed);
  }
  if (!secret.empty()) url += "&secret=" + percentEncodeQueryValue(secret);
  return url;
}

std::string reply(Status status, std::string_view location) {
  std::string out = "HTTP/1.1 ";
  switch (status) {
    case Status::found: out += "302 Found"; break;
    case Status::badRequest: out += "400 Bad Request"; break;
    case Status::notFound: out += "404 Not Found"; break;
  }
  out += "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n";
  if (status == Status::found) {
    out += "Location: ";
    out += location;
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

Decision decide(std::string_view request, const std::optional<std::string>& expectedState, std::string_view origin) {
  // Starts as "not found" with the wait going on, which is what the early returns below hand back.
  Decision decision;
  const auto lineEnd = request.find("\r\n");
  const std::string_view line = request.substr(0, lineEnd);
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  // Splits the request line at blanks, and runs of blanks leave no empty pieces. Without a line
  // end the whole request counts as the line.
  while (at < line.size()) {
    const auto blank = line.find(' ', at);
    const auto piece = line.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
    if (!piece.empty()) pieces.push_back(piece);
    if (blank == std::string_view::npos) break;
    at = blank + 1;
  }
  if (pieces.size() < 2 || pieces[0] != "GET") return decision;
  const std::string_view target = pieces[1];
  if (target.empty() || target.front() != '/') return decision;
  const auto fragment = target.find('#');
  const std::string_view withoutFragment = target.substr(0, fragment);
  const auto question = withoutFragment.find('?');
  // Decoded before it is compared, so "/%63allback" is the callback path too.
  const std::string path = percentDecode(withoutFragment.substr(0, question));
  if (path != "/callback") return decision;
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : withoutFragment.substr(question + 1);
  const std::string state = queryItem(query, "state").value_or("");
  // A missing or wrong state is answered with 400 and endsWait stays false, so a stray request
  // cannot end a wait that is not its own.
  if (!expectedState || !constantTimeEquals(state, *expectedState)) {
    decision.status = Status::badRequest;
    return decision;
  }
  const std::string code = queryItem(query, "code").value_or("");
  // With the right state the wait ends either way: a missing or misshapen code counts as
  // cancelled, and the browser is told so in the address.
  const bool valid = isValidCode(code);
  decision.status = Status::found;
  decision.location = std::string(origin) + "/desktop-koppelen?status=" + (valid ? "done" : "cancelled");
  if (valid) decision.code = code;
  decision.endsWait = true;
  return decision;
}

}  // namespace corvane::app::session::browser_login
