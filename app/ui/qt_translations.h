#pragma once

#include <memory>
#include <string>

class QTranslator;

namespace corvane::app {

// Qt's own texts (the buttons and labels of its file and folder dialogs,
// its standard buttons) in the interface language: the "qt_<language>"
// catalogue of the Qt installation, installed on the application. A
// language Qt has no catalogue for leaves Qt's English. One per
// application; GUI thread.
class QtTranslations {
 public:
  QtTranslations();
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Replaces the installed catalogue by the one of `language` ("nl", "de",
  // ...). True when one was found and installed.
  bool use(const std::string& language);

 private:
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace corvane::app
