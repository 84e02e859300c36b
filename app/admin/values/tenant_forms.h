#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app::admin {

struct TenantFormOption {
  std::string value;
  std::string label;  // shown as it is, not looked up
  friend bool operator==(const TenantFormOption&, const TenantFormOption&) = default;
};

// One field of a form definition: a record key (possibly a dotted path),
// the "Admin" text key of its label, and how it is edited.
struct TenantFormField {
  std::string key;
  std::string label;
  std::string kind;  // "choice", "multiline", "number", "email", "list", "color", "url" or plain
  bool required = false;
  bool immutable = false;
  std::optional<std::vector<TenantFormOption>> options;
  friend bool operator==(const TenantFormField&, const TenantFormField&) = default;
};

// A form definition: `id` is also the collection, `schema` the CMS schema
// its records carry.
struct TenantFormSchema {
  std::string id;
  std::string title;
  std::string schema;
  std::optional<std::string> database;
  bool superOnly = false;
  std::vector<TenantFormField> fields;
  friend bool operator==(const TenantFormSchema&, const TenantFormSchema&) = default;
};

// A JSON array of form definitions; anything missing or mistyped makes the
// whole list empty.
std::vector<TenantFormSchema> decodeTenantForms(std::string_view json);
std::optional<TenantFormSchema> formWithID(const std::vector<TenantFormSchema>& forms, std::string_view id);

}  // namespace corvane::app::admin
