/*
 * Parses, searches, edits and writes the XML parts of office packages with libxml2, which is
 * reached through a table of functions loaded at run time. Every tree starts in parseDocument and
 * is then owned by an XmlDocument; the node pointers handed out elsewhere are borrowed from it and
 * die with it or with the removal of their node. Edits work directly on the tree, and serialized
 * turns the result into bytes. The functions at the end translate between part names and
 * relationship targets and read a part's relationships through the same parser.
 */
#include "corvane/office/package/xml.h"

#include <cstring>

#include "corvane/core/shared_library.h"
#include "corvane/core/xml_library.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
// Copies and does not free: whoever got the string from libxml2 still has to release it. Null
// gives an empty string, so callers need no check of their own.
std::string str(const xmlChar* s) { return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s)); }
// libxml2, loaded with the first parse (which reports a missing library):
// every node or document here comes from a parse, so the other functions
// find it loaded.
const core::XmlLibrary& xml() { return core::xmlLibrary(); }

bool equals(const xmlChar* s, std::string_view text) {
  // Null equals nothing, not even an empty text; a missing name or namespace therefore never
  // matches.
  if (s == nullptr) return false;
  const auto* c = reinterpret_cast<const char*>(s);
  const std::size_t n = std::strlen(c);
  return n == text.size() && std::memcmp(c, text.data(), n) == 0;
}

// Any entity declaration ends the parse: office parts never declare
// entities, and declared entities are what expansion bombs are made of.
void refuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  // libxml2 passes its parser context as the first argument. Stopping it sets disableSAX, which
  // parseDocument reads afterwards to refuse the document.
  xml().stopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Takes the place of libxml2's default handlers, which print to standard error.
void ignoreMessage(void*, const char*, ...) {}

// Null means the bytes are not acceptable XML; an exception means libxml2 could not be loaded. A
// document that is returned belongs to the caller.
xmlDocPtr parseDocument(std::string_view bytes) {
  // Loading libxml2 also sets up its globals (mutexes, dictionaries), once,
  // before any thread parses. Without it no part can be read: that is an
  // error of its own, not a part that is not XML.
  const core::XmlLibrary* loaded = nullptr;
  try {
    loaded = &core::xmlLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw ToolsOfficeError(std::string("XML kan niet worden gelezen: ") + e.what());
  }
  const core::XmlLibrary& lib = *loaded;
  xmlParserCtxtPtr ctxt = lib.newParserCtxt();
  if (ctxt == nullptr) return nullptr;
  // The handlers sit in this parser context alone, so other uses of libxml2 in the process keep
  // theirs.
  ctxt->sax->entityDecl = refuseEntity;
  ctxt->sax->error = ignoreMessage;
  ctxt->sax->warning = ignoreMessage;
  ctxt->vctxt.error = ignoreMessage;
  ctxt->vctxt.warning = ignoreMessage;
  // No XML_PARSE_NOENT (entities stay references), no DTD loading, no
  // network; blanks are kept.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = lib.ctxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
  // Has to be read before the context is freed. The second half catches a parse that was stopped
  // by refuseEntity without a syntax error.
  const bool ok = ctxt->wellFormed != 0 && !ctxt->disableSAX;
  // Frees the parser only; the document lives on separately and is released below when it was
  // refused.
  lib.freeParserCtxt(ctxt);
  if (doc != nullptr && !ok) {
    lib.freeDoc(doc);
    return nullptr;
  }
  return doc;
}

void collect(const xmlNode* element, std::string_view localName, std::string_view ns, bool filter,
             std::vector<XmlNode*>& out) {
  // Iterative pre-order walk: deep documents must not exhaust the stack.
  const xmlNode* node = element->children;
  while (node != nullptr) {
    if (node->type == XML_ELEMENT_NODE && (!filter || xmlIs(node, localName, ns)))
      out.push_back(const_cast<xmlNode*>(node));
    // Goes down into elements only. The children of an entity reference lead to its declaration,
    // outside the subtree being walked.
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    // Climbs until a node has a next sibling, and ends on coming back to the start. In
    // <a><b><c/></b><d/></a>, walked from a, the walk takes b, then c, climbs to b, goes on to d,
    // climbs to a and stops. The start itself is not collected.
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      if (node == element) return;
    }
    if (node != nullptr) node = node->next;
  }
}

