#pragma once

#include <set>
#include <string>

namespace corvane::app::admin {

// The unsaved edits of an administration form and the "leave without
// saving?" question in front of them. A change marks the form unsaved and
// takes back a question still open: whoever goes on editing has chosen to
// stay. Leaving is allowed at once while nothing is unsaved; otherwise the
// question is asked and the owner leaves only after the user confirms.
// A form that saves only what was touched names the changed keys.
class UnsavedChanges {
 public:
  bool dirty() const { return changed_ || !keys_.empty(); }
  bool leaveAsked() const { return leaveAsked_; }
  // The keys named by change(key), in order.
  const std::set<std::string>& changedKeys() const { return keys_; }

  void change() {
    changed_ = true;
    leaveAsked_ = false;
  }
  void change(std::string key) {
    keys_.insert(std::move(key));
    leaveAsked_ = false;
  }

  // The close of the form: true when it may go now; false when the
  // question has been asked instead (leaveAsked).
  bool requestLeave() {
    if (!dirty()) return true;
    leaveAsked_ = true;
    return false;
  }
  // The answer "stay": the question goes, the edits stay.
  void stay() { leaveAsked_ = false; }

  // Nothing unsaved and no question: after loading or saving, and when the
  // user confirmed leaving the edits behind.
  void clear() {
    changed_ = false;
    keys_.clear();
    leaveAsked_ = false;
  }

 private:
  bool changed_ = false;
  std::set<std::string> keys_;
  bool leaveAsked_ = false;
};

}  // namespace corvane::app::admin
