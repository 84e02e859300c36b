#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/command_event.h"
#include "corvane/agent/model/desktop_command.h"

namespace corvane::chatrun {

// A listed command keeps at most this much of its output (code points).
inline constexpr std::size_t kCommandOutputLimit = 70000;
// A chat lists at most this many commands; the oldest ended ones go first.
inline constexpr std::size_t kCommandsPerChat = 50;

// The last `limit` code points of `text` (UTF-8, never split inside one).
std::string lastCodePoints(std::string_view text, std::size_t limit);

// One command event applied to a chat's list: output appended (and cut) to
// its listed command, a state replacing the command of that id in place or
// appended. Output for an id that is not listed is dropped. The list is
// then cut to kCommandsPerChat, dropping the oldest commands that no longer
// run or wait; commands that wait or run always stay.
void applyCommandEvent(std::vector<agent::DesktopCommand>& commands, const agent::CommandEvent& event);

// Whether any listed command waits for the user's approval.
bool awaitsApproval(const std::vector<agent::DesktopCommand>& commands);

}  // namespace corvane::chatrun
