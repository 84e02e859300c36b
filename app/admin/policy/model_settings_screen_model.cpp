/*
 * Edits a tenant's model configuration as a working copy and turns it into rows for display.
 * load() fetches the target, fills config_ and defaults_, and ends or fails the load. A setter
 * first asks canEdit(), then changes config_, marks it unsaved and emits changed(). Quality, top
 * model and order edits all pass through storeSection(). The row methods keep no cache: they work
 * out their rows from config_ and defaults_ at every call. saving() packs copies of the target and
 * config_ for the write.
 */
#include "admin/policy/model_settings_screen_model.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>
#include <array>

#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/provider_selections.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// Used three ways by taskRows(): as the row order, as the key into overrides and defaults, and in
// upper case as the end of the label key.
constexpr std::array<std::string_view, 4> kTaskKeys{"summary", "vision", "transcription", "embedding"};
constexpr std::array<std::string_view, 2> kBackgroundProviders{"openai", "european"};

// "highQuality" has no branch of its own: it and any unknown quality end as HIGH, just as rowsOf()
// lists the high quality models for an unknown one.
std::string qualitySuffix(std::string_view quality) {
  if (quality == "costEffective") return "COST";
  if (quality == "combined") return "COMBINED";
  if (quality == "disabled") return "DISABLED";
  return "HIGH";
}

// A missing provider counts as "openai", and two provider ids are folded into "european". Other
// ids pass unchanged, so the result may lie outside kBackgroundProviders; load() handles that
// case.
std::string backgroundOf(const JSONValue& config) {
  std::string provider = config.string("provider").value_or("openai");
  if (provider == "mistral" || provider == "blackForestLabs") provider = "european";
  return provider;
}

// The first pair of `provider` in the resource's "pairs", or an empty map.
JSONValue pairOf(const JSONValue& defaults, std::string_view provider) {
  const auto* pairs = defaults.member("pairs");
  if (!pairs || !pairs->isArray()) return JSONValue::object();
  // The whole array is checked before the search starts, so one malformed pair empties the answer
  // for every provider, even when it stands after a good match.
  for (const auto& pair : *pairs->arrayValue()) {
    if (!pair.isObject()) return JSONValue::object();
    for (const auto& [key, value] : *pair.objectValue())
      if (!value.isString()) return JSONValue::object();  // not a text-to-text map: none at all
  }
  for (const auto& pair : *pairs->arrayValue())
    if (pair.string("provider") == std::optional<std::string>(std::string(provider))) return pair;
  return JSONValue::object();
}

}  // namespace

JSONValue parsedModelDefaults(const QByteArray& bytes) {
  auto parsed = JSONValue::tryParse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return parsed && parsed->isObject() ? *parsed : JSONValue::object();
}

ModelSettingsScreenModel::ModelSettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts,
                                                   foundation::DesktopBrand edition, QObject* parent)
    : PolicySettingsScreenModel(model, texts, parent), edition_(edition) {
  // Runs in the constructor body, when all members including jobs_ exist. The virtual call reaches
  // this class's own load().
  load();
}

ModelSettingsScreenModel::~ModelSettingsScreenModel() = default;

std::string ModelSettingsScreenModel::text(const std::string& key) const { return texts_.text(key); }

// A missing write flag counts as no right. The flag comes with the loaded target, so nothing can
// be edited before a load has delivered one.
bool ModelSettingsScreenModel::canEdit() const {
  return target_ && target_->data.flag("_nativeCanWriteModels") == std::optional<bool>(true) && !loading_ && !busy();
}

bool ModelSettingsScreenModel::canSave() const {
  return canEdit() && unsaved_.dirty() && aiPolicyProvidersValid(config_);
}

void ModelSettingsScreenModel::load() {
  if (!startLoad()) return;
  jobs_.run(
      this, [this](std::stop_token stop) { return model_.canWriteModels(stop); },
      [this](NativeAiPolicyTarget target) {
        const auto* stored = target.data.member("aiModelConfig");
        // Anything but an object becomes an empty object, so the setters can assign members to
        // config_ straight away. `stored` points into `target`, so the copy must be made before
        // the target is moved away below.
        config_ = stored && stored->isObject() ? *stored : JSONValue::object();
        // A background provider the tasks cannot run on reads as OpenAI.
        const std::string background = backgroundOf(config_);
        // Only the unknown ids are rewritten: a stored "mistral" reads as "european" and stays as
        // it is, while "google" becomes "openai". unsaved_ is not marked here, since this is no
        // edit by the administrator.
        if (background != "openai" && background != "european") config_["provider"] = "openai";
        QFile file(QStringLiteral(":/Corvane/AdminPolicy/NativeModelDefaults.json"));
        // If the resource cannot be opened, defaults_ keeps what it had, at first an empty object;
        // the rows then appear without default model ids.
        if (file.open(QIODevice::ReadOnly)) defaults_ = parsedModelDefaults(file.readAll());
        loadEnded(std::move(target));
      },
      [this](std::exception_ptr error) { loadFailed(error); });
}

