/*
 * Puts the compile threshold into the process environment as decimal text, unless one is already
 * set.
 */
#include "shell/script_engine_tuning.h"

#include <QByteArray>
#include <QtGlobal>

namespace corvane::app {

void tuneScriptEngine() {
  if (!qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD")) {
    qputenv("QV4_JIT_CALL_THRESHOLD", QByteArray::number(kScriptCompileCalls));
  }
}

}  // namespace corvane::app
