// The models a signed-in user may choose, computed from the tenant's model
// configuration ("aiModelConfig") and the user's token claims.
//
// Contract with the application: a global "AIModels" with
//   configured(config, kind, claims, withProfiles) -> array of model objects
//     config: the tenant's configuration object, or null
//     kind: "llm" (chat), "ttim" (image generation) or "ttsm" (speech)
//     claims: the user's token claims
//     withProfiles: true attaches each model's "profile"
//   reasoningOptions(model) -> array of reasoning-effort names
// A model object has "identifier", "titel", "bedrijf" and "profile"
// ("maxInputTokens", "imageInputs", "legacyIdentifiers", "reasoning").
//
// Configuration read here (every member optional):
//   disabledProviders: ["OpenAI", ...]    providers not offered
//   enabledModels: ["gpt-5.1", ...]       only these (default: all)
//   disabledModels: ["gpt-5-pro", ...]    never these
//   customModels: [{identifier, titel, bedrijf, kind, profile}]
//   defaultModel: "claude-sonnet-4-5"     listed first
//   students: {...}                       the same keys, for students
var AIModels = (function () {
  "use strict";

  var CATALOGUE = [
    { identifier: "gpt-5.1", titel: "GPT-5.1", bedrijf: "OpenAI", kind: "llm",
      profile: { maxInputTokens: 272000, imageInputs: true, legacyIdentifiers: ["gpt-5", "gpt-4o"],
                 reasoning: ["minimal", "low", "medium", "high"] } },
    { identifier: "gpt-5-mini", titel: "GPT-5 mini", bedrijf: "OpenAI", kind: "llm",
      profile: { maxInputTokens: 272000, imageInputs: true, legacyIdentifiers: ["gpt-4o-mini", "gpt-4.1-mini"],
                 reasoning: ["minimal", "low", "medium", "high"] } },
    { identifier: "claude-sonnet-4-5", titel: "Claude Sonnet 4.5", bedrijf: "Anthropic", kind: "llm",
      profile: { maxInputTokens: 200000, imageInputs: true, legacyIdentifiers: ["claude-sonnet-4", "claude-3-7-sonnet"],
                 reasoning: ["low", "medium", "high"] } },
    { identifier: "claude-haiku-4-5", titel: "Claude Haiku 4.5", bedrijf: "Anthropic", kind: "llm",
      profile: { maxInputTokens: 200000, imageInputs: true, legacyIdentifiers: ["claude-3-5-haiku"] } },
    { identifier: "gemini-2.5-pro", titel: "Gemini 2.5 Pro", bedrijf: "Google", kind: "llm",
      profile: { maxInputTokens: 1048576, imageInputs: true, legacyIdentifiers: ["gemini-1.5-pro"],
                 reasoning: ["low", "high"] } },
    { identifier: "gemini-2.5-flash", titel: "Gemini 2.5 Flash", bedrijf: "Google", kind: "llm",
      profile: { maxInputTokens: 1048576, imageInputs: true, legacyIdentifiers: ["gemini-2.0-flash"] } },
    { identifier: "mistral-large-latest", titel: "Mistral Large", bedrijf: "Mistral", kind: "llm",
      profile: { maxInputTokens: 128000, imageInputs: false, legacyIdentifiers: [] } },
    { identifier: "gpt-image-1", titel: "GPT Image", bedrijf: "OpenAI", kind: "ttim",
      profile: { imageInputs: true, legacyIdentifiers: ["dall-e-3"] } },
    { identifier: "imagen-4", titel: "Imagen 4", bedrijf: "Google", kind: "ttim",
      profile: { imageInputs: false, legacyIdentifiers: ["imagen-3"] } },
    { identifier: "flux-pro", titel: "FLUX Pro", bedrijf: "BlackForestLabs", kind: "ttim",
      profile: { imageInputs: false, legacyIdentifiers: [] } },
    { identifier: "gpt-4o-mini-tts", titel: "OpenAI speech", bedrijf: "OpenAI", kind: "ttsm",
      profile: { legacyIdentifiers: ["tts-1"] } }
  ];

  function isArray(value) { return Object.prototype.toString.call(value) === "[object Array]"; }
  function isObject(value) { return value !== null && typeof value === "object" && !isArray(value); }
  function texts(value) {
    if (!isArray(value)) return null;
    var out = [];
    for (var i = 0; i < value.length; i++) if (typeof value[i] === "string") out.push(value[i]);
    return out;
  }
  function lower(list) {
    var out = [];
    for (var i = 0; i < list.length; i++) out.push(list[i].toLowerCase());
    return out;
  }
  function copy(value) { return JSON.parse(JSON.stringify(value)); }

  function isStudent(claims) {
    if (!isObject(claims)) return false;
    var roles = texts(claims.roles) || [];
    if (typeof claims.role === "string") roles.push(claims.role);
    var staff = ["medewerker", "admin", "badmin", "super"];
    var student = false;
    for (var i = 0; i < roles.length; i++) {
      if (staff.indexOf(roles[i]) >= 0) return false;
      if (roles[i] === "leerling") student = true;
    }
    return student;
  }

  // The configuration that applies to this user: students get their own
  // overrides laid over the tenant's.
  function effective(config, claims) {
    var out = {};
    if (!isObject(config)) return out;
    for (var key in config) if (key !== "students") out[key] = config[key];
    if (isStudent(claims) && isObject(config.students)) {
      for (var k in config.students) out[k] = config.students[k];
    }
    return out;
  }

  function configured(config, kind, claims, withProfiles) {
    var rules = effective(config, claims);
    var disabledProviders = lower(texts(rules.disabledProviders) || []);
    var enabled = texts(rules.enabledModels);
    var disabled = texts(rules.disabledModels) || [];
    var candidates = CATALOGUE.slice();
    if (isArray(rules.customModels)) {
      for (var c = 0; c < rules.customModels.length; c++) {
        var custom = rules.customModels[c];
        if (isObject(custom) && typeof custom.identifier === "string") {
          var entry = copy(custom);
          if (typeof entry.kind !== "string") entry.kind = "llm";
          candidates.push(entry);
        }
      }
    }
    var out = [];
    var seen = {};
    for (var i = 0; i < candidates.length; i++) {
      var model = candidates[i];
      if (model.kind !== kind || seen[model.identifier]) continue;
      if (typeof model.bedrijf === "string" && disabledProviders.indexOf(model.bedrijf.toLowerCase()) >= 0) continue;
      if (enabled && enabled.indexOf(model.identifier) < 0) continue;
      if (disabled.indexOf(model.identifier) >= 0) continue;
      seen[model.identifier] = true;
      var result = copy(model);
      delete result.kind;
      if (withProfiles !== true) delete result.profile;
      out.push(result);
    }
    if (typeof rules.defaultModel === "string") {
      for (var d = 0; d < out.length; d++) {
        if (out[d].identifier === rules.defaultModel) {
          out.unshift(out.splice(d, 1)[0]);
          break;
        }
      }
    }
    return out;
  }

  function reasoningOptions(model) {
    if (!isObject(model) || !isObject(model.profile)) return [];
    return texts(model.profile.reasoning) || [];
  }

  return { configured: configured, reasoningOptions: reasoningOptions };
})();
