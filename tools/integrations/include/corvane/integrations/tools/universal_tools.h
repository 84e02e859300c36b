#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// Where the universal searches send their requests. Tests point them at a
// loopback server.
struct UniversalEndpoints {
  std::string wikimediaBase = "https://api.wikimedia.org";
  std::string articleScheme = "https://";
  std::string encyclopaediaDomain = "wikipedia.org";
  std::string edurepBase = "https://wszoeken.edurep.kennisnet.nl";
};

// The tools every run may offer, each switched by the tool settings: the
// quiz tool, the encyclopaedia search and the learning-material search.
// The searches never fail: every failure reaches the model as a sentence.
class UniversalTools {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;

  static std::vector<Tool> tools(const core::JSONValue& settings, std::shared_ptr<core::HttpClient> client,
                                 UniversalEndpoints endpoints = {});

  static agent::ToolOutput generateQuiz(const core::JSONValue& arguments, agent::ToolContext& context);
  static std::string wikipediaSearch(const core::JSONValue& arguments, core::HttpClient& client,
                                     const UniversalEndpoints& endpoints, std::stop_token stop = {});
  static std::string wikiwijsSearch(const core::JSONValue& arguments, core::HttpClient& client,
                                    const UniversalEndpoints& endpoints, std::stop_token stop = {});

  struct Fetched {
    std::string body;
    long status = 0;
    std::string statusText;
  };
  // A GET with a 30 s time-out; "Ongeldig adres." for an address that is
  // not http(s); transport errors pass through.
  static Fetched fetch(const std::string& address, core::HttpClient& client,
                       const std::optional<std::string>& accept, std::stop_token stop = {});
  static std::string stripWikiMarkup(std::string_view text);
  static const std::string& quizConfirmation();
};

// Query-string encoding: letters, marks and digits of any script and
// "*-._" stay, a space becomes "+", everything else is percent-encoded.
std::string formEncodedQuery(const std::vector<std::pair<std::string, std::string>>& pairs);
// Every character but letters, marks, digits (all numbers with
// `allNumbers`) and the ASCII characters of `keep` as percent-encoded UTF-8.
std::string percentEncodedText(std::string_view text, std::string_view keep, bool allNumbers);

}  // namespace corvane::integrations
