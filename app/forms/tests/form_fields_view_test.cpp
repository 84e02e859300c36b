// The form renderer offscreen on the real engine: every field kind edited
// through its view writes the answer its kind stores, the form is evaluated
// again after each edit, and the answers come back as JSON.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include "corvane/testing/temp_dir.h"
#include "forms/form_fields_model.h"
#include "forms/qml_registration.h"
#include "forms/tests/fake_file_service.h"
#include "forms/tests/forms_test_support.h"
#include "testing/view_harness.h"

namespace corvane::forms {
namespace {

using fixtures::json;

// Drives the form's views with simulated clicks and keys and reads the outcome from the form's
// answers. A test loads survey elements through the engine, shows the resulting fields in an
// offscreen window, then finds items by object name and acts on them. An edit travels from the
// view to the field model, the form evaluates again, and the refreshed fields return to the same
// window. Helpers let events settle after input, because the views may not have followed yet.
// Characters are sent one key at a time, with a newline as the Return key.
void typeText(QWindow* window, const QString& text) {
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(window, Qt::Key_Return);
    } else {
      QTest::keyClick(window, c.toLatin1());
    }
  }
}

// Wraps a JSON array of elements into the definition the engine expects. Text that does not parse
// gives an empty array, and so a form without fields.
QJsonObject definition(const char* elements) {
  return QJsonObject{{"surveyJson", QJsonObject{{"elements", QJsonDocument::fromJson(elements).array()}}},
                     {"nativeSurveyMode", "n8n"}};
}

// Returns the path of a two-coloured picture: blue, with the upper left quarter yellow. The
// painter is ended before saving so that it has finished with the image.
QString writePicture(const std::filesystem::path& folder, const char* name, QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor("#2463eb"));
  painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), QColor("#f5b400"));
  painter.end();
  const QString path = QString::fromStdString((folder / name).string());
  image.save(path, format);
  return path;
}

// The order of the members matters. The harness is declared after the form and destroyed before
// it, so the views go away while the models they show still exist. The collector comes first and
// so outlives the window it watches.
class FormFieldsViewTest : public ::testing::Test {
 protected:
  // Evaluates first and builds the window second, so the views start with finished fields. The QML
  // types are registered on the harness's engine before the page that needs them is loaded. A
  // failed ASSERT in here leaves this helper and not the calling test.
  void load(const char* elements, const QJsonObject& answers = {}) {
    form.load(definition(elements), answers, {}, QStringLiteral("nl"));
    ASSERT_TRUE(form.error().isEmpty()) << form.errorDetail().toStdString();
    harness = std::make_unique<app::testing::ViewHarness>();
    registerFormsQml(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Forms/FormFields.qml"),
                            {{"form", QVariant::fromValue(static_cast<QObject*>(form.form()))}}, {760, 900}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    harness->settle(100);
  }

  // Finds visible items only, so a null result means either that the item does not exist or that
  // it is hidden. The tests use it both ways, and use the null case to show that something is not
  // offered.
  QQuickItem* item(const QString& name) const {
    return app::testing::findItemBelow(harness->window()->contentItem(),
                                       [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }

  // Mouse events are sent to the window, so the point is converted from the item's own coordinates
  // to those of the scene.
  QPoint centre(QQuickItem* target) const {
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
  }

  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre(target));
    harness->settle(30);
  }

  // The click gives the entry focus, as keys go to the window and from there to the focused item.
  // Existing text is kept and added to.
  void type(const QString& name, const QString& text) {
    click(name);
    typeText(harness->window(), text);
    harness->settle(30);
  }

  // Sends keys to whatever has focus, so a slider has to be clicked first.
  void keys(Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) QTest::keyClick(harness->window(), key);
    harness->settle(30);
  }

  // A missing answer comes back as an undefined value, which differs from an empty string or
  // false.
  QJsonValue answer(const char* name) const { return form.answers().value(QLatin1String(name)); }

