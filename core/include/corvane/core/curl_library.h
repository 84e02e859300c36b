#pragma once

#include <curl/curl.h>

#include <string>

namespace corvane::core {

// The libcurl functions this codebase calls, bound from the library loaded
// on first use (an HTTP request or a URL to parse): libcurl and its TLS,
// LDAP, Kerberos and SSH libraries would cost every start milliseconds to
// bind, also in runs that never go online. Only the headers are a build
// dependency. Each pointer is libcurl's own function, called exactly as it
// would be (curl_easy_setopt and curl_easy_getinfo keep their variadic
// argument as libcurl reads it).
struct CurlLibrary {
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_version_info) versionInfo = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_multi_init) multiInit = nullptr;
  decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&::curl_multi_perform) multiPerform = nullptr;
  decltype(&::curl_multi_poll) multiPoll = nullptr;
  decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
  decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&::curl_slist_append) slistAppend = nullptr;
  decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) urlCleanup = nullptr;
  decltype(&::curl_url_set) urlSet = nullptr;
  decltype(&::curl_url_get) urlGet = nullptr;
};

// The versioned name libcurl is loaded by ("libcurl.so.4": its interface
// since 2006, the one our headers describe).
inline constexpr const char* kCurlSoname = "libcurl.so.4";

// The process's libcurl, loaded and initialised (curl_global_init) on the
// first call from any thread, once. When it cannot be, every call throws
// HttpError (transport) whose message says that and why: to the callers it
// is a request that failed.
const CurlLibrary& curlLibrary();

// Loads and initialises the library of that name, what curlLibrary() does
// with kCurlSoname; throws LibraryUnavailable naming it and the reason (not
// found, not libcurl, older than the headers we were built with).
CurlLibrary loadCurlLibrary(const std::string& soname);

// Released builds remove SSLKEYLOGFILE from the environment (it would make
// the TLS layer write every session's secrets to a file). Done by the loader
// before libcurl starts, and by HttpClient when it is made, which is usually
// before other threads read the environment.
void dropTlsKeyLogVariable();

}  // namespace corvane::core
