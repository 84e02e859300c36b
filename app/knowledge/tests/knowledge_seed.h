/*
 * Fills an embedded backend with linked documents and stored files, and registers in-memory
 * callables on it. The seed step writes the default database in one batch, then the tenant
 * database, then the file bytes, then the function handlers. Documents refer to each other by id:
 * a course node names a video, the video names a file record, and that record gives the folder and
 * name of a stored object. The handlers for notes and certificates share the struct's lists
 * through a captured pointer, so the struct must outlive any call into the backend's functions.
 */
#pragma once

// Published content, notes and callables of the knowledge base on the
// embedded backend, shared by the model and road tests: platform videos
// (one of the video host, one stored file), a course of three nodes, a
// sidebar page, two news items (an update with a picture and a news item), a board link of tenant "lokaal", a central
// knowledge file and the note functions, which keep notes in memory.

#include <mutex>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/json_value.h"

namespace corvane::knowledge::testing {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;
using Map = DocumentValue::Map;
using Array = DocumentValue::Array;

// Locale is "default" unless given; the tenant's document passes its own. Environment and status
// are fixed, so whatever is built here counts as published in production.
inline DocumentValue meta(const char* schema, const char* locale = "default") {
  return DocumentValue(Map{{"env", "production"}, {"schema", schema}, {"status", "publish"}, {"locale", locale}});
}

// A one-pixel PNG.
inline std::string pixelPNG() {
  // The element type is unsigned because values above 0x7F, such as the leading 0x89, would be a
  // narrowing error in a signed char list.
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the data holds zero bytes: built from the pointer
  // alone, the string would end after the first 8 bytes.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The mutex member makes this neither copyable nor movable, which keeps the pointer captured by
// the handlers valid as long as the object lives.
struct SeededKnowledge {
  // Taken by each handler that touches the lists or the counter. A test that reads them while
  // calls may still run needs it too.
  std::mutex mutex;
  std::vector<JSONValue> notes;
  // Request payloads in order of arrival, unchanged, for a test to inspect.
  std::vector<JSONValue> certificates;
  // Grows only when a note without an id is saved, and deleting does not lower it, so a generated
  // id is not handed out twice.
  int noteCounter = 0;

  void seed(backend::LocalBackend& local) {
    auto& central = local.database();
    backend::WriteBatch batch;
    // Metadata is written out here instead of using the helper because this document also carries
    // a creation date.
    batch.set(DocumentPath("documentatie/v1"),
              {{"_fl_meta_", DocumentValue(Map{{"env", "production"}, {"schema", "documentatie"}, {"status", "publish"},
                                                {"locale", "default"},
                                                {"createdDate", backend::Timestamp::fromUnixMillis(1798761600000)}})},
               {"titel", "Welkom bij de kennisbank"}, {"beschrijving", "Een rondleiding"},
               {"linkType", "video"}, {"medewerker", true}, {"admin", true}, {"order", 1}, {"categorie", "starten"},
               {"tags", Array{"rondleiding", "begin"}}, {"afbeelding", Array{DocumentValue(Map{{"id", "img1"}})}}});
    batch.set(DocumentPath("documentatie/v2"),
              {{"_fl_meta_", meta("documentatie")}, {"titel", "Lesvoorbereiding met AI"}, {"linkType", "video"},
               {"medewerker", true}, {"order", 2}, {"categorie", "Lessen"}});
    // The nodes are nested: n0 has no video of its own, and its child n1 points to videos/v2.
    batch.set(DocumentPath("documentatie/c1"),
              {{"_fl_meta_", meta("documentatie")}, {"titel", "Basiscursus AI"}, {"linkType", "e-learning"},
               {"medewerker", true}, {"admin", true}, {"order", 3},
               {"skilltrees", Array{DocumentValue(Map{
                                  {"id", "n0"},
                                  {"title", "Wat is AI"},
                                  {"children", Array{DocumentValue(Map{{"id", "n1"}, {"title", "Goede vragen"},
                                                                      {"videoId", "v2"}})}}})}}});
    batch.set(DocumentPath("documentatie/s1"),
              {{"_fl_meta_", meta("documentatie")}, {"titel", "Handleiding"}, {"linkType", "sidebar"},
               {"link", "http://127.0.0.1:9/handleiding"}, {"medewerker", true}, {"order", 4}});
    batch.set(DocumentPath("nieuws/n1"), {{"_fl_meta_", meta("nieuws")}, {"titel", "Nieuwe modellen"},
                                          {"korteBeschrijving", "Er zijn twee modellen bij"}, {"categorie", "Update"},
                                          {"medewerker", true}, {"order", 1},
                                          {"beeld", Array{DocumentValue(Map{{"id", "img1"}})}}});
    batch.set(DocumentPath("nieuws/n2"), {{"_fl_meta_", meta("nieuws")}, {"titel", "Studiedag in maart"},
                                          {"korteBeschrijving", "Een middag over AI in de les"}, {"categorie", "Nieuws"},
                                          {"medewerker", true}, {"order", 2}});
    batch.set(DocumentPath("videos/v1"), {{"_fl_meta_", meta("videos")}, {"titel", "Welkom"},
                                          {"beschrijving", "De **rondleiding**"}, {"youtubeId", "dQw4w9WgXcQ"}});
    // Files are listed per language; "nl" leads to bestanden/vf1 and from there to the stored
    // object.
    batch.set(DocumentPath("videos/v2"),
              {{"_fl_meta_", meta("videos")}, {"titel", "Lesvoorbereiding"}, {"beschrijving", "Voorbereiden"},
               {"videoFiles", Map{{"nl", Array{DocumentValue(Map{{"id", "vf1"}})}}}}});
    // Folder and file name join to openbaar/videos/les.mp4, the key stored below.
    batch.set(DocumentPath("bestanden/vf1"), {{"file", "les.mp4"}, {"storagePath", "openbaar/videos"}});
    // This folder has slashes at both ends while the stored key is openbaar/beelden/welkom.png, so
    // a reader has to trim them before joining.
    batch.set(DocumentPath("bestanden/img1"), {{"file", "welkom.png"}, {"storagePath", "/openbaar/beelden/"}});
    central.commit(batch);
    // The tenant has a database of its own, so this document needs a separate commit.
    local.database("lokaal").commit(backend::WriteBatch().set(
        DocumentPath("documentatie/l1"), {{"_fl_meta_", meta("documentatie", "lokaal")}, {"titel", "Bestuursreglement"},
                                          {"link", "https://bestuur.example.org/reglement"}, {"medewerker", true},
                                          {"school", nullptr}, {"order", 1}}));
    // The bytes are plain text: enough to test lookup and download, not playback.
    local.storage().putBytes("openbaar/videos/les.mp4", core::byteView("not really a video"));
    local.storage().putBytes("openbaar/beelden/welkom.png", core::byteView(pixelPNG()));

    auto& functions = local.localFunctions();
    // Answers with copies in the order the notes were first saved; with no notes the list is
    // empty, not absent.
    functions.registerHandler("listPersonalKnowledgeItems", [this](const JSONValue&, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      JSONValue items = JSONValue::array();
      for (const JSONValue& note : notes) items.push_back(note);
      return JSONValue::object({{"items", items}});
    });
    // Inserts or replaces, depending on whether the request has an id. The request must hold an
    // "item" object.
    functions.registerHandler("savePersonalKnowledgeItem", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      JSONValue item = *data.member("item");
      const JSONValue* id = data.member("id");
      // The counter is raised before use, so the first new note becomes "note1". A given id leaves
      // the counter alone.
      const std::string noteID = id != nullptr ? *id->stringValue() : "note" + std::to_string(++noteCounter);
      item["id"] = JSONValue(noteID);
      // The counter is the last digit of the seconds: the third new note ends in 06:00:03Z.
      // Replacing a note reuses the current counter, so its stamp need not change.
      item["updatedAt"] = JSONValue("2026-12-29T06:00:0" + std::to_string(noteCounter) + "Z");
      // A match is overwritten in place and keeps its position; an id not found falls through and
      // is appended.
      for (JSONValue& note : notes)
        if (*note.member("id") == JSONValue(noteID)) {
          note = item;
          return JSONValue::object();
        }
      notes.push_back(item);
      return JSONValue::object();
    });
    functions.registerHandler("deletePersonalKnowledgeItem", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      // An unknown id removes nothing and still gets the normal empty answer.
      std::erase_if(notes, [&](const JSONValue& note) { return *note.member("id") == *data.member("id"); });
      return JSONValue::object();
    });
    functions.registerHandler("listPublishedCentralKnowledge", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"files", JSONValue::array({JSONValue::object(
                                              {{"id", "f1"}, {"title", "Privacyreglement"}, {"scope", "tenant"}, {"type", "beleid"}})})}});
    });
    // Any file id is accepted and echoed in the text, so "f1" gives "(f1)" and a test can see
    // which id arrived.
    functions.registerHandler("getPublishedCentralKnowledgeMarkdown", [](const JSONValue& data, const backend::CallContext&) {
      return JSONValue::object({{"title", "Privacyreglement"},
                                {"markdown", "# Privacy\n\nWe bewaren *alleen* wat nodig is (" + *data.member("fileId")->stringValue() + ")."}});
    });
    functions.registerHandler("listAvailableDocumentTemplates", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"tenantTemplates", JSONValue::array({JSONValue::object({{"id", "t1"}, {"name", "Verslag"}})})}});
    });
    // Keeps the whole request before confirming it.
    functions.registerHandler("requestCertificate", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      certificates.push_back(data);
      return JSONValue::object({{"ok", true}});
    });
  }
};

}  // namespace corvane::knowledge::testing
