#include "corvane/documents/xml.h"

#include <exception>
#include <new>

#include "corvane/core/shared_library.h"
#include "corvane/core/xml_library.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents {

namespace {

const char* chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Builds the element tree straight from the parser's events, so libxml2
// never holds a tree of its own beside ours, and every element is counted
// before it takes memory.
struct TreeBuilder {
  const core::XmlLibrary* xml = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  ExtractionBudget* budget = nullptr;
  std::int64_t elementsLeft = kMaxXmlElements;
  std::unique_ptr<XmlElement> root;
  std::vector<XmlElement*> open;
  bool truncated = false;
  std::string failure;  // set when the part is refused
  const XmlStream* stream = nullptr;
  bool endedByStream = false;      // the stream's reader asked for no more
  std::exception_ptr streamError;  // what the stream's reader threw

  void stop() { xml->stopParser(ctxt); }
  void fail(std::string message) {
    if (failure.empty()) failure = std::move(message);
    stop();
  }
};

TreeBuilder& builderOf(void* ctx) {
  return *static_cast<TreeBuilder*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void refuseInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  builderOf(ctx).fail("XML met documenttypedefinitie wordt niet gelezen");
}

void silence(void*, const char*, ...) {}

std::string qualifiedName(const xmlChar* prefix, const xmlChar* localName) {
  std::string out;
  if (prefix != nullptr) {
    out = chars(prefix);
    out.push_back(':');
  }
  out += chars(localName);
  return out;
}

// Without entity substitution the parser hands an ampersand in an attribute
// value on as "&#38;" (its other references it decodes itself, and a part
// without a document type can declare no entities).
std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
  const std::string_view raw(chars(begin), static_cast<std::size_t>(end - begin));
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 5, "&#38;") == 0) {
      out.push_back('&');
      i += 4;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes) {
  TreeBuilder& b = builderOf(ctx);
  if (!b.failure.empty() || b.truncated || b.endedByStream) return;
  try {
    if (b.open.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
      b.fail("XML is te diep genest");
      return;
    }
    const std::int64_t nodes = 1 + attributeCount;
    if (b.budget != nullptr) {
      if (!b.budget->takeElements(nodes)) {
        b.truncated = true;
        b.stop();
        return;
      }
    } else if ((b.elementsLeft -= nodes) < 0) {
      b.fail("een XML-onderdeel heeft te veel elementen om te lezen");
      return;
    }
    auto element = std::make_unique<XmlElement>();
    element->name = qualifiedName(prefix, localName);
    element->localName = chars(localName);
    if (element->localName.empty()) element->localName = localNameOf(element->name);
    element->attributes.reserve(static_cast<std::size_t>(attributeCount));
    for (int i = 0; i < attributeCount; ++i) {
      const xmlChar* const* a = attributes + static_cast<std::ptrdiff_t>(i) * 5;
      XmlAttribute attr;
      attr.name = qualifiedName(a[1], a[0]);
      attr.localName = chars(a[0]);
      if (attr.localName.empty()) attr.localName = localNameOf(attr.name);
      attr.value = attributeValue(a[3], a[4]);
      element->attributes.push_back(std::move(attr));
    }
    XmlElement* raw = element.get();
    if (b.open.empty()) {
      if (b.root) return;  // the parser reports a second root itself
      b.root = std::move(element);
    } else {
      b.open.back()->children.push_back({std::move(element), {}});
    }
    b.open.push_back(raw);
  } catch (const std::bad_alloc&) {
    b.fail("een XML-onderdeel past niet in het geheugen");
  }
}

void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  TreeBuilder& b = builderOf(ctx);
  if (b.open.empty()) return;
  XmlElement* closing = b.open.back();
  b.open.pop_back();
  if (b.stream == nullptr || b.open.empty() || !b.failure.empty() || b.truncated || b.endedByStream) return;
  XmlElement* parent = b.open.back();
  if (closing->localName != b.stream->element || parent->localName != b.stream->parent) return;
  // Exceptions must not cross the parser's C frames: kept and passed on
  // after it returns.
  try {
    if (!b.stream->onElement(*closing)) {
      b.endedByStream = true;
      b.stop();
    }
  } catch (...) {
    b.streamError = std::current_exception();
    b.endedByStream = true;
    b.stop();
  }
  // The closing element is its parent's last child: handed over, dropped.
  parent->children.pop_back();
}

