// The recording's costs: sealing and writing one second of capture audio
// into the encrypted recording file beside a bare OpenSSL AES-256-GCM seal of
// the same bytes, and the whole capture path of one second of device audio
// (48 kHz stereo float down-mixed, resampled to 16 kHz, sealed, written).
// run_recording_bench.sh prints the file's throughput beside
// `openssl speed -evp aes-256-gcm` on the same machine.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <vector>

#include "corvane/recording/capture_pipeline.h"
#include "corvane/recording/encrypted_audio_file.h"

namespace {

namespace fs = std::filesystem;
using corvane::core::Bytes;
using namespace corvane::recording;

constexpr std::size_t kSecond = 32000;  // one second of capture audio

EncryptedAudioFormat benchFormat() {
  return EncryptedAudioFormat{corvane::core::SymmetricKey::random(), "bench-recording", "audio.wav"};
}

fs::path benchFile() {
  const fs::path folder = fs::temp_directory_path() / ("corvane-recording-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "audio.wav";
  fs::remove(file);
  return file;
}

Bytes pcmSecond() {
  Bytes pcm(kSecond);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 131 + 17);
  return pcm;
}

// Ours: one chunk of a second appended to the file (seek, seal, write; the
// forced flush every 5 s of wall time included).
void encryptOurs(benchmark::State& state) {
  const fs::path file = benchFile();
  auto writer = EncryptedAudioWriter::create(file, benchFormat(), 16000);
  const Bytes pcm = pcmSecond();
  std::size_t written = 0;
  for (auto _ : state) {
    writer->append(pcm);
    written += pcm.size();
    // Keep the file bounded: a new one every 64 MiB.
    if (written > (std::size_t{64} << 20)) {
      state.PauseTiming();
      writer.reset();
      writer = EncryptedAudioWriter::create(benchFile(), benchFormat(), 16000);
      written = 0;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSecond));
}

// Peer: AES-256-GCM of the same bytes with EVP, nothing written.
void encryptPeer(benchmark::State& state) {
  std::uint8_t key[32];
  RAND_bytes(key, sizeof key);
  const Bytes pcm = pcmSecond();
  Bytes out(pcm.size() + 28);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  for (auto _ : state) {
    RAND_bytes(out.data(), 12);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex2(ctx, cipher, key, out.data(), nullptr);
    EVP_EncryptUpdate(ctx, out.data() + 28, &length, pcm.data(), static_cast<int>(pcm.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + 28 + length, &length);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSecond));
}

// One second of 48 kHz stereo float from the device, in buffers of 4096
// frames, through the whole capture path into the file. The time per
// iteration is the CPU a second of recording costs.
void captureOurs(benchmark::State& state) {
  constexpr int kRate = 48000;
  std::vector<float> frames(4096 * 2);
  for (std::size_t f = 0; f < 4096; ++f) {
    frames[2 * f] = frames[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * f / kRate));
  }
  auto writer = EncryptedAudioWriter::create(benchFile(), benchFormat(), 16000);
  CaptureConverter converter({kRate, 2, SampleType::float32});
  Bytes pending;
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += 4096) {
      const auto samples = converter.convert(frames.data(), 4096);
      const auto* p = reinterpret_cast<const std::uint8_t*>(samples.data());
      pending.insert(pending.end(), p, p + samples.size() * 2);
      (void)inputLevel({{kRate, 2, SampleType::float32}, frames.data(), 4096});
      if (pending.size() >= kSecond) {
        writer->append(pending);
        pending.clear();
      }
    }
  }
}

BENCHMARK(encryptOurs)->Name("RecordingFile/1s/ours")->UseRealTime();
BENCHMARK(encryptPeer)->Name("RecordingFile/1s/peer")->UseRealTime();
BENCHMARK(captureOurs)->Name("RecordingCapture/1s/ours")->UseRealTime();

}  // namespace
