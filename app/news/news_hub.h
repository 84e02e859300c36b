#pragma once

#include "news/news_model.h"
#include "ui/model_hub.h"

namespace corvane::news {

// How the news screen makes its model (QML singleton "News" of
// Corvane.News).
class NewsHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static NewsHub& shared();
};

}  // namespace corvane::news
