#pragma once

#include <string_view>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvane::app {

// The locale of the interface language ("native.language"; Dutch before the
// application has one), for every date, number and amount a view shows:
// never the system's locale. Ask for it each time a text is written, so a
// language switch writes the next texts in the new language; a model that
// keeps written texts writes them again on L10nBridge::languageChanged.
QLocale interfaceLocale();
// The locale of a language code of the interface ("nl", "de", "no").
QLocale interfaceLocale(std::string_view language);

// The one way every view writes a day ("1 jan. 2027") and a moment ("1 jan.
// 2027 01:06", the time in the locale's short form), in `locale`.
QString dayText(QDate day, const QLocale& locale);
QString dayText(QDate day);  // in interfaceLocale()
QString momentText(const QDateTime& when, const QLocale& locale);
QString momentText(const QDateTime& when);  // in interfaceLocale()

}  // namespace corvane::app
