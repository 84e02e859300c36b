#include "runtime_schema.h"

namespace corvane::agent::detail {

const std::string& runtimeSchemaV1() {
  static const std::string script = R"sql(
CREATE TABLE threads (
  thread_id TEXT PRIMARY KEY,
  chat_id TEXT NOT NULL,
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  expires_at INTEGER,
  last_accessed_at INTEGER NOT NULL
);
CREATE INDEX idx_threads_chat ON threads(chat_id, uid, locale, environment);
CREATE INDEX idx_threads_expiry ON threads(expires_at);
CREATE TABLE checkpoints (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  checkpoint_id TEXT NOT NULL,
  parent_id TEXT,
  created_at INTEGER NOT NULL,
  state BLOB NOT NULL,
  PRIMARY KEY (thread_id, checkpoint_id)
);
CREATE INDEX idx_checkpoints_latest ON checkpoints(thread_id, created_at);
CREATE TABLE checkpoint_pins (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  checkpoint_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (thread_id, checkpoint_id)
);
CREATE TABLE recoverable_runs (
  thread_id TEXT PRIMARY KEY REFERENCES threads(thread_id) ON DELETE CASCADE,
  message_id TEXT NOT NULL,
  status TEXT NOT NULL,
  baseline_checkpoint_id TEXT
);
CREATE TABLE run_instructions (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  message_id TEXT NOT NULL,
  content BLOB NOT NULL,
  applied INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE tool_receipts (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  message_id TEXT NOT NULL,
  call_id TEXT NOT NULL,
  fingerprint BLOB NOT NULL,
  state TEXT NOT NULL,
  kind TEXT NOT NULL,
  result BLOB,
  PRIMARY KEY (thread_id, message_id, call_id)
);
CREATE TABLE chat_images (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  hash TEXT NOT NULL,
  data BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (thread_id, hash)
);
CREATE TABLE file_changes (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  message_id TEXT NOT NULL,
  workspace TEXT NOT NULL,
  path TEXT NOT NULL,
  operation TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  before_text BLOB,
  after_text BLOB,
  preview_unavailable INTEGER NOT NULL DEFAULT 0,
  source_ids TEXT
);
CREATE INDEX idx_file_changes_thread ON file_changes(thread_id, created_at);
CREATE TABLE chat_goals (
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  chat_id TEXT NOT NULL,
  data BLOB NOT NULL,
  status TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (uid, locale, environment, chat_id)
);
CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  name BLOB NOT NULL,
  folders TEXT NOT NULL,
  primary_folder TEXT NOT NULL,
  instructions BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX idx_projects_scope ON projects(uid, locale, environment);
CREATE TABLE project_chats (
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  chat_id TEXT NOT NULL,
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  linked_at INTEGER NOT NULL,
  PRIMARY KEY (uid, locale, environment, chat_id)
);
CREATE TABLE created_files (
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  chat_id TEXT NOT NULL,
  path_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (uid, locale, environment, chat_id, path_hash)
);
CREATE TABLE command_workspace_settings (
  workspace TEXT PRIMARY KEY,
  mode TEXT NOT NULL,
  use_sandbox INTEGER NOT NULL,
  allow_network INTEGER NOT NULL,
  allow_package_installs INTEGER NOT NULL DEFAULT 0,
  trust_asked INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);
CREATE TABLE command_rules (
  id TEXT PRIMARY KEY,
  workspace TEXT NOT NULL,
  kind TEXT NOT NULL,
  tokens BLOB NOT NULL,
  tokens_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE(workspace, kind, tokens_hash)
);
CREATE TABLE allowed_roots (
  path TEXT PRIMARY KEY,
  approved_at INTEGER NOT NULL
);
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE local_chats (
  id TEXT NOT NULL,
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  data BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (uid, locale, environment, id)
);
CREATE INDEX idx_local_chats_recent ON local_chats(uid, locale, environment, updated_at);
CREATE TABLE local_chat_messages (
  id TEXT NOT NULL,
  chat_id TEXT NOT NULL,
  uid TEXT NOT NULL,
  locale TEXT NOT NULL,
  environment TEXT NOT NULL,
  data BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (uid, locale, environment, id)
);
CREATE INDEX idx_local_chat_messages_chat ON local_chat_messages(uid, locale, environment, chat_id, created_at);
CREATE TABLE offline_sessions (
  uid TEXT NOT NULL,
  auth_tenant TEXT NOT NULL,
  environment TEXT NOT NULL,
  data BLOB NOT NULL,
  verified_at INTEGER NOT NULL,
  PRIMARY KEY (uid, auth_tenant, environment)
);
CREATE TABLE drafts (
  key TEXT PRIMARY KEY,
  data BLOB NOT NULL,
  updated_at INTEGER NOT NULL
);
)sql";
  return script;
}

const std::string& runtimeQueryIndexes() {
  // pendingInstructions and the thread cascade; hasUnfinishedRun; the idle
  // sweep. Without them these reads scan whole tables as threads pile up.
  static const std::string script = R"sql(
CREATE INDEX IF NOT EXISTS idx_run_instructions_message ON run_instructions(thread_id, message_id, created_at);
CREATE INDEX IF NOT EXISTS idx_recoverable_runs_message ON recoverable_runs(message_id);
CREATE INDEX IF NOT EXISTS idx_threads_accessed ON threads(last_accessed_at);
)sql";
  return script;
}