std::string attributeName(const xmlAttr* attr) {
  // Uses the prefix as the document wrote it, so the same attribute can have another name in a
  // document with other prefixes.
  if (attr->ns != nullptr && attr->ns->prefix != nullptr) return str(attr->ns->prefix) + ":" + str(attr->name);
  return str(attr->name);
}

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // Empty segments are dropped: "/a//b/" gives "a" and "b", and an empty path gives nothing.
    if (end > start) out.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// "word/document.xml" gives "word", a part at the top an empty view. The view points into the
// argument.
std::string_view folderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash);
}

}  // namespace

// Frees the whole tree, so every node pointer taken from the document is invalid afterwards.
void XmlDocument::Free::operator()(_xmlDoc* doc) const { xml().freeDoc(doc); }

// For parts that must be readable; tryParse leaves the decision about bad XML to the caller.
XmlDocument XmlDocument::parse(std::string_view bytes) {
  auto doc = tryParse(bytes);
  if (!doc) throw ToolsOfficeError("Ongeldige XML in het document.");
  return std::move(*doc);
}

std::optional<XmlDocument> XmlDocument::tryParse(std::string_view bytes) {
  xmlDocPtr doc = parseDocument(bytes);
  if (doc == nullptr) return std::nullopt;
  XmlDocument result;
  result.doc_.reset(doc);
  return result;
}

XmlNode* XmlDocument::root() const { return doc_ ? xml().docGetRootElement(doc_.get()) : nullptr; }

std::string XmlDocument::serialized() const {
  if (!doc_) return {};
  xmlDocPtr doc = doc_.get();
  // Changes the tree although the method is const: the output always declares version 1.0 and
  // standalone="yes", whatever the source said.
  doc->standalone = 1;
  // The document owns its version string and frees it at the end, so both the release and the new
  // copy go through libxml2's own allocator.
  if (doc->version != nullptr) xml().free(const_cast<xmlChar*>(doc->version));
  doc->version = xml().strdup(x("1.0"));
  xmlChar* buffer = nullptr;
  int size = 0;
  xml().docDumpMemoryEnc(doc, &buffer, &size, "UTF-8");
  std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  xml().free(buffer);
  return out;
}

// The text is parsed as a document of its own, so it has to declare the prefixes it uses or xmlIs
// will not match its elements. The element belongs to the returned document; xmlCopyInto makes a
// copy for another one.
XmlDocument xmlParseElement(std::string_view text) {
  auto doc = XmlDocument::parse(text);
  if (doc.root() == nullptr) throw ToolsOfficeError("Ongeldige XML.");
  return doc;
}

std::string xmlLocalName(const XmlNode* node) { return node == nullptr ? std::string() : str(node->name); }

std::string xmlQualifiedName(const XmlNode* node) {
  if (node == nullptr) return {};
  if (node->ns != nullptr && node->ns->prefix != nullptr) return str(node->ns->prefix) + ":" + str(node->name);
  return str(node->name);
}

std::optional<std::string> xmlNamespaceURI(const XmlNode* node) {
  if (node == nullptr || node->ns == nullptr || node->ns->href == nullptr) return std::nullopt;
  return str(node->ns->href);
}

bool xmlIsElement(const XmlNode* node) { return node != nullptr && node->type == XML_ELEMENT_NODE; }

