/*
 * Builds the small XML parts an Office package carries beside its main document: the package
 * relationships, the core properties and the application properties. Every builder returns a
 * complete text that starts with the XML declaration, and nothing is kept between calls. The
 * relationships point at docProps/core.xml and docProps/app.xml, so the two property texts have to
 * be stored under exactly those names.
 */
#include "corvane/office/writers/package_parts.h"

#include <chrono>
#include <ctime>

#include "corvane/foundation/desktop_brand.h"
#include "corvane/office/package/xml.h"

namespace corvane::office {
namespace {

// The literal Z in the format is only true because gmtime_r gives UTC. The 20 characters and the
// closing zero fit the buffer.
std::string isoNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace

// Counts UTF-8 code points, not bytes: a byte of the form 10xxxxxx continues a character and is
// never counted. The loop stops at the byte that would begin character count + 1, so no character
// is cut in half. With count 1, "éa" gives the two bytes of é. A shorter text comes back whole.
std::string firstCharacters(std::string_view text, std::size_t count) {
  std::size_t i = 0, seen = 0;
  while (i < text.size()) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
    ++i;
  }
  return std::string(text.substr(0, i));
}

std::string packageRelationshipsXML(std::string_view mainPart) {
  std::string s(kXmlDeclaration);
  s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "officeDocument\" Target=\"";
  // Inserted without escaping, so the caller must pass a path free of quotes, ampersands and angle
  // brackets.
  s += mainPart;
  s += "\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
       "core-properties\" Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
       "Target=\"docProps/app.xml\"/></Relationships>";
  return s;
}

std::string corePropertiesXML(std::string_view title) {
  // Read once, so that created and modified are the same instant.
  const std::string now = isoNow();
  std::string s(kXmlDeclaration);
  s += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
  // Cut before escaping: the other order could split an entity such as &amp; and would count its
  // letters as characters of the title.
  s += xmlEscaped(firstCharacters(title, 250));
  s += "</dc:title><dc:creator></dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + now +
       "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
       "</dcterms:modified></cp:coreProperties>";
  return s;
}

std::string_view applicationName() noexcept {
  return foundation::appTitle(foundation::currentDesktopBrand());
}

std::string appPropertiesXML(std::string_view application) {
  return std::string(kXmlDeclaration) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Application>" +
         xmlEscaped(application) + "</Application></Properties>";
}

}  // namespace corvane::office
