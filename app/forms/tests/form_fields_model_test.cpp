// The renderer's model on its own: what each kind reads from the answers
// and exactly what it writes, including answers of the wrong shape, the
// limits of typed choices and rows, and the picture import's size ladder.
#include <gtest/gtest.h>

#include <random>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSignalSpy>

#include "corvane/testing/temp_dir.h"
#include "forms/form_fields_model.h"
#include "forms/tests/fake_file_service.h"
#include "forms/tests/forms_test_support.h"

namespace corvane::forms {
namespace {

using fixtures::json;

// Checks how answers held as JSON are read for display and what an edit writes back. Most tests
// parse hand-written field objects, give them to a FormFieldsModel together with a set of answers,
// edit through the model's methods and compare the exact JSON that results. Nested row and object
// models write through to the parent's answers, so those tests edit the child and look at the
// parent. One test runs the real script engine to follow an evaluation from success to failure and
// back. The picture tests share a fixture that writes files to a temporary folder and decodes what
// the model stored.
NativeTemplateField field(const char* text) { return NativeTemplateField::fromJson(json(text)); }

// Replaces both the fields and the answers of the model. Each string is one field object, and a
// member left out takes the default of NativeTemplateField, so a bare {"name":"a"} is a text
// field. Many tests below depend on those defaults, such as multiple being true and a slider
// running from 0 to 100.
FormFieldsModel& withFields(FormFieldsModel& model, std::initializer_list<const char*> fields,
                            const char* values = "{}") {
  QList<NativeTemplateField> list;
  for (const char* f : fields) list.append(field(f));
  model.setFields(list);
  model.setValues(json(values));
  return model;
}

TEST(FormFieldsModel, AcceptListsMatchEndingsTypesAndFamilies) {
  struct Case {
    const char* accept;
    const char* name;
    const char* mime;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"", "a.docx", "application/msword", true},
                                         {" , ", "a.docx", "x/y", false},  // blank entries still count
                                         {".pdf, image/*", "REPORT.PDF", "application/pdf", true},
                                         {".pdf, image/*", "photo.png", "image/png", true},
                                         {".pdf, image/*", "letter.docx", "application/msword", false},
                                         {"application/PDF", "x", "application/pdf", true},
                                         {"*/*", "x", "", true},
                                         {"image/*", "x.png", "imagex/png", false},
                                         {".png\n", "a.PNG", "", true}}) {
    EXPECT_EQ(acceptedTypesMatch(c.accept, c.name, c.mime), c.match) << c.accept << " " << c.name;
  }
}

// Numbers are shown as text in text and dropdown fields alike, but a boolean reads as empty, since
// it is neither text nor a number.
TEST(FormFieldsModel, TextValuesReadNumbersAndWriteStringsKeepingTheKey) {
  FormFieldsModel model;
  withFields(model, {R"({"name":"a"})", R"({"name":"b"})", R"({"name":"c"})", R"({"name":"d","type":"dropdown"})"},
             R"({"a":5,"b":2.5,"c":true,"d":2})");
  EXPECT_EQ(model.textValue("a"), "5");
  EXPECT_EQ(model.textValue("b"), "2.5");
  EXPECT_EQ(model.textValue("c"), "");
  EXPECT_EQ(model.textValue("d"), "2");
  // The spy is attached after the set-up, so the count covers the one setText call.
  QSignalSpy edited(&model, &FormFieldsModel::answersEdited);
  // Emptying a text keeps the key with an empty string. Compare a single choice or a signature,
  // where clearing removes the key from the answers.
  model.setText("a", "");
  EXPECT_EQ(model.values().value("a"), QJsonValue(""));
  EXPECT_EQ(edited.count(), 1);
  // Kinds are compared exactly, capitals included: "Checkbox" is not "checkbox" and falls back to
  // a plain text entry, as an empty kind does.
  EXPECT_EQ(model.controlFor("Checkbox"), "text");
  EXPECT_EQ(model.controlFor(""), "text");
  EXPECT_EQ(model.controlFor("comment"), "comment");
  EXPECT_EQ(model.controlFor("file"), "");  // no file service
}

