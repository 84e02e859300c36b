#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/package/zip_package.h"

// The tree is libxml2's; callers hold nodes by pointer and documents by
// XmlDocument, which frees the whole tree.
struct _xmlNode;
struct _xmlDoc;

namespace corvane::office {

using XmlNode = _xmlNode;

namespace xmlns {
inline constexpr std::string_view spreadsheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view officeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view packageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view contentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view xml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view drawingChart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view drawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view spreadsheetDrawing =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
}  // namespace xmlns

// One parsed XML document. Parsing keeps whitespace-only text and the form
// of empty elements, loads nothing from the network or from a DTD, and
// refuses documents that declare entities (no office part does, and it is
// how entity-expansion bombs are built).
class XmlDocument {
 public:
  XmlDocument() = default;
  XmlDocument(XmlDocument&&) noexcept = default;
  XmlDocument& operator=(XmlDocument&&) noexcept = default;

  // Throws ToolsOfficeError("Ongeldige XML in het document.") for text that
  // is not well-formed.
  static XmlDocument parse(std::string_view bytes);
  // Nothing instead of an error.
  static std::optional<XmlDocument> tryParse(std::string_view bytes);

  XmlNode* root() const;
  // UTF-8 with the declaration version "1.0", encoding "UTF-8", standalone
  // "yes"; whitespace as held, empty elements in the short form.
  std::string serialized() const;

 private:
  struct Free {
    void operator()(_xmlDoc* doc) const;
  };
  std::unique_ptr<_xmlDoc, Free> doc_;
};

// A parsed element: the root of the text's document; "Ongeldige XML." when
// the text has no root.
XmlDocument xmlParseElement(std::string_view text);

std::string xmlLocalName(const XmlNode* node);
// The name with its prefix ("x:row"), as written.
std::string xmlQualifiedName(const XmlNode* node);
std::optional<std::string> xmlNamespaceURI(const XmlNode* node);
bool xmlIsElement(const XmlNode* node);
bool xmlIs(const XmlNode* node, std::string_view localName, std::string_view ns);

std::vector<XmlNode*> xmlChildElements(const XmlNode* element);
// All child nodes (text and comments included), in order.
std::vector<XmlNode*> xmlChildNodes(const XmlNode* element);
XmlNode* xmlFirstChild(const XmlNode* element, std::string_view localName, std::string_view ns);
std::vector<XmlNode*> xmlChildren(const XmlNode* element, std::string_view localName, std::string_view ns);
// Pre-order, the element itself left out.
std::vector<XmlNode*> xmlDescendants(const XmlNode* element, std::string_view localName, std::string_view ns);
std::vector<XmlNode*> xmlAllDescendants(const XmlNode* element);
std::string xmlTextRuns(const XmlNode* element, std::string_view ns);
// The concatenated text of the node's descendants.
std::string xmlStringValue(const XmlNode* node);
// Replaces the children of the element by one text node.
void xmlSetText(XmlNode* element, std::string_view text);

std::optional<std::string> xmlAttribute(const XmlNode* element, std::string_view qualifiedName);
std::optional<std::string> xmlAttributeNS(const XmlNode* element, std::string_view localName, std::string_view ns,
                                          std::string_view qualifiedName);
void xmlSetAttribute(XmlNode* element, std::string_view qualifiedName, std::string_view value);
void xmlRemoveAttribute(XmlNode* element, std::string_view qualifiedName);

// A new, unattached element in the reference's namespace and with its
// prefix, owned by the reference's document.
XmlNode* xmlElementLike(std::string_view localName, const XmlNode* reference);
std::optional<std::string> xmlNamePrefix(std::string_view qualifiedName);
// Before `reference` when it is a child of `element`, else appended.
void xmlInsertChild(XmlNode* element, XmlNode* node, XmlNode* reference = nullptr);
// The next node after this one under the same parent, or null.
XmlNode* xmlNextSibling(const XmlNode* node);
// The parent element, or null at the root.
XmlNode* xmlParent(const XmlNode* node);
// Unlinks the node from its tree; the caller re-inserts or removes it.
void xmlDetach(XmlNode* node);
// Unlinks and frees the node.
void xmlRemoveNode(XmlNode* node);
// A deep copy owned by the document of `into`, unattached.
XmlNode* xmlCopyInto(const XmlNode* node, const XmlNode* into);

// Drops namespace declarations of an inserted copy that its new ancestors
// already make.
void xmlDropRedundantNamespaces(XmlNode* node);

// Escapes for element content and quoted attributes; drops characters XML
// cannot carry.
std::string xmlEscaped(std::string_view text);

std::string relationshipsPartPath(std::string_view partName);
std::string resolvePartTarget(std::string_view target, std::string_view sourcePart);
std::string relativePartTarget(std::string_view sourcePart, std::string_view targetPart);

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
};
// Never fails: a missing or unreadable relationships part gives none.
std::vector<Relationship> packageRelationships(const ZipPackage& package, std::string_view partName);

}  // namespace corvane::office
