// Recognition and normalisation of loopback addresses.
#include <algorithm>

#include "corvane/commands/command_request.h"
#include "corvane/commands/command_rules.h"
#include "path_and_text.h"

namespace corvane::commands {

namespace {

// Scheme and host keep the case they were typed in, so callers lower them before comparing or
// writing.
struct Url {
  std::string scheme;
  std::string user;  // everything before "@" in the authority
  bool hasUser = false;
  std::string host;
  std::optional<std::string> port;
  std::string rest;  // path, query and fragment
};

using detail::lower;

std::optional<Url> parse(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Url u;
  u.scheme = std::string(text.substr(0, colon));
  for (char c : u.scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  std::string_view after = text.substr(colon + 3);
  // The authority is cut off first, so an "@" or ":" in the path or query is never taken for a
  // user or port.
  const auto end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  u.rest = end == std::string_view::npos ? "" : std::string(after.substr(end));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    u.hasUser = true;
    u.user = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  // A bracketed IPv6 host keeps its brackets, and the colons inside them are not searched for a
  // port: "[::1]:80" gives "[::1]" and "80".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    u.host = std::string(authority.substr(0, close + 1));
    authority = authority.substr(close + 1);
    if (!authority.empty()) {
      if (authority.front() != ':') return std::nullopt;
      u.port = std::string(authority.substr(1));
    }
  } else {
    const auto portColon = authority.rfind(':');
    u.host = std::string(authority.substr(0, portColon));
    if (portColon != std::string_view::npos) u.port = std::string(authority.substr(portColon + 1));
  }
  // A colon with nothing after it fails the whole parse, so a port that is set holds one to five
  // digits.
  if (u.port) {
    if (u.port->empty() || u.port->size() > 5 ||
        !std::all_of(u.port->begin(), u.port->end(), [](unsigned char c) { return std::isdigit(c); })) {
      return std::nullopt;
    }
  }
  for (char c : u.host) {
    if (std::isspace(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return u;
}

bool localHost(const std::string& host) {
  const std::string h = lower(host);
  return h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "[::1]";
}

bool webScheme(const std::string& scheme) {
  const std::string s = lower(scheme);
  return s == "http" || s == "https";
}

// The scheme is compared as given, so it must already be lower case.
bool defaultPort(const std::string& scheme, const std::optional<std::string>& port) {
  return port && ((scheme == "http" && *port == "80") || (scheme == "https" && *port == "443"));
}

// The user is not written. The path gets a leading slash where it lacks one: an empty rest becomes
// "/", and "?q" becomes "/?q".
std::string write(const Url& u) {
  std::string out = u.scheme + "://" + u.host;
  if (u.port) out += ":" + *u.port;
  out += u.rest.empty() || u.rest.front() != '/' ? "/" + u.rest : u.rest;
  return out;
}

}  // namespace

std::optional<std::string> LocalURL::fromOutput(std::string_view text) {
  static const Pattern address(
      "\\bhttps?:\\/\\/(?:localhost|127\\.0\\.0\\.1|0\\.0\\.0\\.0|\\[::1?\\])(?::\\d{2,5})?(?:\\/[^\\s'\"<>]*)?", true);
  static const Pattern trailing("[).,;:]+$");
  static const Pattern wildcard("\\/\\/(?:0\\.0\\.0\\.0|\\[::\\])");
  auto found = address.firstMatch(text);
  if (!found) return std::nullopt;
  // The path part of the pattern also takes in punctuation of the surrounding sentence, so it is
  // stripped from the end.
  std::string match = trailing.removeAll(*found);
  // A wildcard address says where a server listens; localhost is a name a client can open, and one
  // that localHost accepts.
  match = wildcard.replaceAll(match, "//localhost");
  auto u = parse(match);
  if (!u || u->host.empty()) return std::nullopt;
  u->scheme = lower(u->scheme);
  u->host = lower(u->host);
  if (defaultPort(u->scheme, u->port)) u->port.reset();
  return write(*u);
}

std::optional<std::string> LocalURL::normalized(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  auto u = parse(text);
  if (!u || !webScheme(u->scheme) || !localHost(u->host) || u->hasUser) return std::nullopt;
  u->scheme = lower(u->scheme);
  u->host = lower(u->host);
  return write(*u);
}

bool LocalURL::isLocal(const std::optional<std::string>& text) {
  if (!text) return false;
  const auto u = parse(*text);
  return u && webScheme(u->scheme) && localHost(u->host);
}

std::optional<std::string> LocalURL::origin(std::string_view text) {
  const auto u = parse(text);
  if (!u || u->host.empty()) return std::nullopt;
  const std::string scheme = lower(u->scheme);
  std::string host = lower(u->host);
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string out = scheme + "://" + host;
  if (u->port && !defaultPort(scheme, u->port)) out += ":" + *u->port;
  return out;
}

}  // namespace corvane::commands
