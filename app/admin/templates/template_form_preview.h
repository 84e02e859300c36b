#pragma once

#include <functional>
#include <memory>

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "admin/shell/admin_screen_state.h"
#include "corvane/core/json_value.h"

namespace corvane::forms {
class FormFieldsModel;
class NativeSurveyEngine;
}  // namespace corvane::forms

namespace corvane::app::admin {

// The form of a template as a user would fill it in, before it is saved:
// the editor's working copy run through the form engine, its answers kept
// only here. The engine is made on the first evaluation and kept; a failed
// evaluation shows its message (`error`) above the last form that worked.
class TemplateFormPreview final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QObject* form READ form CONSTANT)

 public:
  using EngineFactory = std::function<std::unique_ptr<forms::NativeSurveyEngine>()>;
  explicit TemplateFormPreview(const core::JSONValue& entry, QObject* parent = nullptr, EngineFactory makeEngine = {});
  ~TemplateFormPreview() override;

  QString title() const { return title_; }
  QString error() const override { return error_; }
  QObject* form() const;
  forms::FormFieldsModel& fields() const { return *fields_; }
  const QJsonObject& values() const { return values_; }
  int evaluations() const { return evaluations_; }

 private:
  void evaluate();

  QJsonObject definition_;
  QString title_;
  QString error_;
  QJsonObject values_;
  EngineFactory makeEngine_;
  std::unique_ptr<forms::NativeSurveyEngine> engine_;
  std::unique_ptr<forms::FormFieldsModel> fields_;
  int evaluations_ = 0;
};

}  // namespace corvane::app::admin
