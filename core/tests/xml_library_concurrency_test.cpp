/*
 * Starts eight threads that ask for the libxml2 table at the same moment, then has each parse its
 * own small document through it. The threads only record what they got; the main thread compares
 * the results after they have all ended.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/xml_library.h"

namespace corvane::core {
namespace {

// Threads that first need libxml2 at the same moment share one load (and
// one set-up of its globals), then parse side by side.
TEST(XmlLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadAndParse) {
  constexpr int kThreads = 8;
  // Holds each thread until all eight have arrived, so the first calls to xmlLibrary() overlap as
  // closely as possible.
  std::latch start(kThreads);
  // Sized beforehand and written by each thread at its own index only, so no lock is needed.
  std::vector<const XmlLibrary*> seen(kThreads, nullptr);
  std::vector<std::string> texts(kThreads);
  {
    // The jthreads join when this block ends, which makes the reads below it free of races.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        const auto at = static_cast<std::size_t>(i);
        start.arrive_and_wait();
        const XmlLibrary& xml = xmlLibrary();
        seen[at] = &xml;
        const std::string text = "<r><t>part " + std::to_string(i) + "</t></r>";
        xmlParserCtxtPtr ctxt = xml.newParserCtxt();
        if (ctxt == nullptr) return;
        if (xmlDocPtr doc = xml.ctxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {
          xmlChar* content = xml.nodeGetContent(xml.docGetRootElement(doc));
          texts[at] = reinterpret_cast<const char*>(content);
          xml.free(content);
          xml.freeDoc(doc);
        }
        xml.freeParserCtxt(ctxt);
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(seen[at], seen[0]);
    EXPECT_EQ(texts[at], "part " + std::to_string(i));
  }
}

}  // namespace
}  // namespace corvane::core
