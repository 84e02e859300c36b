/*
 * Maps a tool's path to a place and reads what is there. The path is split into components below
 * the work folder, and these lead either to a virtual file held in the run's context or to a file
 * on disk. Disk files are opened through detail::openForReading, after which read() chooses by
 * kind: document, image, refused media, then text. Both readBytes overloads skip that choice and
 * share readBytesAt for the disk.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backend/file_opening.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/base64.h"
#include "corvane/core/unicode.h"
#include "corvane/files/document_reader.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// White space and line breaks, also the Unicode ones a text editor shows as
// blank.
bool isBlankText(std::string_view text) {
  // Each step must consume one blank character, or the answer is false. Empty text never enters
  // the loop and counts as blank.
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) {
      ++i;
      continue;
    }
    static constexpr std::string_view kBlanks[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    bool matched = false;
    for (auto blank : kBlanks) {
      // substr shortens its result near the end of the text, so a sequence cut off there compares
      // unequal instead of being read past.
      if (text.substr(i, blank.size()) == blank) {
        i += blank.size();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

std::vector<std::string> componentsIn(std::string_view path, const std::optional<agent::Workspace>& workspace) {
  // Without a workspace the root is null, and the path's own components are taken.
  return detail::componentsUnder(path, workspace ? &workspace->root() : nullptr);
}

FileBackend::Location locationIn(const std::vector<std::string>& components,
                                 const std::optional<agent::Workspace>& workspace) {
  // With no workspace every path is virtual: components "a" and "b" become "/a/b", and none at all
  // become "/".
  if (!workspace) return FileBackend::Location::makeVirtual(detail::joinedComponents(components));
  // Canonical equivalence lets a composed and a decomposed spelling of a name reach the same
  // project folder. openASCIIPath passes plain byte comparison instead.
  return detail::locationUnder(components, workspace->root(), workspace->mounts(), &core::canonicallyEquivalent);
}

}  // namespace

std::vector<std::string> FileBackend::components(std::string_view path, const agent::ToolContext& context) {
  return componentsIn(path, context.workspace());
}

FileBackend::Location FileBackend::location(const std::vector<std::string>& components,
                                            const agent::ToolContext& context) {
  return locationIn(components, context.workspace());
}

core::JSONValue FileBackend::imagePart(core::ByteView jpeg) {
  // The media type is fixed, so the bytes must already be JPEG.
  core::JSONObject url{{"url", core::JSONValue("data:image/jpeg;base64," + core::base64Encode(jpeg))}};
  return core::JSONValue(core::JSONObject{{"type", core::JSONValue("image_url")},
                                          {"image_url", core::JSONValue(std::move(url))}});
}

FileBackend::ReadResult FileBackend::read(const std::string& path, std::size_t offset, std::size_t limit,
                                          agent::ToolContext& context) {
  auto parts = components(path, context);
  Location where = location(parts, context);
  ReadResult result;
  if (where.isVirtual()) {
    auto files = context.virtualFiles();
    auto found = files.find(where.virtualPath);
    if (found == files.end()) throw ToolFailure("File '" + path + "' not found");
    result.kind = ReadResult::Kind::text;
    // lineWindow clamps, so an offset past the end gives empty text here, while the disk branch
    // below throws.
    result.text = lineWindow(found->second, offset, limit);
    return result;
  }
  std::string real;
  struct ::stat status {};
  FileDescriptor fd = detail::openForReading(path, where, real, status);

  // The document reader is asked first: a format it accepts, such as one that mediaTypes() also
  // lists, never reaches the refusal below.
  if (auto* reader = context.services().documents().get()) {
    std::filesystem::path url(real);
    if (reader->canRead(url)) {
      result.kind = ReadResult::Kind::document;
      result.text = reader->read(url, detail::joinedComponents(parts), static_cast<int>(offset),
                                 static_cast<int>(limit), context);
      return result;
    }
  }
  // This must come before the media type check, because mediaTypes() lists image formats too and
  // they would be refused there.
  if (isImagePath(path)) {
    result.kind = ReadResult::Kind::image;
    result.parts.push_back(imagePart(imageJPEGData(fd.get(), std::filesystem::path(real).filename().string())));
    return result;
  }
  // Images have already returned, so this refuses audio, video and the listed document formats
  // that no reader took.
  if (auto mime = mediaTypeOf(path))
    throw ToolFailure("'" + path + "' is a " + *mime + " file and cannot be read as text.");
  const std::string tooLarge =
      "Error reading file '" + path + "': the file is larger than 50 MB. Use grep to find the relevant lines.";
  // Refusing by the reported size first avoids loading a file that is already known to be too
  // large.
  if (status.st_size > kMaxTextFileBytes) throw ToolFailure(tooLarge);

  // The extra byte tells a file of exactly the limit, which is accepted, from a longer one.
  core::Bytes bytes = readAll(fd.get(), static_cast<std::size_t>(kMaxTextFileBytes) + 1);
  fd.reset();
  // A file that grew past the limit after its status was read is refused
  // rather than read cut short.
  if (static_cast<std::int64_t>(bytes.size()) > kMaxTextFileBytes) throw ToolFailure(tooLarge);

  std::string text = decodeUTF8Lossy(core::charView(bytes));
  result.kind = ReadResult::Kind::text;
  // Tested before the offset, so a blank file gives this reminder whatever offset was asked for.
  if (isBlankText(text)) {
    result.text = "System reminder: File exists but has empty contents";
    return result;
  }
  auto lines = splitLines(text);
  // A final newline adds an empty last line: "a\nb\n" counts as 3, so offset 2 returns empty text
  // and offset 3 throws.
  std::size_t n = lines.size();
  if (n <= offset)
    throw ToolFailure("Line offset " + std::to_string(offset) + " exceeds file length (" + std::to_string(n) +
                      " lines)");
  // Comparing with n - offset avoids overflow in offset + limit, and the check above keeps the
  // subtraction from wrapping. With n = 10, offset = 8 and limit = 5, 5 > 2 gives end = 10.
  std::size_t end = limit > n - offset ? n : offset + limit;
  for (std::size_t i = offset; i < end; ++i) {
    if (i > offset) result.text += '\n';
    result.text += lines[i];
  }
  return result;
}

std::string FileBackend::readBytes(const std::string& path, agent::ToolContext& context) {
  auto parts = components(path, context);
  Location where = location(parts, context);
  if (where.isVirtual()) {
    auto files = context.virtualFiles();
    auto found = files.find(where.virtualPath);
    if (found == files.end()) throw ToolFailure("File '" + path + "' not found");
    return found->second;
  }
  return readBytesAt(path, where);
}

std::string FileBackend::readBytes(const std::string& path, const agent::Workspace& workspace) {
  // The helpers take an optional workspace, so the given one is wrapped to share the path rules of
  // a run.
  const std::optional<agent::Workspace> in(workspace);
  Location where = locationIn(componentsIn(path, in), in);
  // A run's virtual files live in its context; without one there are none.
  if (where.isVirtual()) throw ToolFailure("File '" + path + "' not found");
  return readBytesAt(path, where);
}

}  // namespace corvane::files
