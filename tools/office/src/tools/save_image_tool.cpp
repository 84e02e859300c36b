// save_image_to_workspace: an attached, generated or downloaded image
// stored as a new PNG or JPEG file in the work folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"
#include "corvane/files/root_policy.h"
#include "corvane/office/tools/office_tools.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "office_schema.h"
#include "ascii_text.h"
#include "tools/office_failure.h"

namespace corvane::office {

namespace fs = std::filesystem;
using core::JSONValue;

namespace {

constexpr std::string_view kUnusable = "Het bestand is geen bruikbare afbeelding.";

using detail::fail;

using ascii::lowered;

// Only spaces and tabs go, so a line break at either end stays. Text made up of blanks alone gives
// an empty string.
std::string trimmedBlanks(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(start, end - start));
}

// The name without one trailing ".<letters or digits>".
std::string withoutExtension(const std::string& name, bool asciiLetters) {
  const std::size_t dot = name.rfind('.');
  // Without a dot, or with the dot as the last character, there is no extension to cut and the
  // name returns whole.
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // stemOf lowers the name before it gets here, so it asks for lower-case letters and digits
    // only. saveImage passes the name as typed and needs both cases. The cast above matters
    // because the <cctype> functions are undefined for negative char values.
    const bool fits = asciiLetters ? std::isalnum(c) != 0 : (std::islower(c) != 0 || std::isdigit(c) != 0);
    if (!fits) return name;
  }
  // Only the last part goes: "foto.v2.jpeg" becomes "foto.v2".
  return name.substr(0, dot);
}

std::string stemOf(std::string_view name) { return withoutExtension(lowered(trimmedBlanks(name)), false); }

// Base64 with every character outside the alphabet skipped.
std::optional<std::string> lenientBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = value(c);
    if (v < 0) continue;
    // Old bits shift out at the top, which is well defined for unsigned. For "TW" the values 19
    // and 22 give 19 * 64 + 22 = 1238 with 12 bits; taking 8 leaves 4, and 1238 >> 4 is 77, the
    // letter M.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // Bits left over after the last whole byte are dropped. Text that yields no byte at all counts
  // as a failure, not as an empty image.
  if (out.empty()) return std::nullopt;
  return out;
}

std::string decodedImageText(std::string_view base64) {
  auto bytes = lenientBase64(base64);
  // The dereference below relies on fail not returning.
  if (!bytes) fail(kUnusable);
  return *bytes;
}

std::string defaultFetchBody(const std::string& source, std::stop_token stop, const OfficeToolOptions& options) {
  // A fetchImage callback in the options replaces the HTTP client; both routes go through
  // ImageDownload::download with the same stop token.
  if (options.fetchImage) return ImageDownload::download(source, options.fetchImage, stop);
  core::HttpClient client;
  return ImageDownload::download(
      source, [&client](const std::string& url, std::stop_token s) { return ImageDownload::fetchOnce(client, url, s); },
      stop);
}

}  // namespace

// Tries three matches from strict to loose: the exact name, the name without regard to case, then
// the name without its extension. The lists are searched from the back, so of several images with
// the same name the last one in the list wins.
std::optional<ChatImage> OfficeTools::matchAttachment(std::string_view requested,
                                                      const std::vector<ChatImage>& images) {
  std::string text(requested);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Only the last path piece counts, so "/uploads/foto1.jpeg" looks for "foto1.jpeg". Text of
  // slashes alone has no pieces and is used as it is.
  const std::string wanted = trimmedBlanks(pieces.empty() ? text : pieces.back());
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    if (it->name == wanted) return *it;
  }
  const std::string wantedLower = lowered(wanted);
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    if (lowered(it->name) == wantedLower) return *it;
  }
  const std::string stem = stemOf(wanted);
  std::set<std::string> names;
  for (const auto& image : images) {
    if (stemOf(image.name) == stem) names.insert(lowered(image.name));
  }
  // A match by stem must be unambiguous. "foto1.jpg" finds a lone "foto1.jpeg", but finds nothing
  // when "foto1.png" is attached too. Names that differ only in case are one entry in the set.
  if (names.size() != 1) return std::nullopt;
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    if (lowered(it->name) == *names.begin()) return *it;
  }
  return std::nullopt;
}