  // Our views' warnings; a picture that cannot be loaded is one only where
  // a test shows a broken address on purpose.
  void expectNoViewFaults(const QString& expected = {}) const {
    QStringList unexpected;
    for (const QString& w : warnings.warnings().filter("qrc:/")) {
      if (expected.isEmpty() || !w.contains(expected)) unexpected.append(w);
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join("\n").toStdString();
  }

  app::testing::WarningCollector warnings;
  SurveyFormModel form;
  std::unique_ptr<app::testing::ViewHarness> harness;
  corvane::testing::TempDir temp;
};

TEST_F(FormFieldsViewTest, TextAndChoiceKindsWriteTheirAnswers) {
  // "locked" can be used while consent is false, which ties one field to another. "name" and
  // "year" are required, so the form stays invalid until both are answered.
  load(R"([
    {"type":"text","name":"name","title":"Naam","isRequired":true},
    {"type":"comment","name":"notes","title":"Toelichting"},
    {"type":"boolean","name":"consent","title":"Ik ga akkoord"},
    {"type":"checkbox","name":"topics","title":"Onderwerpen","choices":["a",{"value":"b","text":"Bee"},"c"],
     "showOtherItem":true},
    {"type":"checkbox","name":"locked","title":"Vast","choices":["x"],"enableIf":"{consent} = false"},
    {"type":"imagepicker","name":"animal","title":"Dier","choices":["cat","dog"]},
    {"type":"dropdown","name":"year","title":"Leerjaar","choices":["1","2","3"],"isRequired":true},
    {"type":"text","name":"age","title":"Leeftijd","description":"In jaren",
     "validators":[{"type":"numeric","minValue":4}]}])",
       json(R"({"age":5})"));
  // A stored number shows as text; the read-only switch is off limits.
  EXPECT_EQ(item("formText_age")->property("text").toString(), "5");
  EXPECT_NE(item("formDescription_age"), nullptr);
  EXPECT_EQ(item("formDescription_name"), nullptr);
  // Neither required field has an answer at this point.
  EXPECT_FALSE(form.valid());

  type("formText_name", "Ada");
  EXPECT_EQ(answer("name"), QJsonValue("Ada"));
  type("formComment_notes", "Twee\nregels");
  EXPECT_EQ(answer("notes"), QJsonValue("Twee\nregels"));
  // The click lands to the right of the short text, so the x goes after the 5. The unusable text
  // is stored as typed and reported as an error, not refused or restored to 5.
  type("formText_age", "x");  // "5x": no number any more
  EXPECT_EQ(answer("age"), QJsonValue("5x"));
  ASSERT_NE(item("formError_age"), nullptr);
  EXPECT_EQ(item("formError_age")->property("text").toString(), "Vul een getal in.");
  // The entry keeps its text and focus while the form is evaluated again.
  EXPECT_TRUE(item("formText_age")->hasActiveFocus());

  // Turning consent on makes the expression on "locked" false, and its choice is disabled after
  // the new evaluation. The second click stores false and keeps the key, which enables the choice
  // again.
  click("formBoolean_consent");
  EXPECT_EQ(answer("consent"), QJsonValue(true));
  QQuickItem* locked = item("formChoice_locked_0");
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(locked->isEnabled());
  click("formBoolean_consent");
  EXPECT_EQ(answer("consent"), QJsonValue(false));
  EXPECT_TRUE(item("formChoice_locked_0")->isEnabled());

  // The second choice has the value "b" and the text "Bee". The view shows the text and the answer
  // stores the value.
  click("formChoice_topics_1");
  EXPECT_EQ(item("formChoice_topics_1")->property("text").toString(), "Bee");
  // The add button is off while the entry is empty. The leading spaces typed next do not reach the
  // answer.
  EXPECT_FALSE(item("formCustomChoiceAdd_topics")->isEnabled());
  type("formCustomChoice_topics", "  Eigen idee");
  EXPECT_TRUE(item("formCustomChoiceAdd_topics")->isEnabled());
  click("formCustomChoiceAdd_topics");
  // The typed choice joins the switched-on choice in the same list, and the entry is emptied for
  // the next one.
  EXPECT_EQ(answer("topics"), QJsonValue(QJsonArray{"b", "Eigen idee"}));
  EXPECT_EQ(item("formCustomChoice_topics")->property("text").toString(), "");

  // This picker takes one choice, so the answer is a string and the second click replaces the
  // first.
  click("formChoice_animal_0");
  EXPECT_EQ(answer("animal"), QJsonValue("cat"));
  click("formChoice_animal_1");
  EXPECT_EQ(answer("animal"), QJsonValue("dog"));
  EXPECT_FALSE(item("formChoice_animal_0")->property("checked").toBool());

  // The menu: "—" first, then the choices.
  QQuickItem* picker = item("formDropdown_year");
  EXPECT_EQ(picker->property("displayText").toString(), QString::fromUtf8("\u2014"));
  click("formDropdown_year");
  // The menu's entries have no object name to look for, so the entry is found by its kind and
  // text. Visibility matters too, since the menu must be open for the click to work.
  QQuickItem* entry = app::testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* i) {
    return i->inherits("QQuickItemDelegate") && i->property("text").toString() == "2" && i->isVisible();
  });
  ASSERT_NE(entry, nullptr);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre(entry));
  harness->settle(50);
  EXPECT_EQ(answer("year"), QJsonValue("2"));
  // Typing nothing comes down to a click, which must not change the answer.
  type("formText_age", QString());  // leaves the answer as typed
  click("formText_age");
  // Removes the x again. The answer becomes the text "5" and not the number 5 it started as, since
  // a text field writes strings; the numeric check accepts it.
  QTest::keyClick(harness->window(), Qt::Key_Backspace);
  EXPECT_EQ(answer("age"), QJsonValue("5"));
  harness->screenshot("form-text-and-choices");

  // The whole set of answers. "locked" is absent because it was never switched, while consent is
  // present as false.
  EXPECT_EQ(form.answers(), json(R"({"name":"Ada","notes":"Twee\nregels","age":"5","consent":false,
                                     "topics":["b","Eigen idee"],"animal":"dog","year":"2"})"));
  EXPECT_TRUE(form.valid());
  expectNoViewFaults();
}