void characters(void* ctx, const xmlChar* text, int length) {
  TreeBuilder& b = builderOf(ctx);
  if (!b.failure.empty() || b.truncated || b.endedByStream || b.open.empty() || length <= 0) return;
  try {
    auto& children = b.open.back()->children;
    // Adjacent text pieces merge, as in one string value.
    if (!children.empty() && !children.back().element) {
      children.back().text.append(chars(text), static_cast<std::size_t>(length));
    } else {
      children.push_back({nullptr, std::string(chars(text), static_cast<std::size_t>(length))});
    }
  } catch (const std::bad_alloc&) {
    b.fail("een XML-onderdeel past niet in het geheugen");
  }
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

XmlDocument xmlDocumentFromData(core::ByteView bytes, ExtractionBudget* budget, const XmlStream* stream) {
  // libxml2 is loaded (and its globals set up) with the first part read.
  const core::XmlLibrary* loaded = nullptr;
  try {
    loaded = &core::xmlLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw XmlError(std::string("XML-lezer is niet beschikbaar: ") + e.what());
  }
  const core::XmlLibrary& xml = *loaded;
  // The parsed tree takes several times the part's size; parts beyond this
  // would exhaust memory long before they produced readable text.
  if (bytes.size() > kMaxXmlPartBytes) throw XmlError("een XML-onderdeel is te groot om te lezen");
  XmlDocument out;
  // A budget already used up by earlier parts reads nothing more.
  if (budget != nullptr && budget->elementsExhausted()) {
    out.truncated_ = true;
    return out;
  }
  xmlParserCtxtPtr ctxt = xml.newParserCtxt();
  if (ctxt == nullptr) throw XmlError("XML-lezer kon niet starten");
  TreeBuilder builder;
  builder.xml = &xml;
  builder.ctxt = ctxt;
  builder.budget = budget;
  builder.stream = stream;
  ctxt->_private = &builder;
  // Only the events that build our tree: no document, comments, processing
  // instructions or entity references of libxml2's own.
  xmlSAXHandler* sax = ctxt->sax;
  sax->internalSubset = refuseInternalSubset;
  sax->externalSubset = nullptr;
  sax->startDocument = nullptr;
  sax->endDocument = nullptr;
  sax->startElement = nullptr;
  sax->endElement = nullptr;
  sax->startElementNs = startElement;
  sax->endElementNs = endElement;
  sax->characters = characters;
  sax->ignorableWhitespace = characters;
  sax->cdataBlock = characters;
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  sax->reference = nullptr;
  sax->error = silence;
  sax->warning = silence;
  ctxt->vctxt.error = silence;
  ctxt->vctxt.warning = silence;
  // No entity substitution, no DTD loading, no network, no huge-document mode
  // (so libxml2 keeps its own depth and size limits too).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = xml.ctxtReadMemory(ctxt, reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<int>(bytes.size()), nullptr, nullptr, options);
  if (doc != nullptr) xml.freeDoc(doc);
  std::string message = builder.failure;
  if (message.empty() && !builder.truncated && !builder.endedByStream && !ctxt->wellFormed) {
    const xmlError* err = xml.ctxtGetLastError(ctxt);
    message = "XML is niet goed gevormd";
    if (err != nullptr && err->message != nullptr) {
      std::string detail = err->message;
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
      message += " (regel " + std::to_string(err->line) + ": " + detail + ")";
    }
  }
  xml.freeParserCtxt(ctxt);
  if (builder.streamError) std::rethrow_exception(builder.streamError);
  if (!message.empty()) throw XmlError(message);
  // The budget ran out inside a streamed element: what it holds so far is
  // handed over too, as the tree would have kept it.
  if (stream != nullptr && builder.truncated && !builder.endedByStream) {
    for (std::size_t i = 1; i < builder.open.size(); ++i) {
      if (builder.open[i]->localName == stream->element && builder.open[i - 1]->localName == stream->parent) {
        stream->onElement(*builder.open[i]);
        break;
      }
    }
  }
  out.root_ = std::move(builder.root);
  out.truncated_ = builder.truncated;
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
