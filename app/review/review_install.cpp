/*
 * Fills the review's services from the signed-in window, creates the service as a child of the
 * workspace and publishes it in the shared hub. Run ends are forwarded as its runEnded signal, and
 * the returned handle's callback withdraws it.
 */
#include "review/review_install.h"

#include <QPointer>

#include "corvane/files/trash.h"
#include "corvane/foundation/l10n.h"
#include "review/review_hub.h"

namespace corvane::review {

workspace::AreaInstall installReview(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  ChangesModel::Services reviewServices;
  reviewServices.store = &services.runtime->store();
  reviewServices.active = services.activeRuns;
  reviewServices.trash = [](const std::filesystem::path& path) { files::FreedesktopTrash().trashItem(path); };
  reviewServices.account = {services.context.uid, services.context.tenant.tenant, "production"};
  reviewServices.submit = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](
                              const std::string& prompt, const std::string& chatId, std::function<void(bool)> done) {
    // The workspace may be gone by the time a prompt is sent; the caller then still gets its
    // answer, as a refusal.
    if (!workspace) return done(false);
    workspace->submit(prompt, chatId, {}, std::move(done));
  };
  reviewServices.texts = [l10n = services.l10n](std::string_view key, const foundation::TextParams& params) {
    return l10n->text(key, params);
  };
  auto* reviews = new ChangeReviewService(std::move(reviewServices), services.workspace);
  if (services.whenRunEnds) {
    services.whenRunEnds(reviews, [reviews](const QString& chatId) { Q_EMIT reviews->runEnded(chatId); });
  }
  ReviewHub::shared().setService(reviews);
  return std::make_unique<workspace::AreaHandle>([reviews = QPointer<ChangeReviewService>(reviews)] {
    // Clears the hub only while it still holds this service, so one published later stays in
    // place.
    if (!reviews.isNull() && ReviewHub::shared().service() == reviews.data()) ReviewHub::shared().setService(nullptr);
  });
}

}  // namespace corvane::review
