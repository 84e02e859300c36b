#include "corvane/agent/runner/request_history.h"

#include <gtest/gtest.h>

#include "corvane/agent/runner/chat_images.h"
#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using testing::MemoryStore;

using testing::imagePart;

class RequestHistoryTest : public ::testing::Test {
 protected:
  // A message with one stored image (by reference) and a text part.
  AgentMessage withImage(AgentMessage::Role role, int n, const std::string& id) {
    const JSONValue stored = storeInlineImages(
        JSONValue(JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", "see"}}),
                                   imagePart("data:image/png;base64,iVBORw0KGgo=" + std::to_string(n))}),
        store, thread);
    AgentMessage m = AgentMessage::human("", id);
    m.role = role;
    m.content = stored;
    return m;
  }

  // A conversation of every kind the request treats apart: user turns,
  // answers with calls, their results, a result whose call is not in the
  // conversation, request-only messages and images in earlier and current
  // turns (more earlier ones than are restored).
  std::vector<AgentMessage> conversation(int n) {
    std::vector<AgentMessage> c;
    for (int i = 0; i < n; ++i) {
      const std::string id = "m" + std::to_string(i);
      switch (i % 8) {
        case 0: c.push_back(AgentMessage::human("question " + std::to_string(i), id)); break;
        case 1: {
          AgentMessage m = AgentMessage::ai("", {{"call" + std::to_string(i), "lookup", JSONValue::object()}});
          m.id = id;
          c.push_back(std::move(m));
          break;
        }
        case 2: {
          AgentMessage m = AgentMessage::tool("found", "call" + std::to_string(i - 1), "lookup", false);
          m.id = id;
          c.push_back(std::move(m));
          break;
        }
        case 3: c.push_back(withImage(AgentMessage::Role::human, i, id)); break;
        case 4: {
          AgentMessage m = AgentMessage::tool("orphan", "gone" + std::to_string(i), "lookup", false);
          m.id = id;
          c.push_back(std::move(m));
          break;
        }
        case 5: {
          AgentMessage m = AgentMessage::human("only for one request", id);
          m.requestOnly = true;
          c.push_back(std::move(m));
          break;
        }
        case 6: c.push_back(withImage(AgentMessage::Role::ai, i, id)); break;
        default: {
          AgentMessage m = AgentMessage::ai("answer " + std::to_string(i), {});
          m.id = id;
          c.push_back(std::move(m));
          break;
        }
      }
    }
    return c;
  }

  // Brings the request up to date as the run does: the lead message, the
  // history, then a trailing nudge the next update must drop.
  std::vector<AgentMessage> update(const std::vector<AgentMessage>& c, std::size_t unchanged) {
    history.update(request, 1, c, unchanged, store, thread);
    std::vector<AgentMessage> part(request.begin() + 1, request.end());
    request.push_back(AgentMessage::human("nudge", "n"));
    return part;
  }

  MemoryStore memory;
  RuntimeStore& store = memory.store;
  const std::string& thread = memory.thread;
  RequestHistory history;
  std::vector<AgentMessage> request{AgentMessage::system("system")};
};

// Step by step the kept history equals converting the whole conversation,
// images of earlier turns restored or not as the last user message moves.
TEST_F(RequestHistoryTest, GrowingConversationEqualsTheWholeConversion) {
  const std::vector<AgentMessage> all = conversation(64);
  std::vector<AgentMessage> c;
  for (const AgentMessage& m : all) {
    const std::size_t before = c.size();
    c.push_back(m);
    ASSERT_EQ(update(c, before), RequestHistory::convert(c, store, thread)) << "after " << c.size();
  }
  EXPECT_EQ(request.front().text(), "system");
  // The table reaches every branch: orphans and request-only messages
  // left out, earlier images both restored and replaced.
  const std::vector<AgentMessage> converted = RequestHistory::convert(c, store, thread);
  EXPECT_LT(converted.size(), c.size());
  int restored = 0;
  int replaced = 0;
  for (const AgentMessage& m : converted) {
    const auto* parts = m.content.arrayValue();
    if (parts == nullptr) continue;
    for (const JSONValue& part : *parts) {
      const JSONValue* text = part.member("text");
      if (text && text->isString() && *text->stringValue() == kImageUnavailableText) ++replaced;
      const JSONValue* image = part.member("image_url");
      if (image && image->member("url") && image->member("url")->stringValue()->starts_with("data:")) ++restored;
    }
  }
  EXPECT_GT(restored, 0);
  EXPECT_GT(replaced, 0);
}

// An edited message is sent as it is now: the update converts again from
// the index it is told, and a wrong count is caught at its boundary.
TEST_F(RequestHistoryTest, EditedMessagesAreConvertedAgain) {
  std::vector<AgentMessage> c = conversation(40);
  update(c, 0);

  c[9].content = JSONValue(std::string("edited answer"));
  const auto afterEdit = update(c, 9);
  EXPECT_EQ(afterEdit, RequestHistory::convert(c, store, thread));
  EXPECT_NE(std::find_if(afterEdit.begin(), afterEdit.end(),
                         [](const AgentMessage& m) { return m.text() == "edited answer"; }),
            afterEdit.end());

  // A compaction: the oldest messages gone.
  c.erase(c.begin(), c.begin() + 16);
  EXPECT_EQ(update(c, 0), RequestHistory::convert(c, store, thread));

  // Another conversation of the same length, told nothing changed.
  std::vector<AgentMessage> other = conversation(static_cast<int>(c.size()));
  for (AgentMessage& m : other) m.id = "other-" + m.id;
  EXPECT_EQ(update(other, other.size()), RequestHistory::convert(other, store, thread));
}

// A request the caller rebuilt around it (fewer messages than the update
// left) is converted whole again.
TEST_F(RequestHistoryTest, RequestOfAnotherSizeIsRebuilt) {
  const std::vector<AgentMessage> c = conversation(24);
  update(c, 0);
  request.resize(1);
  EXPECT_EQ(update(c, c.size()), RequestHistory::convert(c, store, thread));
}

}  // namespace
}  // namespace corvane::agent::runner