TEST_F(FormFieldsViewTest, TheDateSheetPicksADayAndCancelKeepsTheAnswer) {
  load(R"([{"type":"text","inputType":"date","name":"start","title":"Begindatum"},
           {"type":"text","inputType":"date","name":"end","title":"Einddatum"}])",
       json(R"({"start":"2024-02-29"})"));
  EXPECT_EQ(item("formDateValue_start")->property("text").toString(), "2024-02-29");
  click("formDate_start");
  ASSERT_NE(item("formDateSheet"), nullptr);
  EXPECT_EQ(item("formDateTitle")->property("text").toString(), "Begindatum");
  // The month in a day's name counts from zero, so 2024_1_29 is 29 February 2024. The stored
  // answer decides which month the sheet opens on.
  ASSERT_NE(item("formDay_2024_1_29"), nullptr);
  click("formDay_2024_1_15");
  harness->screenshot("form-date");
  // Choosing a day marks it in the sheet; the answer is checked after the save, which also closes
  // the sheet.
  click("formDateSave");
  EXPECT_EQ(answer("start"), QJsonValue("2024-02-15"));
  EXPECT_EQ(item("formDateSheet"), nullptr);

  // The second field: its own title, cancel writes nothing.
  click("formDate_end");
  EXPECT_EQ(item("formDateTitle")->property("text").toString(), "Einddatum");
  click("formDatePreviousMonth");
  click("formDateCancel");
  EXPECT_FALSE(form.answers().contains("end"));
  // A field without an answer opens on today. The month turned back before the cancel is
  // forgotten, or this save would store a day in the month before.
  click("formDate_end");
  click("formDateSave");
  EXPECT_EQ(answer("end"), QJsonValue(QDate::currentDate().toString("yyyy-MM-dd")));
  EXPECT_EQ(answer("start"), QJsonValue("2024-02-15"));
  expectNoViewFaults();
}