// A single imagechoice stores a bare string, a multiple one stores an array, and a checkbox stores
// an array even with multiple set to false. Code that reads these answers has to go by kind and
// not by the multiple flag alone.
TEST(FormFieldsModel, ChoiceSwitchesStoreTheirKindsEncoding) {
  FormFieldsModel model;
  withFields(model,
             {R"({"name":"one","type":"imagechoice","multiple":false,"choices":["a","b"]})",
              R"({"name":"many","type":"imagechoice","choices":["a","b"]})",
              R"({"name":"box","type":"checkbox","multiple":false,"choices":["a","b"]})"},
             R"({"box":"a"})");
  // Switching on "b" replaces "a" without "a" being switched off first. Switching off the chosen
  // value then removes the key altogether.
  model.setChoice("one", "a", true);
  model.setChoice("one", "b", true);
  EXPECT_EQ(model.values().value("one"), QJsonValue("b"));
  EXPECT_FALSE(model.choiceOn("one", "a"));
  model.setChoice("one", "b", false);
  EXPECT_FALSE(model.values().contains("one"));

  // The array keeps the order of switching on, not the order of the choices: b, then a. Switching
  // off the last one leaves an empty array, so the key stays, unlike the single choice above.
  model.setChoice("many", "b", true);
  model.setChoice("many", "a", true);
  EXPECT_EQ(model.values().value("many"), QJsonValue(QJsonArray{"b", "a"}));
  model.setChoice("many", "b", false);
  model.setChoice("many", "a", false);
  EXPECT_EQ(model.values().value("many"), QJsonValue(QJsonArray{}));

  EXPECT_FALSE(model.choiceOn("box", "a"));  // a string is no list
  // Writing to an answer of the wrong shape starts a new list. The old string "a" is dropped and
  // not carried over as a first entry.
  model.setChoice("box", "b", true);
  EXPECT_EQ(model.values().value("box"), QJsonValue(QJsonArray{"b"}));
}

TEST(FormFieldsModel, TypedChoicesAreTrimmedLimitedAndNeverReserved) {
  FormFieldsModel model;
  withFields(model, {R"({"name":"k","type":"checkbox","allowCustomChoices":true,"choices":["a"]})"});
  struct Case {
    QString typed;
    bool added;
  };
  // Exactly at the limit. The table adds one more character to this text to get 201, which is
  // refused.
  const QString twoHundred(200, QLatin1Char('x'));
  // The cases run in sequence on one model, so the list grows as they pass. The accented entry is
  // an e followed by a combining accent, 200 times: 400 QChars but 200 visible characters. It is
  // accepted, so the limit does not count the QChars as typed.
  for (const Case& c : std::vector<Case>{{"  Other idea\n", true},
                                         {"Other idea", true},  // again: unchanged list, entry emptied
                                         {"   ", false},
                                         {twoHundred, true},
                                         {twoHundred + "y", false},
                                         {QString::fromUtf8("e\u0301").repeated(200), true},
                                         {"__native_typed_choice__:x", false}}) {
    SCOPED_TRACE(c.typed.left(30).toStdString());
    // Taken anew for each case, because a refused entry must leave the list exactly as the earlier
    // cases built it.
    const QJsonValue before = model.values().value("k");
    model.setCustomChoiceText("k", c.typed);
    model.addCustomChoice("k");
    // An emptied entry is the sign that the text was taken. A refused text stays in the entry, so
    // the user can still correct it.
    EXPECT_EQ(model.customChoiceMap().value("k").toString().isEmpty(), c.added);
    if (!c.added) {
      EXPECT_EQ(model.values().value("k"), before);
    }
  }
  const QJsonArray stored = model.values().value("k").toArray();
  // Five cases were accepted but two of them gave the same trimmed text, "Other idea", which is
  // stored once. The other two are the 200 x's and the accented text.
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored.at(0).toString(), "Other idea");
  EXPECT_EQ(stored.at(1).toString(), twoHundred);
}