// Compares the namespace's URI and not its prefix, so documents that chose other prefixes match
// too. An element without a namespace never matches.
bool xmlIs(const XmlNode* node, std::string_view localName, std::string_view ns) {
  return xmlIsElement(node) && node->ns != nullptr && equals(node->name, localName) && equals(node->ns->href, ns);
}

// Needs an element, as does xmlChildNodes; xmlFirstChild and xmlChildren also take null.
std::vector<XmlNode*> xmlChildElements(const XmlNode* element) {
  std::vector<XmlNode*> out;
  for (xmlNode* c = element->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

std::vector<XmlNode*> xmlChildNodes(const XmlNode* element) {
  std::vector<XmlNode*> out;
  for (xmlNode* c = element->children; c != nullptr; c = c->next) out.push_back(c);
  return out;
}

XmlNode* xmlFirstChild(const XmlNode* element, std::string_view localName, std::string_view ns) {
  if (element == nullptr) return nullptr;
  for (xmlNode* c = element->children; c != nullptr; c = c->next)
    if (xmlIs(c, localName, ns)) return c;
  return nullptr;
}

std::vector<XmlNode*> xmlChildren(const XmlNode* element, std::string_view localName, std::string_view ns) {
  std::vector<XmlNode*> out;
  if (element == nullptr) return out;
  for (xmlNode* c = element->children; c != nullptr; c = c->next)
    if (xmlIs(c, localName, ns)) out.push_back(c);
  return out;
}

// Gives document order, without the element itself. The list is complete before the caller sees
// it, so attributes and text can be changed while going through it, but removing a node leaves its
// pointer and those below it dangling.
std::vector<XmlNode*> xmlDescendants(const XmlNode* element, std::string_view localName, std::string_view ns) {
  std::vector<XmlNode*> out;
  if (element != nullptr) collect(element, localName, ns, true, out);
  return out;
}

std::vector<XmlNode*> xmlAllDescendants(const XmlNode* element) {
  std::vector<XmlNode*> out;
  if (element != nullptr) collect(element, {}, {}, false, out);
  return out;
}

std::string xmlStringValue(const XmlNode* node) {
  if (node == nullptr) return {};
  // Joins the text of all nodes below this one into a new string, which has to be released with
  // libxml2's free.
  xmlChar* content = xml().nodeGetContent(node);
  std::string out = str(content);
  xml().free(content);
  return out;
}

// Joins without a separator, so a word split over the runs "{na" and "am}" comes back as "{naam}".
std::string xmlTextRuns(const XmlNode* element, std::string_view ns) {
  std::string out;
  for (const XmlNode* t : xmlDescendants(element, "t", ns)) out += xmlStringValue(t);
  return out;
}

void xmlSetText(XmlNode* element, std::string_view text) {
  // Copied before the old children go, since the view could point into the very content being
  // replaced.
  const std::string copy(text);
  // xmlNodeSetContentLen would read entities out of the text; a text node
  // keeps it literal.
  while (element->children != nullptr) {
    // Removes child elements as well as text. Unlinking comes before freeing, because it moves
    // element->children on to the next node.
    xmlNodePtr c = element->children;
    xml().unlinkNode(c);
    xml().freeNode(c);
  }
  xml().addChild(element, xml().newDocTextLen(element->doc, x(copy.c_str()), static_cast<int>(copy.size())));
}

// An attribute that is present but empty gives an empty string, a missing one nullopt.
std::optional<std::string> xmlAttribute(const XmlNode* element, std::string_view qualifiedName) {
  if (!xmlIsElement(element)) return std::nullopt;
  for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
    if (qualifiedName == attributeName(a)) {
      xmlChar* v = xml().nodeListGetString(element->doc, a->children, 1);
      std::string out = str(v);
      xml().free(v);
      return out;
    }
  }
  return std::nullopt;
}

std::optional<std::string> xmlAttributeNS(const XmlNode* element, std::string_view localName, std::string_view ns,
                                          std::string_view qualifiedName) {
  if (!xmlIsElement(element)) return std::nullopt;
  for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
    // First looks by namespace, which holds under any prefix. Only when that finds nothing does
    // the name with its usual prefix decide, whatever URI it is bound to.
    if (a->ns != nullptr && equals(a->name, localName) && equals(a->ns->href, ns)) {
      xmlChar* v = xml().nodeListGetString(element->doc, a->children, 1);
      std::string out = str(v);
      xml().free(v);
      return out;
    }
  }
  return xmlAttribute(element, qualifiedName);
}

