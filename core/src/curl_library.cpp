#include "corvane/core/curl_library.h"

#include <stdlib.h>

#include "corvane/core/http_client.h"
#include "corvane/core/shared_library.h"

namespace corvane::core {

void dropTlsKeyLogVariable() {
#ifdef NDEBUG
  // With SSLKEYLOGFILE set, the TLS layer appends every session's secrets
  // to that file (created with the umask's loose mode) from the moment it
  // is initialised: anyone who can read it can read all traffic. That is a
  // debugging aid only; released builds drop it before libcurl reads it.
  if (::getenv("SSLKEYLOGFILE") != nullptr) ::unsetenv("SSLKEYLOGFILE");
#endif
}

CurlLibrary loadCurlLibrary(const std::string& soname) {
  const auto library = SharedLibrary::open(soname);
  CurlLibrary c;
  library.bind("curl_global_init", c.globalInit);
  library.bind("curl_version_info", c.versionInfo);
  library.bind("curl_free", c.free);
  library.bind("curl_easy_init", c.easyInit);
  library.bind("curl_easy_cleanup", c.easyCleanup);
  library.bind("curl_easy_setopt", c.easySetopt);
  library.bind("curl_easy_getinfo", c.easyGetinfo);
  library.bind("curl_easy_strerror", c.easyStrerror);
  library.bind("curl_multi_init", c.multiInit);
  library.bind("curl_multi_cleanup", c.multiCleanup);
  library.bind("curl_multi_add_handle", c.multiAddHandle);
  library.bind("curl_multi_remove_handle", c.multiRemoveHandle);
  library.bind("curl_multi_perform", c.multiPerform);
  library.bind("curl_multi_poll", c.multiPoll);
  library.bind("curl_multi_wakeup", c.multiWakeup);
  library.bind("curl_multi_info_read", c.multiInfoRead);
  library.bind("curl_slist_append", c.slistAppend);
  library.bind("curl_slist_free_all", c.slistFreeAll);
  library.bind("curl_url", c.url);
  library.bind("curl_url_cleanup", c.urlCleanup);
  library.bind("curl_url_set", c.urlSet);
  library.bind("curl_url_get", c.urlGet);
  // Options and URL flags we pass (CURLOPT_PROTOCOLS_STR, ...) are those of
  // the headers: an older library would refuse or misread them.
  const curl_version_info_data* info = c.versionInfo(CURLVERSION_NOW);
  if (info == nullptr || info->version_num < LIBCURL_VERSION_NUM)
    throw LibraryUnavailable(soname + " is version " + (info != nullptr ? info->version : "unknown") +
                             ", older than " LIBCURL_VERSION);
  dropTlsKeyLogVariable();
  if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw LibraryUnavailable(soname + " could not be initialised");
  return c;
}

const CurlLibrary& curlLibrary() {
  static const LoadedOnce<CurlLibrary> loaded([] { return loadCurlLibrary(kCurlSoname); });
  if (loaded.table() == nullptr)
    throw HttpError(HttpErrorCode::transport, "HTTP is unavailable: " + loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::core
