// The worksheet content read into a draft, edited and encoded within the
// format's limits; the signature of unsaved changes and the input limiter.
#include <gtest/gtest.h>

#include "lessons/worksheet_draft.h"

namespace corvane::lessons {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// The default task text is not blank, so a test that leaves it out still gets an assignment that
// counts towards completeness.
DocumentValue assignment(const char* part, const char* task = "Taak") {
  return DocumentValue(DocumentData{{"onderdeel", DocumentValue(part)}, {"opdracht", DocumentValue(task)}});
}
DocumentValue strings(std::initializer_list<const char*> texts) {
  DocumentValue::Array out;
  for (const char* t : texts) out.emplace_back(t);
  return DocumentValue(std::move(out));
}
// A missing key and a value that is not an array both give the shared empty array, so a size check
// fails cleanly instead of following a null pointer. The result otherwise points into data, which
// must outlive it.
const DocumentValue::Array& arrayAt(const DocumentData& data, std::string_view key) {
  static const DocumentValue::Array none;
  const auto it = data.find(key);
  return it != data.end() && it->second.arrayValue() != nullptr ? *it->second.arrayValue() : none;
}
// Shortens each assignment to the first letter of its part plus its task, so "oefenen" with task
// "b" reads as "ob" and one comparison checks both grouping and order.
std::vector<std::string> parts(const WorksheetDraft& d) {
  std::vector<std::string> out;
  for (const auto& a : d.opdrachten) out.push_back(a.onderdeel.substr(0, 1) + a.opdracht);
  return out;
}

TEST(WorksheetDraft, EmptyMapEncodesTheSixKnownKeys) {
  WorksheetDraft d;
  d.load({});
  const DocumentData out = d.encoded();
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(*out.at("titel").stringValue(), "");
  EXPECT_TRUE(out.at("uitleg").arrayValue()->empty());
  EXPECT_TRUE(out.at("verderOefenen").arrayValue()->empty());
}

TEST(WorksheetDraft, LoadsPartsInOrderAndKeepsUnknownTopLevelKeys) {
  WorksheetDraft d;
  d.load({{"versie", DocumentValue(2)},
          {"opdrachten", DocumentValue(DocumentValue::Array{assignment("afsluiting", "a"), assignment("oefenen", "b"),
                                                            assignment("Afsluiting", "c"), assignment("afsluiting", "d")})}});
  // Practice assignments come first and each group keeps its input order. The capitalised
  // "Afsluiting" is not recognised as the closing part and falls back to practice, hence "oc".
  EXPECT_EQ(parts(d), (std::vector<std::string>{"ob", "oc", "aa", "ad"}));
  EXPECT_EQ(d.encoded().at("versie"), DocumentValue(2));
  // One element that is not a map makes the whole list unreadable.
  d.load({{"uitleg", DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{{"kop", DocumentValue("k")}}),
                                                        DocumentValue("x")})}});
  // The first block was valid, yet it is dropped along with the bad one.
  EXPECT_TRUE(d.uitleg.empty());
}

TEST(WorksheetDraft, AssignmentReadingAndWriting) {
  // The fraction is cut off rather than rounded, so 4.9 gives 4. Kind and part are absent here and
  // take their defaults.
  const auto a = WorksheetDraft::Assignment::fromMap({{"antwoordRegels", DocumentValue(4.9)}, {"extra", DocumentValue(1)}});
  EXPECT_EQ(a.antwoordRegels, 4);
  EXPECT_EQ(a.soort, "open");
  EXPECT_EQ(a.onderdeel, "oefenen");
  // A number stored as text is not parsed; it counts as 0.
  EXPECT_EQ(WorksheetDraft::Assignment::fromMap({{"antwoordRegels", DocumentValue("4")}}).antwoordRegels, 0);
  WorksheetDraft::Assignment choice = a;
  choice.soort = "meerkeuze";
  choice.optiesTekst = "  een \n\n twee\t\ndrie";
  // A negative count is accepted in the draft and raised to 0 only in the encoded copy.
  choice.antwoordRegels = -2;
  DocumentData out = choice.encoded();
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(out.at("opties"), strings({"een", "twee", "drie"}));
  EXPECT_EQ(out.at("antwoordRegels"), DocumentValue(0));
  // An open question encodes no options, but the typed text stays in the draft, so switching back
  // to multiple choice can bring it back.
  choice.soort = "open";
  EXPECT_TRUE(choice.encoded().at("opties").arrayValue()->empty());
  EXPECT_FALSE(choice.optiesTekst.empty());
}

