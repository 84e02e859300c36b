/*
 * Translates between FunctionsErrorCode and its two spellings by searching one table. Both
 * directions read the same rows, so the name of a listed code leads back to that code.
 */
#include "corvane/backend/functions.h"

#include <array>
#include <utility>

namespace corvane::backend {
namespace {

struct CodeName {
  FunctionsErrorCode code;
  std::string_view lower;
  std::string_view upper;
};

// A new code needs a row here and a larger array size; without the row it would be reported as
// "unknown". The names are literals, so the views handed out stay valid for the whole run.
constexpr std::array<CodeName, 16> kNames{{
    {FunctionsErrorCode::cancelled, "cancelled", "CANCELLED"},
    {FunctionsErrorCode::unknown, "unknown", "UNKNOWN"},
    {FunctionsErrorCode::invalidArgument, "invalid-argument", "INVALID_ARGUMENT"},
    {FunctionsErrorCode::deadlineExceeded, "deadline-exceeded", "DEADLINE_EXCEEDED"},
    {FunctionsErrorCode::notFound, "not-found", "NOT_FOUND"},
    {FunctionsErrorCode::alreadyExists, "already-exists", "ALREADY_EXISTS"},
    {FunctionsErrorCode::permissionDenied, "permission-denied", "PERMISSION_DENIED"},
    {FunctionsErrorCode::resourceExhausted, "resource-exhausted", "RESOURCE_EXHAUSTED"},
    {FunctionsErrorCode::failedPrecondition, "failed-precondition", "FAILED_PRECONDITION"},
    {FunctionsErrorCode::aborted, "aborted", "ABORTED"},
    {FunctionsErrorCode::outOfRange, "out-of-range", "OUT_OF_RANGE"},
    {FunctionsErrorCode::unimplemented, "unimplemented", "UNIMPLEMENTED"},
    {FunctionsErrorCode::internal, "internal", "INTERNAL"},
    {FunctionsErrorCode::unavailable, "unavailable", "UNAVAILABLE"},
    {FunctionsErrorCode::dataLoss, "data-loss", "DATA_LOSS"},
    {FunctionsErrorCode::unauthenticated, "unauthenticated", "UNAUTHENTICATED"},
}};

}  // namespace

std::string_view functionsErrorCodeName(FunctionsErrorCode code) noexcept {
  for (const auto& n : kNames)
    if (n.code == code) return n.lower;
  return "unknown";
}

// Matches the whole name in either spelling, case included, so "not_found" fits neither. "unknown"
// yields a real code, while nullopt means the name has no row, as with "OK".
std::optional<FunctionsErrorCode> functionsErrorCodeFromName(std::string_view name) noexcept {
  for (const auto& n : kNames)
    if (n.lower == name || n.upper == name) return n.code;
  return std::nullopt;
}

}  // namespace corvane::backend
