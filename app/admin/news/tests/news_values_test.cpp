// The news values: which values may be saved, the stored date text and its
// reader, the editor's form of a stored record, the public image rule, the
// check of a translation answer and the uploaded image's name.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "admin/news/news_values.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Timestamp;
using core::JSONValue;

// Takes the calendar's own numbers and turns them into tm's, which counts years from 1900 and
// months from 0: 5 March 2026 becomes 126, 2, 5. The result is an instant in the machine's time
// zone, so expected values built with it follow the zone the test runs in.
Timestamp localTime(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A negative value leaves it to mktime to find out whether daylight saving time applies on that
  // day; a fixed 0 could shift summer dates by an hour.
  parts.tm_isdst = -1;
  return Timestamp{static_cast<std::int64_t>(std::mktime(&parts)), 0};
}

// The twelve keys here are enough for a save; "translations" and "afsluiting" are left out and so
// are optional. The cases below start from this and change only what they are about.
NewsValues validValues() {
  return {{"titel", DocumentValue("Nieuwe lessen")},
          {"subtitel", DocumentValue("")},
          {"korteBeschrijving", DocumentValue("Kort")},
          {"beschrijving", DocumentValue("Lang")},
          {"link", DocumentValue("")},
          {"order", DocumentValue(std::int64_t{0})},
          {"datum", DocumentValue(localTime(2026, 3, 5))},
          {"categorie", DocumentValue("Nieuws")},
          {"beeld", DocumentValue("IMG-1")},
          {"linkType", DocumentValue("none")},
          {"videoReference", DocumentValue("")},
          {"_nativeStatus", DocumentValue("publish")}};
}

