#include "ui/interface_locale.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace corvane::app {
namespace {

// Every screen writes a day with the full year and a moment as that day
// with its time, in the interface language: one rule for all.
TEST(InterfaceLocaleTest, DaysAndMomentsHaveOneFormInEachLanguage) {
  const QDateTime when(QDate(2027, 1, 1), QTime(1, 6));
  for (const char* language : {"nl", "en", "de", "fr"}) {
    SCOPED_TRACE(language);
    const QLocale locale = interfaceLocale(language);
    const QString day = dayText(when.date(), locale);
    // The month's short name is the locale's own (with or without a dot).
    EXPECT_TRUE(day.startsWith(QStringLiteral("1 "))) << day.toStdString();
    EXPECT_TRUE(day.endsWith(QStringLiteral(" 2027"))) << day.toStdString();
    EXPECT_EQ(day, locale.toString(when.date(), QStringLiteral("d MMM yyyy")));
    EXPECT_EQ(momentText(when, locale), day + QStringLiteral(" ") + locale.toString(when.time(), QLocale::ShortFormat));
    EXPECT_TRUE(momentText(when, locale).contains(QStringLiteral("1:06"))) << momentText(when, locale).toStdString();
  }
}

}  // namespace
}  // namespace corvane::app
