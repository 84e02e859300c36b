// The price editor's form: what a keystroke stores, which price fields a
// unit shows and how they are labelled, and when the form may be saved.
#include "admin/usage/usage_price_form.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A new price as the editor opens it.
UsagePriceForm newPrice() { return UsagePriceForm(usagePriceFormValues(JSONValue::object(), "2026-03-14")); }

// Takes a fresh form to the first state in which it can be saved. What is not typed comes from
// usagePriceFormValues: provider, unit, currency and per have defaults, and the day handed to it,
// 2026-03-14, leaves in the payload as midnight UTC. The untouched source is sent as an empty
// string and does not block the save.
TEST(UsagePriceForm, ANewPriceWithModelInputAndOutputSavesWithTheDefaults) {
  UsagePriceForm form = newPrice();
  EXPECT_FALSE(form.dirty());
  EXPECT_FALSE(form.canSave());
  form.write("model", "large");
  form.write("input", "2");
  EXPECT_FALSE(form.canSave());  // tokens need an output price
  form.write("output", "6");
  ASSERT_TRUE(form.canSave());
  const JSONValue payload = *form.payload();
  EXPECT_EQ(payload.string("provider"), "mistral");
  const JSONValue& pricing = *payload.member("pricing");
  EXPECT_EQ(pricing.string("unit"), "tokens");
  EXPECT_EQ(pricing.string("currency"), "eur");
  EXPECT_EQ(pricing.integer("per"), 1000000);
  EXPECT_EQ(pricing.string("effectiveFrom"), "2026-03-14T00:00:00Z");
  EXPECT_EQ(pricing.string("source"), "");
}

TEST(UsagePriceForm, ACommaInAPriceBecomesAPointButStaysElsewhere) {
  UsagePriceForm form = newPrice();
  form.write("model", "large");
  form.write("input", "0,25");
  form.write("output", "1");
  EXPECT_EQ(form.value("input"), "0.25");
  EXPECT_TRUE(form.canSave());
  // per is a count and not a price, so its comma is kept as typed. 1,000 then fails the check
  // instead of being stored as 1.000, which would read as one.
  form.write("per", "1,000");
  EXPECT_EQ(form.value("per"), "1,000");
  EXPECT_FALSE(form.canSave());
  form.write("model", "large, v2");
  EXPECT_EQ(form.value("model"), "large, v2");
}

TEST(UsagePriceForm, AnUneditedValidPriceCannotBeSavedUntilItIsEdited) {
  // A price from the list has its date as effective_from beside pricing, unlike the payload, which
  // has effectiveFrom inside pricing.
  const JSONValue listed = JSONValue::parse(R"({"provider": "mistral", "model": "large", "effective_from": "2026-01-01",
      "pricing": {"unit": "tokens", "currency": "eur", "per": 1000000, "input": "2", "output": "6"}})");
  UsagePriceForm form(usagePriceFormValues(listed, "2026-03-14"));
  // payload() depends on the values alone, while canSave() also needs an edit. That is why the
  // first has a value here and the second is still false.
  EXPECT_TRUE(form.payload().has_value());
  EXPECT_FALSE(form.canSave());
  form.write("input", "2");  // any keystroke counts, also one that ends where it began
  EXPECT_TRUE(form.canSave());
  form.markSaved();
  EXPECT_FALSE(form.dirty());
}

TEST(UsagePriceForm, EditsThatKeepTheSaveButtonOff) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> writes;
  };
  // Each entry should break one rule and no other. The threshold cases therefore also fill in
  // longInput and longOutput, so that 0 and 10000001 are refused for the number itself and not for
  // missing long prices.
  const std::vector<Case> cases{
      {"February 30", {{"effectiveFrom", "2026-02-30"}}},
      {"a one-digit month", {{"effectiveFrom", "2026-3-01"}}},
      {"a one-digit day", {{"effectiveFrom", "2026-03-1"}}},
      {"an http source", {{"source", "http://example.org/prices"}}},
      {"an upper-case scheme", {{"source", "HTTPS://example.org/prices"}}},
      {"a user before the host", {{"source", "https://anna@example.org/prices"}}},
      {"a provider beginning with a digit", {{"provider", "9mistral"}}},
      {"a provider of 61 characters", {{"provider", "m" + std::string(60, 'x')}}},
      {"a threshold of 0", {{"longContextAbove", "0"}, {"longInput", "3"}, {"longOutput", "9"}}},
      {"a threshold of 10000001", {{"longContextAbove", "10000001"}, {"longInput", "3"}, {"longOutput", "9"}}},
      {"a long cache write without a cache write",
       {{"longContextAbove", "200000"}, {"longInput", "3"}, {"longOutput", "9"}, {"longCacheWrite", "1"}}},
      {"megapixels with only the first megapixel", {{"unit", "megapixels"}, {"firstMegapixel", "0.04"}}},
      {"an empty model", {{"model", "  "}}},
  };
  for (const auto& c : cases) {
    UsagePriceForm form = newPrice();
    form.write("model", "large");
    form.write("input", "2");
    form.write("output", "6");
    // The form must be saveable before the writes of the case, otherwise the refusal below would
    // prove nothing about them.
    ASSERT_TRUE(form.canSave()) << c.name;
    for (const auto& [key, text] : c.writes) form.write(key, text);
    EXPECT_FALSE(form.canSave()) << c.name;
  }
}