TEST(NewsValues, WhichValuesMayBeSaved) {
  struct Case {
    const char* name;
    std::function<void(NewsValues&)> change;
    bool valid;
  };
  // The limit is counted in bytes. This text meets it exactly, and one more letter in the case
  // below goes past it.
  const std::string longest(kNewsTextBytes, 'a');
  std::string twoByteScript;
  // Two bytes per letter and half as many rounds, so the text is again exactly at the limit. With
  // one "a" added it is still far below the limit in letters, yet refused, which shows that bytes
  // are counted.
  for (std::size_t i = 0; i < kNewsTextBytes / 2; ++i) twoByteScript += "\xd0\xb4";  // 50,000 Cyrillic letters
  // What "link" may hold depends on "linkType": "external" needs http or https with a host,
  // "sidebar" a path with exactly one leading slash, and "none" ignores the text. "video" looks at
  // "videoReference" instead, which the starting values leave empty.
  const Case cases[] = {
      {"as built", [](NewsValues&) {}, true},
      {"blank title", [](NewsValues& v) { v["titel"] = DocumentValue(" \n\t"); }, false},
      {"blank subtitle", [](NewsValues& v) { v["subtitel"] = DocumentValue("   "); }, true},
      {"no body", [](NewsValues& v) { v.erase("beschrijving"); }, false},
      {"unknown category", [](NewsValues& v) { v["categorie"] = DocumentValue("Blog"); }, false},
      {"highest order", [](NewsValues& v) { v["order"] = DocumentValue(kNewsOrderLimit); }, true},
      {"order past the top", [](NewsValues& v) { v["order"] = DocumentValue(kNewsOrderLimit + 1); }, false},
      {"lowest order", [](NewsValues& v) { v["order"] = DocumentValue(-kNewsOrderLimit); }, true},
      {"order as text", [](NewsValues& v) { v["order"] = DocumentValue("1"); }, false},
      {"date as text", [](NewsValues& v) { v["datum"] = DocumentValue("5 mrt 2026"); }, false},
      {"no image", [](NewsValues& v) { v["beeld"] = DocumentValue(""); }, false},
      {"draft", [](NewsValues& v) { v["_nativeStatus"] = DocumentValue("draft"); }, true},
      {"review", [](NewsValues& v) { v["_nativeStatus"] = DocumentValue("review"); }, false},
      {"external https", [](NewsValues& v) { v["linkType"] = DocumentValue("external"); v["link"] = DocumentValue("https://example.org/a"); }, true},
      {"external in capitals", [](NewsValues& v) { v["linkType"] = DocumentValue("external"); v["link"] = DocumentValue("HTTP://example.org"); }, true},
      {"external ftp", [](NewsValues& v) { v["linkType"] = DocumentValue("external"); v["link"] = DocumentValue("ftp://example.org"); }, false},
      {"external without host", [](NewsValues& v) { v["linkType"] = DocumentValue("external"); v["link"] = DocumentValue("https://"); }, false},
      {"sidebar path", [](NewsValues& v) { v["linkType"] = DocumentValue("sidebar"); v["link"] = DocumentValue("/news"); }, true},
      {"sidebar two slashes", [](NewsValues& v) { v["linkType"] = DocumentValue("sidebar"); v["link"] = DocumentValue("//news"); }, false},
      {"sidebar relative", [](NewsValues& v) { v["linkType"] = DocumentValue("sidebar"); v["link"] = DocumentValue("news"); }, false},
      {"video without video", [](NewsValues& v) { v["linkType"] = DocumentValue("video"); }, false},
      {"video chosen", [](NewsValues& v) { v["linkType"] = DocumentValue("video"); v["videoReference"] = DocumentValue("v1"); }, true},
      {"no link with text", [](NewsValues& v) { v["link"] = DocumentValue("anything"); }, true},
      {"unknown link type", [](NewsValues& v) { v["linkType"] = DocumentValue("page"); }, false},
      {"translations nl and fa",
       [](NewsValues& v) {
         // A language may have some of the texts or none: the empty map for "fa" is accepted.
         v["translations"] = DocumentValue(DocumentValue::Map{{"nl", DocumentValue(DocumentValue::Map{{"titel", DocumentValue("a")}})},
                                                              {"fa", DocumentValue(DocumentValue::Map{})}});
       },
       true},
      {"translation of an unknown language",
       [](NewsValues& v) { v["translations"] = DocumentValue(DocumentValue::Map{{"xx", DocumentValue(DocumentValue::Map{})}}); },
       false},
      {"translated link",
       [](NewsValues& v) {
         // "en" is a known language here, so it is the field that is refused: a link can't be
         // translated.
         v["translations"] = DocumentValue(DocumentValue::Map{{"en", DocumentValue(DocumentValue::Map{{"link", DocumentValue("/a")}})}});
       },
       false},
      {"translation not a text",
       [](NewsValues& v) {
         // The field is one that may be translated, but its value is a number.
         v["translations"] = DocumentValue(DocumentValue::Map{{"en", DocumentValue(DocumentValue::Map{{"titel", DocumentValue(1)}})}});
       },
       false},
      {"text of the limit", [&](NewsValues& v) { v["afsluiting"] = DocumentValue(longest); }, true},
      {"text past the limit", [&](NewsValues& v) { v["afsluiting"] = DocumentValue(longest + "a"); }, false},
      {"two-byte script of the limit", [&](NewsValues& v) { v["afsluiting"] = DocumentValue(twoByteScript); }, true},
      {"two-byte script past the limit", [&](NewsValues& v) { v["afsluiting"] = DocumentValue(twoByteScript + "a"); }, false},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so a change can't leak into the next one.
    NewsValues values = validValues();
    c.change(values);
    EXPECT_EQ(isValidNewsValues(values), c.valid) << c.name;
  }
}

