/*
 * Checks how a failed sign-in becomes a sentence for the user. An error of the auth client, the
 * transport or the account loading first maps to a Dutch sentence, which may depend on the
 * edition, and that sentence is then the key under which loginText() finds the translation. The
 * language comes from the environment: the stored code if it is supported, then the system
 * languages, then Dutch. Changing a Dutch sentence therefore also means changing the key of its
 * translations.
 */
#include "session/login_error_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/core/http_client.h"

namespace corvane::app::session {
namespace {

using foundation::NativeBrand;

// Fixes the language through the stored code, so the tests read Dutch whatever the system
// languages are. The edition is school; a test that needs the other one changes its own copy.
LoginMessageEnvironment dutch() {
  LoginMessageEnvironment environment;
  environment.brand = NativeBrand::Case::school;
  environment.storedLanguage = "nl";
  return environment;
}

// An error code of the auth client and the full Dutch sentence it must give.
struct CodeCase {
  long code;
  const char* sentence;
};

class AuthCodeMessageTest : public ::testing::TestWithParam<CodeCase> {};

// The error's own text "x" must not show up in the result: the sentence depends on the code alone.
TEST_P(AuthCodeMessageTest, MapsTheCloudCode) {
  EXPECT_EQ(loginErrorMessage(AuthError(GetParam().code, "x"), dutch()), GetParam().sentence) << GetParam().code;
}

// Several codes share a sentence on purpose: 17004, 17009 and 17011 read the same, so the text
// does not tell whether the address or the password was wrong. 17003 and 17059 end in the general
// sentence, which tells the user to try again or ask the administrator.
INSTANTIATE_TEST_SUITE_P(
    Codes, AuthCodeMessageTest,
    ::testing::Values(CodeCase{17004, "Het e-mailadres of wachtwoord is onjuist."},
                      CodeCase{17009, "Het e-mailadres of wachtwoord is onjuist."},
                      CodeCase{17011, "Het e-mailadres of wachtwoord is onjuist."},
                      CodeCase{17005, "Dit account is uitgeschakeld. Neem contact op met je beheerder."},
                      CodeCase{17008, "Voer een geldig e-mailadres in."},
                      CodeCase{17010, "Te veel pogingen. Probeer het later opnieuw."},
                      CodeCase{17052, "Te veel pogingen. Probeer het later opnieuw."},
                      CodeCase{17020, "Geen verbinding. Controleer je internetverbinding en probeer opnieuw."},
                      CodeCase{17029, "De inloglink is ongeldig of verlopen. Vraag een nieuwe link aan."},
                      CodeCase{17051, "De SMS-code is onjuist of verlopen. Probeer opnieuw."},
                      CodeCase{17058, "Het inloggen is geannuleerd."},
                      CodeCase{17995, "Je sessie kan niet veilig worden opgeslagen op dit apparaat. Sluit de app en probeer opnieuw."},
                      CodeCase{17003, "Inloggen is niet gelukt. Probeer opnieuw of neem contact op met je beheerder."},
                      CodeCase{17059, "Inloggen is niet gelukt. Probeer opnieuw of neem contact op met je beheerder."}));

TEST(LoginErrorMessagesTest, TransportErrorsReadAsNoConnection) {
  // An HttpError is not an AuthError and has no such code, yet it must give the same sentence as
  // code 17020.
  const core::HttpError error(core::HttpErrorCode::connectFailed, "connection refused");
  EXPECT_EQ(loginErrorMessage(error, dutch()), "Geen verbinding. Controleer je internetverbinding en probeer opnieuw.");
}

TEST(LoginErrorMessagesTest, AccountLoadFailuresFollowTheEdition) {
  auto environment = dutch();
  EXPECT_EQ(loginErrorMessage(AccountLoadFailure(AccountLoadFailureCase::tenantMissing), environment),
            "Je omgeving is niet beschikbaar. Neem contact op met je beheerder.");
  EXPECT_EQ(loginErrorMessage(AccountLoadFailure(AccountLoadFailureCase::profileMissing), environment),
            "Je schoolgegevens konden niet worden geladen. Neem contact op met je beheerder.");
  // Only the edition changes between the two profileMissing checks, and with it "schoolgegevens"
  // becomes "organisatiegegevens".
  environment.brand = NativeBrand::Case::corporate;
  EXPECT_EQ(loginErrorMessage(AccountLoadFailure(AccountLoadFailureCase::profileMissing), environment),
            "Je organisatiegegevens konden niet worden geladen. Neem contact op met je beheerder.");
}

// Every sentence of the sign-in, each cloud code's and each account load
// failure's of both editions, reads in English, German and French, never
// in the Dutch it is written in.
TEST(LoginErrorMessagesTest, EverySentenceReadsInEnglishGermanAndFrench) {
  std::vector<std::string> dutchSentences;
  // One code for each different sentence in the table above, ten in all; codes that share a
  // sentence would only repeat the check. A new sentence in the mapping needs its code added here,
  // or a missing translation goes unnoticed.
  for (const long code : {17004L, 17005L, 17008L, 17010L, 17020L, 17029L, 17051L, 17058L, 17995L, 17003L})
    dutchSentences.push_back(loginErrorMessage(AuthError(code, "x"), dutch()));
  // Both editions are walked because a failure can have its own sentence in each. One that reads
  // the same in both is simply checked twice.
  for (const auto brand : {NativeBrand::Case::school, NativeBrand::Case::corporate}) {
    for (const auto failure : {AccountLoadFailureCase::tenantMissing, AccountLoadFailureCase::accountMissing,
                               AccountLoadFailureCase::profileMissing})
      dutchSentences.push_back(accountLoadFailureSentence(failure, brand));
  }
  dutchSentences.push_back(loginErrorMessage(core::HttpError(core::HttpErrorCode::connectFailed, "x"), dutch()));
  for (const char* language : {"en", "de", "fr"}) {
    for (const std::string& sentence : dutchSentences) {
      const std::string shown = loginText(sentence, language);
      EXPECT_FALSE(shown.empty()) << language << ": " << sentence;
      // loginText() returns the Dutch sentence itself when it has no translation, so an unchanged
      // result is the sign of a missing entry; the check for empty text alone would not catch it.
      EXPECT_NE(shown, sentence) << language << " shows Dutch: " << sentence;
    }
  }
}

TEST(LoginErrorMessagesTest, LanguageCodeAcceptsOnlySupportedStoredCodes) {
  LoginMessageEnvironment environment;
  environment.storedLanguage = "en";
  EXPECT_EQ(loginLanguageCode(environment), "en");
  EXPECT_EQ(loginErrorMessage(AuthError(17009, "x"), environment), "The e-mail address or password is incorrect.");
  // An unsupported stored code is passed over and the system languages are tried in order. "nb_NO"
  // loses its region and maps to "no", and it wins over "nl" because it comes first.
  environment.storedLanguage = "xx";
  environment.systemLanguages = {"nb_NO", "nl"};
  EXPECT_EQ(loginLanguageCode(environment), "no");
  // Nothing matches here, neither the stored code nor the system language, so Dutch is the last
  // fallback.
  environment.systemLanguages = {"xx_YY"};
  EXPECT_EQ(loginLanguageCode(environment), "nl");
  // Without a stored code the system languages decide at once. "de-DE" shows that a hyphen
  // separates the region just as the underscore does.
  environment.storedLanguage.reset();
  environment.systemLanguages = {"de-DE"};
  EXPECT_EQ(loginText("Voer een geldig e-mailadres in.", environment), "Gib eine gültige E-Mail-Adresse ein.");
  // A system language without a translation leaves the sentence in Dutch instead of giving an
  // empty text or an error.
  environment.systemLanguages = {"ja"};
  EXPECT_EQ(loginText("Voer een geldig e-mailadres in.", environment), "Voer een geldig e-mailadres in.");
}

}  // namespace
}  // namespace corvane::app::session
