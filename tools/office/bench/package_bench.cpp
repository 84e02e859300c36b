// Speed of the office package layer beside Info-ZIP on the same parts:
//
//   Office/zip/100MiB/ours     ZipPackage::write of 64 parts holding just
//                              under 100 MiB (XML-like text, as office
//                              packages are) into memory
//   Office/zip/100MiB/peer     zip -q (default level, like ours) of the same
//                              files, the archive written to /dev/null
//   Office/unzip/100MiB/ours   ZipPackage::read of that archive (every part
//                              inflated and its CRC checked)
//   Office/unzip/100MiB/peer   unzip -p of the same archive to /dev/null
//                              (inflates and checks every entry)
//
// The peers run as child processes, so their start-up time is included
// (a few milliseconds against seconds of work). The parts live in a folder
// under $TMPDIR while the benchmarks run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "corvane/office/package/zip_package.h"

namespace {

using namespace corvane::office;

constexpr int kParts = 64;
// Just below the reader's 100 MiB limit for the whole package.
constexpr std::size_t kPartSize = (100ull * 1024 * 1024 - 64 * 1024) / kParts;

std::string partText(int index) {
  std::mt19937 random(static_cast<unsigned>(index) + 1);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet>";
  while (out.size() < kPartSize - 64) {
    const unsigned row = random() % 100000;
    out += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" t=\"n\"><v>" +
           std::to_string(random() % 1000000) + "</v></c></row>";
  }
  out.resize(kPartSize - 12, ' ');
  out += "</worksheet>";
  return out;
}

class PackageFixture {
 public:
  PackageFixture() {
    const char* temp = std::getenv("TMPDIR");
    folder_ = std::filesystem::path(temp != nullptr ? temp : "/tmp") / "office-bench-package";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "xl" / "worksheets");
    package_.setEntry("[Content_Types].xml", "<Types/>");
    {
      std::ofstream out(folder_ / "[Content_Types].xml", std::ios::binary);
      out << "<Types/>";
    }
    for (int i = 0; i < kParts; ++i) {
      const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
      std::string text = partText(i);
      std::ofstream out(folder_ / name, std::ios::binary);
      out << text;
      package_.setEntry(name, std::move(text));
    }
    archive_ = package_.write();
    archivePath_ = folder_.string() + ".zip";
    std::ofstream out(archivePath_, std::ios::binary);
    out << archive_;
  }
  ~PackageFixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(archivePath_, ec);
  }
  PackageFixture(const PackageFixture&) = delete;
  PackageFixture& operator=(const PackageFixture&) = delete;

  const ZipPackage& package() const { return package_; }
  const std::string& archive() const { return archive_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::string& archivePath() const { return archivePath_; }

 private:
  std::filesystem::path folder_;
  ZipPackage package_;
  std::string archive_;
  std::string archivePath_;
};

const PackageFixture& fixture() {
  static const PackageFixture f;
  return f;
}

void zipOurs(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) {
    std::string bytes = f.package().write();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kParts * static_cast<std::int64_t>(kPartSize));
}

void zipPeer(benchmark::State& state) {
  const auto& f = fixture();
  const std::string command = "cd '" + f.folder().string() + "' && zip -q -r - '[Content_Types].xml' xl > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("zip is not installed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kParts * static_cast<std::int64_t>(kPartSize));
}

void unzipOurs(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) {
    auto package = ZipPackage::read(f.archive());
    if (package.names().size() != kParts + 1) state.SkipWithError("wrong part count");
    benchmark::DoNotOptimize(package.names().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kParts * static_cast<std::int64_t>(kPartSize));
}

void unzipPeer(benchmark::State& state) {
  const auto& f = fixture();
  const std::string command = "unzip -p '" + f.archivePath() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("unzip is not installed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kParts * static_cast<std::int64_t>(kPartSize));
}

BENCHMARK(zipOurs)->Name("Office/zip/100MiB/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(zipPeer)->Name("Office/zip/100MiB/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unzipOurs)->Name("Office/unzip/100MiB/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unzipPeer)->Name("Office/unzip/100MiB/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
