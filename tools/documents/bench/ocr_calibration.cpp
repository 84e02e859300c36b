// Prints, for every picture of the calibration corpus, Tesseract's own
// confidence, the calibrated confidence, the character accuracy against the
// known text and whether every number was read right. The figures behind
// TextRecognizer::calibratedConfidence (tests/data/ocr-calibration/README.md).
//   documents_ocr_calibration tools/documents/tests/data/ocr-calibration

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "corvane/core/json_value.h"
#include "corvane/documents/text_recognition.h"

using namespace corvane::documents;

namespace {

// Accuracy is measured on text without whitespace, so a different line break or spacing in the OCR
// output costs nothing. The cast matters because std::isspace is undefined for negative char
// values, which bytes of accented letters can be.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Levenshtein distance over bytes, kept in two rows, as a share of the known text. Want "abcd" and
// got "abxd" differ by one edit, which gives 1 - 1/4 = 0.75. The result stops at 0 when the edits
// outnumber the known bytes, and an empty known text counts as 1.0.
double accuracy(const std::string& got, const std::string& want) {
  const std::string a = squeeze(got);
  const std::string b = squeeze(want);
  std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // The finished row moves to prev, so the distance is read from prev after the loop, also when
    // nothing was recognised and row 0 is still there.
    std::swap(prev, cur);
  }
  return b.empty() ? 1.0 : std::max(0.0, 1.0 - static_cast<double>(prev[b.size()]) / static_cast<double>(b.size()));
}

// A number is a digit with the digits, dots and commas that follow, so "1.250,00" must turn up
// unbroken in the recognised text. A known text without numbers passes.
bool numbersRight(const std::string& got, const std::string& want) {
  static const std::regex number("[0-9][0-9.,]*");
  for (auto it = std::sregex_iterator(want.begin(), want.end(), number); it != std::sregex_iterator(); ++it)
    if (got.find(it->str()) == std::string::npos) return false;
  return true;
}

std::string readFile(const std::filesystem::path& p) {
  // The last block of a file ends in a short read that fails the stream, so the loop also checks
  // gcount to keep that tail. A file that cannot be opened yields an empty text.
  std::ifstream in(p, std::ios::binary);
  std::string out;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<std::size_t>(in.gcount()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "tools/documents/tests/data/ocr-calibration";
  const auto truth = corvane::core::JSONValue::parse(readFile(dir / "truth.json"));
  std::printf("%-22s %7s %10s %9s %8s\n", "picture", "engine", "calibrated", "accuracy", "numbers");
  // Each key is a picture's file name inside dir and each value is its known text.
  for (const auto& [name, text] : *truth.objectValue()) {
    const std::string bytes = readFile(dir / name);
    const auto image = recognitionImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    // A picture that gives no image is left out of the table, and the run goes on.
    if (!image) continue;
    // Filled by measure through its last argument and printed beside the calibrated confidence.
    double engine = 0;
    const auto result = TextRecognizer::measure(*image, {OCRLanguage::nld, OCRLanguage::eng}, engine);
    std::printf("%-22s %7.1f %10d %8.1f%% %8s\n", name.c_str(), engine, result.confidence,
                100.0 * accuracy(result.text, *text.stringValue()), numbersRight(result.text, *text.stringValue()) ? "yes" : "NO");
  }
  return 0;
}
