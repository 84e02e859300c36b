// The document database's listeners: which watches a commit (or another
// process's change) concerns, what each is handed, and their registration.

#include "local_document_database.h"

namespace corvane::backend::local {

namespace {

std::function<void()> errorDelivery(std::shared_ptr<Notifier::Subscription> subscription,
                                    std::shared_ptr<const ListenErrorHandler> onError, const BackendError& error) {
  return [subscription = std::move(subscription), onError = std::move(onError), error] {
    if (onError && *onError) subscription->deliver([&] { (*onError)(error); });
  };
}

}  // namespace

void LocalDocumentDatabase::notifyLocked(const std::vector<DocumentPath>* changed) {
  // Commits of other processes are not listed: every watch is looked at.
  if (refreshLocked() || externalChanges_ != externalChangesNotified_) {
    externalChangesNotified_ = externalChanges_;
    changed = nullptr;
  }
  if (changed && changed->empty()) return;
  // Every watch is read at the state just refreshed, and the deliveries of
  // this commit reach the notifier in one post.
  std::vector<std::function<void()>> deliveries;
  std::vector<std::uint64_t> failed;
  for (auto& [id, watch] : documentWatches_) {
    if (changed && std::find(changed->begin(), changed->end(), watch.path) == changed->end()) continue;
    std::optional<DocumentSnapshot> read;
    try {
      const CachedDocument& doc = readRefreshedLocked(watch.path);
      read = doc.data ? DocumentSnapshot{watch.path, doc.data, doc.createTime, doc.updateTime}
                      : DocumentSnapshot{watch.path, std::nullopt, std::nullopt, std::nullopt};
    } catch (const BackendError& error) {
      // A listener that fails is told once and hears nothing more.
      failed.push_back(id);
      deliveries.emplace_back(errorDelivery(watch.subscription, watch.onError, error));
      continue;
    }
    DocumentSnapshot snapshot = std::move(*read);
    if (watch.lastDelivered && *watch.lastDelivered == snapshot) continue;
    watch.lastDelivered = snapshot;
    deliveries.emplace_back([subscription = watch.subscription, callback = watch.onSnapshot,
                             snapshot = std::move(snapshot)] { subscription->deliver([&] { (*callback)(snapshot); }); });
  }
  std::set<CollectionPath> collections;
  if (changed)
    for (const auto& path : *changed) collections.insert(path.parent());
  // Listeners of one query share its last result and get the same new one:
  // the two are compared, the changes listed and the delivered snapshot
  // made once for each pair, not once per listener. (The pair is held, so
  // that an address seen here always names the same result.)
  struct SharedDelivery {
    std::shared_ptr<const QuerySnapshot> before;
    std::shared_ptr<const QuerySnapshot> after;
    bool equal = false;
    std::shared_ptr<const QuerySnapshot> delivered;
  };
  std::map<std::pair<const QuerySnapshot*, const QuerySnapshot*>, SharedDelivery> shared;
  const auto sharedFor = [&shared](const std::shared_ptr<const QuerySnapshot>& before,
                                   const std::shared_ptr<const QuerySnapshot>& after) -> SharedDelivery& {
    auto [entry, made] = shared.try_emplace({before.get(), after.get()});
    if (made) entry->second = SharedDelivery{before, after, before && *before == *after, nullptr};
    return entry->second;
  };
  for (auto& [id, watch] : queryWatches_) {
    if (changed && !(watch.query.isCollectionGroup()
                         ? std::any_of(changed->begin(), changed->end(),
                                       [&watched = watch.query](const DocumentPath& p) { return watched.inCollection(p); })
                         : collections.contains(watch.query.collection())))
      continue;
    std::shared_ptr<const QuerySnapshot> snapshot;
    try {
      // Listeners often share a query (several views of one list): the
      // query cache runs each distinct query once.
      snapshot = queryRefreshedLocked(watch.query, true);
    } catch (const BackendError& error) {
      failed.push_back(id);
      deliveries.emplace_back(errorDelivery(watch.subscription, watch.onError, error));
      continue;
    }
    if (watch.lastDelivered == snapshot) continue;
    SharedDelivery& pair = sharedFor(watch.lastDelivered, snapshot);
    if (pair.equal) continue;
    if (!pair.delivered) {
      auto made = std::make_shared<QuerySnapshot>(*snapshot);
      made->changes = documentChanges(watch.lastDelivered.get(), *snapshot);
      pair.delivered = std::move(made);
    }
    std::shared_ptr<const QuerySnapshot> delivered = pair.delivered;
    watch.lastDelivered = snapshot;
    deliveries.emplace_back([subscription = watch.subscription, callback = watch.onSnapshot, delivered] {
      subscription->deliver([&] { (*callback)(*delivered); });
    });
  }
  for (const auto id : failed) {
    documentWatches_.erase(id);
    queryWatches_.erase(id);
  }
  notifier_.post(std::move(deliveries));
}

void LocalDocumentDatabase::checkExternalChanges() {
  std::lock_guard lock(mutex_);
  if (documentWatches_.empty() && queryWatches_.empty()) return;
  try {
    refreshLocked();
    if (externalChanges_ == externalChangesNotified_) return;
    notifyLocked(nullptr);
  } catch (const BackendError&) {
    // The file is busy or gone for a moment: the next tick looks again.
  }
}

ListenerRegistration LocalDocumentDatabase::makeRegistration(std::uint64_t id,
                                                             std::shared_ptr<Notifier::Subscription> subscription) {
  std::weak_ptr<Anchor> anchor = anchor_;
  return ListenerRegistration([anchor, id, subscription] {
    if (auto alive = anchor.lock()) {
      std::lock_guard lock(alive->mutex);
      if (alive->database) alive->database->removeWatch(id);
    }
    subscription->cancel();
  });
}

ListenerRegistration LocalDocumentDatabase::listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                                           ListenErrorHandler onError) {
  auto subscription = std::make_shared<Notifier::Subscription>();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextWatchId_++;
    std::optional<DocumentSnapshot> read;
    try {
      read = snapshotLocked(path);
    } catch (const BackendError& error) {
      // Told to the error handler, as a later failure would be.
      notifier_.post(errorDelivery(subscription, std::make_shared<const ListenErrorHandler>(std::move(onError)), error));
      return makeRegistration(id, std::move(subscription));
    }
    DocumentSnapshot first = std::move(*read);
    auto& watch =
        documentWatches_
            .emplace(id, DocumentWatch{path, std::make_shared<const DocumentListener>(std::move(onSnapshot)),
                                       std::make_shared<const ListenErrorHandler>(std::move(onError)), subscription,
                                       first})
            .first->second;
    notifier_.post([subscription, callback = watch.onSnapshot, snapshot = std::move(first)] {
      subscription->deliver([&] { (*callback)(snapshot); });
    });
  }
  return makeRegistration(id, std::move(subscription));
}

ListenerRegistration LocalDocumentDatabase::listenQuery(const Query& query, QueryListener onSnapshot,
                                                        ListenErrorHandler onError) {
  auto subscription = std::make_shared<Notifier::Subscription>();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // Refuses a bad query before registering.
    auto first = queryLocked(query, true);
    id = nextWatchId_++;
    auto& watch =
        queryWatches_
            .emplace(id, QueryWatch{query, std::make_shared<const QueryListener>(std::move(onSnapshot)),
                                    std::make_shared<const ListenErrorHandler>(std::move(onError)), subscription,
                                    first})
            .first->second;
    auto delivered = std::make_shared<QuerySnapshot>(*first);
    delivered->changes = documentChanges(nullptr, *first);
    notifier_.post([subscription, callback = watch.onSnapshot, delivered] {
      subscription->deliver([&] { (*callback)(*delivered); });
    });
  }
  return makeRegistration(id, std::move(subscription));
}

void LocalDocumentDatabase::removeWatch(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  documentWatches_.erase(id);
  queryWatches_.erase(id);
}

}  // namespace corvane::backend::local