TEST(NewsValues, TheDateTextAndItsReader) {
  // The time of day is dropped, so 14:30 on 5 March gives the bare date. The day has no leading
  // zero and the month is the Dutch short form, as in "okt" below.
  EXPECT_EQ(newsDateText(localTime(2026, 3, 5, 14, 30)), "5 mrt 2026");
  EXPECT_EQ(newsDateText(localTime(2025, 10, 14)), "14 okt 2025");
  EXPECT_EQ(newsDateText(localTime(2026, 1, 1)), "1 jan 2026");
  struct Case {
    DocumentValue stored;
    std::optional<Timestamp> date;
  };
  // Stored dates come in several forms. The Dutch text is read whatever its case or spacing, and a
  // day that does not exist, such as 31 feb, gives nothing instead of rolling over into March. An
  // ISO date alone means local midnight, but one with a time and "Z" is a fixed instant: 10:00 UTC
  // on 5 March 2026 is 1772704800.
  const Case cases[] = {
      {DocumentValue("1 jan 2026"), localTime(2026, 1, 1)},
      {DocumentValue("1 Jan 2026"), localTime(2026, 1, 1)},
      {DocumentValue("  5   mrt 2026 "), localTime(2026, 3, 5)},
      {DocumentValue("31 feb 2026"), std::nullopt},
      {DocumentValue("1 jan 1899"), std::nullopt},
      {DocumentValue("2026-03-05"), localTime(2026, 3, 5)},
      {DocumentValue("2026-03-05T10:00:00Z"), Timestamp{1772704800, 0}},
      {DocumentValue("gisteren"), std::nullopt},
      {DocumentValue(std::int64_t{5}), std::nullopt},
      {DocumentValue(Timestamp{1772704800, 0}), Timestamp{1772704800, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(dateFromNewsValue(&c.stored), c.date) << c.stored.toJSON().jsonString();
  // A record without the field hands in a null pointer, which must read as no date.
  EXPECT_EQ(dateFromNewsValue(nullptr), std::nullopt);
}

TEST(NewsValues, TheFormOfAStoredRecordAndOfANewItem) {
  // The clock is passed in, so the date of a new item can be compared exactly.
  const Timestamp now{1772704800, 0};
  // A null record asks for the form of a new item.
  const auto fresh = newsFormOf(nullptr, now);
  ASSERT_TRUE(fresh.has_value());
  // The translations are not among these values; the form keeps them in a member of their own.
  EXPECT_EQ(fresh->values.size(), 20u);
  EXPECT_EQ(fresh->values.at("datum"), DocumentValue(now));
  EXPECT_EQ(fresh->values.at("categorie"), DocumentValue("Nieuws"));
  EXPECT_EQ(fresh->values.at("linkType"), DocumentValue("none"));
  EXPECT_EQ(fresh->values.at("_nativeStatus"), DocumentValue("publish"));
  EXPECT_TRUE(fresh->translations.empty());

  struct Case {
    const char* name;
    DocumentData stored;
    const char* key;
    // Only the field named by key is compared; the rest of the form is left to the other cases.
    DocumentValue expected;
  };
  const auto meta = [](const char* status) {
    return DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}});
  };
  // Each case carries a date that can be read, because an unreadable one gives no form at all, as
  // the check after the loop shows.
  const DocumentValue date("5 mrt 2026");
  // A stored "linkType" wins, even an unknown one like "raar". Without it the type follows from
  // the link: none if there is no link, "external" if the flag is set, otherwise "sidebar".
  // References are cut down to their last part, so the first image entry "bestanden/IMG" becomes
  // "IMG". An order kept as text is not converted: "3" becomes 0.
  const Case cases[] = {
      {"review opens as draft", {{"datum", date}, {"_fl_meta_", meta("review")}}, "_nativeStatus", DocumentValue("draft")},
      {"published stays published", {{"datum", date}, {"_fl_meta_", meta("publish")}}, "_nativeStatus", DocumentValue("publish")},
      {"no link, no type", {{"datum", date}}, "linkType", DocumentValue("none")},
      {"external by flag", {{"datum", date}, {"link", DocumentValue("https://a.nl")}, {"externeLink", DocumentValue(true)}}, "linkType", DocumentValue("external")},
      {"sidebar otherwise", {{"datum", date}, {"link", DocumentValue("/a")}}, "linkType", DocumentValue("sidebar")},
      {"stored type kept", {{"datum", date}, {"linkType", DocumentValue("raar")}}, "linkType", DocumentValue("raar")},
      {"empty category kept", {{"datum", date}, {"categorie", DocumentValue("")}}, "categorie", DocumentValue("")},
      {"order as text", {{"datum", date}, {"order", DocumentValue("3")}}, "order", DocumentValue(std::int64_t{0})},
      {"empty image list", {{"datum", date}, {"beeld", DocumentValue(DocumentValue::Array{})}}, "beeld", DocumentValue("")},
      {"image reference",
       {{"datum", date}, {"beeld", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{"(default)", "bestanden/IMG"})})}},
       "beeld",
       DocumentValue("IMG")},
      {"video reference", {{"datum", date}, {"videoReference", DocumentValue(DocumentReference{"(default)", "videos/v9"})}}, "videoReference", DocumentValue("v9")},
  };
  for (const auto& c : cases) {
    const auto form = newsFormOf(&c.stored, now);
    // Stops here if there is no form, since the next line reads through it.
    ASSERT_TRUE(form.has_value()) << c.name;
    EXPECT_EQ(form->values.at(c.key), c.expected) << c.name;
  }
  // Opening such a record with a made-up date would let the next save overwrite the stored one, so
  // the whole form is withheld.
  const DocumentData unreadable{{"datum", DocumentValue("ooit")}};
  EXPECT_FALSE(newsFormOf(&unreadable, now).has_value());

  const DocumentData translated{
      {"datum", date},
      {"translations", DocumentValue(DocumentValue::Map{{"en", DocumentValue(DocumentValue::Map{{"titel", DocumentValue("New")}})}})}};
  EXPECT_EQ(newsFormOf(&translated, now)->translations.at("en").at("titel"), "New");
  // Puts the two halves of the form together again for storing: the 20 values and the translations
  // make 21, and the translations come back equal to what was stored.
  NewsValues recorded = newsRecordValues(newsFormOf(&translated, now)->values, newsFormOf(&translated, now)->translations);
  EXPECT_EQ(recorded.size(), 21u);
  EXPECT_EQ(recorded.at("translations"), translated.at("translations"));
}

