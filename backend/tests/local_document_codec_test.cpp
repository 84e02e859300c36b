// The stored text of documents: every value survives a write and a read,
// a value's own text (what equality indexes compare) is exactly the text it
// has inside a stored document, and text this encoder did not write is
// refused without a partial answer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../src/local/document_codec.h"
#include "corvane/backend/backend_error.h"

namespace corvane::backend::local {
namespace {

// Checks that the document text encoder, the decoder, the quick acceptance check and the deferred
// form agree with one another. One shared list of sample values is written out and read back in
// several ways, and one shared list of bad texts is given to both the decoder and the check, so a
// value or text added to either list reaches each test that uses it. The tests name fields by
// position in the sample list, so its order matters.
std::vector<DocumentValue> sampleValues() {
  // Two to the power 53, from where doubles no longer hold each whole number; the samples sit on
  // it, one below it and at its negative.
  constexpr double kTwo53 = 9007199254740992.0;
  return {
      DocumentValue(),
      DocumentValue(true),
      DocumentValue(false),
      DocumentValue(std::int64_t{0}),
      DocumentValue(std::int64_t{4242}),
      DocumentValue(std::int64_t{-17}),
      DocumentValue(std::numeric_limits<std::int64_t>::max()),
      DocumentValue(std::numeric_limits<std::int64_t>::min()),
      DocumentValue(0.0),
      DocumentValue(-0.0),
      DocumentValue(4242.0),
      DocumentValue(-3.0),
      DocumentValue(0.1),
      DocumentValue(1e300),
      DocumentValue(-2.5e-308),
      DocumentValue(kTwo53 - 1),
      DocumentValue(kTwo53),
      DocumentValue(-kTwo53),
      DocumentValue(1e19),
      DocumentValue(std::numeric_limits<double>::infinity()),
      DocumentValue(-std::numeric_limits<double>::infinity()),
      DocumentValue(std::string("c42")),
      DocumentValue(std::string("quote \" backslash \\ tab \t line\n \xc3\xa9 \xf0\x9f\x99\x82")),
      DocumentValue(std::string()),
      DocumentValue(Timestamp{1'700'000'000, 123'456'789}),
      DocumentValue(Timestamp{-62'135'596'800, 0}),
      DocumentValue(core::Bytes{0x00, 0xff, 0x10}),
      DocumentValue(DocumentReference{"(default)", "chats/c1"}),
      DocumentValue(GeoPoint{52.1, -4.25}),
      DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue(std::int64_t{2})}),
      DocumentValue(DocumentData{{"z", DocumentValue(1.5)}, {"a", DocumentValue("x")}}),
  };
}

TEST(LocalDocumentCodecTest, ValueTextIsTheTextInsideAStoredDocument) {
  for (const auto& value : sampleValues()) {
    // More than six characters means the value text is not empty, and keeps the size minus six
    // below from wrapping round.
    const std::string stored = encodeDocument(DocumentData{{"f", value}});
    // {"f":<value text>}
    ASSERT_GT(stored.size(), 6u);
    // The wrapper is five characters in front, {"f":, and one closing brace behind. For
    // {"f":{"s":"x"}}, 15 characters long, this takes 9 from offset 5: {"s":"x"}.
    EXPECT_EQ(encodeValueText(value), stored.substr(5, stored.size() - 6)) << stored;
  }
}

TEST(LocalDocumentCodecTest, EveryValueSurvivesAWriteAndARead) {
  DocumentData data;
  int i = 0;
  for (const auto& value : sampleValues()) data.emplace("f" + std::to_string(i++), value);
  // The inner copy of data is made before the insertion, so the nested map holds the plain samples
  // and not itself.
  data.emplace("nested", DocumentValue(DocumentData{{"inner", DocumentValue(data)}}));
  const DocumentData back = decodeDocument(encodeDocument(data));
  EXPECT_EQ(back, data);
  // Signs of zero are kept apart, which == on doubles does not show.
  EXPECT_TRUE(std::signbit(*back.at("f9").numberValue()));
  // f8 and f9 are the ninth and tenth samples, 0.0 and -0.0. Inserting a sample ahead of them
  // shifts these names.
  EXPECT_FALSE(std::signbit(*back.at("f8").numberValue()));
  // NaN is tested apart from the samples because it is not equal to itself, so a whole-map
  // comparison could not show that it survived.
  const double nan = *decodeDocument(encodeDocument({{"n", DocumentValue(std::nan(""))}})).at("n").numberValue();
  EXPECT_TRUE(std::isnan(nan));
}

TEST(LocalDocumentCodecTest, ReadsNumbersWrittenInOtherAcceptedForms) {
  struct Case {
    const char* text;
    DocumentValue expected;
  };
  // Leading space and a plus sign are accepted in an integer's text, while the refused list has
  // trailing space. A double too large to hold, 1e999, reads as infinity.
  const std::vector<Case> cases = {
      {R"({"a":{"i":"+7"}})", DocumentValue(std::int64_t{7})},
      {R"({"a":{"i":" 12"}})", DocumentValue(std::int64_t{12})},
      {R"({"a":{"i":"-0"}})", DocumentValue(std::int64_t{0})},
      {R"({"a":{"d":1e999}})", DocumentValue(std::numeric_limits<double>::infinity())},
      {R"({"a":{"d":+2.5}})", DocumentValue(2.5)},
      {R"({"a":{"d":.5}})", DocumentValue(0.5)},
      {R"({"a":{"d":1E2}})", DocumentValue(100.0)},
      {R"({"a":{"t":[+5,7]}})", DocumentValue(Timestamp{5, 7})},
  };
  for (const auto& c : cases) {
    const DocumentData data = decodeDocument(c.text);
    EXPECT_EQ(data.at("a"), c.expected) << c.text;
  }
}

const std::vector<const char*>& refusedTexts() {
  // Some entries sit just past a limit: 1000000000 nanoseconds is one more than a second's
  // fraction can hold, and the twenty nines exceed 64 bits. The reference entry needs the x
  // delimiter because its text contains )" which would end a plain raw string. The last entry is
  // the empty text.
  static const std::vector<const char*> texts = {
      R"({"a":{"i":"12x"}})", R"({"a":{"i":""}})", R"({"a":{"i":"99999999999999999999"}})", R"({"a":{"i":"1 "}})",
      R"({"a":{"d":1e}})", R"({"a":{"d":+-1}})", R"({"a":{"d":-}})", R"({"a":{"d":"NaNa"}})",
      R"({"a":{"t":[1,1000000000]}})", R"({"a":{"t":[1.5,0]}})", R"({"a":{"q":1}})", R"({"a":{"s":"x"})",
      R"({"a":{"s":"x"}} x)", R"({"a":{"y":"abc"}})", R"({"a":{"y":"zz"}})", R"({"a":{"s":"\q"}})",
      R"({"a":{"s":"\ud800"}})", "{\"a\":{\"s\":\"\xff\"}}", "{\"a\":{\"s\":\"\x01\"}}",
      R"x({"a":{"r":["(default)",7]}})x", R"({"a":{"a":[{"i":"1"},{"i":"x"}]}})", R"({"a":{"m":{"b":{"n":nul}}})",
      R"({"a":{"b":yes}})", R"({"a":{"g":[1]}})", R"({a:{"n":null}})", R"({"a":{"n":null},})", R"()"};
  return texts;
}

TEST(LocalDocumentCodecTest, RefusesTextItDidNotWrite) {
  for (const char* text : refusedTexts()) {
    try {
      decodeDocument(text);
      ADD_FAILURE() << "read " << text;
    } catch (const BackendError& error) {
      // An exception of another type is not caught here and fails the test.
      EXPECT_EQ(error.code(), BackendErrorCode::corrupt) << text;
    }
  }
}

// What a query's rows are checked with before their fields are made, when
// they are read: it must accept exactly the text the decoder reads.
TEST(LocalDocumentCodecTest, TheCheckAcceptsExactlyWhatTheDecoderReads) {
  char tag = 'x';
  // The tag is passed because the call needs it; this test looks only at the accept or refuse
  // answer.
  for (const char* text : refusedTexts()) EXPECT_FALSE(isStoredDocument(text, "a", tag)) << text;
  std::vector<std::string> accepted = {R"({})", R"( { "a" : { "i" : "+7" } } )", R"({"a":{"d":.5}})",
                                       R"({"a":{"s":"caf\u00e9 \ud83d\ude42"}})", R"({"a":{"y":""}})"};
  int i = 0;
  DocumentData all;
  for (const auto& value : sampleValues()) {
    accepted.push_back(encodeDocument(DocumentData{{"a", value}}));
    all.emplace("f" + std::to_string(i++), value);
  }
  all.emplace("nested", DocumentValue(DocumentData{{"inner", DocumentValue(all)}}));
  accepted.push_back(encodeDocument(all));
  for (const auto& text : accepted) {
    // Decoding first proves the text belongs in the accepted list, so a failure on the next line
    // points at the check and not at the sample.
    ASSERT_NO_THROW(decodeDocument(text)) << text;
    EXPECT_TRUE(isStoredDocument(text, "a", tag)) << text;
  }
}

TEST(LocalDocumentCodecTest, TheCheckSeesTheTypeOfOneTopLevelField) {
  struct Case {
    const char* text;
    char tag;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"n":{"i":"5"},"t":{"s":"x"}})", 'i'},
           {R"({"a":{"s":"x"},"n":{"d":5}})", 'd'},
           {R"({"a":{"s":"x"}})", '\0'},
           // Only the top level counts, and the last of a doubled key (as
           // the decoder keeps it).
           {R"({"m":{"m":{"n":{"i":"1"}}}})", '\0'},
           {R"({"n":{"i":"1"},"n":{"s":"1"}})", 's'},
           {R"({"\u006e":{"i":"1"}})", 'i'},
       }) {
    // Starts as a letter no case expects, so a call that left the tag untouched would fail, even
    // where the field is absent and '\0' is expected.
    char tag = 'x';
    ASSERT_TRUE(isStoredDocument(c.text, "n", tag)) << c.text;
    EXPECT_EQ(tag, c.tag) << c.text;
  }
}

TEST(LocalDocumentCodecTest, DeferredFieldsAreTheDecodedFields) {
  DocumentData data;
  int i = 0;
  for (const auto& value : sampleValues()) data.emplace("f" + std::to_string(i++), value);
  const auto deferred = deferDocument(encodeDocument(data));
  EXPECT_EQ(deferred->fields(), data);
  // Equal addresses show that repeated calls return the same map, not a fresh decode each time.
  EXPECT_EQ(&deferred->fields(), &deferred->fields());
}

}  // namespace
}  // namespace corvane::backend::local
