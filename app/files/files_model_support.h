/*
 * Holds the inline helpers that the model's transfer and upload code share. Files are written in
 * two steps, first to a ".part" file in the destination's own folder and then by a rename, so both
 * names lie on one file system. The file helpers report failure by throwing a filesystem_error,
 * which callers on a worker catch and turn into a message. The text helpers change ASCII letters
 * only and leave other bytes as they are.
 */
#pragma once

// What the parts of FilesModel (files_model*.cpp) share: the collection's
// name, the processing call's time-out, and the small text, path and file
// helpers. Inside the files area only.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include <QDateTime>
#include <QString>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/functions.h"
#include "ui/interface_locale.h"

namespace corvane::files::files_model_detail {

using backend::DocumentPath;
using backend::DocumentValue;
namespace fs = std::filesystem;

inline constexpr std::string_view kFiles = "bestanden";
inline constexpr double kProcessTimeoutSeconds = 600;

inline QString q(const std::string& text) { return QString::fromStdString(text); }
inline std::string s(const QString& text) { return text.toStdString(); }

// Uploading, the error update and discarding all address a record through this path, so they agree
// on the collection.
inline DocumentPath recordPath(const std::string& id) { return DocumentPath::fromSegments({std::string(kFiles), id}); }

// With these codes the outcome is unknown: the work may still go on at the other end. processFile
// therefore keeps such a job in processing and does not mark the record as failed.
inline bool isTransient(const backend::FunctionsError& error) {
  const auto code = error.code();
  return code == backend::FunctionsErrorCode::cancelled || code == backend::FunctionsErrorCode::deadlineExceeded ||
         code == backend::FunctionsErrorCode::unavailable;
}

inline QString dateText(const std::optional<backend::Timestamp>& time, bool withTime) {
  if (!time) return {};
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(time->toUnixMillis());
  // Month names in the interface language, not the system's.
  return withTime ? app::momentText(when) : app::dayText(when.date());
}

// A folder of our own (0700), with its missing parents.
inline void makePrivateFolder(const fs::path& folder) {
  // Throws when the folder cannot be made; one that exists already is accepted and gets the mode
  // again.
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
}

// Writes `file`'s bytes to `destination` through a temporary file beside it,
// so the file that was there stays whole until the new one is complete.
inline void replaceFile(const fs::path& source, const fs::path& destination) {
  const fs::path partial = destination.parent_path() / (".~" + destination.filename().string() + ".part");
  std::error_code ignored;
  // copy_file refuses an existing target, so a ".part" left by an earlier attempt has to go first.
  fs::remove(partial, ignored);
  fs::copy_file(source, partial);
  std::error_code renamed;
  fs::rename(partial, destination, renamed);
  if (renamed) {
    fs::remove(partial, ignored);
    throw fs::filesystem_error("cannot replace the file", destination, renamed);
  }
}

inline void writeBytes(const fs::path& destination, const std::string& bytes) {
  const fs::path partial = destination.parent_path() / (".~" + destination.filename().string() + ".part");
  {
    // The inner block closes the stream, and so flushes it, before the rename below.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends here too, since writing to an unopened stream leaves it in a failed
    // state.
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw fs::filesystem_error("cannot write the archive", destination,
                                 std::make_error_code(std::errc::io_error));
    }
  }
  std::error_code renamed;
  fs::rename(partial, destination, renamed);
  if (renamed) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw fs::filesystem_error("cannot replace the file", destination, renamed);
  }
}

inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  // An unopened file has set `in` to failed and throws. An empty file marks only `out`, so it
  // comes back as an empty string.
  if (!in && !in.eof()) throw fs::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
  return out.str();
}

inline std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

inline std::pair<std::string, std::string> splitExtension(const std::string& name) {
  const auto point = name.rfind('.');
  // "a.tar.gz" gives "a.tar" and "gz". ".profile" and "name." come back whole with an empty
  // extension, so joining the parts again loses no dot.
  if (point == std::string::npos || point == 0 || point + 1 == name.size()) return {name, ""};
  return {name.substr(0, point), name.substr(point + 1)};
}

inline std::optional<std::string> statusBerichtOf(const backend::FunctionsError& error) {
  if (const auto value = error.details().string("statusBericht")) return value;
  return std::nullopt;
}


}  // namespace corvane::files::files_model_detail
