#include "corvane/core/crypto_library.h"

#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include "corvane/core/shared_library.h"

namespace corvane::core {

CryptoLibrary loadCryptoLibrary(const std::string& soname) {
  // Nothing of ours replaces a function of OpenSSL's; its parts bind to
  // each other directly (see SharedLibrary::Binding).
  const auto library = SharedLibrary::open(soname, SharedLibrary::Binding::own);
  CryptoLibrary c;
  library.bind("OpenSSL_version_num", c.versionNumber);
  library.bind("OpenSSL_version", c.version);
  library.bind("EVP_sha1", c.sha1);
  library.bind("EVP_sha256", c.sha256);
  library.bind("EVP_sha512", c.sha512);
  library.bind("EVP_Digest", c.digest);
  library.bind("EVP_MD_CTX_new", c.digestContextNew);
  library.bind("EVP_MD_CTX_free", c.digestContextFree);
  library.bind("EVP_DigestInit_ex", c.digestInit);
  library.bind("EVP_DigestUpdate", c.digestUpdate);
  library.bind("EVP_DigestFinal_ex", c.digestFinal);
  library.bind("EVP_CIPHER_fetch", c.cipherFetch);
  library.bind("EVP_aes_256_gcm", c.aes256Gcm);
  library.bind("EVP_CIPHER_CTX_new", c.cipherContextNew);
  library.bind("EVP_CIPHER_CTX_free", c.cipherContextFree);
  library.bind("EVP_CIPHER_CTX_ctrl", c.cipherContextControl);
  library.bind("EVP_EncryptInit_ex2", c.encryptInit);
  library.bind("EVP_EncryptUpdate", c.encryptUpdate);
  library.bind("EVP_EncryptFinal_ex", c.encryptFinal);
  library.bind("EVP_DecryptInit_ex2", c.decryptInit);
  library.bind("EVP_DecryptUpdate", c.decryptUpdate);
  library.bind("EVP_DecryptFinal_ex", c.decryptFinal);
  library.bind("HMAC", c.hmac);
  library.bind("PKCS5_PBKDF2_HMAC", c.pbkdf2Hmac);
  // The structures and constants we pass are those of our headers: an older
  // library could lay them out or read them otherwise.
  if (c.versionNumber() < OPENSSL_VERSION_NUMBER)
    throw LibraryUnavailable(soname + " is version " + c.version(OPENSSL_VERSION) + ", older than " +
                             OPENSSL_VERSION_TEXT);
  return c;
}

const CryptoLibrary& cryptoLibrary() {
  static const LoadedOnce<CryptoLibrary> loaded([] { return loadCryptoLibrary(kCryptoSoname); });
  if (loaded.table() == nullptr) throw LibraryUnavailable("cryptography is unavailable: " + loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::core