TEST_F(FormFieldsViewTest, PicturesSignaturesFilesAndInformation) {
  FakeFileService files;
  files.attachments = {{"1", "REPORT.PDF", "application/pdf"},
                       {"2", "photo.png", "image/png"},
                       {"3", "letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}};
  // Set before loading, so the file field is shown with its switches from the start.
  form.form()->setFiles(&files);
  const QString picture = writePicture(temp.path(), "map.png", {200, 100}, "PNG");
  // The address of the picture is filled in for %1. The bytes are kept in a variable because load
  // takes a pointer into them.
  const QByteArray elements = QStringLiteral(R"([
    {"type":"html","name":"intro","html":"<p>Vul het formulier <b>rustig</b> in.</p>"},
    {"type":"image","name":"map","title":"Plattegrond","imageLink":"%1"},
    {"type":"image","name":"broken","imageLink":"file:///nowhere/missing.png"},
    {"type":"file","name":"photo","nativeType":"image","title":"Foto"},
    {"type":"signaturepad","name":"sign","title":"Handtekening"},
    {"type":"file","name":"docs","title":"Bijlagen","acceptedTypes":".pdf, image/*","isRequired":true}])")
                                 .arg(QUrl::fromLocalFile(picture).toString())
                                 .toUtf8();
  load(elements.constData());
  // The markup is removed and the words are left as plain text.
  EXPECT_EQ(item("formInformation_intro")->property("text").toString(), "Vul het formulier rustig in.");
  // Pictures may take a while to load or fail, so both outcomes are waited for, with five seconds
  // as the limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("formIllustrationError_broken") != nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("formIllustration_map") != nullptr; }, 5000));

  // A picture: the add button opens the importer, whose outcome is stored.
  click("formImageAdd_photo");
  EXPECT_TRUE(form.form()->choosingImage());
  // The outcome of the picker is handed to the model directly, so no file dialog takes part. The
  // file does not exist: the error shows, nothing is stored, and there is no picture to offer a
  // remove button for.
  form.form()->importImage(QUrl::fromLocalFile(QString::fromStdString((temp.path() / "nothing.png").string())));
  harness->settle(30);
  ASSERT_NE(item("formImageError"), nullptr);
  EXPECT_FALSE(form.answers().contains("photo"));
  EXPECT_EQ(item("formImageRemove_photo"), nullptr);
  // A new attempt after the failure. Its success also takes the earlier error off the screen.
  click("formImageAdd_photo");
  form.form()->importImage(QUrl::fromLocalFile(picture));
  harness->settle(30);
  EXPECT_EQ(item("formImageError"), nullptr);
  const QString stored = answer("photo").toString();
  ASSERT_TRUE(stored.startsWith("data:image/png;base64,"));
  EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(stored.mid(22).toLatin1()), "PNG").size(), QSize(200, 100));
  ASSERT_NE(item("formImageRemove_photo"), nullptr);

  // A signature: one stroke is stored as a PNG of the pad.
  QQuickItem* pad = item("formSignaturePad_sign");
  ASSERT_NE(pad, nullptr);
  const QPointF origin = pad->mapToScene(QPointF(20, 30));
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, origin.toPoint());
  // A zigzag from (20,30): the points are 15 apart and every other one lies 40 lower, so (35,70),
  // (50,30) and so on to (170,30), where the button is released.
  for (int i = 1; i <= 10; ++i) {
    QTest::mouseMove(harness->window(), (origin + QPointF(i * 15, (i % 2) * 40)).toPoint());
  }
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, (origin + QPointF(150, 0)).toPoint());
  harness->settle(30);
  const QString signature = answer("sign").toString();
  ASSERT_TRUE(signature.startsWith("data:image/png;base64,"));
  const QImage signed_ = QImage::fromData(QByteArray::fromBase64(signature.mid(22).toLatin1()), "PNG");
  // The stored picture has the size of the pad, so a point on the pad is the same point in the
  // picture. The pixel where the stroke began must therefore no longer be white.
  EXPECT_EQ(signed_.size(), QSize(static_cast<int>(pad->width()), static_cast<int>(pad->height())));
  EXPECT_NE(signed_.pixelColor(20, 30), QColor(Qt::white));

  // Files: only the accepted attachments; one at a time.
  EXPECT_EQ(item("formFile_docs_0")->property("text").toString(), "REPORT.PDF");
  EXPECT_EQ(item("formFile_docs_1")->property("text").toString(), "photo.png");
  EXPECT_EQ(item("formFile_docs_2"), nullptr);
  // Choosing the second file drops the first.
  click("formFile_docs_0");
  click("formFile_docs_1");
  EXPECT_EQ(answer("docs"), QJsonValue(QJsonArray{QJsonObject{{"name", "photo.png"}, {"content", "photo.png"}}}));
  // The fake's list is changed directly, without an upload, so the signal has to be sent by hand
  // for the view to follow. The new file gets index 2 because the refused document takes no place
  // in the list.
  files.attachments.append({"4", "scan.pdf", "application/pdf"});
  Q_EMIT files.selectedChanged();
  harness->settle(30);
  EXPECT_EQ(item("formFile_docs_2")->property("text").toString(), "scan.pdf");
  harness->screenshot("form-pictures-signature-files");

  // Removing the picture or clearing the signature takes the key out of the answers and does not
  // leave an empty string.
  click("formImageRemove_photo");
  EXPECT_FALSE(form.answers().contains("photo"));
  click("formSignatureClear_sign");
  EXPECT_FALSE(form.answers().contains("sign"));
  EXPECT_TRUE(form.fileNames().isEmpty());
  // The broken illustration was given on purpose, so its warning is expected here and no other is.
  expectNoViewFaults("Cannot open: file:///nowhere/missing.png");
}

