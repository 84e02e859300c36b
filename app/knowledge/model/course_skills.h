#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::knowledge {

// One node of an e-learning course's skill trees.
struct NativeCourseSkill {
  std::string id;
  std::string root;  // the top node of its tree (its own id for a top node)
  std::optional<std::string> parent;
  int depth = 0;
  backend::DocumentData data;  // the node's map as stored, "children" included

  // "title", or the tooltip's "content" for any other key, in the language
  // (its first two characters) when translated, else the base text.
  std::string localizedText(std::string_view key, std::string_view language) const;

  friend bool operator==(const NativeCourseSkill&, const NativeCourseSkill&) = default;
};

// skill id -> node record {"nodeState", "completedAt", "optional", ...}
using CourseProgress = std::map<std::string, backend::DocumentData, std::less<>>;
// tree key (course id "-" root id) -> progress of that tree
using StoredCourseProgress = std::map<std::string, CourseProgress, std::less<>>;

inline constexpr int kMaxCourseDepth = 40;
inline constexpr std::size_t kMaxCourseSkills = 1000;
inline constexpr std::size_t kMaxCourseSkillIdLength = 160;

// The nodes of "skilltrees" in depth-first pre-order; empty when any node is
// malformed (no id, an empty, repeated or too long id), a tree is 40 or more
// levels deep, or the course holds more than 1000 nodes.
std::vector<NativeCourseSkill> courseSkills(const backend::DocumentData& course);

std::string courseTreeKey(std::string_view courseID, std::string_view root);

// The node states of a learner: a top node is "unlocked" unless stored as
// "selected"; a node below is reachable only under a "selected" parent and
// "locked" otherwise.
CourseProgress courseNodeStates(const std::vector<NativeCourseSkill>& skills, std::string_view courseID,
                                const StoredCourseProgress& stored);

// Switches a node between "selected" and "unlocked" and locks or unlocks the
// nodes below it; none for an unknown, stateless or locked node.
std::optional<CourseProgress> toggleCourseNode(std::string_view skillID, const std::vector<NativeCourseSkill>& skills,
                                               const CourseProgress& progress, std::string_view completedAt);

// "previewOf" when it is a non-empty text.
std::optional<std::string> coursePreviewOf(const backend::DocumentData& course);

// The stored progress of an account's "elearningProgress" value; other
// shapes count as empty.
StoredCourseProgress storedProgressOf(const backend::DocumentValue* value);

}  // namespace corvane::knowledge