bool ModelSettingsScreenModel::studentsSeparate() const {
  const auto* students = config_.member("students");
  return students && students->isObject();
}

// Setting the present state again returns early, so it neither marks the copy unsaved nor
// overwrites the students' own choices.
void ModelSettingsScreenModel::setStudentsSeparate(bool separate) {
  if (!canEdit() || !offersStudents() || separate == studentsSeparate()) return;
  if (separate) {
    // The students start with everybody's current order and selections, written out in full, and
    // differ only from the next edit on.
    config_["students"] = JSONValue::object({{"providerOrder", JSONValue(normalizedProviderOrder(config_))},
                                             {"providerSelections", normalizedProviderSelections(config_)}});
  } else {
    // The key stays with a default value in place of the map; studentsSeparate() answers true for
    // an object only.
    config_["students"] = JSONValue();
  }
  unsaved_.change();
  Q_EMIT changed();
}

JSONValue ModelSettingsScreenModel::sectionMap(const QString& section) const {
  if (section.isEmpty()) return config_;
  const auto* map = config_.member(section.toStdString());
  return map && map->isObject() ? *map : JSONValue::object();
}

// Replaces the section whole. For "" that is all of config_, so `map` must come from
// sectionMap(""), which returns the full configuration; a map with only the order and selections
// would drop "provider", "overrides" and "students".
void ModelSettingsScreenModel::storeSection(const QString& section, JSONValue map) {
  if (section.isEmpty()) config_ = std::move(map);
  else config_[section.toStdString()] = std::move(map);
  unsaved_.change();
  Q_EMIT changed();
}

QVariantList ModelSettingsScreenModel::rowsOf(const JSONValue& map) const {
  QVariantList rows;
  // Kept in a local because the loop walks an array inside it. The row index follows the order of
  // this normalized list.
  const JSONValue selections = normalizedProviderSelections(map);
  int index = 0;
  for (const auto& entry : *selections.arrayValue()) {
    const std::string provider = entry.string("provider").value_or("");
    const std::string quality = entry.string("quality").value_or("highQuality");
    const JSONValue pair = pairOf(defaults_, provider);
    // The "anthropic" row takes its text models from its own pair but its image models from the
    // "google" pair.
    const JSONValue imagePair = provider == "anthropic" ? pairOf(defaults_, "google") : pair;
    QStringList models;
    // An absent id is skipped, so the line gets shorter instead of showing an empty place.
    const auto add = [&](const JSONValue& from, const char* key) {
      if (const auto id = from.string(key)) models << toQString(*id);
    };
    // Text models come before image models and cost effective ones before high quality ones:
    // "combined" with ids t1, t2, i1 and i2 shows "t1 · t2 · i1 · i2". "disabled" adds nothing.
    if (quality == "costEffective") {
      add(pair, "costEffectiveTextModel");
      add(imagePair, "costEffectiveImageModel");
    } else if (quality == "combined") {
      add(pair, "costEffectiveTextModel");
      add(pair, "highQualityTextModel");
      add(imagePair, "costEffectiveImageModel");
      add(imagePair, "highQualityImageModel");
    } else if (quality != "disabled") {
      add(pair, "highQualityTextModel");
      add(imagePair, "highQualityImageModel");
    }
    // Stays empty unless the quality is "combined" and the pair names a top model. The stored
    // includeTopModel is passed on in either case.
    QString topLabel;
    if (quality == "combined")
      if (const auto top = pair.string("topQualityTextModel"))
        topLabel = toQString(texts_.text("ADMIN.MODELLEN.AI_PROVIDER.INCLUDE_TOP_MODEL", {{"model", *top}}));
    const std::string base = "ADMIN.MODELLEN.AI_PROVIDER.PROVIDERS." + provider;
    rows.push_back(QVariantMap{{"provider", toQString(provider)},
                               {"index", index++},
                               {"title", toQString(text(base + ".TITLE"))},
                               {"description", toQString(text(base + ".DESCRIPTION"))},
                               {"quality", toQString(quality)},
                               {"models", quality == "disabled" ? QString() : models.join(QStringLiteral(" \u00b7 "))},
                               {"topModelLabel", topLabel},
                               {"includeTopModel", entry.flag("includeTopModel").value_or(false)}});
  }
  return rows;
}

QVariantList ModelSettingsScreenModel::generalRows() const { return target_ ? rowsOf(config_) : QVariantList(); }

// Needs the edition, a loaded target and a students map; otherwise there are no rows, not a copy
// of the general ones.
QVariantList ModelSettingsScreenModel::studentRows() const {
  return target_ && offersStudents() && studentsSeparate() ? rowsOf(sectionMap("students")) : QVariantList();
}

