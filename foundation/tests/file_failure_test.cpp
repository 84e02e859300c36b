// Every caught error becomes one user line: the fixed texts of the network,
// backend and file failures, the own message of the codebase's errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/functions.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/foundation_error.h"
#include "corvane/foundation/l10n.h"

namespace corvane::foundation {
namespace {

using backend::BackendError;
using backend::BackendErrorCode;
using backend::FunctionsError;
using backend::FunctionsErrorCode;

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores. The factory builds the error when the test runs, and the
// key is the text the user should get.
struct ErrorCase {
  const char* name;
  std::function<std::exception_ptr()> make;
  const char* key;  // nullptr: the error's own message
};

// Returns a factory for an error of type E. E is named by the caller and the argument types are
// deduced; the arguments are captured by value, so the factory can run after this call has
// returned. The string literals passed in arrive as pointers, which stay valid for the whole
// program.
template <class E, class... Args>
std::function<std::exception_ptr()> error(Args... args) {
  return [=] { return std::make_exception_ptr(E(args...)); };
}

class ErrorMessageKeyTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMessageKeyTest, MapsTheErrorToItsText) {
  const auto& c = GetParam();
  // The error is thrown with its concrete type but caught as std::exception, so errorMessageKey
  // gets only a base reference and has to find the real type at run time.
  try {
    std::rethrow_exception(c.make());
  } catch (const std::exception& caught) {
    const auto key = errorMessageKey(caught);
    // Without an expected key the mapping must report nullopt, and the message shown is then
    // exactly what() of the error.
    if (c.key == nullptr) {
      EXPECT_FALSE(key.has_value()) << *key;
      EXPECT_EQ(nativeErrorMessage(caught), caught.what());
    } else {
      // Fatal, because the next line dereferences the key.
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(*key, c.key);
      // Compares with the lookup instead of a literal text, so the test does not depend on the
      // language in use.
      EXPECT_EQ(nativeErrorMessage(caught), L10n::localized(c.key));
    }
  }
}

// Cancelled, failed and timed-out requests share the no-connection text, as do the unavailable and
// deadline codes of the backend and of callable functions. Other backend codes get the general
// text, which keeps server wording away from the user: "Bestand is te groot voor de server" ends
// as CHAT.GENERIC_ERROR. Only an unimplemented callable has a text of its own. FoundationError is
// the one type here whose message is shown as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMessageKeyTest,
    ::testing::Values(
        ErrorCase{"HttpCancelled", error<core::HttpError>(core::HttpErrorCode::cancelled, "cancelled"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"HttpConnect", error<core::HttpError>(core::HttpErrorCode::connectFailed, "no route"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"HttpTimeout", error<core::HttpError>(core::HttpErrorCode::timedOut, "slow"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"BackendUnavailable", error<BackendError>(BackendErrorCode::unavailable, "down"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"BackendDeadline", error<BackendError>(BackendErrorCode::deadlineExceeded, "late"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"BackendPermission", error<BackendError>(BackendErrorCode::permissionDenied, "rules say no"),
                  "CHAT.GENERIC_ERROR"},
        ErrorCase{"BackendNotFound", error<BackendError>(BackendErrorCode::notFound, "objects/x"),
                  "CHAT.GENERIC_ERROR"},
        ErrorCase{"CallableUnavailable", error<FunctionsError>(FunctionsErrorCode::unavailable, "down"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"CallableDeadline", error<FunctionsError>(FunctionsErrorCode::deadlineExceeded, "late"),
                  "COMMON.NO_CONNECTION"},
        ErrorCase{"CallableNotServedHere",
                  error<FunctionsError>(FunctionsErrorCode::unimplemented,
                                        "callable function \"x\" is not available in the local backend"),
                  "ERRORS.NOT_SERVED"},
        ErrorCase{"CallableServerMessageHidden",
                  error<FunctionsError>(FunctionsErrorCode::failedPrecondition, "Bestand is te groot voor de server"),
                  "CHAT.GENERIC_ERROR"},
        ErrorCase{"FileInvalidName", error<FileFailure>(FileFailureCode::invalidName, "bad"), "FILE.INVALID_NAME"},
        ErrorCase{"FileUnavailable", error<FileFailure>(FileFailureCode::unavailable, "gone"), "FILE.UNAVAILABLE"},
        ErrorCase{"FileTooLarge", error<FileFailure>(FileFailureCode::tooLarge, "big"), "FILE.TOO_LARGE"},
        ErrorCase{"FileProcessing", error<FileFailure>(FileFailureCode::processing, "x"), "FILE.PROCESSING_FAILED"},
        ErrorCase{"CloudProcessing", [] { return std::make_exception_ptr(CloudFileError::processing()); },
                  "APP_MESSAGES.M_F04074761A87"},
        ErrorCase{"FileSystem",
                  [] {
                    // This error carries a path and a system error code. The general text is
                    // expected, so neither of them shows up in the message.
                    return std::make_exception_ptr(std::filesystem::filesystem_error(
                        "cannot copy", "/tmp/a", std::make_error_code(std::errc::no_space_on_device)));
                  },
                  "CHAT.GENERIC_ERROR"},
        ErrorCase{"OwnError", error<FoundationError>(FoundationErrorCode::invalidIdentifier, "Kies eerst een map."),
                  nullptr}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) { return std::string(param.param.name); });

TEST(NativeErrorMessageTest, ShowsTheTranslatedTextNotTheKey) {
  const std::string text = nativeErrorMessage(FileFailure(FileFailureCode::invalidName, "developer detail"));
  // The table test compares with L10n::localized and would still pass if that returned the key
  // itself. This check needs a real translation to exist for the key.
  EXPECT_NE(text, "FILE.INVALID_NAME");
  EXPECT_EQ(text.find("developer detail"), std::string::npos);
  EXPECT_FALSE(text.empty());
}

TEST(NativeErrorMessageTest, AnythingThrownGivesALine) {
  // This overload takes an exception_ptr, so it also has to cope with things that are not a
  // std::exception, such as a thrown int.
  EXPECT_EQ(nativeErrorMessage(std::make_exception_ptr(42)), L10n::localized("CHAT.GENERIC_ERROR"));
  // A null pointer must be caught before any rethrow, since std::rethrow_exception on null is
  // undefined behaviour.
  EXPECT_EQ(nativeErrorMessage(std::exception_ptr()), L10n::localized("CHAT.GENERIC_ERROR"));
  // A known error inside the pointer gets the same mapping as one passed by reference.
  EXPECT_EQ(nativeErrorMessage(std::make_exception_ptr(BackendError(BackendErrorCode::unavailable, "x"))),
            L10n::localized("COMMON.NO_CONNECTION"));
}

}  // namespace
}  // namespace corvane::foundation
