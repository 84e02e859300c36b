/*
 * Keeps one hub for the whole process, made on first use.
 */
#include "projects/projects_hub.h"

namespace corvane::projects {

ProjectsHub& ProjectsHub::shared() {
  static ProjectsHub hub;
  return hub;
}

}  // namespace corvane::projects
