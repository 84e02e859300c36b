#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <string>

namespace corvane::core {

// The libxml2 functions the document readers and the office package code
// call, bound from libxml2 loaded the first time an XML part is parsed, not
// at start. Only the headers are a build dependency. Each pointer is
// libxml2's own function, called as it would be; `free` is the deallocator
// libxml2 hands out for the strings it returns (its xmlFree).
struct XmlLibrary {
  decltype(&::xmlNewParserCtxt) newParserCtxt = nullptr;
  decltype(&::xmlFreeParserCtxt) freeParserCtxt = nullptr;
  decltype(&::xmlCtxtReadMemory) ctxtReadMemory = nullptr;
  decltype(&::xmlCtxtGetLastError) ctxtGetLastError = nullptr;
  decltype(&::xmlStopParser) stopParser = nullptr;
  decltype(&::xmlFreeDoc) freeDoc = nullptr;
  decltype(&::xmlDocGetRootElement) docGetRootElement = nullptr;
  decltype(&::xmlDocDumpMemoryEnc) docDumpMemoryEnc = nullptr;
  decltype(&::xmlStrdup) strdup = nullptr;
  decltype(&::xmlStrEqual) strEqual = nullptr;
  decltype(&::xmlNodeGetContent) nodeGetContent = nullptr;
  decltype(&::xmlNodeListGetString) nodeListGetString = nullptr;
  decltype(&::xmlUnlinkNode) unlinkNode = nullptr;
  decltype(&::xmlFreeNode) freeNode = nullptr;
  decltype(&::xmlAddChild) addChild = nullptr;
  decltype(&::xmlAddPrevSibling) addPrevSibling = nullptr;
  decltype(&::xmlNewDocTextLen) newDocTextLen = nullptr;
  decltype(&::xmlNewDocNode) newDocNode = nullptr;
  decltype(&::xmlDocCopyNode) docCopyNode = nullptr;
  decltype(&::xmlSetProp) setProp = nullptr;
  decltype(&::xmlSetNsProp) setNsProp = nullptr;
  decltype(&::xmlRemoveProp) removeProp = nullptr;
  decltype(&::xmlSearchNs) searchNs = nullptr;
  decltype(&::xmlFreeNs) freeNs = nullptr;
  xmlFreeFunc free = nullptr;
};

// The versioned name libxml2 is loaded by (its 2.x interface).
inline constexpr const char* kXmlSoname = "libxml2.so.2";

// The process's libxml2, loaded and set up (xmlInitParser, which libxml2
// would otherwise do lazily and unguarded in the first parse) on the first
// call from any thread, once. Throws LibraryUnavailable (naming the library
// and why) on this and every later call when it cannot be loaded.
const XmlLibrary& xmlLibrary();

// Loads and sets up the library of that name, what xmlLibrary() does with
// kXmlSoname; throws LibraryUnavailable naming it and the reason.
XmlLibrary loadXmlLibrary(const std::string& soname);

}  // namespace corvane::core
