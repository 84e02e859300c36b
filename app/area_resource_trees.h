#pragma once

namespace corvane::app {

// Takes the areas' own resource trees out of Qt's list, leaving the
// executable's one tree of the same files, so a resource path is looked up
// in one tree instead of in each area's. Call at the start of `main`,
// before anything reads a resource (defined in a source the build writes:
// app/CMakeLists.txt).
void useOneResourceTree();

}  // namespace corvane::app
