#pragma once

namespace corvane::app {

// How many calls a script function of the views makes before the script
// engine compiles it to machine code (Qt's own default is 3).
inline constexpr int kScriptCompileCalls = 25;

// Sets the script engine's options that are read from the environment when
// an engine is made (QV4_JIT_CALL_THRESHOLD): a value already in the
// environment is kept. Call it first thing in main, before any thread
// starts and before the first QML engine.
//
// The window's views run the few functions the QML compiler leaves to the
// interpreter a handful of times each while they are made: at Qt's default
// the engine compiled some two dozen of them before the signed-in window's
// first frame, each compile (and the change of the memory map that makes
// its code executable) costing more than the calls it would speed up. A
// function a long session keeps calling still reaches the threshold soon.
void tuneScriptEngine();

}  // namespace corvane::app
