/*
 * Transcribes speech offline with PocketSphinx. A recogniser loads one decoder and shares it with
 * the requests it opens; shared ownership keeps the decoder alive for a request that outlives its
 * recogniser. A request starts its utterance at the first append(), reports changed hypotheses,
 * and ends at the first pause after speech or at finish(). Calls into the decoder from requests
 * run under its mutex.
 */
#include "composer/pocketsphinx_recognizer.h"

#include <mutex>
#include <stdexcept>

#include <pocketsphinx.h>

namespace corvane::composer {
namespace {

class PocketSphinxDecoder {
 public:
  explicit PocketSphinxDecoder(const PocketSphinxModel& model) {
    // Named strings, because the c_str() pointers must stay valid through the cmd_ln_init() call.
    const auto hmm = model.acousticModel.string();
    const auto lm = model.languageModel.string();
    const auto dict = model.dictionary.string();
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                          "-logfn", "/dev/null", nullptr);
    if (!config_) throw std::runtime_error("speech model settings rejected");
    decoder_ = ps_init(config_);
    if (!decoder_) {
      // A constructor that throws never reaches the destructor, so the settings are released here.
      cmd_ln_free_r(config_);
      throw std::runtime_error("speech model did not load");
    }
  }
  ~PocketSphinxDecoder() {
    ps_free(decoder_);
    cmd_ln_free_r(config_);
  }
  PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
  PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

  std::mutex mutex;
  ps_decoder_t* get() { return decoder_; }

 private:
  cmd_ln_t* config_ = nullptr;
  ps_decoder_t* decoder_ = nullptr;
};

std::string hypothesis(ps_decoder_t* decoder) {
  // PocketSphinx owns the returned text and gives null when there is no hypothesis, hence the copy
  // and the empty string.
  const char* text = ps_get_hyp(decoder, nullptr);
  return text ? std::string(text) : std::string();
}

// One utterance; it ends when the decoder hears silence after speech.
class PocketSphinxRequest : public RecognitionRequest {
 public:
  explicit PocketSphinxRequest(std::shared_ptr<PocketSphinxDecoder> decoder) : decoder_(std::move(decoder)) {}
  ~PocketSphinxRequest() override {
    std::lock_guard lock(decoder_->mutex);
    // A request dropped midway closes its utterance, as the shared decoder must be out of it
    // before the next ps_start_utt().
    if (started_ && !ended_) ps_end_utt(decoder_->get());
  }

  std::optional<RecognitionResult> append(std::span<const std::int16_t> samples) override {
    std::lock_guard lock(decoder_->mutex);
    if (ended_) return std::nullopt;
    auto* decoder = decoder_->get();
    if (!started_) {
      ps_start_utt(decoder);
      started_ = true;
    }
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE);
    const bool inSpeech = ps_get_in_speech(decoder) != 0;
    if (inSpeech) heardSpeech_ = true;
    // Silence counts only after speech: chunks of silence, speech, silence end the request at the
    // third, while opening silence keeps it running.
    if (heardSpeech_ && !inSpeech) {
      ps_end_utt(decoder);
      ended_ = true;
      return RecognitionResult{hypothesis(decoder), std::nullopt, true};
    }
    auto text = hypothesis(decoder);
    // last_ starts empty, so chunks before the first recognised word give no result.
    if (text == last_) return std::nullopt;
    last_ = text;
    return RecognitionResult{std::move(text), std::nullopt, false};
  }

  RecognitionResult finish() override {
    std::lock_guard lock(decoder_->mutex);
    auto* decoder = decoder_->get();
    // Skipped when append() already ended the utterance or none was started; without audio the
    // result is an empty final text.
    if (started_ && !ended_) ps_end_utt(decoder);
    ended_ = true;
    return RecognitionResult{started_ ? hypothesis(decoder) : std::string(), std::nullopt, true};
  }

 private:
  std::shared_ptr<PocketSphinxDecoder> decoder_;
  bool started_ = false;
  bool ended_ = false;
  bool heardSpeech_ = false;
  std::string last_;
};

class PocketSphinxRecognizer : public SpeechRecognizer {
 public:
  explicit PocketSphinxRecognizer(const PocketSphinxModel& model)
      : decoder_(std::make_shared<PocketSphinxDecoder>(model)) {}
  bool onDevice() const override { return true; }
  std::unique_ptr<RecognitionRequest> beginRequest() override {
    return std::make_unique<PocketSphinxRequest>(decoder_);
  }

 private:
  std::shared_ptr<PocketSphinxDecoder> decoder_;
};

}  // namespace

std::optional<PocketSphinxModel> PocketSphinxModel::installed() {
  const std::filesystem::path root = "/usr/share/pocketsphinx/model/en-us";
  PocketSphinxModel model{root / "en-us", root / "en-us.lm.bin", root / "cmudict-en-us.dict"};
  std::error_code error;
  // The error_code overloads make a missing or unreadable path count as absent instead of
  // throwing.
  if (!std::filesystem::is_directory(model.acousticModel, error) ||
      !std::filesystem::is_regular_file(model.languageModel, error) ||
      !std::filesystem::is_regular_file(model.dictionary, error)) {
    return std::nullopt;
  }
  return model;
}

std::unique_ptr<SpeechRecognizer> makePocketSphinxRecognizer(const PocketSphinxModel& model) {
  try {
    return std::make_unique<PocketSphinxRecognizer>(model);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

}  // namespace corvane::composer
