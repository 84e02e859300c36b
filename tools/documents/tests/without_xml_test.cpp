// Its own test program, run with a library path on which "libxml2.so.2" is
// not libxml2: every XML part then fails with the reader's own error naming
// the missing library, each time, and nothing crashes.

#include <gtest/gtest.h>

#include <string>

#include "corvane/documents/xml.h"

namespace corvane::documents {
namespace {

TEST(WithoutXml, EveryPartFailsWithTheReadersErrorAndTheReason) {
  const std::string part = "<w:document xmlns:w=\"urn:w\"><w:t>tekst</w:t></w:document>";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      xmlDocumentFromData(core::byteView(part));
      ADD_FAILURE() << "read XML without libxml2";
    } catch (const XmlError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("XML-lezer is niet beschikbaar"), std::string::npos) << message;
      EXPECT_NE(message.find("libxml2.so.2 has no function xmlInitParser"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace corvane::documents