TEST(UsagePriceForm, AnEmptySourceAndAnHttpsSourceAreSaved) {
  for (const std::string& source : std::vector<std::string>{"", "https://mistral.ai/pricing"}) {
    UsagePriceForm form = newPrice();
    form.write("model", "large");
    form.write("input", "2");
    form.write("output", "6");
    form.write("source", source);
    ASSERT_TRUE(form.canSave()) << source;
    EXPECT_EQ(form.payload()->member("pricing")->string("source"), source);
  }
}

// The visible keys follow the unit and, for tokens, the long context threshold. Without a
// threshold there are 12 keys; with 200000 filled in the four long prices are added at the end,
// which makes 16 with longCacheWrite last.
TEST(UsagePriceForm, TheUnitDecidesWhichPriceFieldsShow) {
  UsagePriceForm form = newPrice();
  std::vector<std::string> tokens = form.visiblePriceKeys();
  EXPECT_EQ(tokens.size(), 12u);
  EXPECT_EQ(tokens.front(), "input");
  EXPECT_EQ(tokens.back(), "containerSession");
  EXPECT_TRUE(form.showsPer());
  EXPECT_TRUE(form.showsLongContext());
  form.write("longContextAbove", "200000");
  tokens = form.visiblePriceKeys();
  ASSERT_EQ(tokens.size(), 16u);
  EXPECT_EQ(tokens.back(), "longCacheWrite");

  form.write("unit", "megapixels");
  EXPECT_EQ(form.visiblePriceKeys(), (std::vector<std::string>{"firstMegapixel", "additionalMegapixel"}));
  EXPECT_FALSE(form.showsPer());
  EXPECT_FALSE(form.showsLongContext());
  // The empty unit is included on purpose: a form without a chosen unit still shows the single
  // input price.
  for (const char* unit : {"seconds", "characters", "pages", ""}) {
    form.write("unit", unit);
    EXPECT_EQ(form.visiblePriceKeys(), std::vector<std::string>{"input"}) << unit;
    EXPECT_FALSE(form.showsLongContext());
  }
}

TEST(UsagePriceForm, HiddenPricesKeepTheirValuesAndTheRulesDecideWhatIsSaved) {
  UsagePriceForm form = newPrice();
  form.write("model", "whisper");
  form.write("input", "0.006");
  form.write("output", "0.01");
  form.write("inputAudio", "0.1");
  // Switching to seconds hides output and inputAudio but clears neither. On saving they part ways:
  // output still goes into the payload, inputAudio is left out.
  form.write("unit", "seconds");
  EXPECT_EQ(form.value("output"), "0.01");
  ASSERT_TRUE(form.canSave());
  const JSONValue payload = *form.payload();
  const JSONValue& pricing = *payload.member("pricing");
  EXPECT_EQ(pricing.string("output"), "0.01");
  EXPECT_EQ(pricing.member("inputAudio"), nullptr);

  form.write("output", "abc");  // still checked while hidden
  EXPECT_FALSE(form.canSave());

  UsagePriceForm pixels = newPrice();
  pixels.write("model", "flux");
  pixels.write("unit", "megapixels");
  // Input is emptied so that the megapixel prices alone have to carry the form. The first one is
  // not enough, and once both are there the payload has no per.
  pixels.write("input", "");
  pixels.write("firstMegapixel", "0.04");
  EXPECT_FALSE(pixels.canSave());
  pixels.write("additionalMegapixel", "0.02");
  ASSERT_TRUE(pixels.canSave());
  EXPECT_EQ(pixels.payload()->member("pricing")->member("per"), nullptr);
}

TEST(UsagePriceForm, LabelsTellLongContextAndInputFromOutput) {
  struct Case {
    const char* key;
    PriceFieldLabel label;
  };
  // The expected labels are text keys, not words. The audio, cache and image prices of one side
  // need the side key to tell input from output, while the long prices reuse the plain key behind
  // a prefix with the threshold.
  const std::vector<Case> cases{
      {"input", {"", "AI_USAGE.INPUT", ""}},
      {"cacheWrite", {"", "AI_USAGE.CACHE_WRITE", ""}},
      {"outputAudio", {"", "AI_USAGE.AUDIO", "AI_USAGE.OUTPUT"}},
      {"cachedInputAudio", {"", "AI_USAGE.CACHE", "AI_USAGE.INPUT"}},
      {"inputImage", {"", "AI_USAGE.IMAGES", "AI_USAGE.INPUT"}},
      {"outputImage", {"", "AI_USAGE.IMAGES", "AI_USAGE.OUTPUT"}},
      {"firstMegapixel", {"", "AI_USAGE.FIRST", ""}},
      {"longInput", {"> 200000 \u00b7 ", "AI_USAGE.INPUT", ""}},
      {"longCacheWrite", {"> 200000 \u00b7 ", "AI_USAGE.CACHE_WRITE", ""}},
  };
  for (const auto& c : cases) {
    const PriceFieldLabel label = priceFieldLabel(c.key, "200000");
    EXPECT_EQ(label.prefix, c.label.prefix) << c.key;
    EXPECT_EQ(label.key, c.label.key) << c.key;
    EXPECT_EQ(label.sideKey, c.label.sideKey) << c.key;
  }
}

}  // namespace
}  // namespace corvane::app::admin
