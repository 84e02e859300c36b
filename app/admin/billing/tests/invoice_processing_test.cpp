// The invoice processing service's requests and reading rules: the data
// map of an action, lists and capabilities that count as missing as a
// whole, the work row's identity and reference, the review offer, the
// history line, the artifact's strict Base64, a new administration and the
// editor's save rule, and the message key of a failure.
#include "admin/billing/invoice_processing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::app::admin::billing {
namespace {

// The action and tenant given as arguments win: the reference's "x" gives way to reviewWork and
// the extra data's "ander" to lokaal. Empty texts stay in the map, as mailboxId and state show.
TEST(InvoiceProcessing, TheDataMapEndsWithTheActionAndTenant) {
  const JSONValue reference = JSONValue::parse(R"({"administrationId": "a1", "mailboxId": "", "key": "k1", "action": "x"})");
  EXPECT_EQ(invoiceRequest("reviewWork", "lokaal", JSONValue::parse(R"({"decision": "retry", "tenant": "ander"})"), &reference),
            JSONValue::parse(R"({"administrationId": "a1", "mailboxId": "", "key": "k1", "decision": "retry",
                      "action": "reviewWork", "tenant": "lokaal"})"));
  EXPECT_EQ(invoiceRequest("workItems", "lokaal", JSONValue::parse(R"({"state": ""})")),
            JSONValue::parse(R"({"state": "", "action": "workItems", "tenant": "lokaal"})"));
}

// A single element that is not an object empties the list: [{"a": 1}, 2] gives none, not one.
// Capabilities follow the same rule, so "update": "yes" takes the true "read" away with it, and a
// null pointer grants nothing.
TEST(InvoiceProcessing, OneBadElementEmptiesAListOrTheCapabilities) {
  EXPECT_EQ(invoiceMapList(JSONValue::parse(R"([{"a": 1}, {"b": 2}])")).size(), 2u);
  EXPECT_TRUE(invoiceMapList(JSONValue::parse(R"([{"a": 1}, 2])")).empty());
  EXPECT_TRUE(invoiceMapList(JSONValue::parse(R"({"a": 1})")).empty());
  const JSONValue good = JSONValue::parse(R"({"read": true, "create": false})");
  EXPECT_TRUE(hasCapability(invoiceCapabilities(&good), "read"));
  const JSONValue bad = JSONValue::parse(R"({"read": true, "update": "yes"})");
  EXPECT_FALSE(hasCapability(invoiceCapabilities(&bad), "read"));
  EXPECT_FALSE(hasCapability(invoiceCapabilities(nullptr), "read"));
}

// A part that is missing or not text becomes empty, but its slash stays: a missing mailbox gives
// a1//k1 and an empty item gives //. The reference treats the number 5 the same way and leaves the
// subject out.
TEST(InvoiceProcessing, WorkRowsAreNamedByTheirThreeTexts) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"({"administrationId": "a1", "mailboxId": "m1", "key": "k1"})", "a1/m1/k1"},
      {R"({"administrationId": "a1", "key": "k1"})", "a1//k1"},
      {R"({"administrationId": "a1", "mailboxId": 5, "key": "k1"})", "a1//k1"},
      {R"({"key": "k1"})", "//k1"},
      {R"({})", "//"}};
  for (const auto& [item, id] : cases) EXPECT_EQ(workRowID(JSONValue::parse(item)), id) << item;
  EXPECT_EQ(workReference(JSONValue::parse(R"({"administrationId": "a1", "mailboxId": 5, "key": "k1", "subject": "s"})")),
            JSONValue::parse(R"({"administrationId": "a1", "mailboxId": "", "key": "k1"})"));
}

// The detail's own state and delivery count first, and the row's fill in when they are missing. A
// state of 3 is no text, so the row's queued is used, which turns the first flag off.
TEST(InvoiceProcessing, TheReviewOfferFollowsStateDeliveryAndChecks) {
  struct Case {
    const char* detail;
    const char* row;
    bool canUpdate;
    ReviewOffer offer;
  };
  const char* ready = R"({"state": "ready", "delivery": "not_sent", "accountingReady": true})";
  // The three flags fall separately. In these cases the first needs canUpdate and a state other
  // than queued; the second needs delivery not_sent; the third also needs state ready,
  // accountingReady and no recheck. Without canUpdate a ready detail still gives {false, true,
  // true}, so the last two flags say nothing about the right to update.
  const std::vector<Case> cases{
      {ready, "{}", true, {true, true, true}},
      {ready, "{}", false, {false, true, true}},
      {R"({"state": "ready", "delivery": "not_sent", "accountingReady": true, "requiresRecheck": true})", "{}", true,
       {true, true, false}},
      {R"({"state": "ready", "delivery": "not_sent"})", "{}", true, {true, true, false}},
      {R"({"state": "review", "delivery": "not_sent", "accountingReady": true})", "{}", true, {true, true, false}},
      {R"({"state": "ready", "delivery": "sent", "accountingReady": true})", "{}", true, {true, false, false}},
      {R"({"accountingReady": true})", R"({"state": "ready", "delivery": "not_sent"})", true, {true, true, true}},
      {R"({"state": 3})", R"({"state": "queued"})", true, {false, false, false}},
      {"{}", "{}", true, {true, false, false}}};
  for (const auto& c : cases)
    EXPECT_EQ(reviewOffer(JSONValue::parse(c.detail), JSONValue::parse(c.row), c.canUpdate), c.offer) << c.detail << " " << c.row;
  // Spaces and tabs alone are no reason, but a lone newline counts as one.
  EXPECT_FALSE(reviewReasonGiven(" \t "));
  EXPECT_TRUE(reviewReasonGiven("\n"));
  EXPECT_TRUE(reviewReasonGiven(" ok "));
  // A missing version counts as 0, while a version that came as text stays the text "7" and is not
  // made a number.
  EXPECT_EQ(workExpectedVersion(JSONValue::parse(R"({})")), JSONValue(0));
  EXPECT_EQ(workExpectedVersion(JSONValue::parse(R"({"version": "7"})")), JSONValue("7"));
}

