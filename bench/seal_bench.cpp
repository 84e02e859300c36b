// Sealing and opening against a bare OpenSSL AES-256-GCM loop that does the
// same work per blob: a fresh random nonce, a cipher context, encryption or
// decryption with the tag, and an output buffer of the sealed size.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>
#include <vector>

#include "corvane/core/data_protection.h"

namespace {

using corvane::core::Bytes;
using corvane::core::DataProtection;
using corvane::core::SymmetricKey;

struct Size {
  const char* name;
  std::size_t bytes;
};

// The peer passes these sizes to OpenSSL as int, so an entry must stay below 2 GiB.
constexpr Size kSizes[] = {
    {"1KB", std::size_t{1} << 10},
    {"64KB", std::size_t{64} << 10},
    {"1MB", std::size_t{1} << 20},
    {"16MB", std::size_t{16} << 20},
};

// Drawn once per process and shared by both sides, which lets the peer open a blob that
// DataProtection sealed.
const SymmetricKey& benchKey() {
  static const SymmetricKey key = SymmetricKey::random();
  return key;
}

// A fixed pattern, reduced to one byte: 17, 148, then 279 - 256 = 23, and so on. It repeats every
// 256 bytes.
Bytes plaintextOf(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 17);
  return bytes;
}

// Fetched once and kept until the process ends, so the timed loops do not pay for looking up the
// algorithm on every blob.
const EVP_CIPHER* peerCipher() {
  static const EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

// The peer: the sealed-blob layout written with EVP directly.
Bytes peerSeal(const std::uint8_t* key, const Bytes& plaintext) {
  // The 32 extra bytes are a 4-byte marker, a 12-byte nonce and a 16-byte tag. GCM does not pad,
  // so 1024 bytes of plaintext give a blob of 1056.
  Bytes out(plaintext.size() + 32);
  std::memcpy(out.data(), "ZVK1", 4);
  // GCM must not use a nonce twice under one key, so each blob draws its own.
  RAND_bytes(out.data() + 4, 12);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  // Twelve bytes is the default nonce length for GCM, so it needs no separate call to set it.
  EVP_EncryptInit_ex2(ctx, peerCipher(), key, out.data() + 4, nullptr);
  EVP_EncryptUpdate(ctx, out.data() + 16, &length, plaintext.data(),
                    static_cast<int>(plaintext.size()));
  // GCM has no bytes left to write here, but this call completes the tag and must come before the
  // tag is read. It also sets `length` to 0, which is why the tag's place is worked out from the
  // plaintext size.
  EVP_EncryptFinal_ex(ctx, out.data() + 16 + length, &length);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 16 + plaintext.size());
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// The blob must hold at least the 32 bytes of overhead, as the subtraction is unsigned. For 1056
// bytes the ciphertext is 1024 long and the tag starts at 1040.
Bytes peerOpen(const std::uint8_t* key, const Bytes& blob) {
  const std::size_t size = blob.size() - 32;
  Bytes out(size);
  std::uint8_t tag[16];
  std::memcpy(tag, blob.data() + 16 + size, 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  EVP_DecryptInit_ex2(ctx, peerCipher(), key, blob.data() + 4, nullptr);
  EVP_DecryptUpdate(ctx, out.data(), &length, blob.data() + 16, static_cast<int>(size));
  // The expected tag must be set before the final call, which compares it. Until then the
  // decrypted bytes in `out` are unverified.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
  const int ok = EVP_DecryptFinal_ex(ctx, out.data() + length, &length);
  EVP_CIPHER_CTX_free(ctx);
  // A failed check gives an empty result, so the unverified bytes do not reach the caller.
  if (ok != 1) out.clear();
  return out;
}

// Counts plaintext bytes only, without the 32 bytes of overhead, for sealing and opening alike.
void setThroughput(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// The DataProtection object and the plaintext are made before the loop; allocating and freeing
// each blob is part of the time.
void sealOurs(benchmark::State& state, std::size_t size) {
  const DataProtection protection(benchKey());
  const Bytes plaintext = plaintextOf(size);
  for (auto _ : state) {
    Bytes blob = protection.seal(plaintext);
    benchmark::DoNotOptimize(blob.data());
  }
  setThroughput(state, size);
}

void sealPeer(benchmark::State& state, std::size_t size) {
  const Bytes plaintext = plaintextOf(size);
  for (auto _ : state) {
    Bytes blob = peerSeal(benchKey().bytes().data(), plaintext);
    benchmark::DoNotOptimize(blob.data());
  }
  setThroughput(state, size);
}

void openOurs(benchmark::State& state, std::size_t size) {
  const DataProtection protection(benchKey());
  const Bytes blob = protection.seal(plaintextOf(size));
  for (auto _ : state) {
    Bytes plaintext = protection.open(blob);
    benchmark::DoNotOptimize(plaintext.data());
  }
  setThroughput(state, size);
}

// The blob comes from DataProtection, so this works only while `peerOpen` follows the same layout.
void openPeer(benchmark::State& state, std::size_t size) {
  const Bytes blob = DataProtection(benchKey()).seal(plaintextOf(size));
  for (auto _ : state) {
    Bytes plaintext = peerOpen(benchKey().bytes().data(), blob);
    // A failed open returns an empty vector and no entry of `kSizes` is zero, so comparing sizes
    // is enough to detect it.
    if (plaintext.size() != size) state.SkipWithError("peer open failed");
    benchmark::DoNotOptimize(plaintext.data());
  }
  setThroughput(state, size);
}

// Runs before main and only registers: the key and the plaintexts are made when a benchmark first
// needs them.
const bool sealBenchmarksRegistered = [] {
  for (const Size& size : kSizes) {
    const std::string seal = std::string("Seal/seal/") + size.name;
    benchmark::RegisterBenchmark((seal + "/ours").c_str(), sealOurs, size.bytes);
    benchmark::RegisterBenchmark((seal + "/peer").c_str(), sealPeer, size.bytes);
  }
  for (const Size& size : kSizes) {
    const std::string open = std::string("Seal/open/") + size.name;
    benchmark::RegisterBenchmark((open + "/ours").c_str(), openOurs, size.bytes);
    benchmark::RegisterBenchmark((open + "/peer").c_str(), openPeer, size.bytes);
  }
  return true;
}();

}  // namespace
