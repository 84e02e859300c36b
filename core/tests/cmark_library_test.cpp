// cmark-gfm, loaded on first use: refused when it is not the library, and
// one load with the extensions registered for every thread that asks.

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"
#include "corvane/core/cmark_library.h"

namespace corvane::core {
namespace {

using testing::BadLibrary;

// Gives the loader the signature that BadLibrary holds; the result is dropped because these cases
// are about the refusal.
void load(const std::string& name) { (void)loadCmarkLibrary(name); }

class CmarkLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(CmarkLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

// Each row gives a label, the loader, the name to load and a part of the expected message. libz
// can be loaded but lacks the cmark functions, so it gets past loading and is refused at the
// symbol lookup.
INSTANTIATE_TEST_SUITE_P(
    Names, CmarkLibraryRefuses,
    ::testing::Values(BadLibrary{"Missing", load, "libcorvane-no-such-cmark.so.0", "could not be loaded"},
                      BadLibrary{"AnotherLibrary", load, "libz.so.1",
                                 "has no function cmark_gfm_core_extensions_ensure_registered"},
                      BadLibrary{"APath", load, "/usr/lib/x86_64-linux-gnu/libcmark-gfm-extensions.so",
                                 "is not a library name"},
                      BadLibrary{"NoName", load, "", "is not a library name"}),
    testing::badLibraryLabel);

// The type of the first block of `markdown`'s document ("table" needs the
// extension registered by the load).
std::string firstBlockType(const CmarkLibrary& c, const std::string& markdown) {
  cmark_parser* parser = c.parserNew(CMARK_OPT_DEFAULT);
  // Extensions are attached per parser and before any text is fed; without this the table source
  // would be parsed as a plain paragraph.
  if (cmark_syntax_extension* table = c.findSyntaxExtension("table")) c.parserAttachSyntaxExtension(parser, table);
  c.parserFeed(parser, markdown.data(), markdown.size());
  cmark_node* document = c.parserFinish(parser);
  // The finished tree belongs to the caller and outlives the parser; it is freed separately below.
  c.parserFree(parser);
  std::string type;
  cmark_iter* iterator = c.iterNew(document);
  while (c.iterNext(iterator) != CMARK_EVENT_DONE) {
    cmark_node* node = c.iterGetNode(iterator);
    // The walk starts at the document node, which has no parent, so the first node that passes
    // this test is the first top-level block. For "# heading 1" that is the heading, not the text
    // inside it.
    if (c.nodeParent(node) == document) {
      type = c.nodeGetTypeString(node);
      break;
    }
  }
  // The iterator goes before the tree it walks. The type name was copied into a string, so it
  // stays valid after the nodes are freed.
  c.iterFree(iterator);
  c.nodeFree(document);
  return type;
}

TEST(CmarkLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadWithTheExtensions) {
  constexpr int kThreads = 8;
  // Holds all 8 threads until the last has arrived, so that their first calls overlap.
  std::latch start(kThreads);
  std::vector<const CmarkLibrary*> seen(kThreads, nullptr);
  std::vector<std::string> types(kThreads);
  {
    // The inner scope ends by joining the threads, so the checks below read finished results.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        // Every thread writes only its own slot, which is why the vectors need no lock.
        const auto at = static_cast<std::size_t>(i);
        start.arrive_and_wait();
        const CmarkLibrary& c = cmarkLibrary();
        seen[at] = &c;
        // Even threads parse a table and odd ones a heading, so thread 2 must report "table" and
        // thread 3 "heading". A table result also shows that the extensions were registered before
        // the library was handed out.
        types[at] = firstBlockType(c, i % 2 == 0 ? "| a | b |\n|---|---|\n| " + std::to_string(i) + " | 2 |\n"
                                                 : "# heading " + std::to_string(i) + "\n");
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(seen[at], seen[0]);
    EXPECT_EQ(types[at], i % 2 == 0 ? "table" : "heading") << i;
  }
}

}  // namespace
}  // namespace corvane::core