void xmlSetAttribute(XmlNode* element, std::string_view qualifiedName, std::string_view value) {
  const std::string name(qualifiedName);
  const std::string text(value);
  for (xmlAttr* a = element->properties; a != nullptr; a = a->next) {
    if (qualifiedName == attributeName(a)) {
      // Keeps the namespace the attribute already has, so the value is replaced and no second
      // attribute appears beside it.
      xml().setNsProp(element, a->ns, a->name, x(text.c_str()));
      return;
    }
  }
  // For a name with a prefix libxml2 looks up the namespace in scope at this element, so the
  // element should be in its place in the tree first.
  xml().setProp(element, x(name.c_str()), x(text.c_str()));
}

void xmlRemoveAttribute(XmlNode* element, std::string_view qualifiedName) {
  for (xmlAttr* a = element->properties; a != nullptr; a = a->next) {
    if (qualifiedName == attributeName(a)) {
      // Frees the attribute, so the loop may not go on from it.
      xml().removeProp(a);
      return;
    }
  }
}

// The new element is not linked in anywhere and is the caller's until it is inserted. It shares
// the reference's namespace declaration rather than copying it, so it belongs in the same
// document, within that declaration's scope.
XmlNode* xmlElementLike(std::string_view localName, const XmlNode* reference) {
  const std::string name(localName);
  return xml().newDocNode(reference->doc, reference->ns, x(name.c_str()), nullptr);
}

std::optional<std::string> xmlNamePrefix(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::string(qualifiedName.substr(0, colon));
}

void xmlInsertChild(XmlNode* element, XmlNode* node, XmlNode* reference) {
  // A reference that is null or sits under another parent means append. libxml2 may merge a text
  // node with its neighbour and free it, so `node` should not be used after inserting text.
  if (reference != nullptr && reference->parent == element) xml().addPrevSibling(reference, node);
  else xml().addChild(element, node);
}

XmlNode* xmlNextSibling(const XmlNode* node) { return node == nullptr ? nullptr : node->next; }

XmlNode* xmlParent(const XmlNode* node) {
  // The parent of the root element is the document, which is no element, so the root gives null.
  return node != nullptr && node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
}

// The node stays allocated and is the caller's to insert again or free; xmlRemoveNode also frees
// it with everything below.
void xmlDetach(XmlNode* node) { xml().unlinkNode(node); }

void xmlRemoveNode(XmlNode* node) {
  xml().unlinkNode(node);
  xml().freeNode(node);
}

XmlNode* xmlCopyInto(const XmlNode* node, const XmlNode* into) {
  // The 1 asks for a deep copy with attributes and namespaces. Declarations the copy needs are
  // added to it, which xmlDropRedundantNamespaces can clear once it has been inserted.
  return xml().docCopyNode(const_cast<XmlNode*>(node), into->doc, 1);
}

