// The "groupChat" answers as records and the requests the model sends.
#include <gtest/gtest.h>

#include "corvane/backend/functions.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"
#include "groupchats/group_chat_records.h"

namespace corvane::groupchats {
namespace {

using core::JSONValue;

// Test answers are written as JSON text, so the record readers meet the same kinds of value they
// branch on: numbers, text, lists and maps.
JSONValue parse(const char* text) { return JSONValue::parse(text); }

TEST(GroupChatRecords, ListsSkipMapsWithoutAnIdAndKeepTheOrder) {
  const auto conversation = GroupChatConversation::fromMap(parse(R"({
    "group": {"id": "c1", "name": "Biologie 2B", "sequence": 12.0, "groupIds": ["g1", "g2"]},
    "messages": [{"id": "m1", "sequence": 1}, {"id": "", "sequence": 2}, {"id": "m3", "sequence": "3"}],
    "students": [{"id": "s1"}, {"id": "s2", "name": "Sara", "aiAllowed": true, "aiOnce": true},
                 {"id": "s3", "aiOnce": true}],
    "hasOlder": true})"));
  ASSERT_TRUE(conversation);
  // The answer carries 12.0, so a whole number written with a fraction part still reads as an
  // integer sequence.
  EXPECT_EQ(conversation->chat.sequence, 12);
  EXPECT_EQ(conversation->chat.groupIDs, (std::vector<std::string>{"g1", "g2"}));
  // Three messages go in and two come out: the one with the empty id is dropped and the others
  // close up, so index 1 is m3.
  ASSERT_EQ(conversation->messages.size(), 2u);
  EXPECT_EQ(conversation->messages[0].id, "m1");
  EXPECT_EQ(conversation->messages[1].id, "m3");
  EXPECT_EQ(conversation->messages[1].sequence, 0);  // a number sent as text does not count
  ASSERT_EQ(conversation->students.size(), 3u);
  EXPECT_EQ(conversation->students[0].name, "s1");  // no name: the id
  // `aiAllowed` wins over `aiOnce`: s2 has both and reads as always, s3 has only `aiOnce` and
  // reads as once, and s1 has neither and is off.
  EXPECT_EQ(conversation->students[1].access, GroupChatStudent::Access::always);
  EXPECT_EQ(conversation->students[2].access, GroupChatStudent::Access::once);
  EXPECT_EQ(conversation->students[0].access, GroupChatStudent::Access::off);
  EXPECT_TRUE(conversation->hasOlder);
  // `hasOlder` can be true while no `nextBefore` came, so neither may be derived from the other.
  EXPECT_FALSE(conversation->nextBefore);
}

TEST(GroupChatRecords, MessageFieldsFollowTheirKindsExactly) {
  const auto message = GroupChatMessage::fromMap(parse(R"({
    "id": "m", "kind": "AI", "aiQuestion": "", "help": "", "reply": "not a map",
    "createdAt": {"_seconds": 1700000000}, "expiresAt": "2025-03-07T14:05:00.000Z"})"));
  ASSERT_TRUE(message);
  // The kind is compared case-sensitively: "AI" is not "ai".
  EXPECT_FALSE(message->isAI);
  EXPECT_FALSE(message->aiQuestion);
  // Empty text is treated per field: an empty `aiQuestion` counts as absent, while an empty `help`
  // stays present as "".
  ASSERT_TRUE(message->help);
  EXPECT_EQ(*message->help, "");
  // A reply that is not a map leaves both reply fields unset; the rest of the message is still
  // read.
  EXPECT_FALSE(message->replyAuthor);
  EXPECT_FALSE(message->replyText);
  ASSERT_TRUE(message->createdAt);
  // Times arrive in three shapes: a map with `_seconds`, ISO text and a bare number. Here
  // 1700000000 seconds become 1700000000000 milliseconds.
  EXPECT_EQ(core::toUnixMillis(*message->createdAt), 1'700'000'000'000);
  ASSERT_TRUE(message->expiresAt);
  EXPECT_EQ(core::toUnixMillis(*message->expiresAt), 1'741'356'300'000);

  const auto ai = GroupChatMessage::fromMap(parse(R"({"id": "a", "kind": "ai", "createdAt": 1700000000500,
    "reply": {"author": "Tom", "text": "Waarom?"}, "aiQuestion": "Leg uit"})"));
  ASSERT_TRUE(ai);
  EXPECT_TRUE(ai->isAI);
  EXPECT_EQ(ai->replyAuthor, std::optional<std::string>("Tom"));
  EXPECT_EQ(ai->aiQuestion, std::optional<std::string>("Leg uit"));
  // A bare number is already in milliseconds, so the trailing 500 survives unscaled.
  EXPECT_EQ(core::toUnixMillis(*ai->createdAt), 1'700'000'000'500);
}

TEST(GroupChatRecords, AConversationWithoutAChatIsNone) {
  // The group's id decides: with only a name there is no conversation, even though a valid message
  // came along.
  EXPECT_FALSE(GroupChatConversation::fromMap(parse(R"({"group": {"name": "x"}, "messages": [{"id": "m"}]})")));
  EXPECT_FALSE(GroupChatConversation::fromMap(parse(R"({"group": "c1"})")));
  EXPECT_FALSE(GroupChatConversation::fromMap(parse(R"([1, 2])")));
}

TEST(GroupChatRecords, AListAnswerThatIsNoMapIsEmpty) {
  const auto list = GroupChatList::fromAnswer(parse(R"(["groups"])"));
  EXPECT_TRUE(list.chats.empty());
  EXPECT_TRUE(list.availableGroups.empty());
  EXPECT_FALSE(list.canCreate);
  // A list holding anything but maps counts as absent.
  const auto mixed = GroupChatList::fromAnswer(parse(R"({"groups": [{"id": "a"}, 3], "canCreate": true,
    "availableGroups": [{"id": "g", "isAnonymous": true}]})"));
  // The stray 3 discards the whole list, including the valid chat "a"; `availableGroups` and
  // `canCreate` in the same answer are still read.
  EXPECT_TRUE(mixed.chats.empty());
  ASSERT_EQ(mixed.availableGroups.size(), 1u);
  EXPECT_TRUE(mixed.availableGroups[0].isAnonymous);
  EXPECT_TRUE(mixed.canCreate);
}

TEST(GroupChatRecords, RequestsCarryExactlyTheirFields) {
  // Without a reply target the field is left out altogether, and `member` answers null for it.
  EXPECT_EQ(requests::send("c", "Hoi", "r", std::nullopt).member("replyTo"), nullptr);
  EXPECT_EQ(requests::send("c", "Hoi", "r", std::string("m1")).string("replyTo"), "m1");
  EXPECT_EQ(requests::read("c").member("before"), nullptr);
  EXPECT_EQ(requests::read("c", 40).integer("before"), 40);
  struct Case {
    GroupChatStudent::Access access;
    bool allowed;
    bool once;
  };
  // These pairs do not mirror the student record: once is sent with both flags true, whereas a
  // record with both `aiAllowed` and `aiOnce` true reads as always.
  for (const Case& c : {Case{GroupChatStudent::Access::off, false, false}, Case{GroupChatStudent::Access::once, true, true},
                        Case{GroupChatStudent::Access::always, true, false}}) {
    const auto request = requests::setAccess("s1", c.access);
    EXPECT_EQ(request.string("action"), "setAi");
    EXPECT_EQ(request.flag("allowed"), c.allowed) << rawValue(c.access);
    EXPECT_EQ(request.flag("once"), c.once) << rawValue(c.access);
  }
  // The question is trimmed when the request is built, and the context ids keep the draft's order,
  // m2 before m1.
  GroupChatAIDraft draft{"  Waarom?\n", "hint", {"m2", "m1"}};
  const auto ai = requests::requestAI("c", "r", draft);
  EXPECT_EQ(ai.string("question"), "Waarom?");
  EXPECT_EQ(ai.member("contextIds")->jsonString(), R"(["m2","m1"])");
  const auto create = requests::create("Klas", {"b", "a"}, "debate", "r");
  // Group ids go out in the order given, not sorted.
  EXPECT_EQ(create.member("groupIds")->jsonString(), R"(["b","a"])");
}

TEST(GroupChatRecords, TheDefaultHelpFollowsTheActivity) {
  EXPECT_EQ(defaultHelp("debate"), "counterargument");
  EXPECT_EQ(defaultHelp("reflection"), "reflect");
  EXPECT_EQ(defaultHelp("hint"), "hint");
  EXPECT_EQ(defaultHelp("feedback"), "feedback");
  // Activities without a help kind of their own, the empty one included, fall back to "question".
  EXPECT_EQ(defaultHelp("discussion"), "question");
  EXPECT_EQ(defaultHelp(""), "question");
}

TEST(GroupChatRecords, CharactersAreWhatTheUserSees) {
  EXPECT_EQ(characterCount(""), 0);
  EXPECT_EQ(characterCount("abc"), 3);
  // Eight bytes and two code points count as one character, unlike `shownText` below, which counts
  // code points.
  EXPECT_EQ(characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1);  // thumbs up with a skin tone
  EXPECT_EQ(trimmed(" \n hallo \t\n"), "hallo");
}

TEST(GroupChatRecords, ErrorsBecomeTheirUserTexts) {
  using backend::FunctionsError;
  using backend::FunctionsErrorCode;
  auto& catalogs = foundation::TranslationCatalogs::shared();
  const std::string generic = catalogs.text("GROUP_CHAT.ERROR", "nl");
  // A known key of the backend shows its text.
  EXPECT_EQ(groupChatErrorMessage(FunctionsError(FunctionsErrorCode::failedPrecondition, "GROUP_CHAT.ARCHIVED"), "nl"),
            catalogs.text("GROUP_CHAT.ARCHIVED", "nl"));
  // Guards the comparison above: if both sides gave back the bare key, it would pass without any
  // text having been found.
  EXPECT_NE(catalogs.text("GROUP_CHAT.ARCHIVED", "nl"), "GROUP_CHAT.ARCHIVED");
  // Unknown keys and plain messages of a refusal show the generic text.
  EXPECT_EQ(groupChatErrorMessage(FunctionsError(FunctionsErrorCode::permissionDenied, "GROUP_CHAT.NOPE_NOT_A_KEY"), "nl"),
            generic);
  EXPECT_EQ(groupChatErrorMessage(FunctionsError(FunctionsErrorCode::internal, "boom"), "nl"), generic);
  EXPECT_NE(generic, "GROUP_CHAT.ERROR");
  // A time-out or an unreachable backend is the no-connection text.
  const std::string offline = foundation::L10n::localized("COMMON.NO_CONNECTION");
  // The error code is weighed before the message: even a known key gives way to the no-connection
  // text on a time-out.
  EXPECT_EQ(groupChatErrorMessage(FunctionsError(FunctionsErrorCode::deadlineExceeded, "GROUP_CHAT.ARCHIVED"), "nl"),
            offline);
  EXPECT_EQ(groupChatErrorMessage(FunctionsError(FunctionsErrorCode::unavailable, "x"), "nl"), offline);
}


// What a view shows of a long text: its first characters (whole code
// points, however many bytes each takes) and "…" when something was left.
TEST(GroupChatRecords, AViewShowsTheStartOfALongText) {
  const int limit = protocol::kShownLimit;
  struct Case {
    std::string text;
    std::string shown;
    bool shortened;
  };
  const std::string euro = "\u20AC";  // three bytes
  // Exactly `limit` code points but three times as many bytes, so a cut that counted bytes would
  // shorten this text.
  std::string euros;
  for (int i = 0; i < limit; ++i) euros += euro;
  // Each kind of text is tried at the limit, where it stays whole, and one past it. The "…" comes
  // on top of the limit, so a shortened text shows `limit` + 1 code points.
  const Case cases[] = {
      {"kort", "kort", false},
      {std::string(limit, 'a'), std::string(limit, 'a'), false},
      {std::string(limit + 1, 'a'), std::string(limit, 'a') + "\u2026", true},
      {euros, euros, false},
      {euros + "x", euros + "\u2026", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if `shownText` leaves the
    // flag unwritten.
    bool shortened = !c.shortened;
    EXPECT_EQ(shownText(c.text, &shortened), c.shown) << c.text.size();
    EXPECT_EQ(shortened, c.shortened) << c.text.size();
  }
}

}  // namespace
}  // namespace corvane::groupchats
