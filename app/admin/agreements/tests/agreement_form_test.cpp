// The agreement form as data: its elements, localised texts, answer
// placeholders, the completeness rules and the stored documents' records.
#include "admin/agreements/agreement_form.h"

#include <gtest/gtest.h>

#include "corvane/core/base64.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

// Nine bytes, the shortest signature these tests accept: the first eight alone are refused in
// TheSignatureMustBeASmallPng.
const core::Bytes kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};

// Wraps the text as the elements of a single page, so it must be a whole JSON array with its
// brackets: "[]" becomes a form with one empty page.
std::vector<NativeAgreementElement> elementsOf(const char* json) {
  return agreementElements(JSONValue::parse(std::string(R"({"pages": [{"elements": )") + json + "}]}"));
}

// A form that can be completed: one required text, one optional date and one signature pad. The
// completeness tests vary the answers against it, so a change here can make their rows fail for
// another reason than the one they name.
const char* kFormElements = R"([
  {"type": "html", "name": "intro", "html": "<p>{organisatie}</p>"},
  {"type": "text", "name": "organisatie", "title": "Organisatie", "isRequired": true},
  {"type": "text", "name": "ingangsdatum", "title": "Ingangsdatum", "inputType": "date"},
  {"type": "signaturepad", "name": "handtekening", "title": "Handtekening"}])";

TEST(AgreementFormTest, ElementsComeFromThePagesOnly) {
  const auto definition = JSONValue::parse(R"({"pages": [
      {"elements": [{"type": "html", "name": "a"}, {"type": "panel", "name": "p", "elements": [{"name": "inner"}]}]},
      {"elements": [{"type": "text", "name": "b"}]},
      {"elements": "none"}, {"other": []}]})");
  const auto elements = agreementElements(definition);
  // Three, not four: the panel counts as one element and its "inner" is not lifted out. The pages
  // whose elements are a string or absent add nothing and leave the other pages' elements in
  // place.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].id(), "a");
  EXPECT_EQ(elements[1].id(), "p");
  EXPECT_EQ(elements[2].id(), "b");
  // No pages, or pages that are not all objects: nothing.
  EXPECT_TRUE(agreementElements(JSONValue::parse(R"({"elements": [{"name": "x"}]})")).empty());
  EXPECT_TRUE(agreementElements(JSONValue::parse(R"({"pages": [{"elements": []}, 3]})")).empty());
  // One entry that is no object empties the whole page: the valid "x" is lost along with the
  // string "y".
  EXPECT_TRUE(pageElements(JSONValue::parse(R"({"elements": [{"name": "x"}, "y"]})")).empty());
  // A name that is no text is the empty id; a missing type the empty kind.
  const auto odd = elementsOf(R"([{"name": 3}])");
  EXPECT_EQ(odd[0].id(), "");
  EXPECT_EQ(odd[0].type(), "");
}

TEST(AgreementFormTest, LocalisedTextsFallBackToDefaultThenDutch) {
  // The region is ignored, so en_GB finds "en". A form with only "fr" gives nothing for English,
  // as no other language is picked at random. One value that is no text voids the whole map: with
  // "nl" set to 3, even the sound "en" text is not returned.
  const struct {
    const char* value;
    const char* language;
    const char* expected;
  } cases[] = {
      {R"("plain")", "en", "plain"},
      {R"({"en": "English", "default": "Standard", "nl": "Nederlands"})", "en_GB", "English"},
      {R"({"en": "English", "default": "Standard", "nl": "Nederlands"})", "de_DE", "Standard"},
      {R"({"en": "English", "nl": "Nederlands"})", "fr", "Nederlands"},
      {R"({"fr": "Français"})", "en", ""},
      {R"({"en": "English", "nl": 3})", "en", ""},
      {"12", "nl", ""},
      {R"({"n": "kort"})", "n", "kort"},
  };
  for (const auto& c : cases) {
    const auto value = JSONValue::parse(c.value);
    EXPECT_EQ(localizedFormText(&value, c.language), c.expected) << c.value << " " << c.language;
  }
  EXPECT_EQ(localizedFormText(nullptr, "nl"), "");
}

