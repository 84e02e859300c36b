#pragma once

// The road tests' way into the real window on the embedded backend: the
// local account, the main window loaded in a harness, the sign-in through the
// session, and the local model chosen. Header-only: it names the shell,
// which only the road tests (not this folder's library) link.

#include <functional>
#include <memory>
#include <string>

#include <QSize>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_sign_in.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/view_harness.h"
#include "workspace/workspace_model.h"
#define emit  // the session headers use Qt's keyword; the road tests switch it off
#include "session/session_host.h"
#include "session/session_model.h"
#undef emit

namespace corvane::app::testing {

inline backend::LocalBackend& localBackendOf(CorvaneApplication& app) {
  return dynamic_cast<backend::LocalBackend&>(app.backend()->backend());
}

// Makes the account "Anna de Vries" (anna@example.org, "geheim123") on the
// application's embedded backend, signed out again, and returns its uid.
inline std::string createRoadAccount(CorvaneApplication& app) {
  backend::LocalBackend& local = localBackendOf(app);
  foundation::LocalSignIn signIn(local);
  signIn.seed();
  std::string uid = signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123");
  local.auth().signOut();
  return uid;
}

// Loads the main window of `app` into a new `harness` of `size`, signs the
// road account in through the session (unless the session kept from before
// a restart signed it in by itself) and chooses the first local model for
// new chats; `workspace` is then the window's workspace.
inline void signInThroughTheWindow(CorvaneApplication& app, std::unique_ptr<ViewHarness>& harness,
                                   workspace::WorkspaceModel*& workspace, QSize size = {1280, 900}) {
  harness = std::make_unique<ViewHarness>();
  registerQmlModules(harness->engine());
  ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                          {{"app", QVariant::fromValue(static_cast<QObject*>(&app))}}, size),
            nullptr)
      << harness->errors().join("\n").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.root().phase() != RootModel::Phase::launching; }, 10000));
  // A restored session is already signed in; the session ignores a second
  // sign-in over it (so the workspace the window holds stays).
  if (app.chatScreens() == nullptr) app.sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.chatScreens() != nullptr; }, 20000)) << app.root().phaseName().toStdString();
  workspace = qobject_cast<workspace::WorkspaceModel*>(app.workspaceObject());
  ASSERT_NE(workspace, nullptr);
  workspace->refreshLocalModels();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->localModels().empty(); }, 10000));
  workspace->setModelChoice(workspace->localModels().front(), std::nullopt);
  harness->settle(300);
}

}  // namespace corvane::app::testing
