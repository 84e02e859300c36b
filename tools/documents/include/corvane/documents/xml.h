#pragma once

// Parsed XML parts of Office and OpenDocument packages, navigated by local
// name so readers do not depend on the prefixes a writer chose.

#include <cstdint>
#include <functional>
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
// Elements and attributes of one part parsed without an extraction budget.
inline constexpr std::int64_t kMaxXmlElements = 4'000'000;

class ExtractionBudget;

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
  // The element budget ran out inside the part: the tree holds what came
  // before that point (no root when it ran out before the part began).
  bool truncated() const noexcept { return truncated_; }
  std::unique_ptr<XmlElement> root_;
  bool truncated_ = false;
};

// Elements of one kind under one parent handed over as each closes and then
// dropped from the tree, so a part of many rows (a worksheet's, a string
// table's) never holds more than one of them at a time. `onElement`
// returning false ends the reading there, without an error; what it throws
// is passed on once the parser has let go.
struct XmlStream {
  std::string parent;   // local name of the parent element
  std::string element;  // local name of the elements handed over
  std::function<bool(const XmlElement&)> onElement;
};

// Parses with white space kept and no access to files or the network. Every
// element and attribute takes one from `budget`; when it runs out the parse
// stops there and the document is truncated. Without a budget, a part of more
// than kMaxXmlElements of them fails. With `stream`, its elements are handed
// over and are not in the tree.
XmlDocument xmlDocumentFromData(core::ByteView bytes, ExtractionBudget* budget = nullptr,
                                const XmlStream* stream = nullptr);

// The local name rule on a qualified name.
std::string localNameOf(std::string_view qualifiedName);

}  // namespace corvane::documents
