#include "corvane/documents/xml.h"

#include "corvane/core/shared_library.h"
#include "corvane/core/xml_library.h"

namespace corvane::documents {

namespace {

const char* chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

struct ParseState {
  bool sawDoctype = false;
};

void refuseInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<ParseState*>(ctxt->_private)->sawDoctype = true;
  // Called by a parse, so libxml2 is loaded.
  core::xmlLibrary().stopParser(ctxt);
}

void silence(void*, const char*, ...) {}

std::string qualified(const xmlNode* node) {
  std::string out;
  if (node->ns != nullptr && node->ns->prefix != nullptr) {
    out = chars(node->ns->prefix);
    out.push_back(':');
  }
  out += chars(node->name);
  return out;
}

std::string qualifiedAttr(const xmlAttr* attr) {
  std::string out;
  if (attr->ns != nullptr && attr->ns->prefix != nullptr) {
    out = chars(attr->ns->prefix);
    out.push_back(':');
  }
  out += chars(attr->name);
  return out;
}

std::unique_ptr<XmlElement> convert(const xmlNode* node, int depth) {
  if (depth > kMaxXmlDepth) throw XmlError("XML is te diep genest");
  auto element = std::make_unique<XmlElement>();
  element->name = qualified(node);
  element->localName = node->name != nullptr ? chars(node->name) : "";
  if (element->localName.empty()) element->localName = localNameOf(element->name);
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    XmlAttribute attr;
    attr.name = qualifiedAttr(a);
    attr.localName = a->name != nullptr ? chars(a->name) : "";
    if (attr.localName.empty()) attr.localName = localNameOf(attr.name);
    for (const xmlNode* t = a->children; t != nullptr; t = t->next)
      if (t->content != nullptr) attr.value += chars(t->content);
    element->attributes.push_back(std::move(attr));
  }
  std::size_t childCount = 0;
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) ++childCount;
  element->children.reserve(childCount);
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      element->children.push_back({convert(c, depth + 1), {}});
    } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content == nullptr) continue;
      // Adjacent text pieces merge, as in one string value.
      if (!element->children.empty() && !element->children.back().element) {
        element->children.back().text += chars(c->content);
      } else {
        element->children.push_back({nullptr, chars(c->content)});
      }
    }
  }
  return element;
}

}  // namespace

std::string localNameOf(std::string_view q) {
  std::string_view last;
  std::size_t start = 0;
  while (start <= q.size()) {
    const std::size_t colon = q.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? q.size() : colon;
    if (end > start) last = q.substr(start, end - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return last.empty() ? std::string(q) : std::string(last);
}

XmlDocument xmlDocumentFromData(core::ByteView bytes) {
  // libxml2 is loaded (and its globals set up) with the first part read.
  const core::XmlLibrary* loaded = nullptr;
  try {
    loaded = &core::xmlLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw XmlError(std::string("XML-lezer is niet beschikbaar: ") + e.what());
  }
  const core::XmlLibrary& xml = *loaded;
  // A parsed tree takes several times the part's size; parts beyond this
  // would exhaust memory long before they produced readable text.
  if (bytes.size() > kMaxXmlPartBytes) throw XmlError("een XML-onderdeel is te groot om te lezen");
  xmlParserCtxtPtr ctxt = xml.newParserCtxt();
  if (ctxt == nullptr) throw XmlError("XML-lezer kon niet starten");
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->internalSubset = refuseInternalSubset;
  ctxt->sax->externalSubset = nullptr;
  ctxt->sax->error = silence;
  ctxt->sax->warning = silence;
  ctxt->vctxt.error = silence;
  ctxt->vctxt.warning = silence;
  // No entity substitution, no DTD loading, no network, no huge-document mode
  // (so libxml2 keeps its own depth and size limits too).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  xmlDocPtr doc = xml.ctxtReadMemory(ctxt, reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<int>(bytes.size()), nullptr, nullptr, options);
  std::string message;
  if (state.sawDoctype) {
    message = "XML met documenttypedefinitie wordt niet gelezen";
  } else if (doc == nullptr || !ctxt->wellFormed) {
    const xmlError* err = xml.ctxtGetLastError(ctxt);
    message = "XML is niet goed gevormd";
    if (err != nullptr && err->message != nullptr) {
      std::string detail = err->message;
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
      message += " (regel " + std::to_string(err->line) + ": " + detail + ")";
    }
  }
  if (!message.empty()) {
    if (doc != nullptr) xml.freeDoc(doc);
    xml.freeParserCtxt(ctxt);
    throw XmlError(message);
  }
  XmlDocument out;
  try {
    const xmlNode* root = xml.docGetRootElement(doc);
    if (root != nullptr) out.root_ = convert(root, 1);
  } catch (...) {
    xml.freeDoc(doc);
    xml.freeParserCtxt(ctxt);
    throw;
  }
  xml.freeDoc(doc);
  xml.freeParserCtxt(ctxt);
  return out;
}

std::vector<const XmlElement*> XmlElement::childElements() const {
  std::vector<const XmlElement*> out;
  for (const auto& c : children)
    if (c.element) out.push_back(c.element.get());
  return out;
}

std::vector<const XmlElement*> XmlElement::childElements(std::string_view named) const {
  std::vector<const XmlElement*> out;
  for (const auto& c : children)
    if (c.element && c.element->localName == named) out.push_back(c.element.get());
  return out;
}

const XmlElement* XmlElement::firstChild(std::string_view named) const {
  for (const auto& c : children)
    if (c.element && c.element->localName == named) return c.element.get();
  return nullptr;
}

const XmlElement* XmlElement::descendant(std::initializer_list<std::string_view> path) const {
  const XmlElement* at = this;
  for (auto step : path) {
    at = at->firstChild(step);
    if (at == nullptr) return nullptr;
  }
  return at;
}

namespace {
void collect(const XmlElement& e, std::string_view named, std::vector<const XmlElement*>& out) {
  for (const auto& c : e.children) {
    if (!c.element) continue;
    if (c.element->localName == named) out.push_back(c.element.get());
    collect(*c.element, named, out);
  }
}
}  // namespace

std::vector<const XmlElement*> XmlElement::descendants(std::string_view named) const {
  std::vector<const XmlElement*> out;
  collect(*this, named, out);
  return out;
}

std::optional<std::string> XmlElement::attribute(std::string_view named, std::optional<std::string_view> prefix) const {
  for (const auto& a : attributes) {
    if (a.localName != named) continue;
    if (prefix) {
      const std::string_view q = a.name;
      if (q.size() <= prefix->size() || q.substr(0, prefix->size()) != *prefix || q[prefix->size()] != ':') continue;
    }
    return a.value;
  }
  return std::nullopt;
}

void XmlElement::appendText(std::string& out) const {
  for (const auto& c : children) {
    if (c.element) {
      c.element->appendText(out);
    } else {
      out += c.text;
    }
  }
}

std::string XmlElement::text() const {
  std::string out;
  appendText(out);
  return out;
}

}  // namespace corvane::documents