TEST(AgreementFormTest, PlaceholdersTakeTheEscapedAnswers) {
  // The answer holds a ready-made "&amp;amp;" on purpose: it must come out escaped once more,
  // which shows that answers are taken as plain text and never as markup. Names match by exact
  // case, so {Company} stays as written, like the unknown name.
  const AgreementAnswers answers{{"company", R"(Jansen & "Zn" <b>'s</b> &amp;)"}, {"loose", "x"}};
  EXPECT_EQ(fillAnswerPlaceholders("<p>{company}, {company}; {Company} {unknown}</p>", answers),
            "<p>Jansen &amp; &quot;Zn&quot; &lt;b&gt;'s&lt;/b&gt; &amp;amp;, Jansen &amp; &quot;Zn&quot; &lt;b&gt;'s&lt;/b&gt; "
            "&amp;amp;; {Company} {unknown}</p>");
}

TEST(AgreementFormTest, DatesAreStrictYearMonthDay) {
  // The leap years cover the century rule: 2000 divides by 400 and has a 29 February, 1900 does
  // not and is refused below.
  for (const char* good : {"2024-03-05", "2024-02-29", "2000-02-29", "1999-12-31"}) EXPECT_TRUE(isAgreementDate(good)) << good;
  for (const char* bad : {"2024-3-05", "2024-03-5", "05-03-2024", "2024-02-30", "1900-02-29", "2023-02-29", "2024-13-01",
                          "2024-03-05 ", "2024-00-10", "2024-01-00", "2024/03/05", ""})
    EXPECT_FALSE(isAgreementDate(bad)) << bad;
}

TEST(AgreementFormTest, CompletenessRules) {
  const AgreementAnswers good{{"organisatie", "De Linde"}, {"ingangsdatum", "2024-03-05"}};
  const core::ByteView png(kPng);
  // The unchanged form must pass first, otherwise the refusals below would prove nothing.
  EXPECT_TRUE(agreementIsComplete(elementsOf(kFormElements), good, png));

  // Each row breaks one rule. Rows that leave out "ingangsdatum" do not fail by that, as it is
  // optional. The emoji row counts UTF-16 units: 1999 letters plus a pair make 2001, one over the
  // limit.
  const struct {
    const char* name;
    const char* elements;
    AgreementAnswers answers;
  } cases[] = {
      {"no elements", "[]", good},
      {"two without a name", R"([{"type": "html"}, {"type": "image"}, {"type": "signaturepad", "name": "s"}])", good},
      {"two names alike", R"([{"type": "html", "name": "a"}, {"type": "text", "name": "a"},
                              {"type": "signaturepad", "name": "s"}])", good},
      {"no signature pad", R"([{"type": "html", "name": "a"}])", good},
      {"two signature pads", R"([{"type": "signaturepad", "name": "a"}, {"type": "signaturepad", "name": "b"}])", good},
      {"another kind", R"([{"type": "checkbox", "name": "c"}, {"type": "signaturepad", "name": "s"}])", good},
      {"no type", R"([{"name": "c"}, {"type": "signaturepad", "name": "s"}])", good},
      {"required absent", kFormElements, {{"ingangsdatum", "2024-03-05"}}},
      {"required blank", kFormElements, {{"organisatie", " \n\t "}}},
      {"one-digit month", kFormElements, {{"organisatie", "x"}, {"ingangsdatum", "2024-3-05"}}},
      {"trailing space", kFormElements, {{"organisatie", "x"}, {"ingangsdatum", "2024-03-05 "}}},
      {"too long", kFormElements, {{"organisatie", std::string(2001, 'a')}}},
      {"too long by an emoji", kFormElements, {{"organisatie", std::string(1999, 'a') + "\xF0\x9F\x98\x80"}}},
  };
  for (const auto& c : cases) EXPECT_FALSE(agreementIsComplete(elementsOf(c.elements), c.answers, png)) << c.name;

  // One element without a name is allowed; an empty date that is not
  // required passes; 2,000 units pass; answers of other names are not read.
  EXPECT_TRUE(agreementIsComplete(elementsOf(R"([{"type": "html"}, {"type": "signaturepad", "name": "s"}])"), {}, png));
  EXPECT_TRUE(agreementIsComplete(elementsOf(kFormElements), {{"organisatie", "x"}, {"ingangsdatum", ""}, {"x", "2024-1-1"}}, png));
  EXPECT_TRUE(agreementIsComplete(elementsOf(kFormElements), {{"organisatie", std::string(2000, 'a')}}, png));
  // 1998 letters and an emoji are 2002 bytes in UTF-8 but exactly 2000 UTF-16 units, so a limit
  // counted in bytes would wrongly refuse this answer.
  EXPECT_TRUE(
      agreementIsComplete(elementsOf(kFormElements), {{"organisatie", std::string(1998, 'a') + "\xF0\x9F\x98\x80"}}, png));
}

