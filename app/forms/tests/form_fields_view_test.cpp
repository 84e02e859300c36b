// The form renderer offscreen.
#include <gtest/gtest.h>

#include "forms/form_fields_model.h"
#include "forms/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::forms {
namespace {

TEST(FormFieldsView, Loads) {
  app::testing::ViewHarness harness;
  registerFormsQml(harness.engine());
  FormFieldsModel model;
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Forms/FormFields.qml"),
                         {{"form", QVariant::fromValue(static_cast<QObject*>(&model))}}),
            nullptr)
      << harness.errors().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::forms
