#include "voice/protocol/realtime_endpoint.h"

#include <gtest/gtest.h>

namespace corvane::voice {
namespace {

TEST(RealtimeEndpointTest, OnlyTheTwoAllowedBasesGiveTheCallsEndpoint) {
  EXPECT_EQ(realtime_endpoint::callsURL(std::nullopt), "https://api.openai.com/v1/realtime/calls");
  EXPECT_EQ(realtime_endpoint::callsURL("https://eu.api.openai.com/v1"), "https://eu.api.openai.com/v1/realtime/calls");
  for (const char* refused : {"https://api.openai.com/v1/", "https://API.openai.com/v1", "http://api.openai.com/v1",
                              "https://api.openai.com.evil.test/v1", "https://evil.test/v1", ""}) {
    EXPECT_THROW(realtime_endpoint::callsURL(std::string(refused)), realtime_endpoint::InvalidEndpoint) << refused;
  }
}

TEST(RealtimeEndpointTest, TheCallIdIsTheLastPieceOfTheLocation) {
  struct Case {
    std::optional<std::string> location;
    std::optional<std::string> id;
  };
  const std::string longest = "rtc_" + std::string(200, 'a');
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"https://api.openai.com/v1/realtime/calls/rtc_ab-1_Z", "rtc_ab-1_Z"},
                        Case{"/v1/realtime/calls/rtc_x/", "rtc_x"}, Case{"rtc_42", "rtc_42"}, Case{"rtc_", std::nullopt},
                        Case{"/calls/rtc_a.b", std::nullopt}, Case{longest, longest},
                        Case{longest + "a", std::nullopt}, Case{"///", std::nullopt}, Case{"", std::nullopt},
                        Case{"/calls/call_1", std::nullopt}}) {
    EXPECT_EQ(realtime_endpoint::callID(c.location), c.id) << c.location.value_or("<none>");
  }
}

}  // namespace
}  // namespace corvane::voice
