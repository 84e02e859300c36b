/*
 * Keeps a compile-time table of Dutch and English texts and answers a key with one of the two.
 * accountText finds the row by binary search, so it depends on the rows being in byte order of
 * their keys. accountTextsSorted checks that same order at run time, with the same comparison.
 * Nothing here changes after compilation: the table holds views of string literals, so a returned
 * text stays valid for the whole program and lookups need no locking. Placeholders such as
 * {{source}} come back unfilled, which leaves filling them to the caller.
 */
#include "account/account_texts.h"

#include <algorithm>
#include <array>

namespace corvane::account {
namespace {

// One row of the table. It has to stay an aggregate of literal types, because the table is built
// from brace lists in a constant expression.
struct Entry {
  // The order of these three fields is the order inside every row below: key, Dutch, English. All
  // three have the same type, so swapping the two languages in a row would compile without
  // complaint and show the wrong language.
  std::string_view key, nl, en;
};

// Sorted by key (checked by the tests).
constexpr std::array kTexts = std::to_array<Entry>({
    {"APP_MESSAGES.M_F16D47AEA4AE", "Je hoofdvestiging is opgeslagen.", "Your main location has been saved."},
    {"COMMON.CANCEL", "Annuleren", "Cancel"},
    {"COMMON.ERROR", "Fout", "Error"},
    {"LABELS.EMAIL", "E-mail", "E-mail"},
    {"NATIVE.ACCOUNT.CHANGE_PASSWORD", "Wachtwoord wijzigen", "Change password"},
    {"NATIVE.ACCOUNT.CHANGE_PASSWORD_DESC", "Kies een nieuw wachtwoord van minstens 8 tekens met een letter en een cijfer.",
     "Choose a new password of at least 8 characters with a letter and a digit."},
    {"NATIVE.ACCOUNT.CONFIRM_PASSWORD", "Herhaal nieuw wachtwoord", "Repeat new password"},
    {"NATIVE.ACCOUNT.CURRENT_PASSWORD", "Huidig wachtwoord", "Current password"},
    {"NATIVE.ACCOUNT.IDENTITY_CHANGED", "Je bent intussen met een ander account aangemeld. Meld je opnieuw aan.",
     "You are now signed in with another account. Please sign in again."},
    {"NATIVE.ACCOUNT.LINK_IN_BROWSER", "Koppelen gaat via je account in de browser.",
     "Linking happens in your account in the browser."},
    {"NATIVE.ACCOUNT.NEW_PASSWORD", "Nieuw wachtwoord", "New password"},
    {"NATIVE.ACCOUNT.NOT_AVAILABLE", "Dit kan op deze installatie niet: de dienst ervoor is niet beschikbaar.",
     "This is not possible on this installation: the service for it is not available."},
    {"NATIVE.ACCOUNT.PASSWORD_CHANGED", "Je wachtwoord is gewijzigd.", "Your password has been changed."},
    {"NATIVE.ACCOUNT.PASSWORD_CURRENT_MISSING", "Vul je huidige wachtwoord in.", "Enter your current password."},
    {"NATIVE.ACCOUNT.PASSWORD_MISMATCH", "De twee nieuwe wachtwoorden zijn niet gelijk.",
     "The two new passwords do not match."},
    {"NATIVE.ACCOUNT.PASSWORD_TOO_WEAK", "Het nieuwe wachtwoord is te zwak: gebruik minstens 8 tekens met een letter en een cijfer.",
     "The new password is too weak: use at least 8 characters with a letter and a digit."},
    {"NATIVE.ACCOUNT.PASSWORD_UNCHANGED", "Het nieuwe wachtwoord is gelijk aan het huidige.",
     "The new password is the same as the current one."},
    {"NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "Je huidige wachtwoord klopt niet.", "Your current password is wrong."},
    {"SHARED.ACCOUNT.ANONYMOUS", "Anoniem", "Anonymous"},
    {"SHARED.ACCOUNT.CHECK_MIGRATION_SOURCES", "Zoek naar eerdere accounts", "Look for earlier accounts"},
    {"SHARED.ACCOUNT.CONTACT_ADMIN", "Neem dan contact op met je beheerder.", "Please contact your administrator."},
    {"SHARED.ACCOUNT.DATA_INCORRECT_DESC", "Klopt er iets niet?", "Something not right?"},
    {"SHARED.ACCOUNT.EMAIL_LABEL", "E-mailadres", "E-mail address"},
    {"SHARED.ACCOUNT.EMAIL_LINK_SENT", "We hebben je een aanmeldlink gemaild.", "We have e-mailed you a sign-in link."},
    {"SHARED.ACCOUNT.LINK", "Koppelen", "Link"},
    {"SHARED.ACCOUNT.LINKED", "Gekoppeld", "Linked"},
    {"SHARED.ACCOUNT.LOGIN_METHODS", "Inlogmethoden", "Login methods"},
    {"SHARED.ACCOUNT.LOGIN_METHODS_DESC", "Met elke gekoppelde methode log je in op hetzelfde account.",
     "Every linked method signs you in to the same account."},
    {"SHARED.ACCOUNT.LOG_OUT", "Afmelden", "Sign out"},
    {"SHARED.ACCOUNT.MAIN_LOCATION", "Hoofdvestiging", "Main location"},
    {"SHARED.ACCOUNT.MIGRATION_ALREADY_COMPLETED_DESC", "De gegevens van je eerdere account staan al in dit account.",
     "The data of your earlier account is already in this account."},
    {"SHARED.ACCOUNT.MIGRATION_COMPLETED", "Overzetten voltooid", "Migration completed"},
    {"SHARED.ACCOUNT.MIGRATION_DESC", "Zet de gegevens van je eerdere account in {{source}} over naar dit account.",
     "Move the data of your earlier account in {{source}} into this account."},
    {"SHARED.ACCOUNT.MIGRATION_OPTIONS_TITLE", "Wat wil je meenemen?", "What do you want to bring along?"},
    {"SHARED.ACCOUNT.MIGRATION_OPTION_ASSISTANTS", "Assistenten", "Assistants"},
    {"SHARED.ACCOUNT.MIGRATION_OPTION_CHATS", "Chats", "Chats"},
    {"SHARED.ACCOUNT.MIGRATION_OPTION_FILES", "Bestanden", "Files"},
    {"SHARED.ACCOUNT.MIGRATION_OPTION_PROFILE", "Profiel", "Profile"},
    {"SHARED.ACCOUNT.MIGRATION_SOURCE_DEMO", "Demo-omgeving", "Demo environment"},
    {"SHARED.ACCOUNT.MIGRATION_SOURCE_DIDUV", "Diduv", "Diduv"},
    {"SHARED.ACCOUNT.MIGRATION_SOURCE_SUMMARY", "{{email}} · {{chats}} chats · {{files}} bestanden · {{assistants}} assistenten",
     "{{email}} · {{chats}} chats · {{files}} files · {{assistants}} assistants"},
    {"SHARED.ACCOUNT.MIGRATION_SOURCE_VARUZORUDUZ", "Varuzoruduz", "Varuzoruduz"},
    {"SHARED.ACCOUNT.MIGRATION_STARTED", "Het overzetten is gestart.", "The migration has started."},
    {"SHARED.ACCOUNT.MIGRATION_TITLE", "Account overzetten", "Account migration"},
    {"SHARED.ACCOUNT.NAME_LABEL", "Naam", "Name"},
    {"SHARED.ACCOUNT.NOT_LINKED", "Niet gekoppeld", "Not linked"},
    {"SHARED.ACCOUNT.NO_MIGRATION_SOURCES", "Er zijn geen eerdere accounts gevonden.", "No earlier accounts were found."},
    {"SHARED.ACCOUNT.ONLY_LOGIN_METHOD", "Je enige inlogmethode", "Your only login method"},
    {"SHARED.ACCOUNT.PASSWORD_EMAIL_DESC", "We mailen je een link om je wachtwoord in te stellen.",
     "We e-mail you a link to set your password."},
    {"SHARED.ACCOUNT.PASSWORD_RESET_SENT", "We hebben je een link gemaild om je wachtwoord in te stellen.",
     "We have e-mailed you a link to set your password."},
    {"SHARED.ACCOUNT.PASSWORD_SECTION_TITLE", "Wachtwoord per e-mail", "Password by e-mail"},
    {"SHARED.ACCOUNT.PROFILE_TAB", "Profiel", "Profile"},
    {"SHARED.ACCOUNT.ROLES.ADMIN", "Beheerder", "Administrator"},
    {"SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN", "Bestuursbeheerder", "Board administrator"},
    {"SHARED.ACCOUNT.ROLES.DOCENT", "Docent", "Teacher"},
    {"SHARED.ACCOUNT.ROLES.LEERLING", "Leerling", "Student"},
    {"SHARED.ACCOUNT.ROLES.MEDEWERKER", "Medewerker", "Employee"},
    {"SHARED.ACCOUNT.ROLES_LABEL", "Rollen", "Roles"},
    {"SHARED.ACCOUNT.SEND_LINK", "Link sturen", "Send link"},
    {"SHARED.ACCOUNT.START_MIGRATION", "Overzetten starten", "Start migration"},
    {"SHARED.ACCOUNT.UNLINK", "Ontkoppelen", "Unlink"},
    {"SHARED.NAVIGATION.ACCOUNT", "Account", "Account"},
});

}  // namespace

// Returns nullopt for a key that is not in the table, which lets the caller tell an unknown key
// from a text and choose its own fallback. Nothing is allocated or copied, in keeping with
// noexcept.
std::optional<std::string_view> accountText(std::string_view key, std::string_view language) noexcept {
  // lower_bound gives the first row whose key is not less than the wanted one. The order is by
  // byte, where '.' and capitals come before '_': ROLES.ADMIN stands before ROLES_LABEL, and
  // LOGIN_METHODS before LOG_OUT. A new row put in the wrong place can make its own key or a
  // neighbouring one impossible to find.
  const auto it = std::lower_bound(kTexts.begin(), kTexts.end(), key,
                                   [](const Entry& entry, std::string_view wanted) { return entry.key < wanted; });
  // The search also stops at a row when the key is absent: COMMON.DELETE would land on
  // COMMON.ERROR. Hence the equality test, and the end test before it, since a key beyond the last
  // row gives an iterator that must not be dereferenced.
  if (it == kTexts.end() || it->key != key) return std::nullopt;
  // The language is compared exactly, including case, so "en" gives English while "EN" or "en-GB"
  // gives Dutch.
  return language == "en" ? it->en : it->nl;
}

// Meant to be called after the table is edited; the lookup itself does not verify the order.
bool accountTextsSorted() noexcept {
  // Uses the same less-than on the key as the lookup; the two must stay alike for the answer to
  // mean anything. Equal neighbours count as sorted, in which case the lookup answers with the
  // first of them.
  return std::is_sorted(kTexts.begin(), kTexts.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

}  // namespace corvane::account
