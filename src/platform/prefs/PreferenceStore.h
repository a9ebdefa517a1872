#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PreferenceBatch;

// Durable key-value store for user choices and saves, one SQLite database per profile directory.
//
// A key holds one value of one kind, text or 32-bit int; writing either kind replaces whatever the key
// held. Reads never convert between kinds: GetString of an int key and GetInt of a text key (even "42")
// return the fallback. Keys and values are UTF-8 text of any length and must not contain NUL.
//
// Every write is its own transaction and is on disk before the call returns, so a crash or kill at any
// moment leaves each key with either its old or its new value. Write(batch) is one transaction for
// all its keys: a record of several keys is then either all old or all new. Several stores, in one process or
// many, may share a profile; a write waits a short while for another writer before it fails.
//
// Every method throws std::runtime_error, carrying SQLite's message, when the database fails. Calls are
// serialized internally, so one store may be shared between threads.
class PreferenceStore {
 public:
  // Opens "<profileDirectory>/prefs.sqlite3", creating the directory and the database when missing.
  explicit PreferenceStore(const std::filesystem::path& profileDirectory);
  ~PreferenceStore();

  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // $XDG_DATA_HOME/quellan/profile, or ~/.local/share/quellan/profile when that is unset or relative.
  static std::filesystem::path DefaultProfileDirectory();

  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int32_t value);
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Every value of the batch in one transaction; on a failure none of them is written.
  void Write(const PreferenceBatch& batch);

  // The database file, "<profileDirectory>/prefs.sqlite3".
  const std::filesystem::path& Path() const;

 private:
  sqlite3_stmt* Prepare(const char* sql);
  // Binds and runs the upsert for one value; false when SQLite fails. The caller holds the mutex.
  bool Upsert(std::string_view key, std::string_view text);
  bool Upsert(std::string_view key, int32_t value);
  void Close() noexcept;

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* exists_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace platform
