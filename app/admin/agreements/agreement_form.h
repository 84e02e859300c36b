#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin::agreements {

// The answers of an agreement, by element name.
using AgreementAnswers = std::map<std::string, std::string, std::less<>>;

// The largest picture of an "image" element and the largest signature, in
// bytes after decoding.
inline constexpr std::size_t kMaxAgreementImageBytes = 1'048'576;
// The longest answer of a "text" element, in UTF-16 code units.
inline constexpr std::size_t kMaxAgreementAnswerUnits = 2'000;
// The only link form of an "image" element.
inline constexpr std::string_view kPngDataLinkPrefix = "data:image/png;base64,";
// The answer the date sheet writes.
inline constexpr std::string_view kStartDateName = "ingangsdatum";

// One element of the agreement form: its object as the definition holds it.
// Its id is its "name" when that is text, else the empty text.
struct NativeAgreementElement {
  core::JSONValue data = core::JSONValue::object();

  std::string id() const;
  // "type" when text, else "".
  std::string type() const;
  friend bool operator==(const NativeAgreementElement&, const NativeAgreementElement&) = default;
};

// The elements of every page of a definition's "pages", page after page;
// nothing else is visited (no panels, no top-level "elements").
std::vector<NativeAgreementElement> agreementElements(const core::JSONValue& definition);
// The elements of one page's "elements".
std::vector<NativeAgreementElement> pageElements(const core::JSONValue& page);

// A text, or a map of two-letter language codes to texts falling back to
// "default" and then "nl"; anything else (a map with a non-text entry too)
// gives "". Only the first two characters of `language` count.
std::string localizedFormText(const core::JSONValue* value, std::string_view language);

// Every "{name}" of an answer replaced by the answer with &, <, > and "
// escaped (apostrophes stay); other placeholders stay as they are.
std::string fillAnswerPlaceholders(std::string html, const AgreementAnswers& answers);

// A date answer: exactly yyyy-MM-dd of a day that exists.
bool isAgreementDate(std::string_view text);
// The UTF-16 length of UTF-8 text (a malformed byte counts as one unit).
std::size_t utf16Length(std::string_view text);
// `text` without white space and line breaks at both ends.
std::string trimmedText(std::string_view text);
// A PNG: at least 9 bytes, at most kMaxAgreementImageBytes, the PNG signature first.
bool isAgreementSignature(core::ByteView bytes);

// Whether the agreement may be signed and rendered: elements present, names
// unique, exactly one "signaturepad", only the four known kinds, a PNG
// signature, and every "text" answer within its length, given when required
// and a real yyyy-MM-dd date when it is a date.
bool agreementIsComplete(const std::vector<NativeAgreementElement>& elements, const AgreementAnswers& answers,
                         const std::optional<core::ByteView>& signature);

// The picture of an "image" link: the strict base64 after the PNG data link
// prefix, at most kMaxAgreementImageBytes; none for any other link.
std::optional<core::Bytes> imageLinkBytes(std::string_view link);

// One general document of the tenant's customer at the bookkeeping service
// (its id, the record as received).
struct AgreementDocument {
  std::string id;
  core::JSONValue data = core::JSONValue::object();

  // "reference" when text, else the id.
  std::string title() const;
  friend bool operator==(const AgreementDocument&, const AgreementDocument&) = default;
};

// The records of a list of maps that have a non-empty text "id", the first
// of each id, in order; empty for anything but a list of maps.
std::vector<AgreementDocument> agreementDocumentList(const core::JSONValue* value);
// The attachments of a document's data: "attachments" when it is a list of
// maps, else "document_attachments" when it is one, else none.
std::vector<core::JSONValue> agreementAttachments(const core::JSONValue& data);

}  // namespace corvane::app::admin::agreements
