/*
 * Turns an exception from a failed sign-in into one sentence for the user, in the user's language.
 * The work runs in two steps: the exception's type and code pick a Dutch sentence, then that
 * sentence itself serves as the key into a table per language. The language is settled separately,
 * from the stored choice and the system's list gathered in the environment struct. Each step has a
 * fallback (a general sentence, Dutch text, the code "nl"), so an unknown error or language still
 * gives a readable message. The only shared state is the constant translation table.
 */
#include "session/login_error_messages.h"

#include <cstdlib>
#include <map>

#include "corvane/core/http_client.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"

namespace corvane::app::session {
namespace {

// These Dutch sentences are both the text shown and the lookup keys of the translations. The
// tables below refer to the constants, so rewording one here moves its key along, but a caller
// that passes the old wording to loginText as a literal would no longer find a translation.
constexpr std::string_view kTenantMissing = "Je omgeving is niet beschikbaar. Neem contact op met je beheerder.";
constexpr std::string_view kAccountMissing = "Er is geen account gevonden. Neem contact op met je beheerder.";
// The missing-profile message has two wordings, and accountLoadFailureSentence picks between them
// by brand. Both need an entry in a language's table, or one edition falls back to Dutch.
constexpr std::string_view kProfileMissingSchool =
    "Je schoolgegevens konden niet worden geladen. Neem contact op met je beheerder.";
constexpr std::string_view kProfileMissingOrganisation =
    "Je organisatiegegevens konden niet worden geladen. Neem contact op met je beheerder.";
constexpr std::string_view kNoConnection = "Geen verbinding. Controleer je internetverbinding en probeer opnieuw.";
constexpr std::string_view kWrongCredentials = "Het e-mailadres of wachtwoord is onjuist.";
constexpr std::string_view kDisabled = "Dit account is uitgeschakeld. Neem contact op met je beheerder.";
constexpr std::string_view kInvalidEmail = "Voer een geldig e-mailadres in.";
constexpr std::string_view kTooMany = "Te veel pogingen. Probeer het later opnieuw.";
constexpr std::string_view kLinkInvalid = "De inloglink is ongeldig of verlopen. Vraag een nieuwe link aan.";
constexpr std::string_view kSmsInvalid = "De SMS-code is onjuist of verlopen. Probeer opnieuw.";
constexpr std::string_view kCancelled = "Het inloggen is geannuleerd.";
constexpr std::string_view kKeychain =
    "Je sessie kan niet veilig worden opgeslagen op dit apparaat. Sluit de app en probeer opnieuw.";
// Shown when nothing more specific applies: a code without its own case, another exception type,
// or an empty exception pointer.
constexpr std::string_view kGeneral = "Inloggen is niet gelukt. Probeer opnieuw of neem contact op met je beheerder.";

// Several codes share one sentence on purpose of the grouping here: 17009 and 17011 both give
// kWrongCredentials, so the text does not tell a wrong password from an unknown user. A code
// without a case, such as 17026, ends in the default.
std::string_view sentenceForCode(long code) {
  switch (code) {
    case 17004: case 17009: case 17011: return kWrongCredentials;
    case 17005: return kDisabled;
    case 17008: return kInvalidEmail;
    case 17010: case 17052: return kTooMany;
    case 17020: return kNoConnection;
    case 17029: case 17030: return kLinkInvalid;
    case 17044: case 17046: case 17051: return kSmsInvalid;
    case 17058: return kCancelled;
    case 17995: return kKeychain;
    default: return kGeneral;
  }
}

using Table = std::map<std::string_view, std::string_view>;

// The translated "Login" tables shipped with the application. A sentence
// missing from a language shows in Dutch.
const std::map<std::string_view, Table>& loginTables() {
  // Built once, on the first call; C++ makes that initialisation thread-safe, and the map is only
  // read afterwards. Keys and values are views of string literals, which live as long as the
  // program, so the views stay valid. There is no "nl" table because the keys already are the
  // Dutch text.
  static const std::map<std::string_view, Table> tables = {
      {"en",
       {{kTenantMissing, "Your environment is not available. Please contact your administrator."},
        {kAccountMissing, "No account was found. Please contact your administrator."},
        {kProfileMissingSchool, "Your school details could not be loaded. Please contact your administrator."},
        {kProfileMissingOrganisation,
         "Your organisation details could not be loaded. Please contact your administrator."},
        {kNoConnection, "No connection. Check your internet connection and try again."},
        {kWrongCredentials, "The e-mail address or password is incorrect."},
        {kDisabled, "This account has been disabled. Please contact your administrator."},
        {kInvalidEmail, "Enter a valid e-mail address."},
        {kTooMany, "Too many attempts. Please try again later."},
        {kLinkInvalid, "The sign-in link is invalid or has expired. Request a new link."},
        {kSmsInvalid, "The SMS code is incorrect or has expired. Try again."},
        {kCancelled, "Signing in was cancelled."},
        {kKeychain, "Your session cannot be stored securely on this device. Close the app and try again."},
        {kGeneral, "Signing in failed. Try again or contact your administrator."}}},
      {"de",
       {{kTenantMissing, "Deine Umgebung ist nicht verfügbar. Wende dich an deinen Administrator."},
        {kAccountMissing, "Es wurde kein Konto gefunden. Wende dich an deinen Administrator."},
        {kNoConnection, "Keine Verbindung. Prüfe deine Internetverbindung und versuche es erneut."},
        {kWrongCredentials, "Die E-Mail-Adresse oder das Passwort ist falsch."},
        {kInvalidEmail, "Gib eine gültige E-Mail-Adresse ein."},
        {kTooMany, "Zu viele Versuche. Versuche es später erneut."},
        {kProfileMissingSchool, "Deine Schuldaten konnten nicht geladen werden. Wende dich an deinen Administrator."},
        {kProfileMissingOrganisation,
         "Deine Organisationsdaten konnten nicht geladen werden. Wende dich an deinen Administrator."},
        {kDisabled, "Dieses Konto ist deaktiviert. Wende dich an deinen Administrator."},
        {kLinkInvalid, "Der Anmeldelink ist ungültig oder abgelaufen. Fordere einen neuen Link an."},
        {kSmsInvalid, "Der SMS-Code ist falsch oder abgelaufen. Versuche es erneut."},
        {kCancelled, "Die Anmeldung wurde abgebrochen."},
        {kKeychain, "Deine Sitzung kann auf diesem Gerät nicht sicher gespeichert werden. Schließe die App und versuche es erneut."},
        {kGeneral, "Die Anmeldung ist fehlgeschlagen. Versuche es erneut oder wende dich an deinen Administrator."}}},
      {"fr",
       {{kTenantMissing, "Votre environnement n'est pas disponible. Contactez votre administrateur."},
        {kAccountMissing, "Aucun compte n'a été trouvé. Contactez votre administrateur."},
        {kProfileMissingSchool, "Les données de votre école n'ont pas pu être chargées. Contactez votre administrateur."},
        {kProfileMissingOrganisation,
         "Les données de votre organisation n'ont pas pu être chargées. Contactez votre administrateur."},
        {kNoConnection, "Pas de connexion. Vérifiez votre connexion Internet et réessayez."},
        {kWrongCredentials, "L'adresse e-mail ou le mot de passe est incorrect."},
        {kDisabled, "Ce compte est désactivé. Contactez votre administrateur."},
        {kInvalidEmail, "Saisissez une adresse e-mail valide."},
        {kTooMany, "Trop de tentatives. Réessayez plus tard."},
        {kLinkInvalid, "Le lien de connexion n'est pas valide ou a expiré. Demandez un nouveau lien."},
        {kSmsInvalid, "Le code SMS est incorrect ou a expiré. Réessayez."},
        {kCancelled, "La connexion a été annulée."},
        {kKeychain, "Votre session ne peut pas être enregistrée en sécurité sur cet appareil. Fermez l'application et réessayez."},
        {kGeneral, "La connexion a échoué. Réessayez ou contactez votre administrateur."}}},
  };
  return tables;
}

// Cuts a locale identifier at its first separator: "nb_NO" gives "nb" and "de-DE.UTF-8" gives
// "de". Without a separator find_first_of returns npos and substr keeps the whole text. An
// identifier that starts with a separator gives an empty string, which loginLanguageCode skips.
// Letter case is left as it is.
std::string languagePart(std::string_view identifier) {
  const auto end = identifier.find_first_of("-_.@");
  return std::string(identifier.substr(0, end));
}

}  // namespace

// The message handed to the base class is fixed at construction, in Dutch and for the current
// brand. loginErrorSentence does not reuse it: it derives the sentence again from code(), so the
// brand in the caller's environment decides what the user sees.
AccountLoadFailure::AccountLoadFailure(AccountLoadFailureCase failure)
    : TypedError(failure, accountLoadFailureSentence(failure, foundation::NativeBrand::current())) {}

// The switch has no default, which lets a compiler with enum warnings point out a newly added
// case. The return after it handles a value outside the listed enumerators.
std::string accountLoadFailureSentence(AccountLoadFailureCase failure, foundation::NativeBrand brand) {
  switch (failure) {
    case AccountLoadFailureCase::tenantMissing: return std::string(kTenantMissing);
    case AccountLoadFailureCase::accountMissing: return std::string(kAccountMissing);
    case AccountLoadFailureCase::profileMissing:
      return std::string(brand.brandCase() == foundation::NativeBrand::Case::school ? kProfileMissingSchool
                                                                                    : kProfileMissingOrganisation);
  }
  return std::string(kGeneral);
}

// Chooses by dynamic type, so an exception must arrive here by reference; a copy sliced to
// std::exception would match none of the casts and get the general sentence.
std::string loginErrorSentence(const std::exception& error, foundation::NativeBrand brand) {
  if (const auto* failure = dynamic_cast<const AccountLoadFailure*>(&error))
    return accountLoadFailureSentence(failure->code(), brand);
  // The URL-loading domain: any transport failure reads as no connection.
  if (dynamic_cast<const core::HttpError*>(&error) != nullptr) return std::string(kNoConnection);
  // An AuthError can also mean a lost connection: code 17020 leads to the same sentence as an
  // HttpError.
  if (const auto* auth = dynamic_cast<const AuthError*>(&error)) return std::string(sentenceForCode(auth->code()));
  return std::string(kGeneral);
}

std::string loginErrorMessage(const std::exception& error, const LoginMessageEnvironment& environment) {
  return loginText(loginErrorSentence(error, environment.brand), environment);
}

// An exception_ptr gives no direct access to its object, so the exception is rethrown and caught
// again to learn its type. Rethrowing a null pointer is undefined behaviour, hence the test; null
// skips the throw and reaches the general sentence at the end.
std::string loginErrorMessage(const std::exception_ptr& error, const LoginMessageEnvironment& environment) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // The message is built inside the handler, where the reference to the exception is certainly
    // valid, and leaves as an independent string.
    return loginErrorMessage(e, environment);
  } catch (...) {
  }
  // Reached for a null pointer and for thrown objects that do not derive from std::exception,
  // which the empty handler swallows.
  return loginText(kGeneral, environment);
}

