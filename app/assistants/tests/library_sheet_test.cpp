// The library's sheets by identity: what each sheet is called, and which
// requests name no sheet at all.
#include <gtest/gtest.h>

#include "assistants/library_sheet.h"

namespace corvane::assistants {
namespace {

// An id starts with a word for the sheet, followed by what it is about, and "new" fills the place
// of a missing key. A key already carries its own prefix, so role with "role:r1" gives
// "role:role:r1". A collection id has three parts after its word: the collection or "new", the
// lessons flag and the key. It therefore ends in a colon when there is no key, as in
// "collection:c-9:true:".
TEST(LibrarySheetTest, EachSheetIsNamedByWhatItShows) {
  struct Case {
    QVariantMap request;
    const char* id;
  };
  const Case cases[] = {
      {{{"kind", "editor"}}, "editor:new"},
      {{{"kind", "editor"}, {"key", "assistant:a1"}}, "editor:assistant:a1"},
      {{{"kind", "role"}, {"key", "role:r1"}}, "role:role:r1"},
      {{{"kind", "role"}}, "role:new"},
      {{{"kind", "lesson"}}, "lesson:new"},
      {{{"kind", "worksheet"}, {"key", "lesson:L7"}}, "worksheet:lesson:L7"},
      {{{"kind", "share"}, {"key", "assistant:a1"}}, "share:assistant:a1"},
      {{{"kind", "collection"}, {"lessons", true}}, "collection:new:true:"},
      {{{"kind", "collection"}, {"lessons", false}, {"key", "assistant:a1"}}, "collection:new:false:assistant:a1"},
      {{{"kind", "collection"}, {"collection", "c-9"}, {"lessons", true}}, "collection:c-9:true:"},
      {{{"kind", "copy"}, {"key", "assistant:a2"}}, "copy:assistant:a2"},
      {{{"kind", "workflowInfo"}, {"key", "workflow:w1"}}, "workflow:workflow:w1"},
      {{{"kind", "workflowEditor"}}, "workflow-editor:new"},
      {{{"kind", "workflowEditor"}, {"start", "blank"}, {"key", "workflow:w1"}}, "workflow-editor:workflow:w1"},
      {{{"kind", "workflowEditor"}, {"start", "ai"}}, "workflow-editor-ai:new"},
      {{{"kind", "workflowEditor"}, {"start", "preset"}, {"preset", "verslag"}}, "workflow-editor-preset:verslag"},
      // The code sheet carries nothing, whatever it is handed.
      {{{"kind", "code"}, {"key", "assistant:a1"}}, "code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto sheet = assistantSheetFrom(c.request);
    // Stops this test before the next lines read an empty optional.
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->id(), c.id);
    // The raw value of a kind must lead back to the same kind.
    EXPECT_EQ(sheetKindFromRawValue(sheetKindRawValue(sheet->kind)), sheet->kind);
  }
}

// Kinds are compared with case, so "Editor" is refused where "editor" is taken. An empty key
// counts as no key for a copy, an unlisted start is refused, and a preset start must also name its
// preset.
TEST(LibrarySheetTest, ARequestThatNamesNoSheetIsRefused) {
  const QVariantMap refused[] = {
      {},
      {{"kind", "detail"}},
      {{"kind", "Editor"}},
      // These sheets are always about an item.
      {{"kind", "share"}},
      {{"kind", "copy"}, {"key", ""}},
      {{"kind", "worksheet"}},
      {{"kind", "workflowInfo"}},
      {{"kind", "workflowEditor"}, {"start", "later"}},
      {{"kind", "workflowEditor"}, {"start", "preset"}},
  };
  for (const auto& request : refused) {
    SCOPED_TRACE(request.value("kind").toString().toStdString());
    EXPECT_FALSE(assistantSheetFrom(request).has_value());
  }
}

}  // namespace
}  // namespace corvane::assistants