TEST_F(FormFieldsViewTest, ACommentGrowsFromThreeToTwelveLines) {
  QStringList lines;
  for (int i = 1; i <= 20; ++i) lines.append(QString::number(i));
  // One answer has a single line and the other has twenty, which puts them below the minimum and
  // above the maximum height.
  load(R"([{"type":"comment","name":"short"},{"type":"comment","name":"long"}])",
       QJsonObject{{"short", "one line"}, {"long", lines.join("\n")}});
  // Fields as a runtime may hand them: the renderer compares kinds exactly.
  QList<NativeTemplateField> fields = form.form()->fields();
  fields.append(NativeTemplateField::fromJson(QJsonObject{{"name", "odd"}, {"type", "Comment"}}));
  // The list is set on the model directly and so passes by the engine, which lets a kind with a
  // capital reach the renderer.
  form.form()->setFields(fields);
  harness->settle(50);
  // Takes the padding off the height and divides by the height of a line, so the result is in
  // lines whatever the font. The small tolerance used below allows for rounding.
  const auto linesShown = [&](const char* name) {
    QQuickItem* entry = item(QString("formComment_") + name);
    const qreal padding = entry->property("topPadding").toReal() + entry->property("bottomPadding").toReal();
    return (entry->height() - padding) / entry->property("lineHeight").toReal();
  };
  EXPECT_NEAR(linesShown("short"), 3, 0.01);
  EXPECT_NEAR(linesShown("long"), 12, 0.01);
  EXPECT_EQ(item("formComment_odd"), nullptr);  // the kind is compared exactly
  EXPECT_NE(item("formText_odd"), nullptr);
  expectNoViewFaults();
}