TEST(FormFieldsModel, DatesAreStoredInTheFixedFormAndBadOnesOpenOnToday) {
  FormFieldsModel model;
  // The stored date is a real day but not written as yyyy-MM-dd, so the sheet cannot read it and
  // opens on today.
  withFields(model, {R"({"name":"d","type":"date","title":"Dag"})"}, R"({"d":"29/02/2024"})");
  model.beginDateEdit("d");
  EXPECT_TRUE(model.choosingDate());
  EXPECT_EQ(model.date(), QDate::currentDate());
  EXPECT_EQ(model.dateTitle(), "Dag");
  // setDay counts months from zero, so 2 is March; the save further down shows it as 2025-03-07.
  // Cancelling here discards the day and leaves even the unreadable answer as it was.
  model.setDay(2025, 2, 7);
  model.cancelDateEdit();
  EXPECT_EQ(model.values().value("d"), QJsonValue("29/02/2024"));
  model.setValues(json(R"({"d":"2024-02-29"})"));
  model.beginDateEdit("d");
  EXPECT_EQ(model.date(), QDate(2024, 2, 29));
  // moveDate counts in months. Twelve months after 29 February 2024 there is no 29th, so the day
  // is brought back to 28 February 2025.
  model.moveDate(12);
  EXPECT_EQ(model.date(), QDate(2025, 2, 28));
  model.setDay(2025, 2, 7);
  model.saveDate();
  EXPECT_EQ(model.values().value("d"), QJsonValue("2025-03-07"));
  EXPECT_FALSE(model.choosingDate());
}

