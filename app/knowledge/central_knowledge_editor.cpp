/*
 * Edits one knowledge document in a working copy, item_, and hands it to the list's model only
 * when save is called. The setters write into the copy or the Markdown text and then call touch,
 * which raises the revision and emits changed so that bindings read again. The results of loading
 * and saving arrive later through the model's signals, connected in the constructor; loading_ and
 * saving_ tell whether such a signal is meant for this editor. canSave holds the conditions for
 * saving, and save asks it again before it sends anything.
 */
#include "knowledge/central_knowledge_editor.h"

#include <algorithm>

#include "knowledge/model/content_media.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "knowledge/model/knowledge_records.h"

namespace corvane::knowledge {
namespace {

using core::JSONValue;

// The keys that text and setText accept. Any other key reads as empty and is not written, so scope
// or schoolIds cannot be reached past their own setters.
bool isTextKey(const QString& key) {
  return key == "title" || key == "type" || key == "description" || key == "resource" || key == "sourceUrl";
}
bool isListKey(const QString& key) { return key == "tags" || key == "departments"; }

std::vector<std::string> textList(const JSONValue* value) {
  std::vector<std::string> out;
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const auto& item : *value->arrayValue()) {
    // All or nothing: one item that is not a text empties the whole result, so ["a", 3] gives no
    // items rather than "a".
    if (item.stringValue() == nullptr) return {};
    out.push_back(*item.stringValue());
  }
  return out;
}

JSONValue arrayOf(const std::vector<std::string>& items) {
  JSONValue array = JSONValue::array();
  for (const auto& item : items) array.push_back(JSONValue(item));
  return array;
}

// The audience map when it maps texts to Booleans only.
const JSONValue* audienceMap(const JSONValue& knowledge) {
  const JSONValue* map = knowledge.member("audience");
  if (map == nullptr || map->objectValue() == nullptr) return nullptr;
  for (const auto& [key, value] : *map->objectValue())
    if (!value.isBool()) return nullptr;
  return map;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks only ends here, because substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CentralKnowledgeEditor::CentralKnowledgeEditor(CentralKnowledgeModel& model, ManagedKnowledgeDocument initial,
                                               bool schoolEdition, QObject* parent)
    : QObject(parent), model_(model), item_(std::move(initial)), schoolEdition_(schoolEdition) {
  // The setters index into this value and save erases from its object, so anything else is
  // replaced by an empty object first.
  if (!item_.knowledge.isObject()) item_.knowledge = JSONValue::object();
  // canSave depends on the model's busy state, so it has to be read again when the model changes.
  // The revision stays, as the working copy did not change.
  connect(&model_, &CentralKnowledgeModel::changed, this, &CentralKnowledgeEditor::changed);
  connect(&model_, &CentralKnowledgeModel::markdownRead, this,
          [this](const QString& fileID, const QString& text, const QString& error) {
            // The signal reaches every open editor of this model, so an answer counts only while
            // this one waits and the ID is its own.
            if (!loading_ || fileID.toStdString() != item_.id) return;
            if (error.isEmpty()) markdown_ = text;
            else loadError_ = error;
            loading_ = false;
            touch();
          });
  connect(&model_, &CentralKnowledgeModel::finished, this, [this](bool accepted) {
    // finished carries no document ID and also follows moves and removals, so only an editor whose
    // own save was started passes it on.
    if (!saving_) return;
    saving_ = false;
    Q_EMIT saved(accepted);
  });
}

void CentralKnowledgeEditor::touch() {
  ++revision_;
  Q_EMIT changed();
}

void CentralKnowledgeEditor::setFileName(const QString& name) {
  if (!isNew() || name.toStdString() == item_.fileName) return;
  item_.fileName = name.toStdString();
  touch();
}

void CentralKnowledgeEditor::setMarkdown(const QString& text) {
  if (text == markdown_) return;
  markdown_ = text;
  touch();
}

QString CentralKnowledgeEditor::status() const {
  const auto value = item_.knowledge.string("status");
  return value && (*value == "draft" || *value == "published" || *value == "archived") ? QString::fromStdString(*value)
                                                                                        : QString();
}

void CentralKnowledgeEditor::setStatus(const QString& status) {
  if (status != "draft" && status != "published" && status != "archived") return;
  knowledge()["status"] = JSONValue(status.toStdString());
  touch();
}

bool CentralKnowledgeEditor::tenantScope() const { return item_.knowledge.string("scope") == "tenant"; }

void CentralKnowledgeEditor::setTenantScope(bool tenant) {
  if (tenant && !model_.canManageTenantScope()) return;
  const bool was = tenantScope();
  knowledge()["scope"] = JSONValue(tenant ? "tenant" : "schools");
  // Only the step from schools to tenant clears both lists. Going back does not restore them, so
  // canSave then waits until a school is chosen.
  if (tenant && !was) {
    knowledge()["schoolIds"] = JSONValue::array();
    knowledge()["departments"] = JSONValue::array();
  }
  touch();
}

QString CentralKnowledgeEditor::text(const QString& key) const {
  if (!isTextKey(key)) return {};
  return QString::fromStdString(item_.knowledge.string(key.toStdString()).value_or(""));
}

void CentralKnowledgeEditor::setText(const QString& key, const QString& value) {
  if (!isTextKey(key)) return;
  knowledge()[key.toStdString()] = JSONValue(value.toStdString());
  touch();
}

QString CentralKnowledgeEditor::list(const QString& key) const {
  if (!isListKey(key)) return {};
  QStringList parts;
  for (const auto& item : textList(item_.knowledge.member(key.toStdString()))) parts << QString::fromStdString(item);
  return parts.join(QStringLiteral(", "));
}

void CentralKnowledgeEditor::setList(const QString& key, const QString& text) {
  if (!isListKey(key)) return;
  knowledge()[key.toStdString()] = arrayOf(commaSeparatedList(text.toStdString()));
  touch();
}

bool CentralKnowledgeEditor::audience(const QString& entry) const {
  const JSONValue* map = audienceMap(item_.knowledge);
  if (map == nullptr) return true;
  return map->flag(entry.toStdString()).value_or(true);
}

void CentralKnowledgeEditor::setAudience(const QString& entry, bool on) {
  if (entry != "medewerkers" && entry != "leerlingen") return;
  const JSONValue* map = audienceMap(item_.knowledge);
  // Changes a copy, which starts with both groups on when there is no usable map: switching
  // leerlingen off then gives medewerkers true, leerlingen false.
  JSONValue next = map != nullptr ? *map : JSONValue::object({{"medewerkers", true}, {"leerlingen", true}});
  next[entry.toStdString()] = JSONValue(on);
  knowledge()["audience"] = next;
  touch();
}

bool CentralKnowledgeEditor::school(const QString& id) const {
  const auto ids = textList(item_.knowledge.member("schoolIds"));
  return std::find(ids.begin(), ids.end(), id.toStdString()) != ids.end();
}

void CentralKnowledgeEditor::setSchool(const QString& id, bool on) {
  const std::string wanted = id.toStdString();
  const auto& manageable = model_.manageableSchoolIDs();
  if (!model_.canManageTenantScope() && std::find(manageable.begin(), manageable.end(), wanted) == manageable.end()) return;
  auto ids = textList(item_.knowledge.member("schoolIds"));
  // Taking the ID out first keeps it from being listed twice when it is switched on again.
  std::erase(ids, wanted);
  if (on) ids.push_back(wanted);
  knowledge()["schoolIds"] = arrayOf(ids);
  touch();
}

void CentralKnowledgeEditor::chooseBundle(const QUrl& file) {
  try {
    bundle_ = readKnowledgeBundle(std::filesystem::path(file.toLocalFile().toStdString()));
  } catch (...) {
    model_.reportFailure(std::current_exception());
  }
  touch();
}

void CentralKnowledgeEditor::loadMarkdown() {
  if (isNew() || !item_.markdownEditable) return;
  // Set before the request, since the constructor's handler ignores an answer while loading_ is
  // off.
  loading_ = true;
  loadError_.clear();
  touch();
  model_.readMarkdown(QString::fromStdString(item_.id));
}

bool CentralKnowledgeEditor::canSave() const {
  const std::string title = trimmed(item_.title());
  // The length counts UTF-16 units, so a character outside the basic plane takes two: 101 such
  // characters count as 202 and are refused.
  if (title.empty() || QString::fromStdString(title).size() > kMaxTitleLength) return false;
  const JSONValue* map = audienceMap(item_.knowledge);
  const bool staff = map == nullptr || map->flag("medewerkers").value_or(false);
  const bool students = map == nullptr || map->flag("leerlingen").value_or(false);
  // Staff alone is enough, but students alone count only in the school edition.
  if (!staff && !(schoolEdition_ && students)) return false;
  if (!tenantScope() && textList(item_.knowledge.member("schoolIds")).empty()) return false;
  if (item_.markdownEditable && !bundle_ && trimmed(markdown_.toStdString()).empty()) return false;
  // Saving an editable document sends markdown_ along, and after a failed load that is not the
  // stored text.
  if (!loadError_.isEmpty()) return false;
  // A new document's file name is a plain file name, no path.
  if (isNew() && !bundle_) {
    try {
      // A name the sanitiser would alter is refused, not quietly renamed.
      if (NativeContentMedia::sanitizedFileName(item_.fileName) != item_.fileName) return false;
    } catch (const ContentInvalidName&) {
      return false;
    }
  }
  return !model_.busy();
}

bool CentralKnowledgeEditor::save() {
  if (!canSave()) return false;
  // Works on a copy, so an empty source address is left out of the request while the editor keeps
  // its own data.
  ManagedKnowledgeDocument copy = item_;
  const JSONValue* source = copy.knowledge.member("sourceUrl");
  if (source == nullptr || source->stringValue() == nullptr || source->stringValue()->empty())
    copy.knowledge.mutableObject()->erase("sourceUrl");
  const bool started = bundle_ ? model_.importBundle(*bundle_, copy.knowledge)
                               : model_.save(copy, item_.markdownEditable ? std::optional(markdown_.toStdString()) : std::nullopt);
  // A request that was turned down leaves saving_ off, so the end of another change is not taken
  // for this one's.
  saving_ = started;
  return started;
}

}  // namespace corvane::knowledge
