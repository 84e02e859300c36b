/*
 * Swaps the translator that supplies Qt's own texts, keeping ownership here because installing one
 * on the application does not transfer it. The old catalogue is removed before the new one is
 * looked up, so after a failed load none of this object's remains installed.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace corvane::app {

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations() {
  if (translator_ && QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(translator_.get());
}

bool QtTranslations::use(const std::string& language) {
  if (translator_) {
    QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
  }
  // False here also covers English, whose texts Qt has built in.
  if (language.empty() || language == "en" || QCoreApplication::instance() == nullptr) return false;
  auto translator = std::make_unique<QTranslator>();
  // "qt_<language>" gathers Qt's modules (qtbase, qtdeclarative, ...).
  if (!translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
  return true;
}

}  // namespace corvane::app
