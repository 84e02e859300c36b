// libxml2, loaded on first use: refused when it is not the library, and the
// process's table parses and frees with libxml2's own functions.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"
#include "corvane/core/xml_library.h"

namespace corvane::core {
namespace {

using testing::BadLibrary;

// Drops the loaded table, giving the loader the plain void signature that the cases below store.
void loadXml(const std::string& name) { (void)loadXmlLibrary(name); }

class XmlLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(XmlLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

// The cases fail at different stages: no such file, a real library that lacks the first function
// looked up, and a path or an empty text refused as a name.
INSTANTIATE_TEST_SUITE_P(
    Names, XmlLibraryRefuses,
    ::testing::Values(BadLibrary{"Missing", loadXml, "libcorvane-no-such-xml.so.2", "could not be loaded"},
                      BadLibrary{"AnotherLibrary", loadXml, "libz.so.1", "has no function xmlInitParser"},
                      BadLibrary{"APath", loadXml, "/usr/lib/x86_64-linux-gnu/libxml2.so.2", "is not a library name"},
                      BadLibrary{"NoName", loadXml, "", "is not a library name"}),
    testing::badLibraryLabel);

TEST(XmlLibrary, ParsesReadsAndFreesThroughTheTable) {
  const XmlLibrary& xml = xmlLibrary();
  // A second call must return the same table, not load another.
  EXPECT_EQ(&xml, &xmlLibrary());
  const std::string text = "<a x=\"1\">one<b>two</b></a>";
  xmlParserCtxtPtr ctxt = xml.newParserCtxt();
  ASSERT_NE(ctxt, nullptr);
  // The length is passed explicitly, and the flags forbid network access and keep parser messages
  // off the error output.
  xmlDocPtr doc = xml.ctxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(doc, nullptr);
  xmlNode* root = xml.docGetRootElement(doc);
  ASSERT_NE(root, nullptr);
  xmlChar* content = xml.nodeGetContent(root);
  // The content joins the text of all descendants, "one" and "two", and leaves out the attribute
  // x.
  EXPECT_STREQ(reinterpret_cast<const char*>(content), "onetwo");
  // libxml2 allocated this string, so it goes back through the library's own free, as does the
  // copy below.
  xml.free(content);
  xmlChar* copy = xml.strdup(reinterpret_cast<const xmlChar*>("1.0"));
  EXPECT_TRUE(xml.strEqual(copy, reinterpret_cast<const xmlChar*>("1.0")));
  xml.free(copy);
  // Freeing a parser context does not free the document it produced, so both need their own call.
  xml.freeDoc(doc);
  xml.freeParserCtxt(ctxt);
}

}  // namespace
}  // namespace corvane::core