// The text shows the answer as stored, while the position is held within the slider's bounds. With
// a maximum of 100 the stored 150 reads "150" but the handle stands at 100; with a maximum of 10
// both ends of [80,20] stand at 10.
TEST(FormFieldsModel, SlidersFormatClampAndSortTheirAnswers) {
  FormFieldsModel model;
  withFields(model, {R"({"name":"s","type":"slider"})", R"({"name":"r","type":"slider","range":true,"maximum":10})"},
             R"({"s":150,"r":[80,20]})");
  EXPECT_EQ(model.sliderText("s"), "150");
  EXPECT_EQ(model.sliderPosition("s", 0), 100);
  EXPECT_EQ(model.sliderText("r"), QString::fromUtf8("80 \u2013 20"));
  EXPECT_EQ(model.sliderPosition("r", 0), 10);
  EXPECT_EQ(model.sliderPosition("r", 1), 10);
  // The text has at most six significant digits and switches to an exponent for very large or
  // small numbers. 1234567 also lies far above the maximum of 100, so setSlider stores what it is
  // given without clamping.
  for (const auto& [value, text] : std::vector<std::pair<double, QString>>{
           {7, "7"}, {0.5, "0.5"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"}}) {
    model.setSlider("s", 0, value);
    EXPECT_EQ(model.sliderText("s"), text);
  }
  // The end that is not moved keeps its stored number and not its clamped position: [80,20] with
  // the first end set to 3 becomes [3,20], not [3,10].
  model.setSlider("r", 0, 3);
  EXPECT_EQ(model.values().value("r"), QJsonValue(QJsonArray{3.0, 20.0}));
  // Entries that are no numbers fall back to the slider's own bounds, here 0 and 10. Moving the
  // upper end to 4 then writes [0,4], which replaces the malformed pair with a proper one.
  model.setValues(json(R"({"r":["a","b"]})"));
  EXPECT_EQ(model.sliderText("r"), QString::fromUtf8("0 \u2013 10"));
  EXPECT_TRUE(model.hasAnswer("r"));  // the clear button shows for a malformed answer
  model.setSlider("r", 1, 4);
  EXPECT_EQ(model.values().value("r"), QJsonValue(QJsonArray{0.0, 4.0}));
}

// The stored ranking may hold values that are not among the choices, as "z" here, and the same
// value twice. Both stay in the ranking as they are; the unranked list is made from the choices,
// so it offers "c" and leaves "z" out.
TEST(FormFieldsModel, RankingMovesRemovesEveryCopyAndListsStrangersWithoutOfferingThem) {
  FormFieldsModel model;
  withFields(model, {R"({"name":"r","type":"ranking","choices":["a","b","c"]})"}, R"({"r":["b","z","b","a"]})");
  EXPECT_EQ(model.unrankedChoices("r"), QStringList{"c"});
  model.moveRanked("r", 0, -1);  // at the top: nothing
  model.moveRanked("r", 3, 1);   // at the end: nothing
  EXPECT_EQ(model.ranking("r"), (QStringList{"b", "z", "b", "a"}));
  // Removal goes by value and not by position, so both copies of "b" disappear in one call.
  model.removeRanked("r", "b");
  EXPECT_EQ(model.ranking("r"), (QStringList{"z", "a"}));
  model.moveRanked("r", 1, -1);
  EXPECT_EQ(model.ranking("r"), (QStringList{"a", "z"}));
  // A string is no ranking and reads as empty. Adding a choice then replaces it with a new list.
  model.setValues(json(R"({"r":"a"})"));
  EXPECT_TRUE(model.ranking("r").isEmpty());
  model.addRanked("r", "c");
  EXPECT_EQ(model.values().value("r"), QJsonValue(QJsonArray{"c"}));
}

// Child models hold no separate copy that must be saved: an edit in a row or object is visible in
// the parent's answers at once.
TEST(FormFieldsModel, RowsAndObjectsWriteInsideTheirFieldsAnswer) {
  FormFieldsModel model;
  // The field gives evaluated fields for its first row alone. Row 0 therefore shows "first", and
  // row 1, which has no entry in rowFields, falls back to the general list with "a".
  withFields(model,
             {R"({"name":"rows","type":"array","fields":[{"name":"a"}],"rowFields":[[{"name":"first"}]]})",
              R"({"name":"obj","type":"object","fields":[{"name":"inner","type":"array","fields":[{"name":"x"}]}]})"},
             R"({"rows":[{"a":"x"},{}],"obj":"not a map"})");
  FormFieldsModel* row0 = model.rowModel("rows", 0);
  FormFieldsModel* row1 = model.rowModel("rows", 1);
  EXPECT_EQ(row0->fieldNames(), QStringList{"first"});
  EXPECT_EQ(row1->fieldNames(), QStringList{"a"});
  row1->setText("a", "typed");
  EXPECT_EQ(model.values().value("rows"), QJsonValue(QJsonDocument::fromJson(R"([{"a":"x"},{"a":"typed"}])").array()));

  // A write to a row that is gone is dropped.
  model.removeRow("rows", 1);
  // The row model is used here after its row was removed, so the parent has to keep it alive. Its
  // index 1 is now past the end of the answer, and the write must not bring the row back.
  row1->setText("a", "lost");
  EXPECT_EQ(model.values().value("rows"), QJsonValue(QJsonDocument::fromJson(R"([{"a":"x"}])").array()));
  // An index past the end is ignored, and the one row left stays.
  model.removeRow("rows", 5);
  EXPECT_EQ(model.rowCount("rows"), 1);

  // An object of the wrong shape reads empty; an array inside it stores
  // through both.
  FormFieldsModel* object = model.objectModel("obj");
  EXPECT_TRUE(object->values().isEmpty());
  // This write replaces the string "not a map" with an object. The next one goes two levels down,
  // from the row inside "inner" through the object to the top answer.
  object->addRow("inner");
  EXPECT_EQ(model.values().value("obj"), QJsonValue(json(R"({"inner":[{}]})")));
  object->rowModel("inner", 0)->setText("x", "deep");
  EXPECT_EQ(model.values().value("obj"), QJsonValue(json(R"({"inner":[{"x":"deep"}]})")));

  // Entries that are no objects are not counted as rows, so the list reads as empty. Adding a row
  // stores a list with one empty object and drops the two numbers.
  model.setValues(json(R"({"rows":[1,2]})"));
  EXPECT_EQ(model.rowCount("rows"), 0);
  model.addRow("rows");
  EXPECT_EQ(model.values().value("rows"), QJsonValue(QJsonArray{QJsonObject()}));
}

TEST(FormFieldsModel, FileSwitchesNameTheAttachmentAndUploadsGoToTheService) {
  // Declared before the model, which keeps a pointer to it, so the service is destroyed after the
  // model.
  FakeFileService files;
  files.attachments = {{"1", "a.pdf", "application/pdf"}, {"2", "b.pdf", "application/pdf"}};
  FormFieldsModel model;
  withFields(model, {R"({"name":"one","type":"file","multiple":false})", R"({"name":"many","type":"file"})"},
             R"({"many":"wrong"})");
  // Handing over a service is what makes "file" a kind that can be shown; without one controlFor
  // gives an empty string.
  model.setFiles(&files);
  EXPECT_EQ(model.controlFor("file"), "file");
  // A file answer is an array even when one file is allowed. The second switch replaces the first,
  // and both "name" and "content" carry the name of the attachment.
  model.setFileChosen("one", "a.pdf", true);
  model.setFileChosen("one", "b.pdf", true);
  EXPECT_EQ(model.values().value("one"), QJsonValue(QJsonArray{QJsonObject{{"name", "b.pdf"}, {"content", "b.pdf"}}}));
  // The malformed string counts as no files chosen. After a and b are added and a is switched off,
  // b alone is left.
  model.setFileChosen("many", "a.pdf", true);
  model.setFileChosen("many", "b.pdf", true);
  model.setFileChosen("many", "a.pdf", false);
  EXPECT_EQ(model.values().value("many"), QJsonValue(QJsonArray{QJsonObject{{"name", "b.pdf"}, {"content", "b.pdf"}}}));
  // A row model passes on the file service of its parent, so file fields inside rows work too.
  // That holds here even for a field name the form does not have.
  EXPECT_EQ(model.rowModel("x", 0)->files(), &files);

  // The fake records the address before it fails, so one upload is counted although no attachment
  // is added and the list still has two.
  files.failWith = "Upload mislukt";
  model.uploadFile(QUrl::fromLocalFile("/tmp/c.pdf"));
  EXPECT_EQ(files.uploads.size(), 1);
  EXPECT_EQ(files.error(), "Upload mislukt");
  EXPECT_EQ(model.attachmentsFor("many").size(), 2);
}

TEST(FormFieldsModel, SignaturesDecodeStrictlyAndClearingRemovesTheAnswer) {
  FormFieldsModel model;
  withFields(model, {R"({"name":"s","type":"signature"})"});
  // Nine bytes that begin like a PNG but are no picture. They come back unchanged, so the model
  // stores and returns signatures without decoding them as an image. The length is given
  // explicitly to fix which bytes are taken.
  const QByteArray png("\x89PNG fake", 9);
  model.setSignature("s", png);
  EXPECT_EQ(model.values().value("s").toString(), "data:image/png;base64," + QString::fromLatin1(png.toBase64()));
  EXPECT_EQ(model.signatureBytes("s"), png);
  // Bare base64 without the data address prefix is read as well, although setSignature writes the
  // prefix.
  model.setValues(QJsonObject{{"s", QString::fromLatin1(png.toBase64())}});
  EXPECT_EQ(model.signatureBytes("s"), png);
  // Decoding is strict: one character outside the base64 alphabet, or a newline after otherwise
  // good text, gives empty bytes and not a partial result.
  model.setValues(json(R"({"s":"data:image/png;base64,not base64!"})"));
  EXPECT_TRUE(model.signatureBytes("s").isEmpty());
  model.setValues(QJsonObject{{"s", "data:image/png;base64," + QString::fromLatin1(png.toBase64()) + "\n"}});
  EXPECT_TRUE(model.signatureBytes("s").isEmpty());
  model.setSignature("s", {});
  EXPECT_FALSE(model.values().contains("s"));
}

TEST(SurveyFormModel, AFailedEvaluationSaysWhyAndKeepsTheAnswersAndFieldsShown) {
  NativeSurveyEngine::Options options;
  // No stored language, so the engine evaluates in "nl".
  options.storedLanguage = [] { return std::optional<QString>(); };
  SurveyFormModel form(options);
  const QJsonObject good = json(R"({"surveyJson":{"elements":[{"type":"text","name":"a","isRequired":true},
                                                              {"type":"text","name":"b"}]}})");
  form.load(good, json(R"({"b":"kept"})"));
  ASSERT_TRUE(form.error().isEmpty()) << form.errorDetail().toStdString();
  // The required field "a" has no answer yet. The form loads without an error all the same: an
  // incomplete form is not a failed evaluation.
  EXPECT_FALSE(form.valid());
  // The evaluation runs within the call, as the result is read on the next line without waiting
  // for events.
  form.form()->setText("a", "Ada");  // an edit evaluates again
  EXPECT_TRUE(form.valid());
  EXPECT_EQ(form.result().submission, json(R"({"a":"Ada","b":"kept"})"));

  // The engine offers no modules, so the call in visibleIf fails and takes the whole evaluation
  // with it. The raw string needs its own delimiter x because the expression ends in a bracket and
  // a quote, which would close a plain raw string early.
  const QJsonObject hostile = json(R"x({"surveyJson":{"elements":[{"type":"text","name":"a"},
                                       {"type":"text","name":"b","visibleIf":"require('child_process')"}]}})x");
  form.load(hostile, form.answers());
  EXPECT_EQ(form.error(), "Het bestand is niet beschikbaar.");
  EXPECT_TRUE(form.errorDetail().contains("require('child_process')")) << form.errorDetail().toStdString();
  // The form was valid a moment ago. A failure must withdraw that, or answers could be submitted
  // on the strength of an earlier evaluation, while the fields and answers stay on screen.
  EXPECT_FALSE(form.valid());
  EXPECT_EQ(form.answers(), json(R"({"a":"Ada","b":"kept"})"));
  EXPECT_EQ(form.form()->fieldNames(), (QStringList{"a", "b"}));

  // The same answers with a working definition clear the error and make the form valid again, so
  // nothing was lost in between.
  form.load(good, form.answers());
  EXPECT_TRUE(form.error().isEmpty());
  EXPECT_TRUE(form.valid());
}