TEST(NewsValues, OnlyPublicCentralImagesAreNewsImages) {
  // A file that meets every condition. The cases each replace one field, so a refusal can be put
  // down to that field alone.
  const auto image = [] {
    return DocumentData{{"isOpenbaar", DocumentValue(true)},
                        {"type", DocumentValue("images")},
                        {"storagePath", DocumentValue("openbaar/native-news/")},
                        {"file", DocumentValue("A.png")},
                        {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("default")}})}};
  };
  struct Case {
    const char* name;
    const char* key;
    DocumentValue value;
    bool isImage;
  };
  // The first case writes back the value already there and so tests the untouched file.
  // "openbaar/../prive/" begins with the public folder but leaves it again, so a check of the
  // prefix alone would not be enough. The flag must be a real boolean, not the text "true".
  const Case cases[] = {
      {"as uploaded", "type", DocumentValue("images"), true},
      {"climbs out", "storagePath", DocumentValue("openbaar/../prive/"), false},
      {"not public", "storagePath", DocumentValue("prive/"), false},
      {"public as text", "isOpenbaar", DocumentValue("true"), false},
      {"file in a folder", "file", DocumentValue("a/b.png"), false},
      {"file with a backslash", "file", DocumentValue("a\\b.png"), false},
      {"a document", "type", DocumentValue("documents"), false},
      {"a tenant's file", "_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("schoola")}}), false},
  };
  for (const auto& c : cases) {
    DocumentData file = image();
    // Replaces the field as a whole; for "_fl_meta_" that means the complete map, not just its
    // locale.
    file[c.key] = c.value;
    EXPECT_EQ(isNewsImageFile(file), c.isImage) << c.name;
  }
}

