#pragma once

#include <QStringList>
#include <QUrl>

#include "rendering/url_opener.h"

namespace corvane::rendering::fixture {

// Records each address it is asked to open, as the user would read it.
class RecordingLinkOpener : public UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url.toString()); }
  QStringList opened;
};

}  // namespace corvane::rendering::fixture
