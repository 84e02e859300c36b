#include "ui/plain_tool_tips.h"

#include <QByteArray>
#include <QEvent>
#include <QQmlEngine>
#include <QVariant>

namespace corvane::app {

namespace {

constexpr const char* kWatchName = "corvanePlainToolTips";
constexpr int kPlainText = 0;  // Text.PlainText

// The shared tooltip is kept by Qt as a dynamic property of its engine;
// this sets its text's format as it is stored there (the property is set
// once, right after the tooltip is made and before it first shows).
class PlainToolTipWatch final : public QObject {
 public:
  explicit PlainToolTipWatch(QQmlEngine& engine) : QObject(&engine), engine_(engine) {
    setObjectName(QLatin1String(kWatchName));
    engine.installEventFilter(this);
    for (const QByteArray& name : engine.dynamicPropertyNames()) follow(name);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &engine_ && event->type() == QEvent::DynamicPropertyChange)
      follow(static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName());
    return false;
  }

 private:
  void follow(const QByteArray& name) const {
    const QVariant value = engine_.property(name.constData());
    if (!value.canConvert<QObject*>()) return;
    QObject* tip = value.value<QObject*>();
    if (tip == nullptr || !tip->inherits("QQuickToolTip")) return;
    auto* text = tip->property("contentItem").value<QObject*>();
    if (text != nullptr && text->property("textFormat").isValid()) text->setProperty("textFormat", kPlainText);
  }

  QQmlEngine& engine_;
};

}  // namespace

void showToolTipsAsPlainText(QQmlEngine& engine) {
  if (engine.findChild<QObject*>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly) != nullptr) return;
  new PlainToolTipWatch(engine);  // the engine owns it
}

}  // namespace corvane::app