TEST(NewsValues, ATranslationAnswerIsTakenWholeOrNotAtAll) {
  struct Case {
    const char* answer;
    bool taken;
  };
  // One bad language, field or value refuses the entire answer, so no half of it reaches the
  // editor. A missing "success" counts the same as false.
  const Case cases[] = {
      {R"({"success": true, "translations": {"en": {"titel": "News"}, "nl": {"titel": "Nieuws"}}})", true},
      {R"({"success": false, "translations": {"en": {"titel": "News"}}})", false},
      {R"({"translations": {"en": {"titel": "News"}}})", false},
      {R"({"success": true, "translations": {"xx": {"titel": "News"}}})", false},
      {R"({"success": true, "translations": {"en": {"link": "/a"}}})", false},
      {R"({"success": true, "translations": {"en": {"titel": 3}}})", false},
      {R"({"success": true, "translations": []})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(translationsOfAnswer(JSONValue::parse(c.answer)).has_value(), c.taken) << c.answer;

  NewsTranslations mine{{"en", {{"titel", "Mine"}, {"subtitel", "Kept"}}}, {"de", {{"titel", "Meins"}}}};
  // Merging goes field by field, not language by language. In "en" the incoming title replaces
  // "Mine" while "Kept" stays, because the answer has no subtitle; "de" is untouched and "fr" is
  // added.
  mergeTranslations(mine, {{"en", {{"titel", "Theirs"}}}, {"fr", {{"titel", "Le leur"}}}});
  EXPECT_EQ(mine, (NewsTranslations{{"en", {{"titel", "Theirs"}, {"subtitel", "Kept"}}},
                                    {"de", {{"titel", "Meins"}}},
                                    {"fr", {{"titel", "Le leur"}}}}));
}

TEST(NewsValues, TheNameKeptForAnUploadedImage) {
  // Blanks and line ends around the title are trimmed before the extension is added, and an empty
  // title leaves just the extension.
  EXPECT_EQ(newsImageName("  Open dag\n"), "Open dag.png");
  EXPECT_EQ(newsImageName(""), ".png");
  EXPECT_EQ(newsImageName(std::string(300, 'x')), std::string(120, 'x') + ".png");
  std::string letters;
  // Each é is two bytes, so 130 of them are 260 bytes. The cut keeps 120 letters, or 240 bytes:
  // this limit counts letters, unlike that of the news texts, and never splits one in two.
  for (int i = 0; i < 130; ++i) letters += "\xc3\xa9";  // é
  std::string kept;
  for (int i = 0; i < 120; ++i) kept += "\xc3\xa9";
  EXPECT_EQ(newsImageName(letters), kept + ".png");
  // The eight bytes that open every PNG file, followed by other data: only the start is looked at.
  // The second text opens like a JPEG.
  EXPECT_TRUE(hasPNGSignature(std::string("\x89PNG\r\n\x1a\n", 8) + "rest"));
  EXPECT_FALSE(hasPNGSignature("\xff\xd8\xff\xe0 JFIF"));
}

// What every new item starts with, whichever save makes it: the news
// editor's or the video save's draft.
TEST(NewsRecord, ANewItemStartsUnsentWithItsMetaAndItsLinkFlag) {
  // Only "external" sets the flag; a video or sidebar link leaves it false.
  const std::pair<const char*, bool> cases[] = {{"external", true}, {"video", false}, {"none", false}, {"sidebar", false}};
  for (const auto& [linkType, external] : cases) {
    DocumentData record{{"titel", DocumentValue("Vakantie")}, {"linkType", DocumentValue(linkType)}};
    // Fills in the record it is given: the title and link type are already there, and the link
    // flag is worked out from that type, so it has to be set before this call.
    addNewsCreationFields(record, "native-video-v1", "uid-7", "draft");
    EXPECT_EQ(record.at("id"), DocumentValue("native-video-v1"));
    EXPECT_EQ(record.at("emails"), DocumentValue("geen"));
    EXPECT_EQ(record.at("externeLink"), DocumentValue(external)) << linkType;
    const DocumentData& meta = *record.at("_fl_meta_").mapValue();
    for (const char* key : {"docId", "fl_id"}) EXPECT_EQ(meta.at(key), DocumentValue("native-video-v1")) << key;
    EXPECT_EQ(meta.at("createdBy"), DocumentValue("uid-7"));
    EXPECT_EQ(meta.at("schemaType"), DocumentValue("collection"));
    // Placeholders that the backend fills with its own time on writing, so there is no value to
    // compare yet, only the kind.
    for (const char* key : {"createdDate", "lastModifiedDate"})
      EXPECT_EQ(meta.at(key).kind(), DocumentValue::Kind::serverTimestamp) << key;
    // Nobody has changed a new item yet, so the field is absent, not empty.
    EXPECT_FALSE(meta.contains("lastModifiedBy"));
    // A created item must pass the same check that filters the news list, or it would vanish right
    // after being saved.
    EXPECT_TRUE(isNewsRecord(record));
  }
}

TEST(NewsRecord, OnlyCentralProductionNewsWithAKnownStatusIsANewsRecord) {
  // Without a status the key is left out altogether, which differs from a status with an unknown
  // text; both are refused.
  const auto with = [](const char* locale, const char* env, const char* schema, std::optional<const char*> status) {
    DocumentData meta{{"locale", DocumentValue(locale)}, {"env", DocumentValue(env)}, {"schema", DocumentValue(schema)}};
    if (status) meta["status"] = DocumentValue(*status);
    return DocumentData{{"_fl_meta_", DocumentValue(meta)}};
  };
  // The two accepted records come first, and each refused one after them differs from those in a
  // single part: status, locale, environment or schema.
  EXPECT_TRUE(isNewsRecord(with("default", "production", "nieuws", "publish")));
  EXPECT_TRUE(isNewsRecord(with("default", "production", "nieuws", "review")));
  EXPECT_FALSE(isNewsRecord(with("default", "production", "nieuws", "archief")));
  EXPECT_FALSE(isNewsRecord(with("default", "production", "nieuws", std::nullopt)));
  EXPECT_FALSE(isNewsRecord(with("lokaal", "production", "nieuws", "publish")));
  EXPECT_FALSE(isNewsRecord(with("default", "staging", "nieuws", "publish")));
  EXPECT_FALSE(isNewsRecord(with("default", "production", "videos", "publish")));
  // Here the meta field is a text, not a map, and in the next line it is absent. Both must give
  // false and not fail while reading.
  EXPECT_FALSE(isNewsRecord({{"_fl_meta_", DocumentValue("default")}}));
  EXPECT_FALSE(isNewsRecord({}));
}

}  // namespace
}  // namespace corvane::app::admin