// Only path is required here, since either attachment or source will do; saveImage itself reports
// it when both are missing.
const JSONValue& OfficeTools::saveImageSchema() {
  static const JSONValue value = schema::object(
      {
          {"attachment", schema::string("Name of an image attached to this chat, e.g. foto1.jpeg.", 1, 300)},
          {"source", schema::string("Generated image file id, or https image URL.", 1, 4000)},
          {"path", schema::string("New file path inside the workspace, e.g. /site/img/foto1.jpg or "
                                  "/Velmora-QA/watercyclus.png.",
                                  2, 1024)},
      },
      {"path"});
  return value;
}

// Checks the path, gets the bytes, decodes them and checks the target folder before anything is
// written. Keep that order: a refused path, an unknown source or unusable data then leaves no
// folders behind.
agent::ToolOutput OfficeTools::saveImage(const JSONValue& given, agent::ToolContext& context,
                                         const OfficeToolOptions& options) {
  JSONValue arguments = given;
  // The arguments may arrive as JSON text. If that text does not parse, arguments stays a string,
  // member finds nothing and the path check below fails.
  if (const std::string* text = given.stringValue()) {
    if (auto parsed = JSONValue::tryParse(*text)) arguments = std::move(*parsed);
  }
  auto member = [&](std::string_view key) -> std::optional<std::string> {
    const JSONValue* value = arguments.isObject() ? arguments.member(key) : nullptr;
    if (value == nullptr || !value->isString()) return std::nullopt;
    return *value->stringValue();
  };

  // Path form.
  const auto path = member("path");
  constexpr std::string_view kAbsolute = "Gebruik een absoluut werkmappad, bijvoorbeeld /beelden/zon.png.";
  // The leading slash is tested before backslashes are converted, so a path that starts with a
  // backslash is refused. A NUL would cut the name short where mkdirat takes it as a C string.
  if (!path || !path->starts_with("/") || path->find('\0') != std::string::npos) fail(kAbsolute);
  std::string slashed = *path;
  // This has to come before the split, so that ".." between backslashes also becomes a piece of
  // its own and is refused below.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= slashed.size()) {
    const std::size_t end = std::min(slashed.find('/', start), slashed.size());
    if (end > start) pieces.push_back(slashed.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& piece : pieces) {
    if (piece == ".." || piece == "~") fail("Het pad moet binnen de actieve werkmap blijven.");
  }
  // A path of slashes alone names no file.
  if (pieces.empty()) fail(kAbsolute);

  const OfficeWorkspace workspace(context);

  // Source.
  std::string bytes;
  const auto attachment = member("attachment");
  // A non-empty attachment takes precedence over source; an empty one counts as not given.
  if (attachment && !attachment->empty()) {
    const std::vector<ChatImage> images = options.chatImages ? options.chatImages(context) : std::vector<ChatImage>{};
    const auto match = matchAttachment(*attachment, images);
    if (!match) {
      if (images.empty())
        fail(
            "Dit gesprek heeft geen bijgevoegde afbeeldingen die de app kan opslaan. Vraag de gebruiker de foto "
            "opnieuw bij te voegen.");
      std::vector<std::string> names;
      for (const auto& image : images) {
        if (std::find(names.begin(), names.end(), image.name) == names.end()) names.push_back(image.name);
      }
      // The message lists at most the last 20 distinct names: of 25, the first 5 are dropped.
      if (names.size() > 20) names.erase(names.begin(), names.end() - 20);
      std::string listed;
      for (const auto& name : names) listed += (listed.empty() ? "" : ", ") + name;
      fail("Geen bijgevoegde afbeelding met de naam " + *attachment + ". Bijgevoegd: " + listed + ".");
    }
    // The url is read as a data URL, with the Base64 text after the first comma.
    const std::size_t comma = match->url.find(',');
    if (comma == std::string::npos) fail(kUnusable);
    bytes = decodedImageText(std::string_view(match->url).substr(comma + 1));
  } else {
    const auto source = member("source");
    if (!source || source->empty()) fail("Geef attachment (de naam van een bijgevoegde afbeelding) of source.");
    const std::string lower = lowered(*source);
    // An http address is recognised here so that it is not looked up as a generated image id; only
    // https is downloaded further down.
    const bool address = lower.starts_with("http:") || lower.starts_with("https:");
    std::optional<agent::GeneratedImage> generated;
    if (!address) generated = context.generatedImage(*source);
    // Tested before offline, because a generated image needs no download and can be saved without
    // a connection.
    if (generated) {
      bytes = decodedImageText(generated->base64);
    } else if (context.offline()) {
      fail("Offline kan alleen een bijgevoegde afbeelding worden opgeslagen; er wordt niets gedownload.");
    } else if (lower.starts_with("https:")) {
      bytes = defaultFetchBody(*source, context.stopToken(), options);
    } else {
      fail(
          "Onbekende afbeelding: geef een bestand-id van een gegenereerde afbeelding uit deze sessie of een "
          "https-URL.");
    }
  }

  // Image and final path.
  const OfficeImage image = OfficeImage::decode(bytes, "");
  // The decoded image decides the extension, not the request: "foto1.png" with an image whose
  // fileExtension is "jpg" becomes "foto1.jpg". Later steps and the result text must therefore use
  // finalPath, not the given path.
  const std::string name = withoutExtension(pieces.back(), true) + "." + image.fileExtension;
  std::string finalPath;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) finalPath += "/" + pieces[i];
  finalPath += "/" + name;

  // Missing folders are only ever made below a real folder inside the
  // work folder.
  const fs::path url = workspace.resolve(finalPath);
  // Starts at the target's folder and climbs to the nearest one that exists, stopping at the root.
  fs::path existing = url.parent_path();
  std::error_code error;
  while (!fs::exists(existing, error) && existing != existing.root_path()) existing = existing.parent_path();
  // Resolves links first, so the test below judges the real location of the folder.
  const fs::path real = fs::canonical(existing, error);
  if (error || !workspace.workspace().virtualPath(real))
    fail("Bestandspad valt buiten de expliciet toegestane mappen.");

  // The last point at which a cancelled call stops without having changed anything in this
  // function.
  if (context.stopToken().stop_requested()) throw core::CancelledError();
  context.prepareSideEffect();
  // Each missing folder is made through the handle of the one above it,
  // opened beneath the approved folder, so a link put in the way (also in
  // place of a folder of `real` since it was resolved) is never followed.
  const fs::path relative = url.parent_path().lexically_relative(real);
  fs::path made = real;
  for (const auto& piece : relative) {
    // lexically_relative gives "." for equal paths, so nothing is made when the folder is already
    // there.
    if (piece.empty() || piece == ".") continue;
    const files::FileDescriptor folder = workspace.openFolder(made);
    // EEXIST is accepted because something else may have made the folder in the meantime; the next
    // openFolder, or the write, deals with what is there.
    if (::mkdirat(folder.get(), piece.c_str(), 0755) != 0 && errno != EEXIST)
      throw ToolsOfficeError("De map kon niet worden gemaakt (" + officeSystemErrorText(errno) + ").");
    made /= piece;
  }

  std::size_t written = 0;
  // The target is worked out and written under one lock, and the byte count is carried out through
  // the captured variable.
  workspace.withLock([&] { written = workspace.writeNewFile(image.data, workspace.newFileURL(finalPath)); });

  std::string result = "Afbeelding opgeslagen als " + finalPath + " (" + std::to_string(image.width) + "\u00d7" +
                       std::to_string(image.height) + " px, " + std::to_string(written) + " bytes). ";
  result += "Gebruik dit pad in edit_local_document (images) of als ![beschrijving](pad) in create_local_document; ";
  result += "in een webpagina als pad vanaf de HTML-pagina, bijvoorbeeld <img src=\"img/foto.jpg\" alt=\"...\">. ";
  result +=
      "Vroeg de gebruiker om de afbeelding in een pagina of document: doe dat nu meteen (edit_file of "
      "edit_local_document), niet alleen beloven.";
  return agent::ToolOutput::text(std::move(result));
}

}  // namespace corvane::office
