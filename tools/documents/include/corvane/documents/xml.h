#pragma once

// Parsed XML parts of Office and OpenDocument packages, navigated by local
// name so readers do not depend on the prefixes a writer chose.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"

namespace corvane::documents {

// A part that is not well-formed, declares a document type (entity
// declarations are where expansion bombs live, and no package part needs
// one), or nests deeper than kMaxXmlDepth.
class XmlError : public Error {
 public:
  using Error::Error;
};

inline constexpr int kMaxXmlDepth = 256;
inline constexpr std::size_t kMaxXmlPartBytes = 128u << 20;

struct XmlAttribute {
  std::string name;       // qualified, "r:id"
  std::string localName;  // "id"
  std::string value;
};

class XmlElement {
 public:
  struct Child {
    std::unique_ptr<XmlElement> element;  // null for a text node
    std::string text;
  };

  std::string name;
  std::string localName;
  std::vector<XmlAttribute> attributes;
  std::vector<Child> children;

  // The local name, else the last non-empty piece of the qualified name.
  const std::string& localNameOrName() const noexcept { return localName; }
  std::vector<const XmlElement*> childElements() const;
  std::vector<const XmlElement*> childElements(std::string_view named) const;
  const XmlElement* firstChild(std::string_view named) const;
  const XmlElement* descendant(std::initializer_list<std::string_view> path) const;
  // Depth-first, a parent before its descendants; not the element itself.
  std::vector<const XmlElement*> descendants(std::string_view named) const;
  std::optional<std::string> attribute(std::string_view named, std::optional<std::string_view> prefix = {}) const;
  // The string value: all descendant text in document order.
  std::string text() const;
  void appendText(std::string& out) const;
};

class XmlDocument {
 public:
  const XmlElement* root() const noexcept { return root_.get(); }
  std::unique_ptr<XmlElement> root_;
};

// Parses with white space kept and no access to files or the network.
XmlDocument xmlDocumentFromData(core::ByteView bytes);

// The local name rule on a qualified name.
std::string localNameOf(std::string_view qualifiedName);

}  // namespace corvane::documents
