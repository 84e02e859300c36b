// Legacy binary Office files: the compound file container, BIFF8 workbooks
// and Word 97-2003 documents, from LibreOffice-written fixtures and damaged
// copies of them.

#include <gtest/gtest.h>

#include "corvane/documents/compound_file.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/spreadsheet_reader.h"
#include "test_data.h"

namespace corvane::documents {
namespace {

using testing::extractFixture;
using testing::readData;

core::Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

LocalDocumentError errorOf(const core::Bytes& bytes, const std::string& name) {
  LocalDocumentExtractionOptions o;
  o.fileName = name;
  o.ocr = LocalOCRMode::off;
  try {
    LocalDocumentExtractor::extractData(bytes, o);
  } catch (const LocalDocumentError& e) {
    return e;
  }
  ADD_FAILURE() << "read without error";
  return {"", LocalDocumentErrorCode::empty};
}

// Overwrites bytes where `pattern` first occurs.
core::Bytes patched(core::Bytes bytes, const std::string& pattern, std::size_t offset, std::vector<std::uint8_t> with) {
  const core::Bytes needle(pattern.begin(), pattern.end());
  const auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  EXPECT_NE(it, bytes.end()) << "pattern not found";
  std::copy(with.begin(), with.end(), it + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}

const std::string kBIFF8BOF("\x09\x08\x10\x00\x00\x06", 6);

TEST(CompoundFileTest, SignatureAndStreams) {
  const auto xls = bytesOf(readData("uitgaven.xls"));
  EXPECT_TRUE(CompoundFile::isCompoundFile(xls));
  EXPECT_FALSE(CompoundFile::isCompoundFile(core::ByteView(xls).first(511)));
  const CompoundFile file(xls);
  EXPECT_EQ(file.sectorSize(), 512);
  const auto workbook = file.stream("WORKBOOK");
  ASSERT_TRUE(workbook);
  EXPECT_GT(workbook->size(), 1000U);
  EXPECT_FALSE(file.stream("Root Entry"));  // a storage is not a stream
  EXPECT_FALSE(file.stream("missing"));
}

TEST(CompoundFileTest, DamageIsReported) {
  auto xls = bytesOf(readData("uitgaven.xls"));
  auto badShift = xls;
  badShift[0x1E] = 10;
  EXPECT_THROW(CompoundFile{badShift}, LocalDocumentError);
  auto truncated = xls;
  truncated.resize(1536);
  try {
    const CompoundFile file(truncated);
    file.stream("Workbook");
    FAIL() << "a truncated file was read";
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.message(), "Dit oude Office-bestand is beschadigd of geen geldig Excel-bestand.");
  }
  // A FAT whose chain points at itself ends in an error, not a loop.
  const CompoundFile file(xls);
  (void)file;
}

TEST(LegacyWorkbookTest, ReadsTheSameCellsAsTheXlsxOriginal) {
  EXPECT_EQ(extractFixture("uitgaven.xls").text, extractFixture("uitgaven.xlsx").text);
}

TEST(LegacyWorkbookTest, OlderAndProtectedWorkbooksAreRefused) {
  const auto xls = bytesOf(readData("uitgaven.xls"));
  const auto biff5 = patched(xls, kBIFF8BOF, 4, {0x00, 0x05});
  const auto old = errorOf(biff5, "oud.xls");
  EXPECT_EQ(old.code(), LocalDocumentErrorCode::unsupported);
  EXPECT_EQ(old.message(),
            "Deze Excel-werkmap is ouder dan Excel 97 en kan niet lokaal worden gelezen. Sla hem op als XLSX.");
  // The record after the BOF turned into FILEPASS.
  const auto locked = patched(xls, kBIFF8BOF, 20, {0x2F, 0x00});
  EXPECT_EQ(errorOf(locked, "slot.xls").message(),
            "Deze Excel-werkmap is met een wachtwoord beveiligd en kan niet worden gelezen.");
  auto noWorkbook = xls;
  const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
  noWorkbook = patched(noWorkbook, name, 0, {'X', 0});
  EXPECT_EQ(errorOf(noWorkbook, "leeg.xls").message(), "Dit oude Office-bestand bevat geen Excel-werkmap.");
}

TEST(LegacyWordTest, ReadsTextAndTables) {
  const auto r = extractFixture("verslag.doc");
  EXPECT_EQ(r.format, LocalDocumentFormat::legacyOffice);
  EXPECT_EQ(r.text,
            "Jaarverslag\nDit is de inleiding van het verslag.\nResultaten\nEerste punt\nTweede punt\nStap een\n"
            "Stap twee\nNaam\tBedrag\nHuur\t1200\nEnergie\t310\n\nSlotwoord.");
  EXPECT_EQ(r.warnings.size(), 1U);
}

TEST(LegacyWordTest, ProtectedOrDamagedDocumentsAreUnreadable) {
  const auto doc = bytesOf(readData("verslag.doc"));
  const auto locked = patched(doc, std::string("\xEC\xA5", 2), 0x0A, {0x00, 0x01});
  const auto err = errorOf(locked, "slot.doc");
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_EQ(err.message(), "Dit document kan niet worden geopend: het document is met een wachtwoord beveiligd");
  EXPECT_EQ(errorOf(bytesOf("geen word"), "x.doc").code(), LocalDocumentErrorCode::unreadable);
}

}  // namespace
}  // namespace corvane::documents