// The fixture hands over no service unless a test does so. The field then has no upload button,
// but its description still shows.
TEST_F(FormFieldsViewTest, WithoutAFileServiceAFileFieldShowsOnlyItsLines) {
  load(R"([{"type":"file","name":"docs","description":"Niet in deze oefening"}])");
  EXPECT_EQ(item("formFileUpload_docs"), nullptr);
  EXPECT_NE(item("formDescription_docs"), nullptr);
  expectNoViewFaults();
}

TEST_F(FormFieldsViewTest, SlidersAndRanking) {
  load(R"([{"type":"slider","name":"level","title":"Niveau","min":0,"max":10},
           {"type":"slider","name":"span","title":"Bereik","min":0,"max":10,"sliderType":"range"},
           {"type":"ranking","name":"order","title":"Volgorde","choices":[{"value":"a","text":"Alpha"},"b","c"]}])");
  // Without an answer a single slider shows no text and no clear button, while a range shows its
  // bounds, 0 and 10.
  EXPECT_EQ(item("formSliderText_level")->property("text").toString(), "");
  EXPECT_EQ(item("formSliderClear_level"), nullptr);
  EXPECT_EQ(item("formSliderText_span")->property("text").toString(), QString::fromUtf8("0 \u2013 10"));

  QQuickItem* level = item("formSlider_level_0");
  // A press two pixels from the left edge puts the handle at 0 and gives it focus. Three steps of
  // 1 to the right then make 3.
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, level->mapToScene(QPointF(2, level->height() / 2)).toPoint());
  keys(Qt::Key_Right, 3);
  EXPECT_EQ(answer("level"), QJsonValue(3.0));
  EXPECT_EQ(item("formSliderText_level")->property("text").toString(), "3");

  // The upper slider to 4, then the lower past it to 6: a sorted pair.
  QQuickItem* upper = item("formSlider_span_1");
  // The press at the right end puts the handle at 10, and six steps to the left bring it to 4. The
  // lower end was not touched and is stored as 0.
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, upper->mapToScene(QPointF(upper->width() - 2, upper->height() / 2)).toPoint());
  keys(Qt::Key_Left, 6);
  EXPECT_EQ(answer("span"), QJsonValue(QJsonArray{0.0, 4.0}));
  // One press on the lower slider's track at 6.
  QQuickItem* lower = item("formSlider_span_0");
  // The handle travels within the padding, so the point is measured along the available width: 0.6
  // of a track from 0 to 10 is 6. The pair (6, 4) that results is stored as [4,6].
  const qreal left = lower->property("leftPadding").toReal();
  const qreal track = lower->property("availableWidth").toReal();
  QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                    lower->mapToScene(QPointF(left + track * 0.6, lower->height() / 2)).toPoint());
  harness->settle(30);
  EXPECT_EQ(answer("span"), QJsonValue(QJsonArray{4.0, 6.0})) << QJsonDocument(form.answers()).toJson().toStdString();
  EXPECT_EQ(item("formSliderText_span")->property("text").toString(), QString::fromUtf8("4 \u2013 6"));

  // The ranking follows the order of adding, so "b" comes before "a". The line shows the place and
  // the choice's text, "2. Alpha", where the answer holds the value "a".
  click("formRankAdd_order_b");
  click("formRankAdd_order_a");
  EXPECT_EQ(answer("order"), QJsonValue(QJsonArray{"b", "a"}));
  EXPECT_EQ(item("formRanked_order_1")->property("text").toString(), "2. Alpha");
  // The first entry cannot go up and the last cannot go down, and a ranked choice is no longer
  // offered for adding.
  EXPECT_FALSE(item("formRankUp_order_0")->isEnabled());
  EXPECT_FALSE(item("formRankDown_order_1")->isEnabled());
  EXPECT_EQ(item("formRankAdd_order_a"), nullptr);
  click("formRankUp_order_1");
  EXPECT_EQ(answer("order"), QJsonValue(QJsonArray{"a", "b"}));
  // Adding "c" makes a, b, c. Removing the entry at index 0 then leaves b and c.
  click("formRankAdd_order_c");
  click("formRankRemove_order_0");
  EXPECT_EQ(answer("order"), QJsonValue(QJsonArray{"b", "c"}));
  harness->screenshot("form-sliders-and-ranking");

  // Clearing takes the key out, so the slider counts as unanswered again and its clear button goes
  // too.
  click("formSliderClear_level");
  EXPECT_FALSE(form.answers().contains("level"));
  EXPECT_EQ(item("formSliderClear_level"), nullptr);
  EXPECT_EQ(form.answers(), json(R"({"span":[4,6],"order":["b","c"]})"));
  expectNoViewFaults();
}

