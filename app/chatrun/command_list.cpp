/*
 * Keeps a chat's command list current by applying one event at a time, limiting both the output
 * per command and the number of listed commands. Position in the vector stands for age: a known id
 * is replaced in place, a new one goes to the back, and trimming starts at the front.
 */
#include "chatrun/command_list.h"

#include <algorithm>

namespace corvane::chatrun {

using agent::CommandStatus;
using agent::DesktopCommand;

std::string lastCodePoints(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  std::size_t start = text.size();
  // With "aé" and limit 1, the walk passes 0xA9 without counting, counts 0xC3 and returns "é".
  while (start > 0 && count < limit) {
    --start;
    // A continuation byte belongs to the code point that starts before it.
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++count;
  }
  return std::string(text.substr(start));
}

namespace {

bool stillActive(CommandStatus status) {
  return status == CommandStatus::approval || status == CommandStatus::queued || status == CommandStatus::running;
}

void trim(std::vector<DesktopCommand>& commands) {
  // Active commands are skipped, not counted off, so the list can stay above the limit. With 52
  // entries and the first still running, the second and third go if both have ended.
  std::size_t excess = commands.size() > kCommandsPerChat ? commands.size() - kCommandsPerChat : 0;
  for (auto it = commands.begin(); excess > 0 && it != commands.end();) {
    if (stillActive(it->status)) {
      ++it;
      continue;
    }
    it = commands.erase(it);
    --excess;
  }
}

}  // namespace

void applyCommandEvent(std::vector<DesktopCommand>& commands, const agent::CommandEvent& event) {
  if (const auto* output = std::get_if<agent::CommandEvent::Output>(&event.value)) {
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const DesktopCommand& c) { return c.id == output->id; });
    if (it != commands.end()) it->output = lastCodePoints(it->output + output->text, kCommandOutputLimit);
    return;
  }
  DesktopCommand command = std::get<agent::CommandEvent::State>(event.value).command;
  command.output = lastCodePoints(command.output, kCommandOutputLimit);
  const auto it = std::find_if(commands.begin(), commands.end(), [&](const DesktopCommand& c) { return c.id == command.id; });
  if (it != commands.end()) {
    *it = std::move(command);
  } else {
    commands.push_back(std::move(command));
  }
  trim(commands);
}

bool awaitsApproval(const std::vector<DesktopCommand>& commands) {
  return std::any_of(commands.begin(), commands.end(),
                     [](const DesktopCommand& c) { return c.status == CommandStatus::approval; });
}

}  // namespace corvane::chatrun
