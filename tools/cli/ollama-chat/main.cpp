// corvane-ollama-chat --url http://127.0.0.1:11434 --model NAME [--system TEXT]
//                     [--effort high] "prompt"
//
// Runs one turn through OllamaChatModel and prints the answer as it streams
// (thinking on stderr), then the tool calls the model asked for and counts.

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"

namespace {

using corvane::agent::AgentMessage;
using corvane::agent::ModelEvent;
using corvane::agent::ModelRequest;
using corvane::agent::OllamaChatModel;
using corvane::agent::OllamaClient;

struct Arguments {
  std::string url = OllamaClient::defaultBaseURL();
  std::string model;
  std::optional<std::string> system;
  std::optional<std::string> effort;
  std::string prompt;
};

// Returns 64, the conventional EX_USAGE status, which main passes on; 2 means no server answered
// and 1 that the turn failed.
int usage(const char* message) {
  std::cerr << "corvane-ollama-chat: " << message << "\n"
            << "usage: corvane-ollama-chat [--url URL] --model NAME [--system TEXT] "
               "[--effort low|medium|high] \"prompt\"\n";
  return 64;
}

// On failure returns nothing and points `problem` at a string literal, so the pointer stays valid
// after the return; on success `problem` is left alone.
std::optional<Arguments> parse(int argc, char** argv, const char*& problem) {
  Arguments args;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances the loop's own `i`, so the value is not read again as an argument. Whatever follows
    // is taken, even another option: "--model --system" makes the model "--system".
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--url" || arg == "--model" || arg == "--system" || arg == "--effort") {
      auto v = value();
      if (!v) {
        problem = "an option lacks its value";
        return std::nullopt;
      }
      // A repeated option overwrites the earlier value, so the last one wins.
      if (arg == "--url") args.url = *v;
      if (arg == "--model") args.model = *v;
      if (arg == "--system") args.system = *v;
      if (arg == "--effort") args.effort = *v;
    } else if (arg.starts_with("--")) {
      problem = "unknown option";
      return std::nullopt;
    } else {
      rest.push_back(arg);
    }
  }
  if (args.model.empty()) {
    problem = "--model is required";
    return std::nullopt;
  }
  // The shell must deliver the prompt as one argument: an unquoted hello world arrives as two and
  // is refused.
  if (rest.size() != 1) {
    problem = "give exactly one prompt";
    return std::nullopt;
  }
  args.prompt = rest.front();
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const char* problem = "";
  auto args = parse(argc, argv, problem);
  if (!args) return usage(problem);

  auto client = std::make_shared<OllamaClient>(args->url);
  // Asked before the model's details, so an unreachable server ends with its own message and
  // status 2.
  auto status = client->status();
  if (!status.connected) {
    std::cerr << "corvane-ollama-chat: no local model server answers at " << args->url << " ("
              << status.error.value_or("unknown failure") << ")\n";
    return 2;
  }
  auto info = client->modelInfo(args->model);
  std::cerr << "server " << status.version.value_or("?") << ", model " << info.name
            << (info.remote ? " (remote)" : "") << ", context "
            << OllamaChatModel::contextTokensFor(info.contextLength) << " tokens"
            << (info.supportsThinking ? ", thinking" : "") << (info.supportsTools ? ", tools" : "")
            << "\n";

  OllamaChatModel model(client, info);
  ModelRequest request;
  // The system message has to precede the prompt in the request.
  if (args->system) request.messages.push_back(AgentMessage::system(*args->system));
  request.messages.push_back(AgentMessage::human(args->prompt));
  request.reasoningEffort = args->effort;

  std::size_t chunks = 0;
  std::size_t textBytes = 0;
  std::size_t thinkingBytes = 0;
  std::optional<AgentMessage> answer;
  try {
    // The handler writes to this function's locals by reference; the totals below are read only
    // after stream() returns.
    model.stream(request, [&](ModelEvent event) {
      // The final event carries the whole message, tool calls included, so it is kept rather than
      // printed or counted as a chunk.
      if (event.isFinal()) {
        answer = std::move(event.asFinal());
        return;
      }
      const auto& chunk = event.asChunk();
      ++chunks;
      textBytes += chunk.text.size();
      thinkingBytes += chunk.reasoning.size();
      if (!chunk.reasoning.empty()) std::cerr << chunk.reasoning << std::flush;
      if (!chunk.text.empty()) std::cout << chunk.text << std::flush;
    });
  } catch (const std::exception& e) {
    // Ends a partly streamed answer line and flushes it before the error goes to stderr.
    std::cout << std::endl;
    std::cerr << "corvane-ollama-chat: " << e.what() << "\n";
    return 1;
  }
  std::cout << "\n";
  // Stays empty when the stream ended without a final event; the summary then reports 0 tool
  // calls.
  if (answer) {
    for (const auto& call : answer->toolCalls) {
      std::cout << "tool call " << call.id << ": " << call.name << " " << call.args.jsonString()
                << "\n";
    }
  }
  // Thinking text shares stderr with the summary, so its last line is ended first, but only if
  // there was some.
  if (thinkingBytes > 0) std::cerr << "\n";
  std::cerr << "chunks " << chunks << ", text " << textBytes << " bytes, thinking "
            << thinkingBytes << " bytes, tool calls " << (answer ? answer->toolCalls.size() : 0)
            << "\n";
  return 0;
}
