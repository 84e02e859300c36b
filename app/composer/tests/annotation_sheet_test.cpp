/*
 * Drives the annotation sheet as its view would: select a range of the shown text, write a
 * comment, add. The callback given to the sheet receives the finished annotation, and the signal
 * spies count focus and close requests.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/annotation_sheet_model.h"

namespace corvane::composer {
namespace {

AnnotationSheetModel::Source answer() {
  AnnotationSheetModel::Source source;
  source.messageId = "m1";
  source.field = "response";
  // The raw and rendered texts differ so that mixed-up offsets show: 9 to 14 is "moves" in the
  // rendered text but "e** m" in the raw one.
  source.response = "**Deadline** moves";
  source.renderedText = "Deadline moves";
  return source;
}

TEST(AnnotationSheet, TheRenderedAnswerIsSelectedAndTheRawMarkdownTravelsAlong) {
  std::vector<chatmodel::ChatTextAnnotation> added;
  AnnotationSheetModel sheet(answer(), [&](const auto& a) { added.push_back(a); });
  QSignalSpy focus(&sheet, &AnnotationSheetModel::commentFocusRequestChanged);
  QSignalSpy closed(&sheet, &AnnotationSheetModel::closeRequested);
  sheet.select(9, 14);
  ASSERT_TRUE(sheet.hasCandidate());
  EXPECT_EQ(sheet.passage(), QStringLiteral("moves"));
  EXPECT_EQ(focus.count(), 1);
  EXPECT_FALSE(sheet.canAdd());
  sheet.setComment(QStringLiteral("   "));
  EXPECT_FALSE(sheet.canAdd());
  // Adding with a blank comment must neither deliver an annotation nor close the sheet.
  sheet.add();
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(closed.count(), 0);
  sheet.setComment(QStringLiteral("  Which week?  "));
  sheet.add();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].text, "moves");
  EXPECT_EQ(added[0].prefix, "Deadline ");
  EXPECT_EQ(added[0].suffix, "");
  // 8, not 9: start counts the letters of "Deadline" and leaves out the space.
  EXPECT_EQ(added[0].start, 8);
  EXPECT_EQ(added[0].comment, "Which week?");
  EXPECT_EQ(added[0].sourceContent, "**Deadline** moves");
  EXPECT_EQ(added[0].sourceField, "response");
  EXPECT_EQ(closed.count(), 1);
}

TEST(AnnotationSheet, AClickWithoutSelectionOrBlankSelectionGivesNoCandidateAndKeepsFocus) {
  // The empty callback is enough here, as add() is not called.
  AnnotationSheetModel sheet(answer(), {});
  QSignalSpy focus(&sheet, &AnnotationSheetModel::commentFocusRequestChanged);
  sheet.select(4, 4);
  EXPECT_FALSE(sheet.hasCandidate());
  sheet.select(8, 9);  // the space alone
  EXPECT_FALSE(sheet.hasCandidate());
  sheet.select(20, 30);  // past the end
  EXPECT_FALSE(sheet.hasCandidate());
  EXPECT_EQ(focus.count(), 0);
}

TEST(AnnotationSheet, ThePromptIsShownAsWrittenAndSelectionsRunEitherWay) {
  AnnotationSheetModel::Source source;
  source.messageId = "m2";
  source.field = "prompt";
  source.prompt = "a b c";
  source.response = "ignored";
  std::optional<chatmodel::ChatTextAnnotation> got;
  AnnotationSheetModel sheet(source, [&](const auto& a) { got = a; });
  EXPECT_EQ(sheet.shownText(), QStringLiteral("a b c"));
  // Dragged backwards, 5 to 4 is the same range as 4 to 5; two non-space characters precede it, so
  // start is 2.
  sheet.select(5, 4);
  sheet.setComment(QStringLiteral("why c?"));
  sheet.add();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "c");
  EXPECT_EQ(got->start, 2);
  EXPECT_EQ(got->sourceContent, "a b c");
}

}  // namespace
}  // namespace corvane::composer
