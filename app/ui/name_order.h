#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "corvane/core/name_collation.h"

namespace corvane::app {

// The one order of names in the application: core::NameCollation of a
// language (the interface language unless given), so "Émile" sorts with the
// E's and "öztürk" with the O's; the same order the Qt-free lists use.
//  - `Numbers::byValue` (the file browser's order): case is ignored and a
//    run of digits compares by its value ("Jansen 2" before "Jansen 10").
//  - `Numbers::oneByOne` (the plain order of the language): the language's
//    collation with no options; digits compare one character at a time.
// Not shared between threads: make one per sort, or use forInterface().
class NameOrder {
 public:
  using Numbers = core::NameCollation::Numbers;

  explicit NameOrder(Numbers numbers = Numbers::byValue);  // in the interface language
  NameOrder(std::string_view language, Numbers numbers = Numbers::byValue);

  // This thread's order in the current interface language, made again when
  // the language changes.
  static const NameOrder& forInterface(Numbers numbers = Numbers::byValue);

  const std::string& language() const noexcept { return collation_.language(); }

  // <0, 0 or >0.
  int compare(const QString& a, const QString& b) const;
  int compare(std::string_view a, std::string_view b) const { return collation_.compare(a, b); }
  bool before(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
  // Bytes whose plain comparison gives this order.
  std::string sortKey(const QString& text) const;

  // Sorts `items` by the name `nameOf` gives, stably: equal names keep
  // their order.
  template <class T, class NameOf>
  void sort(std::vector<T>& items, NameOf nameOf) const {
    collation_.sort(items, nameOf);
  }

 private:
  core::NameCollation collation_;
};

}  // namespace corvane::app