TEST(InvoiceProcessing, HistoryLinesArtifactsAndFailures) {
  EXPECT_EQ(workHistoryLine(JSONValue::parse(R"({"createdAt": "2026-03-01 10:00", "actor": "Anna", "reason": "Klopt"})")),
            "2026-03-01 10:00 \u2014 Anna \u2014 Klopt");
  // Missing and non-text parts drop out with their dash; an empty text is kept, so an actor of ""
  // leaves two dashes with nothing between them.
  EXPECT_EQ(workHistoryLine(JSONValue::parse(R"({"createdAt": "2026-03-01"})")), "2026-03-01");
  EXPECT_EQ(workHistoryLine(JSONValue::parse(R"({"createdAt": "d", "actor": "", "reason": "r"})")), "d \u2014  \u2014 r");
  EXPECT_EQ(workHistoryLine(JSONValue::parse(R"({"createdAt": 5, "reason": "r"})")), "r");
  EXPECT_EQ(artifactBytes(JSONValue::parse(R"({"base64": "aGFsbG8=", "name": "f.pdf"})")), std::optional<std::string>("hallo"));
  // The same text as above with a line break inside gives no bytes at all; the break is not
  // skipped.
  EXPECT_FALSE(artifactBytes(JSONValue::parse(R"({"base64": "aGFs\nbG8="})")));
  EXPECT_FALSE(artifactBytes(JSONValue::parse(R"({"base64": 5})")));
  EXPECT_FALSE(artifactBytes(JSONValue::parse(R"({})")));
  EXPECT_FALSE(artifactBytes(JSONValue::parse(R"(["aGFsbG8="])")));
  // A message that is itself an INVOICE key is passed on unchanged; the free text of the second
  // case becomes INVOICE.ERROR.
  EXPECT_EQ(invoiceErrorKey(std::make_exception_ptr(std::runtime_error("INVOICE.MAILBOX_UNKNOWN"))),
            "INVOICE.MAILBOX_UNKNOWN");
  EXPECT_EQ(invoiceErrorKey(std::make_exception_ptr(std::runtime_error("connection lost"))), "INVOICE.ERROR");
}

TEST(InvoiceProcessing, ANewAdministrationCarriesTheDefaults) {
  // The id goes in untrimmed, spaces included, and the version starts at 0.
  EXPECT_EQ(newInvoiceAdministration(" a1 ", "Basis", false, "mb", "facturen@linde.nl"), JSONValue::parse(R"({
      "id": " a1 ", "name": "Basis", "active": false, "mailboxId": "mb", "destination": "facturen@linde.nl",
      "costCenters": [], "schools": [], "suppliers": [], "version": 0, "updatedAt": "", "updatedBy": "",
      "policy": {"vatDeductible": false, "lineMode": "single", "costCenterMode": "schoolRegistry",
        "fixedCostCenter": "", "descriptionMaxLength": 200, "periodFormat": "{supplier}: {description} {period}",
        "expenseFormat": "{supplier}: {description}", "volunteerFormat": "{supplier}: {description} {period}"}})"));
  const std::vector<std::tuple<const char*, const char*, const char*, const char*, bool>> cases{
      {"a1", "Basis", "mb", "f@linde.nl", true},      {" a1 ", " Basis ", " mb ", "f@a.b.nl", true},
      {" \t", "Basis", "mb", "f@linde.nl", false},    {"a1", "  ", "mb", "f@linde.nl", false},
      {"a1", "Basis", "", "f@linde.nl", false},       {"a1", "Basis", "mb", " f@linde.nl", false},
      {"a1", "Basis", "mb", "f@@linde.nl", false},    {"a1", "Basis", "mb", "f@linde", false},
      {"a1", "Basis", "mb", "linde.nl", false}};
  for (const auto& [id, name, mailbox, destination, ok] : cases)
    EXPECT_EQ(administrationCanSave(id, name, mailbox, destination), ok) << id << "|" << name << "|" << destination;
}

}  // namespace
}  // namespace corvane::app::admin::billing
