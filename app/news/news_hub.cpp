/*
 * Holds the one process-wide hub, built on the first call.
 */
#include "news/news_hub.h"

namespace corvane::news {

NewsHub& NewsHub::shared() {
  static NewsHub hub;
  return hub;
}

}  // namespace corvane::news
