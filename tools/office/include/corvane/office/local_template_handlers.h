#pragma once

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/local_handlers.h"

namespace corvane::office {

// The embedded backend's Word document templates. Each takes "tenant" (the
// caller's own), "env" and, for a school's templates, "schoolId"; the
// caller must be an administrator ("admin", "badmin" or "super"; the
// tenant's own templates "badmin" or "super"). Nobody signed in is
// "unauthenticated", another tenant or too few rights "permission-denied",
// an unsafe id "invalid-argument".
//  - "adoptDocumentTemplateFiles" ({"fileIds"}: at most 100 ids of
//    "bestanden" records of the tenant) and "releaseDocumentTemplateFiles":
//    {"success": true}. The embedded backend removes no template file on
//    its own, so there is nothing more to mark.
//  - "analyseerWordTemplate" ({"fileId"}): the caller's own .docx of the
//    tenant's administration files (at most 8 MiB) read into its template
//    fields: every placeholder "{name}" (or "{{name}}") of its body,
//    headers and footers in document order, once; "{%name}" is an
//    "image" field, "{#name}" ... "{/name}" an "array" field with the
//    placeholders between as its fields; a name with "datum" or "date" is a
//    "date" field, any other "text". {"fields": [{"name", "title",
//    "type"[, "fields"]}]} (at most 100). Not a Word file: "invalid-argument".
//  - "authorDocumentTemplateWithAi" ({"action"}; with a local model
//    server only): "propose" ({"prompt" (1 to 10,000 characters), "draft",
//    "templateId"}) asks the local model for a draft {"name",
//    "description", "paragraphs": [{"text"}], "fields"} and answers
//    {"revision" (new), "draft"}; "preview" ({"draft"}) answers
//    {"sampleBase64"}: the draft as a Word document; "save" ({"draft",
//    "templateId"}) stores that document as the template's file and writes
//    the entry into the scope's "branding.documentTemplates" (replacing the
//    entry of "templateId", else appended; at most 100), as the caller;
//    {"success": true, "id"}. A draft without a name is
//    "invalid-argument"; a model answer that is no draft "unavailable".
void registerLocalTemplateHandlers(backend::LocalBackend& backend, const foundation::LocalHandlerServices& services);

}  // namespace corvane::office
