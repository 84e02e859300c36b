/*
 * Resolves libxml2's functions at run time and keeps them in one table shared by the whole
 * process. xmlLibrary() is the way in: its first call sets up the holder around loadXmlLibrary,
 * which binds each symbol, fetches the deallocator and runs the parser's initialisation before the
 * table is handed out.
 */
#include "corvane/core/xml_library.h"

#include "corvane/core/shared_library.h"

namespace corvane::core {

XmlLibrary loadXmlLibrary(const std::string& soname) {
  const auto library = SharedLibrary::open(soname);
  // These two are needed only during loading, so they stay out of the table. decltype never
  // evaluates its operand, so taking the signatures from the header leaves no link dependency on
  // libxml2.
  decltype(&::xmlInitParser) initParser = nullptr;
  decltype(&::xmlMemGet) memGet = nullptr;
  library.bind("xmlInitParser", initParser);
  library.bind("xmlMemGet", memGet);
  XmlLibrary x;
  library.bind("xmlNewParserCtxt", x.newParserCtxt);
  library.bind("xmlFreeParserCtxt", x.freeParserCtxt);
  library.bind("xmlCtxtReadMemory", x.ctxtReadMemory);
  library.bind("xmlCtxtGetLastError", x.ctxtGetLastError);
  library.bind("xmlStopParser", x.stopParser);
  library.bind("xmlFreeDoc", x.freeDoc);
  library.bind("xmlDocGetRootElement", x.docGetRootElement);
  library.bind("xmlDocDumpMemoryEnc", x.docDumpMemoryEnc);
  library.bind("xmlStrdup", x.strdup);
  library.bind("xmlStrEqual", x.strEqual);
  library.bind("xmlNodeGetContent", x.nodeGetContent);
  library.bind("xmlNodeListGetString", x.nodeListGetString);
  library.bind("xmlUnlinkNode", x.unlinkNode);
  library.bind("xmlFreeNode", x.freeNode);
  library.bind("xmlAddChild", x.addChild);
  library.bind("xmlAddPrevSibling", x.addPrevSibling);
  library.bind("xmlNewDocTextLen", x.newDocTextLen);
  library.bind("xmlNewDocNode", x.newDocNode);
  library.bind("xmlDocCopyNode", x.docCopyNode);
  library.bind("xmlSetProp", x.setProp);
  library.bind("xmlSetNsProp", x.setNsProp);
  library.bind("xmlRemoveProp", x.removeProp);
  library.bind("xmlSearchNs", x.searchNs);
  library.bind("xmlFreeNs", x.freeNs);
  // xmlFree is a variable of libxml2's, not a function: asked for here.
  if (memGet(&x.free, nullptr, nullptr, nullptr) != 0 || x.free == nullptr)
    throw LibraryUnavailable(soname + " gives no deallocator");
  // Its globals (mutexes, dictionaries) are set up once here, under the
  // one-time load, before any thread parses.
  initParser();
  return x;
}

const XmlLibrary& xmlLibrary() {
  static const LoadedOnce<XmlLibrary> loaded([] { return loadXmlLibrary(kXmlSoname); });
  // A null table means loading failed; each call then throws a fresh exception with the kept
  // reason.
  if (loaded.table() == nullptr) throw LibraryUnavailable(loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::core
