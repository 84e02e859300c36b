#pragma once

namespace corvane::app {

// Makes the drawing context that the windows and the web engine share, once,
// just before the first web view: the application does not make it at start,
// where it would cost every start the driver's set-up. Without OpenGL it
// stays uncreated and the engine draws in software. GUI thread only.
void prepareWebEngineContext();

}  // namespace corvane::app
