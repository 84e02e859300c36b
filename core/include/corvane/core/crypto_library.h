#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace corvane::core {

// The libcrypto functions this codebase calls, bound from the library loaded
// on first use (a digest, a sealed box, a password hash, a token signature):
// its ~4,000 relocations would otherwise cost every start milliseconds
// before main. Only OpenSSL's headers are a build dependency, for the types
// and constants. Each pointer is libcrypto's own function, called exactly as
// it would be. Random bytes, wiping and comparing secrets need no library
// (secure_bytes.h).
struct CryptoLibrary {
  decltype(&::OpenSSL_version_num) versionNumber = nullptr;
  decltype(&::OpenSSL_version) version = nullptr;
  // digests
  decltype(&::EVP_sha1) sha1 = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
  decltype(&::EVP_sha512) sha512 = nullptr;
  decltype(&::EVP_Digest) digest = nullptr;
  decltype(&::EVP_MD_CTX_new) digestContextNew = nullptr;
  decltype(&::EVP_MD_CTX_free) digestContextFree = nullptr;
  decltype(&::EVP_DigestInit_ex) digestInit = nullptr;
  decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
  decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;
  // authenticated encryption
  decltype(&::EVP_CIPHER_fetch) cipherFetch = nullptr;
  decltype(&::EVP_aes_256_gcm) aes256Gcm = nullptr;
  decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
  decltype(&::EVP_CIPHER_CTX_ctrl) cipherContextControl = nullptr;
  decltype(&::EVP_EncryptInit_ex2) encryptInit = nullptr;
  decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
  decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
  decltype(&::EVP_DecryptInit_ex2) decryptInit = nullptr;
  decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
  decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;
  // message authentication and password hashing
  decltype(&::HMAC) hmac = nullptr;
  decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2Hmac = nullptr;
};

// The versioned name libcrypto is loaded by ("libcrypto.so.3": OpenSSL 3's
// interface, the one our headers describe).
inline constexpr const char* kCryptoSoname = "libcrypto.so.3";

// The process's libcrypto, loaded on the first call from any thread, once.
// When it cannot be, every call throws LibraryUnavailable saying that
// cryptography is unavailable and why: the feature that needed it fails
// with that reason (a sealed record is then unreadable, never damaged).
const CryptoLibrary& cryptoLibrary();

// Loads the library of that name, what cryptoLibrary() does with
// kCryptoSoname; throws LibraryUnavailable naming it and the reason (not
// found, not libcrypto, older than the headers we were built with).
CryptoLibrary loadCryptoLibrary(const std::string& soname);

}  // namespace corvane::core