// The stored choice is compared as a whole, without languagePart, so it has to be a bare supported
// code. System identifiers are shortened first and tried in order: with {"", "nb_NO", "en_US"} the
// empty one is skipped, and "nb" becomes "no", which wins over "en" if it is supported.
std::string loginLanguageCode(const LoginMessageEnvironment& environment) {
  if (environment.storedLanguage && foundation::L10n::isSupported(*environment.storedLanguage))
    return *environment.storedLanguage;
  for (const auto& identifier : environment.systemLanguages) {
    std::string code = languagePart(identifier);
    if (code.empty()) continue;
    // This has to come before the support check, since the check and the returned value both use
    // the mapped code.
    if (code == "nb" || code == "nn") code = "no";
    if (foundation::L10n::isSupported(code)) return code;
  }
  return "nl";
}

// Keys compare by their characters, not by address, so a sentence that was copied into a
// std::string on the way still matches. A language without a table, "nl" among them, and a
// sentence without an entry both return the input unchanged.
std::string loginText(std::string_view dutch, std::string_view language) {
  const auto& tables = loginTables();
  if (const auto table = tables.find(language); table != tables.end())
    if (const auto entry = table->second.find(dutch); entry != table->second.end()) return std::string(entry->second);
  return std::string(dutch);
}

std::string loginText(std::string_view dutch, const LoginMessageEnvironment& environment) {
  return loginText(dutch, loginLanguageCode(environment));
}

// The brand keeps its default from the struct, the current edition. A null settings pointer is
// allowed and leaves the stored language unset, so the system languages decide.
LoginMessageEnvironment LoginMessageEnvironment::fromProcess(const foundation::SettingsStore* settings) {
  LoginMessageEnvironment out;
  if (settings != nullptr) out.storedLanguage = settings->string("native.language");
  const auto system = foundation::SystemLanguages::fromEnvironment();
  // The global list goes in before the preferred languages, and because loginLanguageCode takes
  // the first supported entry, this order is the priority. Entries that are not text are dropped;
  // duplicates do no harm.
  if (system.globalLanguages && system.globalLanguages->isArray())
    for (const auto& entry : *system.globalLanguages->arrayValue())
      if (entry.isString()) out.systemLanguages.push_back(*entry.stringValue());
  for (const auto& language : system.preferredLanguages) out.systemLanguages.push_back(language);
  return out;
}

}  // namespace corvane::app::session
