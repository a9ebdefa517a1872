#include "platform/prefs/PreferenceStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/prefs/PreferenceBatch.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";
// Rides out another process's commits (each an fsync or two); a writer stuck longer shows up as an error.
constexpr int kBusyTimeoutMs = 2000;

[[noreturn]] void Fail(sqlite3* db, std::string_view what, const fs::path& path) {
  std::string message = "PreferenceStore: ";
  message.append(what).append(" '").append(path.string()).append("': ");
  message.append(db != nullptr ? sqlite3_errmsg(db) : "out of memory");
  throw std::runtime_error(message);
}

// Resetting right after use ends the read transaction (so checkpoints are not held back) and clearing the
// bindings drops the pointers into the caller's buffers.
void ResetStatement(sqlite3_stmt* statement) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

using StatementLease = std::unique_ptr<sqlite3_stmt, decltype(&ResetStatement)>;

StatementLease Lease(sqlite3_stmt* statement) { return StatementLease(statement, &ResetStatement); }

// An empty string_view may have a null data pointer, which SQLite would bind as NULL instead of "".
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

fs::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  throw std::runtime_error("PreferenceStore: cannot find the home directory (HOME is not set)");
}

}  // namespace

PreferenceStore::PreferenceStore(const std::filesystem::path& profileDirectory)
    : path_(profileDirectory / kFileName) {
  std::error_code error;
  fs::create_directories(profileDirectory, error);
  if (error) {
    throw std::runtime_error("PreferenceStore: cannot create profile directory '" +
                             profileDirectory.string() + "': " + error.message());
  }

  // SQLite here treats names starting with "file:" as URIs; an absolute path never does.
  const std::string fileName = fs::absolute(path_).string();
  try {
    if (sqlite3_open_v2(
            fileName.c_str(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
            nullptr) != SQLITE_OK) {
      Fail(db_, "cannot open", path_);
    }
    // Set before anything else touches the file: switching to WAL and creating the table take locks too.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // The first statement is where a file that is not a database gets noticed. While another process
    // switches a new file to WAL, this reports busy at once without consulting the busy handler, so retry
    // for as long as the handler would have waited.
    sqlite3_stmt* journal = Prepare("PRAGMA journal_mode = WAL");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int step = sqlite3_step(journal);
    while ((step & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
      sqlite3_reset(journal);
      sqlite3_sleep(1);
      step = sqlite3_step(journal);
    }
    const auto* modeText = step == SQLITE_ROW ? sqlite3_column_text(journal, 0) : nullptr;
    const std::string mode = modeText != nullptr ? reinterpret_cast<const char*>(modeText) : "";
    sqlite3_finalize(journal);
    if (step != SQLITE_ROW) {
      Fail(db_, "cannot open", path_);
    }
    if (mode != "wal") {
      throw std::runtime_error("PreferenceStore: cannot use write-ahead logging for '" + path_.string() +
                               "' (journal mode stays " + mode + ")");
    }

    // NORMAL syncs the log only at checkpoints: a write that returned survives a kill or crash of the
    // program, each write stays whole, and the frame that saves never waits for the disk (a sync per
    // commit cost a host up to 100 ms a save round). Power loss may take the last few seconds' writes.
    // STRICT with ANY keeps each value exactly as bound: text "42" stays text, an int stays an int.
    constexpr const char* kSetup =
        "PRAGMA synchronous = NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, "
        "WITHOUT ROWID;";
    if (sqlite3_exec(db_, kSetup, nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db_, "cannot open", path_);
    }

    upsert_ = Prepare(
        "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    select_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
    exists_ = Prepare("SELECT 1 FROM prefs WHERE key = ?1");
    delete_ = Prepare("DELETE FROM prefs WHERE key = ?1");
    deleteAll_ = Prepare("DELETE FROM prefs");
    // IMMEDIATE takes the write lock at the start, so a batch waits for another writer (busy
    // timeout) instead of failing halfway when its first write finds the database locked.
    begin_ = Prepare("BEGIN IMMEDIATE");
    commit_ = Prepare("COMMIT");
    rollback_ = Prepare("ROLLBACK");
  } catch (...) {
    Close();
    throw;
  }
}

PreferenceStore::~PreferenceStore() { Close(); }

std::filesystem::path PreferenceStore::DefaultProfileDirectory() {
  fs::path dataHome;
  // Relative values are invalid by the XDG rules and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
    dataHome = xdg;
  } else {
    dataHome = HomeDirectory() / ".local" / "share";
  }
  return dataHome / "quellan" / "profile";
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (!Upsert(key, value)) Fail(db_, "cannot write to", path_);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
  std::lock_guard lock(mutex_);
  StatementLease statement = Lease(select_);
  if (BindText(select_, 1, key) != SQLITE_OK) {
    Fail(db_, "cannot read from", path_);
  }
  const int step = sqlite3_step(select_);
  if (step == SQLITE_DONE) {
    return std::string(fallback);
  }
  if (step != SQLITE_ROW) {
    Fail(db_, "cannot read from", path_);
  }
  if (sqlite3_column_type(select_, 0) != SQLITE_TEXT) {
    return std::string(fallback);
  }
  // The size is asked for after the text, so it counts the UTF-8 bytes just returned.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
  const int size = sqlite3_column_bytes(select_, 0);
  if (text == nullptr) {
    Fail(db_, "cannot read from", path_);
  }
  return std::string(text, static_cast<size_t>(size));
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
  std::lock_guard lock(mutex_);
  if (!Upsert(key, value)) Fail(db_, "cannot write to", path_);
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  std::lock_guard lock(mutex_);
  StatementLease statement = Lease(select_);
  if (BindText(select_, 1, key) != SQLITE_OK) {
    Fail(db_, "cannot read from", path_);
  }
  const int step = sqlite3_step(select_);
  if (step == SQLITE_DONE) {
    return fallback;
  }
  if (step != SQLITE_ROW) {
    Fail(db_, "cannot read from", path_);
  }
  if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) {
    return fallback;
  }
  // Only this store's SetInt writes here, but a file edited by hand may hold a wider integer.
  const sqlite3_int64 value = sqlite3_column_int64(select_, 0);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return fallback;
  }
  return static_cast<int32_t>(value);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  StatementLease statement = Lease(exists_);
  if (BindText(exists_, 1, key) != SQLITE_OK) {
    Fail(db_, "cannot read from", path_);
  }
  const int step = sqlite3_step(exists_);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    Fail(db_, "cannot read from", path_);
  }
  return step == SQLITE_ROW;
}

void PreferenceStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  StatementLease statement = Lease(delete_);
  if (BindText(delete_, 1, key) != SQLITE_OK || sqlite3_step(delete_) != SQLITE_DONE) {
    Fail(db_, "cannot delete from", path_);
  }
}

void PreferenceStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  StatementLease statement = Lease(deleteAll_);
  if (sqlite3_step(deleteAll_) != SQLITE_DONE) {
    Fail(db_, "cannot delete from", path_);
  }
}

void PreferenceStore::Write(const PreferenceBatch& batch) {
  std::lock_guard lock(mutex_);
  const auto run = [](sqlite3_stmt* statement) {
    StatementLease lease = Lease(statement);
    return sqlite3_step(statement) == SQLITE_DONE;
  };
  if (!run(begin_)) Fail(db_, "cannot write to", path_);
  bool written = true;
  for (const PreferenceBatch::Entry& entry : batch.Entries()) {
    written = std::visit([&](const auto& value) { return Upsert(entry.key, value); }, entry.value);
    if (!written) break;
  }
  if (written && run(commit_)) return;
  // The message is read before the rollback replaces it.
  std::string message = "PreferenceStore: cannot write to '" + path_.string() + "': " + sqlite3_errmsg(db_);
  run(rollback_);
  throw std::runtime_error(message);
}

bool PreferenceStore::Upsert(std::string_view key, std::string_view text) {
  StatementLease statement = Lease(upsert_);
  return BindText(upsert_, 1, key) == SQLITE_OK && BindText(upsert_, 2, text) == SQLITE_OK &&
         sqlite3_step(upsert_) == SQLITE_DONE;
}

bool PreferenceStore::Upsert(std::string_view key, int32_t value) {
  StatementLease statement = Lease(upsert_);
  return BindText(upsert_, 1, key) == SQLITE_OK && sqlite3_bind_int(upsert_, 2, value) == SQLITE_OK &&
         sqlite3_step(upsert_) == SQLITE_DONE;
}

const std::filesystem::path& PreferenceStore::Path() const { return path_; }

sqlite3_stmt* PreferenceStore::Prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    Fail(db_, "cannot open", path_);
  }
  return statement;
}

void PreferenceStore::Close() noexcept {
  for (sqlite3_stmt** statement :
       {&upsert_, &select_, &exists_, &delete_, &deleteAll_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  // Closing the last connection checkpoints the log into the database file.
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace platform