void xmlDropRedundantNamespaces(XmlNode* node) {
  if (node == nullptr || node->parent == nullptr) return;
  // Points at the link leading to the current declaration, so the first and later ones are taken
  // out in the same way.
  xmlNsPtr* link = &node->nsDef;
  while (*link != nullptr) {
    xmlNsPtr own = *link;
    // Searches from the parent, as a search from the node would find its own declaration. The same
    // prefix bound to another URI is kept, because it changes the meaning of the names below.
    xmlNsPtr outer = xml().searchNs(node->doc, node->parent, own->prefix);
    if (outer == nullptr || !xml().strEqual(outer->href, own->href)) {
      link = &own->next;
      continue;
    }
    // Point every use in the subtree at the ancestor's declaration.
    std::vector<XmlNode*> nodes = xmlAllDescendants(node);
    nodes.push_back(node);
    for (XmlNode* n : nodes) {
      if (n->ns == own) n->ns = outer;
      for (xmlAttr* a = n->properties; a != nullptr; a = a->next)
        if (a->ns == own) a->ns = outer;
    }
    *link = own->next;
    own->next = nullptr;
    // Only now is nothing pointing at it: freeing it before the uses were moved would leave
    // dangling namespaces in the subtree.
    xml().freeNs(own);
  }
}

// Escapes both kinds of quotes, so the result fits in element text and in attribute values alike.
std::string xmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 allows no control characters but tab, line feed and carriage return, not even
        // escaped, so the others are left out.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        // These two code points are not allowed in XML either. In UTF-8 they are EF BF BE and EF
        // BF BF; the step of 2 together with the loop's own skips all three bytes.
        if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
          i += 2;  // U+FFFE / U+FFFF
          break;
        }
        out.push_back(c);
    }
  }
  return out;
}

// "word/document.xml" gives "word/_rels/document.xml.rels". An empty name gives "_rels/.rels", the
// relationships of the package itself.
std::string relationshipsPartPath(std::string_view partName) {
  const std::size_t slash = partName.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(partName) + ".rels";
  return std::string(partName.substr(0, slash)) + "/_rels/" + std::string(partName.substr(slash + 1)) + ".rels";
}

std::string resolvePartTarget(std::string_view target, std::string_view sourcePart) {
  // A leading slash means a path from the package root; it is taken as it stands, without
  // resolving dots.
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  // Relative targets start from the source's folder: "../media/image1.png" in
  // "ppt/slides/slide1.xml" goes from ppt/slides up to ppt and gives "ppt/media/image1.png". A
  // ".." above the root is ignored.
  std::vector<std::string> parts = segments(folderOf(sourcePart));
  for (auto& s : segments(target)) {
    if (s == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (s != ".") {
      parts.push_back(std::move(s));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// The reverse of resolvePartTarget. From "ppt/slides/slide1.xml" to "ppt/media/image1.png" one
// folder is shared, one is left to climb out of, and the result is "../media/image1.png". The
// target's last segment never counts as shared, so its file name stays in the result.
std::string relativePartTarget(std::string_view sourcePart, std::string_view targetPart) {
  const auto from = segments(folderOf(sourcePart));
  const auto to = segments(targetPart);
  std::size_t shared = 0;
  while (shared < from.size() && shared + 1 < to.size() && from[shared] == to[shared]) ++shared;
  std::vector<std::string> out(from.size() - shared, "..");
  out.insert(out.end(), to.begin() + static_cast<std::ptrdiff_t>(shared), to.end());
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) text += '/';
    text += out[i];
  }
  return text;
}

std::vector<Relationship> packageRelationships(const ZipPackage& package, std::string_view partName) {
  std::vector<Relationship> out;
  const auto* bytes = package.data(relationshipsPartPath(partName));
  // A part without relationships has no such part beside it, which is normal and gives an empty
  // list; so does one that cannot be parsed.
  if (bytes == nullptr) return out;
  const auto doc = XmlDocument::tryParse(*bytes);
  if (!doc || doc->root() == nullptr) return out;
  for (XmlNode* c : xmlChildElements(doc->root())) {
    if (xmlLocalName(c) != "Relationship") continue;
    // Missing attributes become empty strings, and targets stay as written: resolvePartTarget
    // makes part names of them.
    out.push_back({xmlAttribute(c, "Id").value_or(""), xmlAttribute(c, "Type").value_or(""),
                   xmlAttribute(c, "Target").value_or("")});
  }
  return out;
}

}  // namespace corvane::office
