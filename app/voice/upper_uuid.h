#pragma once

#include <string>

#include <QUuid>

namespace corvane::voice {

// A fresh random id in upper case without braces, as session and turn keys
// are written.
inline std::string upperUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace corvane::voice