TEST(FormFieldsModel, APictureWithoutAnImageFieldChangesNothing) {
  corvane::testing::TempDir temp;
  QImage plain(10, 10, QImage::Format_RGB32);
  plain.fill(Qt::red);
  const QString path = QString::fromStdString((temp.path() / "p.png").string());
  plain.save(path, "PNG");
  FormFieldsModel model;
  withFields(model, {R"({"name":"photo","type":"image"})"});
  // The file is a good picture, but beginImageImport was not called, so there is no field to store
  // it in. The import then leaves the answers empty.
  model.importImage(QUrl::fromLocalFile(path));
  EXPECT_TRUE(model.values().isEmpty());
}

// Holds one image field and a folder for the files to import. The tests call beginImageImport
// themselves.
class ImageImport : public ::testing::Test {
 protected:
  // JPG is written at quality 95 and other formats at their default, which is what -1 means. The
  // format is compared as a std::string so that the text is compared and not the pointer.
  QUrl write(const char* name, const QImage& image, const char* format) {
    const QString path = QString::fromStdString((temp.path() / name).string());
    EXPECT_TRUE(image.save(path, format, format == std::string("JPG") ? 95 : -1));
    return QUrl::fromLocalFile(path);
  }
  // The file is closed when the QFile goes out of scope on return, so its bytes are on disk before
  // the import reads them.
  QUrl writeBytes(const char* name, const QByteArray& bytes) {
    const QString path = QString::fromStdString((temp.path() / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(path);
  }
  // Decodes the stored answer and checks on the way that the PNG keeps to the byte limit. The 22
  // skipped characters are the length of the prefix tested just above.
  QSize storedSize() const {
    const QString stored = model.values().value("photo").toString();
    EXPECT_TRUE(stored.startsWith("data:image/png;base64,"));
    const QByteArray png = QByteArray::fromBase64(stored.mid(22).toLatin1());
    EXPECT_LE(png.size(), FormFieldsModel::kMaxImagePngBytes);
    return QImage::fromData(png, "PNG").size();
  }
  // The fixed seed gives the same pixels on each run, so the step at which the import settles does
  // not vary. The mask makes each pixel opaque.
  static QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size.width(); ++x) line[x] = random() | 0xff000000u;
    }
    return image;
  }
  void SetUp() override { withFields(model, {R"({"name":"photo","type":"image"})"}); }

  corvane::testing::TempDir temp;
  FormFieldsModel model;
};