QVariantList ModelSettingsScreenModel::qualities() const {
  QVariantList out;
  for (const auto quality : kProviderQualities)
    out.push_back(QVariantMap{{"value", toQString(std::string(quality))},
                              {"label", toQString(text("ADMIN.MODELLEN.AI_PROVIDER.QUALITY." + qualitySuffix(quality)))}});
  return out;
}

QVariantList ModelSettingsScreenModel::backgroundProviders() const {
  QVariantList out;
  for (const auto provider : kBackgroundProviders)
    out.push_back(QVariantMap{
        {"value", toQString(std::string(provider))},
        {"label", toQString(text("ADMIN.MODELLEN.AI_PROVIDER.PROVIDERS." + std::string(provider) + ".TITLE"))}});
  return out;
}

QString ModelSettingsScreenModel::backgroundProvider() const { return toQString(backgroundOf(config_)); }

void ModelSettingsScreenModel::setBackgroundProvider(const QString& provider) {
  const std::string id = provider.toStdString();
  if (!canEdit() || std::find(kBackgroundProviders.begin(), kBackgroundProviders.end(), id) == kBackgroundProviders.end())
    return;
  // Compares with the stored id, not with backgroundOf(). With "mistral" stored the screen already
  // shows "european", yet choosing "european" still writes that id and marks the copy unsaved.
  if (config_.string("provider") == std::optional<std::string>(id)) return;
  config_["provider"] = id;
  unsaved_.change();
  Q_EMIT changed();
}

QVariantList ModelSettingsScreenModel::taskRows() const {
  QVariantList out;
  // The folded id selects the defaults group: with "mistral" stored, the defaults are looked up
  // under "european".
  const std::string provider = backgroundOf(config_);
  const auto* overrides = config_.member("overrides");
  const auto* byProvider = defaults_.member("defaults");
  const auto* defaults = byProvider ? byProvider->member(provider) : nullptr;
  for (const auto task : kTaskKeys) {
    std::string model;
    // An override in the configuration wins over the resource's default; with neither, the model
    // stays empty but the row is still listed.
    if (overrides && overrides->isObject() && overrides->string(task)) model = *overrides->string(task);
    else if (defaults && defaults->string(task)) model = *defaults->string(task);
    std::string upper(task);
    // The unsigned char parameter matters: std::toupper is undefined for negative char values.
    // "summary" gives the label key ending in SUMMARY.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    out.push_back(QVariantMap{{"key", toQString(std::string(task))},
                              {"label", toQString(text("ADMIN.MODELLEN.AI_PROVIDER.TASKS." + upper))},
                              {"model", toQString(model)}});
  }
  return out;
}

void ModelSettingsScreenModel::setQuality(const QString& section, const QString& provider, const QString& quality) {
  if (!canEdit()) return;
  const std::string tier = quality.toStdString();
  // Only the listed qualities are stored; any other text is dropped without marking a change.
  if (std::find(kProviderQualities.begin(), kProviderQualities.end(), tier) == kProviderQualities.end()) return;
  storeSelection(section, provider, "quality", JSONValue(tier));
}

void ModelSettingsScreenModel::setIncludeTopModel(const QString& section, const QString& provider, bool include) {
  if (!canEdit()) return;
  storeSelection(section, provider, "includeTopModel", JSONValue(include));
}

void ModelSettingsScreenModel::storeSelection(const QString& section, const QString& provider, const char* field,
                                              JSONValue value) {
  JSONValue map = sectionMap(section);
  // Written before the selections are normalized, so that these are derived from a map which
  // already holds the full order.
  map["providerOrder"] = JSONValue(normalizedProviderOrder(map));
  JSONValue selections = JSONValue::array();
  const JSONValue current = normalizedProviderSelections(map);
  // Every entry passes through updateProviderSelection() and is pushed back, so the list keeps its
  // length and order.
  for (const auto& entry : *current.arrayValue())
    selections.push_back(updateProviderSelection(entry, provider.toStdString(), field, value));
  map["providerSelections"] = std::move(selections);
  storeSection(section, std::move(map));
}

void ModelSettingsScreenModel::move(const QString& section, const QString& provider, int offset) {
  // One step up or down at a time; an offset of 0 or 2 is ignored and leaves the copy unmarked.
  if (!canEdit() || (offset != -1 && offset != 1)) return;
  storeSection(section, moveProvider(sectionMap(section), provider.toStdString(), offset));
}

std::function<void(NativeAdminModel&, std::stop_token)> ModelSettingsScreenModel::saving() const {
  // Both values are captured by copy, so later edits on the screen do not reach a save under way.
  // target_ is dereferenced untested: call this only once a target is loaded, as canSave()
  // requires.
  return [target = *target_, config = config_](NativeAdminModel& model, std::stop_token stop) {
    storeAiModelConfig(model, target, config, stop);
  };
}

}  // namespace corvane::app::admin
