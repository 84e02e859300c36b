/*
 * Converts an offline document into the form of a cloud record: recordData converts each member
 * through recordValue, which calls itself for list elements and recordData for a dictionary, so
 * nested values keep their shape and lists their order.
 */
#include "chatmodel/offline_record.h"

#include <type_traits>

namespace corvane::chatmodel {

using agent::LocalValue;
using backend::DocumentValue;

DocumentValue recordValue(const LocalValue& value) {
  return std::visit(
      [](const auto& v) -> DocumentValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, LocalValue::Null>) {
          return DocumentValue();
        } else if constexpr (std::is_same_v<T, LocalValue::Date>) {
          return DocumentValue(backend::Timestamp::fromTimePoint(v));
        } else if constexpr (std::is_same_v<T, LocalValue::List>) {
          DocumentValue::Array out;
          out.reserve(v.size());
          for (const LocalValue& element : v) out.push_back(recordValue(element));
          return DocumentValue(std::move(out));
        } else if constexpr (std::is_same_v<T, LocalValue::Dictionary>) {
          return DocumentValue(recordData(v));
        } else {
          // What remains is passed on as it is, so a kind added to LocalValue must either convert
          // to DocumentValue here or get its own branch.
          return DocumentValue(v);
        }
      },
      value.storage());
}

backend::DocumentData recordData(const agent::LocalDocument& document) {
  backend::DocumentData out;
  for (const auto& [key, value] : document) out.emplace(key, recordValue(value));
  return out;
}

}  // namespace corvane::chatmodel
