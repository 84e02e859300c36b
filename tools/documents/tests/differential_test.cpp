// Our text against independent readers of the same files: every word the
// peer reads, we read too. Skips only when the peer is not installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "test_data.h"

namespace corvane::documents {
namespace {

std::optional<std::string> run(const std::string& program, const std::string& arguments) {
  if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  FILE* pipe = popen((program + " " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Runs of letters and digits (any byte of a UTF-8 sequence counts as a letter).
std::set<std::string> words(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80) {
      word.push_back(static_cast<char>(c));
    } else if (!word.empty()) {
      out.insert(word);
      word.clear();
    }
  }
  if (!word.empty()) out.insert(word);
  return out;
}

// Peers interleave words differently (docx2txt runs table cells together), so
// a peer's word counts as read when it occurs in our text with everything but
// letters and digits taken out. Peer-only labels are removed first: odt2txt
// marks frames as "[-- Image: … --]" and prints the slide-number field.
std::string lettersAndDigits(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c) || c >= 0x80) out.push_back(static_cast<char>(c));
  return out;
}

std::string withoutPeerLabels(std::string text) {
  for (std::size_t open; (open = text.find("[-- ")) != std::string::npos;) {
    const auto close = text.find(" --]", open);
    if (close == std::string::npos) break;
    text.erase(open, close + 4 - open);
  }
  for (std::size_t at; (at = text.find("<number>")) != std::string::npos;) text.erase(at, 8);
  return text;
}

void expectPeerWordsRead(const std::string& peerText, const std::string& ours, const std::string& peer) {
  const auto peerWords = words(withoutPeerLabels(peerText));
  ASSERT_FALSE(peerWords.empty()) << peer << " read nothing";
  const std::string ourLetters = lettersAndDigits(ours);
  for (const auto& w : peerWords)
    EXPECT_NE(ourLetters.find(w), std::string::npos) << peer << " read \"" << w << "\", we did not";
}

struct PeerCase {
  const char* program;
  const char* arguments;  // %s is the file
  const char* file;
};

class DifferentialTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(DifferentialTest, PeerWordsAreRead) {
  const auto& c = GetParam();
  std::string args = c.arguments;
  args.replace(args.find("%s"), 2, "'" + testing::dataPath(c.file).string() + "'");
  const auto peer = run(c.program, args);
  if (!peer) GTEST_SKIP() << c.program << " is not installed";
  const auto ours = testing::extractFixture(c.file, LocalOCRMode::off);
  expectPeerWordsRead(*peer, ours.text, c.program);
}

INSTANTIATE_TEST_SUITE_P(Peers, DifferentialTest,
                         ::testing::Values(PeerCase{"docx2txt", "%s -", "verslag.docx"},
                                           PeerCase{"odt2txt", "%s", "brief.odt"},
                                           PeerCase{"odt2txt", "%s", "uitgaven.ods"},
                                           PeerCase{"odt2txt", "%s", "plan.odp"},
                                           PeerCase{"pdftotext", "%s -", "tekst.pdf"},
                                           PeerCase{"pdftotext", "%s -", "gemengd.pdf"},
                                           PeerCase{"pdftotext", "%s -", "offerte.pdf"},
                                           PeerCase{"catdoc", "%s", "verslag.doc"}),
                         [](const auto& param) {
                           std::string n = std::string(param.param.program) + "_" + param.param.file;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Compare the text and number columns, which do not depend on how dates are
// shown.
TEST(DifferentialWorkbookTest, Xls2csvCellsAreRead) {
  const auto peer = run("xls2csv", "'" + testing::dataPath("uitgaven.xls").string() + "'");
  if (!peer) GTEST_SKIP() << "xls2csv is not installed";
  const auto ours = testing::extractFixture("uitgaven.xls").text;
  for (const char* cell : {"Huur", "Energie", "Alleen een cel", "Post", "Bedrag", "Betaald"})
    EXPECT_NE(peer->find(cell), std::string::npos) << "the peer lost " << cell;
  for (const char* value : {"\"Huur\"", "\"Energie\"", ":1200,", ":310.25,", ":42,", "\"Alleen een cel\"",
                            "\"Water \\\"koud\\\"\""})
    EXPECT_NE(ours.find(value), std::string::npos) << value << " missing from " << ours;
}

}  // namespace
}  // namespace corvane::documents
