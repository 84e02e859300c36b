#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {

// The order of names in a language, by ICU's collation of that language, so
// "Émile" sorts with the E's, "öztürk" with the O's and "Straße" right after
// "Strasse" (in each interface language).
//  - `Numbers::byValue` (the file browser's order): case is ignored (a case
//    difference is a tie) and a run of digits compares by its value
//    ("Jansen 2" before "Jansen 10").
//  - `Numbers::oneByOne` (the plain order of the language): the language's
//    collation with no options; digits compare one character at a time and
//    lower case comes before upper case when the letters are equal.
// One object is not shared between threads: make one per sort, or use
// forLanguage(), which keeps one per thread.
class NameCollation {
 public:
  enum class Numbers { byValue, oneByOne };

  // `language` a code such as "nl", "de_DE" or "fr-FR"; an empty or unknown
  // code gets the common order of all languages (ICU's root order).
  explicit NameCollation(std::string_view language, Numbers numbers = Numbers::byValue);
  ~NameCollation();
  NameCollation(NameCollation&&) noexcept;
  NameCollation& operator=(NameCollation&&) noexcept;
  NameCollation(const NameCollation&) = delete;
  NameCollation& operator=(const NameCollation&) = delete;

  // This thread's order of `language`, made on first use.
  static const NameCollation& forLanguage(std::string_view language, Numbers numbers = Numbers::byValue);

  const std::string& language() const noexcept { return language_; }
  Numbers numbers() const noexcept { return numbers_; }

  // -1, 0 or 1. UTF-8 (invalid sequences compare as U+FFFD) or UTF-16.
  int compare(std::string_view a, std::string_view b) const;
  int compare(std::u16string_view a, std::u16string_view b) const;
  bool before(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

  // Bytes whose plain comparison gives this order (equal for a tie): for
  // sorting many texts, each turned into a key once.
  std::string sortKey(std::string_view text) const;
  std::string sortKey(std::u16string_view text) const;

  // Sorts `items` by the name `nameOf` gives, stably: tied names keep their
  // order.
  template <class T, class NameOf>
  void sort(std::vector<T>& items, NameOf nameOf) const {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return before(nameOf(a), nameOf(b)); });
  }

 private:
  struct Collator;
  std::string language_;
  Numbers numbers_;
  std::unique_ptr<Collator> collator_;
};

}  // namespace corvane::core
