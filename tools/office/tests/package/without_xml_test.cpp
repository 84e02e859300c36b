// Its own test program, run with a library path on which "libxml2.so.2" is
// not libxml2: a part cannot be read then, and says so, rather than being
// taken for a part that is not XML (tryParse's "absent").

#include <gtest/gtest.h>

#include <string>

#include "corvane/office/package/xml.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

TEST(WithoutXml, AnyParseSaysTheLibraryIsMissing) {
  const std::string part = "<Relationships xmlns=\"urn:r\"/>";
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const bool strict : {true, false}) {
      try {
        if (strict) {
          XmlDocument::parse(part);
        } else {
          XmlDocument::tryParse(part);
        }
        ADD_FAILURE() << "parsed XML without libxml2";
      } catch (const ToolsOfficeError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("XML kan niet worden gelezen"), std::string::npos) << message;
        EXPECT_NE(message.find("libxml2.so.2 has no function xmlInitParser"), std::string::npos) << message;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::office
