/*
 * Builds the identifiers of an account and converts account and chat scopes to and from JSON. A
 * thread id carries a short hash of locale and uid in place of the two texts, while the
 * environment and chat id stay readable in it.
 */
#include "corvane/agent/runtime/account_scope.h"

#include "../json_read.h"
#include "corvane/core/sha.h"

namespace corvane::agent {

using core::JSONValue;

std::string AccountScope::identityHash() const {
  std::string material = locale.empty() ? std::string("default") : locale;
  // The NUL keeps the parts apart: without it, locale "en" with uid "abc" and locale "ena" with
  // uid "bc" would hash alike.
  material.push_back('\0');
  material += uid.empty() ? std::string("anonymous") : uid;
  return core::sha256Hex(material).substr(0, 16);
}

std::string AccountScope::threadID(const std::string& chatId) const {
  const std::string environment = env.empty() ? std::string("production") : env;
  return "desktop:" + environment + ":" + identityHash() + ":" + chatId;
}

JSONValue AccountScope::toJSON() const {
  return JSONValue::object({{"uid", uid}, {"locale", locale}, {"env", env}});
}

AccountScope AccountScope::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "AccountScope");
  return AccountScope{r.string("uid"), r.string("locale"), r.string("env")};
}

JSONValue ChatScope::toJSON() const {
  return JSONValue::object({{"account", account.toJSON()}, {"chatId", chatId}});
}

ChatScope ChatScope::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "ChatScope");
  return ChatScope{AccountScope::fromJSON(r.value("account")), r.string("chatId")};
}

}  // namespace corvane::agent