TEST(WorksheetDraft, EncodingLimits) {
  WorksheetDraft d;
  d.titel = std::string(130, 't');
  // Block 1 has only whitespace in both fields and is left out, so six become five. The others
  // have a heading and no text, which is enough to be kept.
  for (int i = 0; i < 6; ++i) d.uitleg.push_back({"id", i == 1 ? " " : "kop", i == 1 ? "\n" : ""});
  // Eight lines go in and the first five are encoded; the fifth, 400 characters long, is cut to
  // 300.
  d.tipsTekst = "1\n2\n3\n4\n" + std::string(400, 'x') + "\n6\n7\n8";
  for (int i = 0; i < 31; ++i) d.addAssignment("oefenen");
  const DocumentData out = d.encoded();
  EXPECT_EQ(out.at("titel").stringValue()->size(), 120u);
  EXPECT_EQ(arrayAt(out, "uitleg").size(), 5u);
  EXPECT_EQ(*arrayAt(out, "uitleg")[0].mapValue()->at("tekst").stringValue(), "");
  EXPECT_EQ(arrayAt(out, "verderOefenen").size(), 5u);
  EXPECT_EQ(arrayAt(out, "verderOefenen")[4].stringValue()->size(), 300u);
  EXPECT_EQ(arrayAt(out, "opdrachten").size(), 30u);
}

TEST(WorksheetDraft, CompletenessAndSignature) {
  WorksheetDraft d;
  d.load({{"titel", DocumentValue("Blad")}, {"opdrachten", DocumentValue(DocumentValue::Array{assignment("oefenen")})}});
  EXPECT_TRUE(d.isComplete());
  const std::string saved = d.signature();
  d.titel = "Blad2";
  EXPECT_NE(d.signature(), saved);
  d.titel = "Blad";
  EXPECT_EQ(d.signature(), saved);  // undone by hand
  d.uitleg.push_back({"x", "", " "});  // a blank block is not content
  EXPECT_EQ(d.signature(), saved);
  // Line breaks alone do not count as a task.
  d.opdrachten[0].opdracht = "\n\n";
  EXPECT_FALSE(d.isComplete());
  d.opdrachten.clear();
  EXPECT_FALSE(d.isComplete());
  d.titel = "  ";
  EXPECT_FALSE(d.isComplete());
}

TEST(WorksheetDraft, AddingAndMovingKeepThePartsApart) {
  WorksheetDraft d;
  d.load({{"opdrachten", DocumentValue(DocumentValue::Array{assignment("oefenen", "1"), assignment("oefenen", "2"),
                                                            assignment("afsluiting", "3")})}});
  // The new practice assignment lands at index 2, after the last practice one and before closing
  // task "3", which shifts to index 3.
  d.addAssignment("oefenen");
  EXPECT_EQ(d.opdrachten[2].opdracht, "");
  EXPECT_EQ(d.opdrachten[2].antwoordRegels, 3);
  d.addAssignment("afsluiting");
  EXPECT_EQ(d.opdrachten[4].onderdeel, "afsluiting");
  EXPECT_FALSE(d.canMove(2, 1));  // the last practice one onto the first closing one
  EXPECT_FALSE(d.canMove(0, -1));
  EXPECT_FALSE(d.canMove(9, 1));
  EXPECT_TRUE(d.canMove(0, 1));
  d.move(0, 1);
  EXPECT_EQ(d.opdrachten[0].opdracht, "2");
  d.move(2, 1);  // refused
  EXPECT_EQ(d.opdrachten[3].opdracht, "3");
  // Writing the part directly leaves the list as a2, o1, o, a3, a. Sorting then regroups it
  // without changing the order inside a part, so "2" ends up ahead of "3".
  d.opdrachten[0].onderdeel = "afsluiting";
  d.sortByPart();
  EXPECT_EQ(parts(d), (std::vector<std::string>{"o1", "o", "a2", "a3", "a"}));
}

TEST(WorksheetDraft, ClampText) {
  EXPECT_EQ(clampText(std::string(200, 'a'), 120, 0, true).size(), 120u);
  // Blank lines do not use up the limit of six: the empty third line stays and the cut falls after
  // "6", without its line break.
  EXPECT_EQ(clampText("1\n2\n\n3\n4\n5\n6\n7", 300, 6, false), "1\n2\n\n3\n4\n5\n6");
  // A line break after the sixth line survives, since no further text follows it.
  EXPECT_EQ(clampText("1\n2\n3\n4\n5\n6\n", 300, 6, false), "1\n2\n3\n4\n5\n6\n");
  EXPECT_EQ(clampText(std::string(350, 'b'), 300, 6, false), std::string(300, 'b'));
  EXPECT_EQ(nonBlankLines(" a \n\t\n b"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace corvane::lessons