TEST_F(FormFieldsViewTest, ObjectsAndRowsNestTheirAnswers) {
  // The two texts of "address" are stored together in one object. Each row of "kids" has a second
  // question that appears once that row's name is filled in.
  load(R"([{"type":"multipletext","name":"address","title":"Adres","items":[{"name":"street","title":"Straat"},
                                                                          {"name":"city","title":"Plaats"}]},
           {"type":"paneldynamic","name":"kids","title":"Kinderen","minPanelCount":1,"maxPanelCount":2,
            "templateElements":[{"type":"text","name":"kid","title":"Naam"},
                                {"type":"boolean","name":"lunch","title":"Overblijven",
                                 "visibleIf":"{panel.kid} notempty"}]}])");
  type("formText_street", "Dorpsstraat 1");
  EXPECT_EQ(answer("address"), QJsonValue(json(R"({"street":"Dorpsstraat 1"})")));

  // A minimum of one row does not create one: the list starts empty, and the first click stores
  // one empty object.
  EXPECT_EQ(item("formRow_kids_0"), nullptr);
  click("formRowAdd_kids");
  EXPECT_EQ(answer("kids"), QJsonValue(QJsonArray{QJsonObject()}));
  EXPECT_FALSE(item("formRowRemove_kids_0")->isEnabled());  // at the minimum of one row
  click("formRowAdd_kids");
  EXPECT_FALSE(item("formRowAdd_kids")->isEnabled());  // at the maximum of two
  // The nested forms' models belong to the form, not to the script engine.
  harness->engine().collectGarbage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  harness->settle(30);
  QQuickItem* second = item("formRow_kids_1");
  ASSERT_NE(second, nullptr);
  // Both rows contain an entry with this name, so the search starts inside the second row. A
  // search of the whole window could find the one in the first.
  QQuickItem* kid = app::testing::findItemBelow(second, [](QQuickItem* i) { return i->objectName() == "formText_kid"; });
  ASSERT_NE(kid, nullptr);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre(kid));
  typeText(harness->window(), "Ada");
  harness->settle(50);
  // The text went into the second row, and the first is still an empty object.
  EXPECT_EQ(answer("kids"), QJsonValue(QJsonDocument::fromJson(R"([{},{"kid":"Ada"}])").array()));
  // The row's own definition shows its second question now.
  QQuickItem* lunch = app::testing::findItemBelow(item("formRow_kids_1"), [](QQuickItem* i) {
    return i->objectName() == "formBoolean_lunch" && i->isVisible();
  });
  ASSERT_NE(lunch, nullptr);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre(lunch));
  harness->settle(30);
  harness->screenshot("form-objects-and-rows");
  // Removing the first row moves the second into its place with both of its answers, so "Ada" and
  // the lunch switch are not lost or mixed with the removed row.
  click("formRowRemove_kids_0");
  EXPECT_EQ(form.answers(), json(R"({"address":{"street":"Dorpsstraat 1"},"kids":[{"kid":"Ada","lunch":true}]})"));
  expectNoViewFaults();
}

}  // namespace
}  // namespace corvane::forms
