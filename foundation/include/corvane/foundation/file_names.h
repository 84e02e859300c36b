#pragma once

#include <string>
#include <string_view>

namespace corvane::foundation {

// Safe names for files whose names come from users, other devices or the
// storage service. The checks throw FileFailure(invalidName) and nothing else.

// A name taken as it is: refused when empty, "." or "..", holding '/', '\'
// or U+0000, or longer than 1024 bytes; otherwise returned unchanged.
std::string validateFileName(std::string_view name);

// NFKC, trimmed of white space at both ends, only the last component when the
// name holds '/' or '\', and every character of [<>:"/\|?*] or a control
// character below U+0020 replaced by '_'. Refuses names that end up empty,
// "." or "..", longer than 240 UTF-16 code units, or that are not UTF-8.
std::string sanitizedFileName(std::string_view name);

// The object name of a stored file: the file id (a lower-case UUID), '.', and
// the lower-cased extension (1..32 UTF-16 code units) of the sanitised name.
std::string storedObjectName(std::string_view fileId, std::string_view fileName);

// "tenantDocs/<tenant>/userDocs/<owner>/files/<fileId>/", each part checked
// against ^[A-Za-z0-9_-]{1,128}$.
std::string userFileStorageFolder(std::string_view tenant, std::string_view owner,
                                  std::string_view fileId);

// The last component of a storage path or web address: for a text with a
// scheme ("gs://", "https://"), the last segment of its path, percent-decoded
// (a path ending in '/' gives the folder before it); otherwise the text
// after its last '/'. Empty when nothing is left; never throws.
std::string fileNameFromPath(std::string_view text);

// Whether a stored file is one of the parts a long recording's transcription
// is cut into: "transcription_<name>_part<digits>." at its start, compared
// without regard to case, with no '/' in the name part. Read in one pass,
// however long the name.
bool isTranscriptionPartName(std::string_view file);

}  // namespace corvane::foundation
