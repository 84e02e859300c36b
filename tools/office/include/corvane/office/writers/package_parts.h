#pragma once

#include <string>
#include <string_view>

namespace corvane::office {

// "<?xml ... standalone=\"yes\"?>" and a line feed: the start of every part
// the writers build as text.
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// "_rels/.rels": the main part (written as given), core and extended
// properties.
std::string packageRelationshipsXML(std::string_view mainPart);
// "docProps/core.xml": the first 250 characters of the title, an empty
// creator, and the current UTC time as created and modified.
std::string corePropertiesXML(std::string_view title);
// "docProps/app.xml" naming the application that wrote the file.
std::string appPropertiesXML(std::string_view application);
// The product name of the edition this process runs as ("Velmora",
// "Brixhold", "Tarnwick"): the application new documents name, and the
// first word of the image download's user agent.
std::string_view applicationName() noexcept;

// The first `count` code points of UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace corvane::office