TEST_F(ImageImport, SmallPicturesKeepTheirSizeAndLargeOnesWalkDownTheLadder) {
  QImage plain(200, 100, QImage::Format_RGB32);
  plain.fill(QColor("#2463eb"));
  model.beginImageImport("photo");
  model.importImage(write("small.png", plain, "PNG"));
  EXPECT_EQ(storedSize(), QSize(200, 100));
  EXPECT_TRUE(model.imageError().isEmpty());

  // The longest side is brought to 1024 and the other follows: 3000 x 1024 / 4000 = 768. The field
  // chosen for the first import still applies, so no new beginImageImport is needed.
  QImage large(4000, 3000, QImage::Format_RGB32);
  large.fill(QColor("#f5b400"));
  model.importImage(write("large.jpg", large, "JPG"));
  EXPECT_EQ(storedSize(), QSize(1024, 768));

  // Noise compresses badly: only a small rung fits under the limit.
  model.importImage(write("noise.png", noise({1600, 1200}), "PNG"));
  // The exact size is left open because it depends on how well the noise compresses. The
  // proportions must still be 4:3, so width times 3 equals height times 4, as with 512 by 384.
  const QSize size = storedSize();
  EXPECT_LT(size.width(), 1024);
  EXPECT_EQ(size.width() * 3, size.height() * 4);
}

