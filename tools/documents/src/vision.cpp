/*
 * Has a vision model transcribe page images, within the limits the user set. describeImage is the
 * gate: it checks the options, the call limit, cancellation and the deadline, then encodes the
 * bitmap as JPEG and hands it to a reader. Without a configured reader it uses
 * OllamaVisionTranscriber, which sends the image through the Ollama client. The Extraction object
 * carries the shared state: calls made, pages read, warnings and the incomplete flag.
 */
#include "corvane/documents/vision.h"

#include <algorithm>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/core/base64.h"
#include "corvane/core/cancellation.h"
#include "text_util.h"

namespace corvane::documents {

std::optional<LocalVisionOptions> makeVisionOptions(std::string_view model, LocalVisionMode mode,
                                                    std::optional<int> maxCalls) {
  std::string name(text::trimWhite(model));
  if (name.empty() || text::scalarCount(name) > 200 || mode == LocalVisionMode::off) return std::nullopt;
  // The prefix goes after the emptiness test, so "ollama:" alone yields an empty model name, which
  // describeImage treats as no vision.
  if (text::startsWith(name, "ollama:")) name.erase(0, 7);
  // A limit of 0 becomes 1 and 50 becomes 20; without a limit it is 6.
  return LocalVisionOptions{name, mode, maxCalls ? std::clamp(*maxCalls, 1, 20) : 6};
}

OllamaVisionTranscriber::OllamaVisionTranscriber(std::shared_ptr<agent::OllamaClient> client)
    : client_(std::move(client)) {}

std::string OllamaVisionTranscriber::transcribe(const std::string& model, const std::vector<std::uint8_t>& jpeg,
                                                std::stop_token stop) {
  const auto info = client_->modelInfo(model, stop);
  // This must stay ahead of chatStream: it keeps the image from being sent when the client or the
  // model is not local.
  if (!client_->isLocal() || info.remote) {
    throw LocalDocumentError(
        "dit beeldmodel draait niet op deze computer (Ollama-cloudmodel of externe Ollama-server); de afbeelding is "
        "niet verstuurd",
        LocalDocumentErrorCode::unreadable);
  }
  core::JSONObject message{{"role", "user"},
                           {"content", std::string(kVisionPrompt)},
                           {"images", core::JSONValue::array({core::base64Encode(jpeg)})}};
  core::JSONObject body{{"model", agent::OllamaClient::bareName(model)},
                        {"messages", core::JSONValue::array({core::JSONValue(std::move(message))})},
                        {"stream", true},
                        {"think", false},
                        {"options", core::JSONValue::object({{"temperature", 0}})}};
  std::string answer;
  client_->chatStream(
      core::JSONValue(std::move(body)),
      [&](const core::JSONValue& line) {
        if (const auto* m = line.member("message")) {
          if (const auto* c = m->member("content"); c != nullptr && c->isString()) answer += *c->stringValue();
        }
      },
      stop);
  // Drop <think>…</think> spans, shortest match.
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto open = answer.find("<think>", pos);
    if (open == std::string::npos) break;
    const auto close = answer.find("</think>", open + 7);
    // An opening tag without a closing one ends the search, and the text from there on is kept,
    // tag included. The 7 and 8 are the tag lengths.
    if (close == std::string::npos) break;
    out.append(answer, pos, open - pos);
    pos = close + 8;
  }
  out.append(answer, pos, std::string::npos);
  return std::string(text::trimWhite(out));
}

bool isThinText(std::string_view t, int score) { return nonWhitespaceCount(t) < 40 || score < 60; }

std::optional<std::string> describeImage(Extraction& extraction, const Bitmap& image, int page, int total,
                                         double progress) {
  const auto& vision = extraction.options.vision;
  if (!vision || vision->model.empty() || vision->mode == LocalVisionMode::off) return std::nullopt;
  if (extraction.visionCalls >= vision->maxCalls) return std::nullopt;
  extraction.throwIfCancelled();
  if (extraction.pastDeadline()) {
    extraction.incomplete = true;
    return std::nullopt;
  }
  // Counted before encoding and sending, so a failed attempt also uses up one of the allowed
  // calls.
  ++extraction.visionCalls;
  extraction.report({ProgressStage::vision, page, total, progress});
  const auto jpeg = jpegData(image, 1568, 0.85);
  if (!jpeg) return std::nullopt;
  std::shared_ptr<VisionTranscribing> reader = extraction.options.visionReader;
  if (!reader) reader = std::make_shared<OllamaVisionTranscriber>(std::make_shared<agent::OllamaClient>());
  try {
    std::string text = reader->transcribe(vision->model, *jpeg, extraction.options.stop);
    if (text.empty()) return std::nullopt;
    extraction.visionPages.push_back(page);
    return text;
  } catch (const std::exception& e) {
    // An exception after a stop request is reported as cancellation, so the extraction ends.
    // Without one, the failure costs only this page's transcription and leaves a warning.
    if (extraction.options.stop.stop_requested()) throw core::CancelledError();
    extraction.warnings.push_back("Het lokale beeldmodel " + vision->model + " kon pagina " + std::to_string(page) +
                                  " niet lezen: " + text::prefixScalars(e.what(), 200));
    return std::nullopt;
  }
}

}  // namespace corvane::documents
