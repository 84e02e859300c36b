#pragma once

#include <functional>

#include <QObject>

#include "news/news_model.h"

namespace corvane::news {

// Where the news screen finds how to make its model (QML singleton "News"
// of Corvane.News). The application sets the maker with each signed-in
// workspace and clears it at sign-out; each news screen makes its own
// model on first appearance, which goes with the screen.
class NewsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<NewsModel*(QObject* parent)>;

  static NewsHub& shared();
  bool available() const { return static_cast<bool>(maker_); }
  void setMaker(Maker maker);

  // A new model for the signed-in user, owned by `parent` (the screen);
  // null while nobody is signed in.
  Q_INVOKABLE QObject* makeModel(QObject* parent);

 Q_SIGNALS:
  void availableChanged();

 private:
  Maker maker_;
};

}  // namespace corvane::news