TEST_F(ImageImport, FailuresKeepTheEarlierPictureAndSaySo) {
  QImage plain(50, 50, QImage::Format_RGB32);
  plain.fill(Qt::red);
  model.beginImageImport("photo");
  model.importImage(write("ok.png", plain, "PNG"));
  // The earlier picture, which must still be the answer after each failure below.
  const QJsonValue kept = model.values().value("photo");

  const auto expectFailure = [&](const QUrl& file, const QString& message) {
    SCOPED_TRACE(file.toString().toStdString());
    model.importImage(file);
    EXPECT_EQ(model.imageError(), message);
    EXPECT_EQ(model.values().value("photo"), kept);
  };
  expectFailure(writeBytes("text.png", "just some text"), "Het bestand is niet beschikbaar.");
  expectFailure(QUrl::fromLocalFile(QString::fromStdString((temp.path() / "missing.png").string())),
                "Het bestand is niet beschikbaar.");
  // One byte over the limit gives the message about size, before the content matters. The bytes
  // are zeros, so the file is no picture either, which the next case shows once the size passes.
  QByteArray huge = QByteArray(FormFieldsModel::kMaxImageFileBytes + 1, '\0');
  expectFailure(writeBytes("huge.png", huge), "Het bestand is te groot.");
  // Exactly at the limit passes the size check (and then is no picture).
  huge.chop(1);
  expectFailure(writeBytes("limit.png", huge), "Het bestand is niet beschikbaar.");
  // An SVG (under any name) that draws a picture of this computer in would
  // carry it into the form: refused like a file that is no picture.
  const std::string secret = (temp.path() / "ok.png").string();
  const QByteArray hostile = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"50\">"
                                        "<image href=\"") +
                             QByteArray::fromStdString(secret) + "\" width=\"50\" height=\"50\"/></svg>";
  expectFailure(writeBytes("drawing.svg", hostile), "Het bestand is niet beschikbaar.");
  // The same bytes under a picture's name: the content decides, not the ending.
  expectFailure(writeBytes("drawing.png", hostile), "Het bestand is niet beschikbaar.");
  // An empty address with a message reports a failure of the picker itself, and its text is shown
  // as given.
  model.importImage({}, "De kiezer faalde");
  EXPECT_EQ(model.imageError(), "De kiezer faalde");

  // The next successful import clears the message.
  model.importImage(write("again.png", plain, "PNG"));
  EXPECT_TRUE(model.imageError().isEmpty());
}

}  // namespace
}  // namespace corvane::forms
