#pragma once

// The local image model: its settings, the transcriber over the local model
// server (pictures go only to a model that runs on this computer), and the
// description of one picture within an extraction's budget.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/documents/extraction.h"
#include "corvane/documents/text_recognition.h"

namespace corvane::agent {
class OllamaClient;
}

namespace corvane::documents {

// Trimmed name without "ollama:", 1 to 200 characters, mode not off, calls
// clamped to 1..20 (6 unless given); none otherwise.
std::optional<LocalVisionOptions> makeVisionOptions(std::string_view model, LocalVisionMode mode,
                                                    std::optional<int> maxCalls = std::nullopt);

inline constexpr std::string_view kVisionPrompt =
    "Je krijgt een afbeelding uit een document van de gebruiker. Schrijf alle leesbare tekst letterlijk over, ook "
    "handgeschreven tekst, in de oorspronkelijke taal en volgorde. Geef tabellen weer als Markdown-tabel. Beschrijf "
    "daarna in maximaal drie zinnen wat er verder te zien is (bijvoorbeeld een grafiek, schema of foto). Verzin niets: "
    "schrijf [onleesbaar] waar je iets niet kunt lezen.";

class OllamaVisionTranscriber final : public VisionTranscribing {
 public:
  explicit OllamaVisionTranscriber(std::shared_ptr<agent::OllamaClient> client);
  std::string transcribe(const std::string& model, const std::vector<std::uint8_t>& jpeg,
                         std::stop_token stop) override;

 private:
  std::shared_ptr<agent::OllamaClient> client_;
};

// Fewer than 40 non-white-space characters, or a score under 60.
bool isThinText(std::string_view text, int score);

// The image model's text for one picture, or none: no model, mode off, the
// call budget used up, the deadline passed (incomplete is set), or the model
// failed (a note is added). Throws only core::CancelledError.
std::optional<std::string> describeImage(Extraction& extraction, const Bitmap& image, int page, int total,
                                         double progress);

}  // namespace corvane::documents
