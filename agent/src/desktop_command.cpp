/*
 * Builds a command from its JSON record, reading the required "id" before the record is moved in.
 */
#include "corvane/agent/desktop_command.h"

#include "json_read.h"

namespace corvane::agent {

DesktopCommand DesktopCommand::fromJSON(core::JSONValue record) {
  std::string id = detail::RecordReader(record, "DesktopCommand").string("id");
  return DesktopCommand(std::move(id), std::move(record));
}

}  // namespace corvane::agent
