/*
 * Checks how child elements are looked up by local name, using one small document with mixed
 * prefixes, and how that local name is cut from a qualified one.
 */
#include <gtest/gtest.h>

#include "corvane/documents/xml.h"

namespace corvane::documents {
namespace {

std::vector<std::string> names(const std::vector<const XmlElement*>& elements) {
  std::vector<std::string> out;
  for (const auto* e : elements) out.push_back(e->name);
  return out;
}

TEST(XmlChildren, ByLocalNameWhateverThePrefix) {
  // The p inside a:p must stay out of the result because it is a grandchild.
  const auto doc = xmlDocumentFromData(core::byteView(
      R"(<root xmlns:w="urn:w" xmlns:a="urn:a"><w:p/>text<!-- c --><a:p><p/></a:p><?pi x?><p/><P/></root>)"));
  const XmlElement* root = doc.root();
  ASSERT_NE(root, nullptr);
  // Direct children only, mixed prefixes in document order.
  EXPECT_EQ(names(root->childElements("p")), (std::vector<std::string>{"w:p", "a:p", "p"}));
  EXPECT_EQ(names(root->childElements("P")), std::vector<std::string>{"P"});
  EXPECT_TRUE(root->childElements("w:p").empty());
  EXPECT_TRUE(root->childElements("").empty());
  EXPECT_TRUE(root->childElements("p")[1]->childElements("x").empty());
}

TEST(XmlChildren, LocalNameRuleOnQualifiedNames) {
  // The results are the last non-empty piece between colons, so "a:" gives "a"; with no such piece
  // the name comes back whole.
  EXPECT_EQ(localNameOf("w:p"), "p");
  EXPECT_EQ(localNameOf("a:b:c"), "c");
  EXPECT_EQ(localNameOf("a:"), "a");
  EXPECT_EQ(localNameOf(":::"), ":::");
  EXPECT_EQ(localNameOf(""), "");
}

}  // namespace
}  // namespace corvane::documents
