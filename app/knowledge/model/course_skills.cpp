/*
 * Flattens the nested skill trees of a course into one list and works out from it which nodes a
 * learner has selected, may select or can't reach yet. courseSkills makes the list,
 * storedProgressOf reads the saved records, courseNodeStates joins the two, and toggleCourseNode
 * derives the next state. The list must stay in pre-order, because both state functions settle a
 * parent before they look at its children. Nothing is saved here; the functions return new values.
 */
#include "knowledge/model/course_skills.h"

#include <set>

#include "knowledge/model/content_item.h"

namespace corvane::knowledge {

using backend::DocumentValue;

namespace {

// Counts UTF-16 code units without converting: continuation bytes are skipped, and a lead byte
// from 0xF0 up counts twice, for a surrogate pair. An é of two bytes gives 1, an emoji of four
// bytes gives 2.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

struct Walk {
  // Shared by all trees of a course, so an id repeated in another tree is refused too; progress is
  // keyed by skill id and couldn't tell the two apart.
  std::set<std::string, std::less<>> seen;
  std::vector<NativeCourseSkill> out;

  bool nodes(const DocumentValue::Array& list, const std::optional<std::string>& root,
             const std::optional<std::string>& parent, int depth) {
    // Tested even for an empty list, so a node at depth 40 fails through its own call with 41; the
    // deepest node that passes has depth 39.
    if (depth > kMaxCourseDepth) return false;
    for (const DocumentValue& node : list) {
      const DocumentValue::Map* map = node.mapValue();
      if (map == nullptr) return false;
      const std::string* id = textField(*map, "id");
      if (id == nullptr || id->empty() || utf16Length(*id) > kMaxCourseSkillIdLength) return false;
      if (!seen.insert(*id).second) return false;
      // The 1000th node still fits, as out holds 999 by then; the 1001st is refused.
      if (out.size() > kMaxCourseSkills - 1) return false;
      out.push_back({*id, root.value_or(*id), parent, depth, *map});
      static const DocumentValue::Array kNone;
      const DocumentValue* children = node.member("children");
      const DocumentValue::Array* childList =
          children != nullptr && children->arrayValue() != nullptr ? children->arrayValue() : &kNone;
      if (!nodes(*childList, root.value_or(*id), *id, depth + 1)) return false;
    }
    return true;
  }
};

const std::string* stateOf(const backend::DocumentData& record) { return textField(record, "nodeState"); }

bool isSelected(const CourseProgress& progress, std::string_view id) {
  const auto found = progress.find(id);
  if (found == progress.end()) return false;
  const std::string* state = stateOf(found->second);
  return state != nullptr && *state == "selected";
}

}  // namespace

std::vector<NativeCourseSkill> courseSkills(const backend::DocumentData& course) {
  const auto found = course.find("skilltrees");
  static const DocumentValue::Array kNone;
  const DocumentValue::Array* trees =
      found != course.end() && found->second.arrayValue() != nullptr ? found->second.arrayValue() : &kNone;
  Walk walk;
  if (!walk.nodes(*trees, std::nullopt, std::nullopt, 0)) return {};
  // A member of a local isn't moved on return by itself; without std::move the list would be
  // copied.
  return std::move(walk.out);
}

std::string NativeCourseSkill::localizedText(std::string_view key, std::string_view language) const {
  std::string base;
  if (key == "title") {
    if (const std::string* title = textField(data, "title")) base = *title;
  } else if (const auto tooltip = data.find("tooltip"); tooltip != data.end()) {
    if (const DocumentValue* content = tooltip->second.member("content"); content && content->stringValue())
      base = *content->stringValue();
  }
  const std::string code(language.substr(0, 2));
  const auto translations = data.find("translations");
  if (translations == data.end() || translations->second.mapValue() == nullptr) return base;
  // One malformed language or text sets aside the translations of all languages. The check also
  // lets the lookup below read stringValue without a null test.
  for (const auto& [lang, texts] : *translations->second.mapValue()) {
    if (texts.mapValue() == nullptr) return base;
    for (const auto& [k, v] : *texts.mapValue())
      if (v.stringValue() == nullptr) return base;
  }
  if (const DocumentValue* texts = translations->second.member(code))
    if (const DocumentValue* text = texts->member(key); text && !text->stringValue()->empty())
      return *text->stringValue();
  return base;
}

std::string courseTreeKey(std::string_view courseID, std::string_view root) {
  return std::string(courseID) + "-" + std::string(root);
}

CourseProgress courseNodeStates(const std::vector<NativeCourseSkill>& skills, std::string_view courseID,
                                const StoredCourseProgress& stored) {
  CourseProgress result;
  if (skills.empty()) return result;
  static const CourseProgress kEmpty;
  // The tree of the first root doubles as a fallback, used for a skill that its own tree has no
  // record of.
  const auto fallbackTree = stored.find(courseTreeKey(courseID, skills.front().root));
  const CourseProgress& fallback = fallbackTree != stored.end() ? fallbackTree->second : kEmpty;
  for (const NativeCourseSkill& skill : skills) {
    backend::DocumentData record;
    const auto tree = stored.find(courseTreeKey(courseID, skill.root));
    if (tree != stored.end() && tree->second.contains(skill.id))
      record = tree->second.find(skill.id)->second;
    else if (const auto entry = fallback.find(skill.id); entry != fallback.end())
      record = entry->second;
    // The pre-order guarantees that result already holds the parent. A stored "selected" below an
    // unselected parent becomes "locked", and its own children then lock in turn.
    if (skill.parent && !isSelected(result, *skill.parent)) {
      record["nodeState"] = "locked";
      record.erase("completedAt");
    } else {
      const std::string* state = stateOf(record);
      if (state == nullptr || (*state != "selected" && *state != "unlocked")) record["nodeState"] = "unlocked";
    }
    const auto optional = skill.data.find("optional");
    record["optional"] = optional != skill.data.end() && optional->second.boolValue().value_or(false);
    result[skill.id] = std::move(record);
  }
  return result;
}

std::optional<CourseProgress> toggleCourseNode(std::string_view skillID, const std::vector<NativeCourseSkill>& skills,
                                               const CourseProgress& progress, std::string_view completedAt) {
  bool known = false;
  for (const NativeCourseSkill& skill : skills)
    if (skill.id == skillID) known = true;
  if (!known) return std::nullopt;
  const auto found = progress.find(skillID);
  if (found == progress.end()) return std::nullopt;
  const std::string* state = stateOf(found->second);
  if (state == nullptr || *state == "locked") return std::nullopt;
  CourseProgress next = progress;
  backend::DocumentData& record = next.find(skillID)->second;
  if (*stateOf(record) == "selected") {
    record["nodeState"] = "unlocked";
    record.erase("completedAt");
  } else {
    record["nodeState"] = "selected";
    if (!record.contains("completedAt")) record["completedAt"] = std::string(completedAt);
  }
  // One pass is enough in pre-order: with A above B above C, deselecting A locks B, and C then
  // finds B unselected and locks too. Selecting A again unlocks B but not C, since B isn't
  // selected.
  for (const NativeCourseSkill& skill : skills) {
    if (!skill.parent) continue;
    const auto child = next.find(skill.id);
    if (child == next.end()) continue;
    if (isSelected(next, *skill.parent)) {
      const std::string* childState = stateOf(child->second);
      if (childState != nullptr && *childState == "locked") child->second["nodeState"] = "unlocked";
    } else {
      child->second["nodeState"] = "locked";
      child->second.erase("completedAt");
    }
  }
  return next;
}

std::optional<std::string> coursePreviewOf(const backend::DocumentData& course) {
  const std::string* text = textField(course, "previewOf");
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

StoredCourseProgress storedProgressOf(const DocumentValue* value) {
  StoredCourseProgress stored;
  if (value == nullptr || value->mapValue() == nullptr) return stored;
  for (const auto& [treeKey, tree] : *value->mapValue()) {
    if (tree.mapValue() == nullptr) continue;
    // The tree gets an entry even when none of its records is usable; courseNodeStates then tries
    // the fallback tree for its skills.
    CourseProgress& progress = stored[treeKey];
    for (const auto& [skillID, record] : *tree.mapValue())
      if (record.mapValue() != nullptr) progress[skillID] = *record.mapValue();
  }
  return stored;
}

}  // namespace corvane::knowledge
