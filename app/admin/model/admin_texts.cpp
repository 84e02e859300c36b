#include "admin/model/admin_texts.h"

#include <array>
#include <map>

#include "admin/model/admin_types.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/functions.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

namespace {

constexpr std::array<std::string_view, 4> kLanguages{"nl", "en", "de", "fr"};

constexpr std::array<std::string_view, 22> kKeys{
    "ADMIN.UPDATE_SUCCESS",
    "ADMIN.CHANGES_SAVED",
    "ADMIN.ROLE_NOT_GRANTABLE",
    "ADMIN.WELCOME_MAIL_SENT",
    "LOGIN.PASSWORD_RESET_EMAIL_SENT",
    "ADMIN.ERRORS.ACCESS_DENIED",
    "ADMIN.ERRORS.TENANT_MISSING",
    "ADMIN.ERRORS.PROFILE_MISSING",
    "FILE.UNAVAILABLE",
    "COMMON.NO_CONNECTION",
    "CHAT.GENERIC_ERROR",
    "ERRORS.NOT_SERVED",
    "ERRORS.NEEDS_CLOUD_BACKEND",
    "ADMIN.ERRORS.BULK_SELECTION",
    "ADMIN.DUO_IMPORT.IMPORTED",
    "ADMIN.AI_POLICY.SAVED",
    "ADMIN.PROMPTS.SAVED",
    "ADMIN.MODELLEN.AI_PROVIDER.SAVED",
    "TOOLS.SAVE_SUCCESS",
    "ADMIN.WAARSCHUWINGEN.SAVED",
    "SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS",
    "SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED",
};

using Table = std::map<std::string_view, std::string_view, std::less<>>;

const std::map<std::string_view, Table, std::less<>>& tables() {
  static const std::map<std::string_view, Table, std::less<>> all{
      {"nl",
       {
           {"ADMIN.UPDATE_SUCCESS", "Bijgewerkt"},
           {"ADMIN.CHANGES_SAVED", "Wijzigingen opgeslagen"},
           {"ADMIN.ROLE_NOT_GRANTABLE", "Deze rol mag je niet toekennen."},
           {"ADMIN.WELCOME_MAIL_SENT", "Welkomstmail verstuurd: {{sent}} verstuurd, {{skipped}} overgeslagen."},
           {"LOGIN.PASSWORD_RESET_EMAIL_SENT", "Er is een e-mail verstuurd om het wachtwoord opnieuw in te stellen."},
           {"ADMIN.ERRORS.ACCESS_DENIED", "Je hebt geen toegang meer tot het beheer. Meld je opnieuw aan."},
           {"ADMIN.ERRORS.TENANT_MISSING", "De omgeving van dit account is niet gevonden."},
           {"ADMIN.ERRORS.PROFILE_MISSING", "Het profiel van dit account is niet gevonden."},
           {"FILE.UNAVAILABLE", "Dit is niet meer beschikbaar of is intussen gewijzigd. Laad de gegevens opnieuw."},
           {"COMMON.NO_CONNECTION", "Geen verbinding. Controleer je internet en probeer het opnieuw."},
           {"CHAT.GENERIC_ERROR", "Er ging iets mis. Probeer het opnieuw."},
           {"ERRORS.NOT_SERVED", "Dit onderdeel is niet beschikbaar op deze server."},
           {"ERRORS.NEEDS_CLOUD_BACKEND", "Dit onderdeel heeft de cloudomgeving van je organisatie nodig en werkt niet in deze lokale installatie."},
           {"ADMIN.ERRORS.BULK_SELECTION", "Kies 1 tot 100 verschillende accounts en een geldige actie."},
           {"ADMIN.DUO_IMPORT.IMPORTED", "{{aantal}} scholen toegevoegd."},
           {"ADMIN.AI_POLICY.SAVED", "Het AI-beleid is opgeslagen."},
           {"ADMIN.PROMPTS.SAVED", "De prompts zijn opgeslagen."},
           {"ADMIN.MODELLEN.AI_PROVIDER.SAVED", "De modelinstellingen zijn opgeslagen."},
           {"TOOLS.SAVE_SUCCESS", "De toolinstellingen zijn opgeslagen."},
           {"ADMIN.WAARSCHUWINGEN.SAVED", "De waarschuwing en de introductievideo zijn opgeslagen."},
           {"SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS", "De factuur is bijgewerkt."},
           {"SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED", "De status van het abonnement is gewijzigd."},
       }},
      {"en",
       {
           {"ADMIN.UPDATE_SUCCESS", "Updated"},
           {"ADMIN.CHANGES_SAVED", "Changes saved"},
           {"ADMIN.ROLE_NOT_GRANTABLE", "You may not grant this role."},
           {"ADMIN.WELCOME_MAIL_SENT", "Welcome mail: {{sent}} sent, {{skipped}} skipped."},
           {"LOGIN.PASSWORD_RESET_EMAIL_SENT", "An e-mail to reset the password has been sent."},
           {"ADMIN.ERRORS.ACCESS_DENIED", "You no longer have access to the administration. Please sign in again."},
           {"ADMIN.ERRORS.TENANT_MISSING", "The environment of this account was not found."},
           {"ADMIN.ERRORS.PROFILE_MISSING", "The profile of this account was not found."},
           {"FILE.UNAVAILABLE", "This is no longer available or was changed meanwhile. Please reload."},
           {"COMMON.NO_CONNECTION", "No connection. Check your internet and try again."},
           {"CHAT.GENERIC_ERROR", "Something went wrong. Please try again."},
           {"ERRORS.NOT_SERVED", "This part is not available on this server."},
           {"ERRORS.NEEDS_CLOUD_BACKEND", "This feature needs your organisation's cloud backend and does not work in this local installation."},
           {"ADMIN.ERRORS.BULK_SELECTION", "Choose 1 to 100 different accounts and a valid action."},
           {"ADMIN.DUO_IMPORT.IMPORTED", "{{aantal}} schools added."},
           {"ADMIN.AI_POLICY.SAVED", "The AI policy has been saved."},
           {"ADMIN.PROMPTS.SAVED", "The prompts have been saved."},
           {"ADMIN.MODELLEN.AI_PROVIDER.SAVED", "The model settings have been saved."},
           {"TOOLS.SAVE_SUCCESS", "The tool settings have been saved."},
           {"ADMIN.WAARSCHUWINGEN.SAVED", "The warning and the introduction video have been saved."},
           {"SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS", "The invoice has been updated."},
           {"SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED", "The subscription's status has changed."},
       }},
      {"de",
       {
           {"ADMIN.UPDATE_SUCCESS", "Aktualisiert"},
           {"ADMIN.CHANGES_SAVED", "Änderungen gespeichert"},
           {"ADMIN.ROLE_NOT_GRANTABLE", "Diese Rolle darfst du nicht vergeben."},
           {"ADMIN.WELCOME_MAIL_SENT", "Willkommensmail: {{sent}} gesendet, {{skipped}} übersprungen."},
           {"LOGIN.PASSWORD_RESET_EMAIL_SENT", "Eine E-Mail zum Zurücksetzen des Passworts wurde gesendet."},
           {"ADMIN.ERRORS.ACCESS_DENIED", "Du hast keinen Zugang mehr zur Verwaltung. Bitte melde dich erneut an."},
           {"ADMIN.ERRORS.TENANT_MISSING", "Die Umgebung dieses Kontos wurde nicht gefunden."},
           {"ADMIN.ERRORS.PROFILE_MISSING", "Das Profil dieses Kontos wurde nicht gefunden."},
           {"FILE.UNAVAILABLE", "Dies ist nicht mehr verfügbar oder wurde inzwischen geändert. Bitte neu laden."},
           {"COMMON.NO_CONNECTION", "Keine Verbindung. Prüfe dein Internet und versuche es erneut."},
           {"CHAT.GENERIC_ERROR", "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
           {"ERRORS.NOT_SERVED", "Dieser Bereich ist auf diesem Server nicht verfügbar."},
           {"ERRORS.NEEDS_CLOUD_BACKEND", "Diese Funktion benötigt das Cloud-Backend Ihrer Organisation und funktioniert in dieser lokalen Installation nicht."},
           {"ADMIN.ERRORS.BULK_SELECTION", "Wähle 1 bis 100 verschiedene Konten und eine gültige Aktion."},
           {"ADMIN.DUO_IMPORT.IMPORTED", "{{aantal}} Schulen hinzugefügt."},
           {"ADMIN.AI_POLICY.SAVED", "Die KI-Richtlinie wurde gespeichert."},
           {"ADMIN.PROMPTS.SAVED", "Die Prompts wurden gespeichert."},
           {"ADMIN.MODELLEN.AI_PROVIDER.SAVED", "Die Modelleinstellungen wurden gespeichert."},
           {"TOOLS.SAVE_SUCCESS", "Die Tool-Einstellungen wurden gespeichert."},
           {"ADMIN.WAARSCHUWINGEN.SAVED", "Die Warnung und das Einführungsvideo wurden gespeichert."},
           {"SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS", "Die Rechnung wurde aktualisiert."},
           {"SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED", "Der Status des Abonnements wurde geändert."},
       }},
      {"fr",
       {
           {"ADMIN.UPDATE_SUCCESS", "Mis à jour"},
           {"ADMIN.CHANGES_SAVED", "Modifications enregistrées"},
           {"ADMIN.ROLE_NOT_GRANTABLE", "Vous ne pouvez pas attribuer ce rôle."},
           {"ADMIN.WELCOME_MAIL_SENT", "E-mail de bienvenue : {{sent}} envoyés, {{skipped}} ignorés."},
           {"LOGIN.PASSWORD_RESET_EMAIL_SENT", "Un e-mail de réinitialisation du mot de passe a été envoyé."},
           {"ADMIN.ERRORS.ACCESS_DENIED", "Vous n'avez plus accès à l'administration. Veuillez vous reconnecter."},
           {"ADMIN.ERRORS.TENANT_MISSING", "L'environnement de ce compte est introuvable."},
           {"ADMIN.ERRORS.PROFILE_MISSING", "Le profil de ce compte est introuvable."},
           {"FILE.UNAVAILABLE", "Ceci n'est plus disponible ou a été modifié entre-temps. Veuillez recharger."},
           {"COMMON.NO_CONNECTION", "Pas de connexion. Vérifiez votre internet et réessayez."},
           {"CHAT.GENERIC_ERROR", "Une erreur s'est produite. Veuillez réessayer."},
           {"ERRORS.NOT_SERVED", "Cette partie n'est pas disponible sur ce serveur."},
           {"ERRORS.NEEDS_CLOUD_BACKEND", "Cette fonction nécessite le serveur cloud de votre organisation et ne fonctionne pas dans cette installation locale."},
           {"ADMIN.ERRORS.BULK_SELECTION", "Choisissez de 1 à 100 comptes différents et une action valide."},
           {"ADMIN.DUO_IMPORT.IMPORTED", "{{aantal}} écoles ajoutées."},
           {"ADMIN.AI_POLICY.SAVED", "La politique d'IA a été enregistrée."},
           {"ADMIN.PROMPTS.SAVED", "Les prompts ont été enregistrés."},
           {"ADMIN.MODELLEN.AI_PROVIDER.SAVED", "Les réglages des modèles ont été enregistrés."},
           {"TOOLS.SAVE_SUCCESS", "Les réglages des outils ont été enregistrés."},
           {"ADMIN.WAARSCHUWINGEN.SAVED", "L'avertissement et la vidéo d'introduction ont été enregistrés."},
           {"SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS", "La facture a été mise à jour."},
           {"SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED", "Le statut de l'abonnement a été modifié."},
       }},
  };
  return all;
}

std::string_view baseLanguage(std::string_view language) {
  const auto cut = language.find_first_of("_-");
  return cut == std::string_view::npos ? language : language.substr(0, cut);
}

bool isConnectionFailure(const std::exception& error) {
  if (const auto* backendError = dynamic_cast<const backend::BackendError*>(&error)) {
    return backendError->code() == backend::BackendErrorCode::unavailable ||
           backendError->code() == backend::BackendErrorCode::deadlineExceeded;
  }
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error)) {
    return functionsError->code() == backend::FunctionsErrorCode::unavailable ||
           functionsError->code() == backend::FunctionsErrorCode::deadlineExceeded;
  }
  return false;
}

}  // namespace

