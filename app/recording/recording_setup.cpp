/*
 * Builds a TranscriptionModel from a RecordingSetup by filling its Services: most fields are
 * copied over, and the store, microphone, free space, media duration and transcript text are wired
 * here. Models on the same data folder share one LocalRecordingStore, kept in a map that is never
 * emptied. The device key comes from the given secret store or, without one, from the desktop's
 * default.
 */
#include "recording/recording_setup.h"

#include <map>
#include <mutex>

#include "composer/transcript_text.h"
#include "corvane/core/data_key_store.h"
#include "corvane/core/secret_store.h"
#include "recording/audio_input.h"
#include "recording/recording_hub.h"

namespace corvane::recording_app {

namespace {

// The store of a recordings folder, made once and kept for the process:
// its key is read from the keyring at the first use and then cached.
recording::LocalRecordingStore& storeFor(const std::filesystem::path& root, recording::LocalRecordingStore::KeyProvider key) {
  // The lock covers lookup and creation together, so two callers cannot each make a store for the
  // same folder.
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<recording::LocalRecordingStore>> stores;
  std::lock_guard lock(mutex);
  auto& slot = stores[root];
  // The first caller's key provider is kept for this folder. A later call with the same root gets
  // the existing store and its own provider is dropped.
  if (!slot) slot = std::make_unique<recording::LocalRecordingStore>(root, std::move(key));
  return *slot;
}

}  // namespace

TranscriptionModel* makeTranscriptionModel(RecordingSetup setup, QObject* parent) {
  const std::filesystem::path root = setup.dataFolder / "recordings";
  auto key = [secrets = setup.secrets, service = setup.keyService, allow = setup.allowFileKeystore,
              folder = setup.dataFolder / "keys"]() -> core::SymmetricKey {
    // The pointer is captured bare, so a given secret store must stay alive as long as the
    // recordings store may ask for its key, which can be longer than one model lives.
    if (secrets != nullptr) return core::DataKeyStore::loadOrCreateKey(*secrets, service, core::DataKeyStore::kAccount);
    core::SecretStoreOptions options;
    options.allowFileStore = allow;
    options.fileStoreFolder = folder;
    const auto store = core::defaultSecretStore(options);
    return core::DataKeyStore::loadOrCreateKey(*store, service, core::DataKeyStore::kAccount);
  };
  recording::LocalRecordingStore& store = storeFor(root, std::move(key));

  TranscriptionModel::Services services;
  services.backend = setup.backend;
  services.gateway = setup.gateway;
  services.context = setup.context;
  services.ownerSignedIn = setup.ownerSignedIn;
  services.schoolId = setup.schoolId;
  services.edition = setup.edition;
  services.projectId = setup.projectId;
  services.texts = setup.texts;
  services.languagePreference = setup.languagePreference;
  services.interfaceLanguage = setup.interfaceLanguage;
  // The address stays valid for the process: the map holds each store through a unique_ptr and
  // erases none. The free-space closure below relies on the same.
  services.store = &store;
  // Read once, here: a factory set later reaches models made after it, not this one.
  services.recorder.input = RecordingHub::audioInputFactory();
  services.recorder.freeBytes = [&store] { return store.availableCapacity(); };
  services.recorder.holdAwake = setup.holdAwake;
  services.recorder.releaseAwake = setup.releaseAwake;
  services.chosenModel = setup.chosenModel;
  services.mediaDuration = [](const std::filesystem::path& file, std::function<void(std::optional<double>)> done) {
    desktopMediaDuration(file, std::move(done));
  };
  services.transcriptTextOf = [](const core::JSONValue& record) { return composer::completedTranscriptText(record); };
  // The parent given here owns the model; the caller gets a plain pointer and must not delete it.
  return new TranscriptionModel(std::move(services), parent);
}

}  // namespace corvane::recording_app
