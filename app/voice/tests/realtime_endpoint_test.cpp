/*
 * Checks which base URL yields the calls endpoint, which call id a location yields and why an SDP
 * answer is refused. The tests feed literal input straight to the functions, with
 * sdpWithCandidates building session descriptions of a chosen size. The last test repeats a size
 * check in a forked process under a memory cap, where a copy of the answer would show as a failed
 * allocation.
 */
#include "voice/protocol/realtime_endpoint.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>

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
  // Up to 200 characters may follow the prefix, so this id of 204 passes and the same id with one
  // more letter gives none. A closing slash is skipped, as in "rtc_x/", but a dot or a bare prefix
  // is not accepted.
  const std::string longest = "rtc_" + std::string(200, 'a');
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"https://api.openai.com/v1/realtime/calls/rtc_ab-1_Z", "rtc_ab-1_Z"},
                        Case{"/v1/realtime/calls/rtc_x/", "rtc_x"}, Case{"rtc_42", "rtc_42"}, Case{"rtc_", std::nullopt},
                        Case{"/calls/rtc_a.b", std::nullopt}, Case{longest, longest},
                        Case{longest + "a", std::nullopt}, Case{"///", std::nullopt}, Case{"", std::nullopt},
                        Case{"/calls/call_1", std::nullopt}}) {
    EXPECT_EQ(realtime_endpoint::callID(c.location), c.id) << c.location.value_or("<none>");
  }
}

std::string sdpWithCandidates(std::size_t count) {
  std::string sdp = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n";
  for (std::size_t i = 0; i < count; ++i)
    sdp += "a=candidate:" + std::to_string(i) + " 1 UDP 2122252543 192.0.2.1 " + std::to_string(10000 + i % 50000) +
           " typ host\r\n";
  return sdp;
}

TEST(RealtimeEndpointTest, AnSDPAnswerBeyondItsLimitsIsRefusedWithItsReason) {
  using realtime_endpoint::sdpAnswerProblem;
  const std::string real = sdpWithCandidates(4) + "a=ice-ufrag:abcd\r\na=fingerprint:sha-256 " + std::string(95, 'A') + "\r\n";
  EXPECT_EQ(sdpAnswerProblem(real), std::nullopt);
  EXPECT_EQ(sdpAnswerProblem(sdpWithCandidates(realtime_endpoint::kMostSDPCandidates)), std::nullopt);
  // "a=x:" takes 4 bytes, so this line is exactly at the limit, its line break not counted. With
  // the full limit in x's, as below, a line has 4096 + 4 = 4100 bytes and is refused.
  const std::string longestLine = "v=0\na=x:" + std::string(realtime_endpoint::kLongestSDPLine - 4, 'x') + "\n";
  EXPECT_EQ(sdpAnswerProblem(longestLine), std::nullopt);

  struct Case {
    const char* name;
    std::string answer;
    const char* reason;
  };
  // The whole size is judged before the candidates: 50,000 of them give the byte reason, whereas
  // 65 make less than 4 KB and so reach the candidate limit.
  const Case refused[] = {
      {"no SDP", "{\"error\":\"x\"}", "no SDP"},
      {"empty", "", "no SDP"},
      {"a 64 MB attribute", real + "a=x-pad:" + std::string(64u << 20, 'x') + "\r\n", "bytes, more than 65536"},
      {"50,000 candidate lines", sdpWithCandidates(50'000), "bytes, more than 65536"},
      {"one line over the limit", "v=0\r\na=x:" + std::string(realtime_endpoint::kLongestSDPLine, 'x') + "\r\n",
       "line has 4100 bytes"},
      {"one candidate over the limit", sdpWithCandidates(realtime_endpoint::kMostSDPCandidates + 1),
       "more than 64 candidates"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto problem = sdpAnswerProblem(c.answer);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
  }
}

// The check of a 64 MB answer in a child whose address space may grow by
// 8 MiB only: it reads the answer where it lies and refuses it.
TEST(RealtimeEndpointTest, ASwollenAnswerIsRefusedWithoutGrowingTheMemory) {
  const std::string swollen = sdpWithCandidates(4) + "a=x-pad:" + std::string(64u << 20, 'x') + "\r\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The first number in statm is the total size in pages, so the cap is the present address
    // space, the answer included, plus 8 MiB. A second copy of the answer would not fit.
    const auto limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (8u << 20));
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    try {
      // _exit skips the test program's own shutdown in the child, and the code carries the outcome
      // to the parent: 0 refused, 1 accepted, 2 out of memory, 3 another exception.
      _exit(realtime_endpoint::sdpAnswerProblem(swollen).has_value() ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(2);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace corvane::voice