std::span<const std::string_view> adminTextLanguages() noexcept { return kLanguages; }
std::span<const std::string_view> adminTextKeys() noexcept { return kKeys; }

const std::string_view* storedAdminText(std::string_view language, std::string_view key) noexcept {
  const auto table = tables().find(language);
  if (table == tables().end()) return nullptr;
  const auto text = table->second.find(key);
  return text == table->second.end() ? nullptr : &text->second;
}

std::string adminText(std::string_view key, std::string_view language, const foundation::TextParams& params) {
  const std::string_view base = baseLanguage(language);
  const std::string_view chosen = tables().contains(base) ? base : std::string_view("nl");
  const auto* stored = storedAdminText(chosen, key);
  const std::string text = stored ? std::string(*stored) : std::string(key);
  return params.empty() ? text : foundation::fillPlaceholders(text, params);
}

std::string callableErrorMessage(const std::exception& error, std::string_view language) {
  if (const auto* failure = dynamic_cast<const AdminFailure*>(&error)) return failure->message();
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error)) {
    switch (functionsError->code()) {
      case backend::FunctionsErrorCode::invalidArgument:
      case backend::FunctionsErrorCode::permissionDenied:
      case backend::FunctionsErrorCode::failedPrecondition:
        if (*functionsError->what() != '\0') return functionsError->what();
        break;
      default:
        break;
    }
  }
  if (const auto* access = dynamic_cast<const AccountLoadFailure*>(&error)) {
    switch (access->code()) {
      case AccountLoadFailureCode::tenantMissing: return adminText("ADMIN.ERRORS.TENANT_MISSING", language);
      case AccountLoadFailureCode::profileMissing: return adminText("ADMIN.ERRORS.PROFILE_MISSING", language);
      case AccountLoadFailureCode::accountMissing: break;
    }
    return adminText("ADMIN.ERRORS.ACCESS_DENIED", language);
  }
  if (const auto* file = dynamic_cast<const foundation::FileFailure*>(&error)) {
    if (file->code() == foundation::FileFailureCode::unavailable) return adminText("FILE.UNAVAILABLE", language);
    return foundation::nativeErrorMessage(error);
  }
  if (isConnectionFailure(error)) return adminText("COMMON.NO_CONNECTION", language);
  if (foundation::isCloudOnlyError(error)) return adminText(foundation::kNeedsCloudBackendKey, language);
  // A callable nothing serves here: trying again will not help.
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error);
      functionsError && functionsError->code() == backend::FunctionsErrorCode::unimplemented) {
    return adminText("ERRORS.NOT_SERVED", language);
  }
  if (dynamic_cast<const backend::BackendError*>(&error) || dynamic_cast<const backend::FunctionsError*>(&error)) {
    return adminText("CHAT.GENERIC_ERROR", language);
  }
  if (const auto* own = dynamic_cast<const Error*>(&error); own && *own->what() != '\0') return own->what();
  return adminText("CHAT.GENERIC_ERROR", language);
}

std::string callableErrorMessage(std::exception_ptr error, std::string_view language) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return callableErrorMessage(caught, language);
  } catch (...) {
  }
  return adminText("CHAT.GENERIC_ERROR", language);
}

}  // namespace corvane::app::admin
