#pragma once

class QQmlEngine;

namespace corvane::app {

// Every tooltip of an engine's views shows its text as written: the one
// tooltip an engine shares among all its views (the attached ToolTip,
// made the first time any tooltip shows) draws plain text, so a name a
// user or a model gave (a file, a chat, an assistant, a server) never turns
// into markup. Nothing is made before a tooltip shows; calling it again for
// the same engine changes nothing. GUI thread.
void showToolTipsAsPlainText(QQmlEngine& engine);

}  // namespace corvane::app
