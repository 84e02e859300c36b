#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace corvane::forms::fixtures {

// A JSON object written in a test as text; text that does not parse fails
// the test with the parser's reason.
inline QJsonObject json(const char* text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text << ": " << error.errorString().toStdString();
  return document.object();
}

}  // namespace corvane::forms::fixtures