const std::string& runtimeSchemaV2() {
  // The messages and virtual files of checkpoints, each stored once per
  // thread under an increasing key and named by the checkpoints that hold
  // it, so a step writes only what it added. A save's new items have
  // consecutive keys and are one row: one seal, one insert, and overflow
  // pages filled by the run's bytes, where each 2 KB item of its own filled
  // a page of its own besides its part in the table. A table with a rowid:
  // in a table without one (a b-tree of whole rows by key) a row holds at
  // most about 1 KB in place, and each seek past a row that overflows reads
  // all of its overflow pages to compare keys. The rows of the item-per-row
  // table of earlier files become runs of one, whose data is the item's
  // sealed text in either form.
  static const std::string script = R"sql(
CREATE TABLE IF NOT EXISTS checkpoint_items (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  item_key INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (thread_id, item_key)
) WITHOUT ROWID;
CREATE TABLE checkpoint_item_runs (
  thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,
  first_key INTEGER NOT NULL,
  last_key INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (thread_id, first_key)
);
INSERT INTO checkpoint_item_runs(thread_id, first_key, last_key, data)
  SELECT thread_id, item_key, item_key, data FROM checkpoint_items;
DROP TABLE checkpoint_items;
)sql";
  return script;
}

const std::string& runtimeSchemaV3() {
  // A save's new items are in its checkpoint row (first_key to last_key,
  // sealed as one run in `items`), so a save writes one row, as a save of
  // the whole state would: its table, its key and one index. first_key
  // also orders a thread's checkpoints: the keys of a thread only grow, so
  // the latest is the one of the highest key; a save that adds no item
  // takes a key of its own for it. When pruning deletes a checkpoint whose
  // items a kept one still names, they move to checkpoint_item_runs first.
  // The rows of earlier files keep their order as keys below every item
  // key (the latest -1), and their items stay where they are.
  static const std::string script = R"sql(
ALTER TABLE checkpoints ADD COLUMN first_key INTEGER;
ALTER TABLE checkpoints ADD COLUMN last_key INTEGER;
ALTER TABLE checkpoints ADD COLUMN items BLOB;
UPDATE checkpoints SET first_key = -ordered.n FROM (
  SELECT rowid AS r, ROW_NUMBER() OVER (PARTITION BY thread_id ORDER BY created_at DESC, rowid DESC) AS n
  FROM checkpoints) AS ordered
WHERE checkpoints.rowid = ordered.r;
DROP INDEX idx_checkpoints_latest;
CREATE UNIQUE INDEX idx_checkpoints_order ON checkpoints(thread_id, first_key);
)sql";
  return script;
}

}  // namespace corvane::agent::detail