TEST(AgreementFormTest, TheSignatureMustBeASmallPng) {
  const auto elements = elementsOf(kFormElements);
  const AgreementAnswers answers{{"organisatie", "x"}};
  EXPECT_FALSE(agreementIsComplete(elements, answers, std::nullopt));
  const core::Bytes eight(kPng.begin(), kPng.begin() + 8);
  EXPECT_FALSE(agreementIsComplete(elements, answers, core::ByteView(eight)));
  core::Bytes notPng = kPng;
  notPng[1] = 'Q';
  EXPECT_FALSE(agreementIsComplete(elements, answers, core::ByteView(notPng)));
  core::Bytes largest = kPng;
  // Growing the copy keeps its leading bytes and pads with zeros, so only the size changes. The
  // result is no real picture and still passes: completeness does not decode the image,
  // renderAgreementPDF does that itself and throws when it fails.
  largest.resize(kMaxAgreementImageBytes);
  EXPECT_TRUE(agreementIsComplete(elements, answers, core::ByteView(largest)));
  largest.push_back(0);
  EXPECT_FALSE(agreementIsComplete(elements, answers, core::ByteView(largest)));
}

TEST(AgreementFormTest, ImageLinksArePngDataLinksOfAtMostAMegabyte) {
  const std::string png = core::base64Encode(core::ByteView(kPng));
  EXPECT_EQ(imageLinkBytes("data:image/png;base64," + png), kPng);
  // Filled with ones, so not a PNG at all, yet accepted: the link's declared type and the size
  // decide, not the content. The limit applies to the decoded bytes, as the base64 text is about a
  // third longer and would already exceed it.
  core::Bytes largest(kMaxAgreementImageBytes, 1);
  EXPECT_TRUE(imageLinkBytes("data:image/png;base64," + core::base64Encode(core::ByteView(largest))));
  largest.push_back(1);
  EXPECT_FALSE(imageLinkBytes("data:image/png;base64," + core::base64Encode(core::ByteView(largest))));
  EXPECT_FALSE(imageLinkBytes("data:image/jpeg;base64," + png));
  EXPECT_FALSE(imageLinkBytes("https://example.org/logo.png"));
  // A line break inside the base64 text makes the link invalid instead of being skipped.
  EXPECT_FALSE(imageLinkBytes("data:image/png;base64," + png.substr(0, 4) + "\n" + png.substr(4)));
}

TEST(AgreementFormTest, StoredDocumentsAndTheirAttachments) {
  // Five entries leave two: those with an empty or absent id are dropped, and the second "a" loses
  // to the first, so the title stays "Eerste". The entry "b" has no reference and shows its id as
  // title.
  const auto list = JSONValue::parse(R"([{"id": "a", "reference": "Eerste"}, {"id": ""}, {"reference": "zonder"},
      {"id": "a", "reference": "Tweede"}, {"id": "b"}])");
  const auto documents = agreementDocumentList(&list);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0].title(), "Eerste");
  EXPECT_EQ(documents[1].title(), "b");
  // Anything but a list of objects gives no documents at all: the valid "a" in the last case is
  // lost because a number stands beside it.
  for (const char* other : {R"({"id": "a"})", R"("a")", R"([{"id": "a"}, 3])"}) {
    const auto value = JSONValue::parse(other);
    EXPECT_TRUE(agreementDocumentList(&value).empty()) << other;
  }
  EXPECT_TRUE(agreementDocumentList(nullptr).empty());

  const auto both = agreementAttachments(
      JSONValue::parse(R"({"attachments": [{"id": "1"}], "document_attachments": [{"id": "2"}, {"id": "3"}]})"));
  // The two lists are not merged: "attachments" wins when it is usable, and the entries "2" and
  // "3" are left out.
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].string("id"), "1");
  EXPECT_EQ(agreementAttachments(JSONValue::parse(R"({"attachments": [1], "document_attachments": [{"id": "2"}]})")).size(), 1u);
  EXPECT_TRUE(agreementAttachments(JSONValue::parse(R"({"attachments": "x"})")).empty());
}

TEST(AgreementFormTest, TrimmingKnowsUnicodeSpaces) {
  // A no-break space in front and a line separator at the end go, while the space between the
  // letters stays.
  EXPECT_EQ(trimmedText("\xC2\xA0 a b\n\xE2\x80\xA8"), "a b");
  // Seven bytes but four units: one for "a", one for the accented letter and two for the emoji.
  // The 2000-unit limit on answers follows the same count.
  EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
}

}  // namespace
}  // namespace corvane::app::admin::agreements
