/*
 * Exercises a preference store kept in a file on disk: first inside one process, then its choice
 * of default directory, then with child processes that hit a file size limit, race each other or
 * get killed. Tests write through one store and read back through it or through another opened on
 * the same directory, which shows what reached the file. The process tests work in forked children
 * that report by exit code or pipe, while the parent waits and then opens the profile itself to
 * check the contents. No fork happens while the parent holds an open store.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/prefs/PreferenceStore.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary root. The profile directory below it is named but not created,
// so opening a store there also covers creating it.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quellan-prefs-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable string and is
    // read back as the root afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    profile_ = root_ / "profile";
  }

  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  fs::path profile_;
};

using PreferenceStoreProcessTest = PreferenceStoreTest;

// Not uniform, so a shifted or truncated copy does not compare equal.
std::string MegabyteOfText() {
  std::string text(1 << 20, ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    // Stays within the 95 printable ASCII characters from space to '~'. The i * 31 term repeats
    // after 95 characters, and i / 97 shifts that cycle by one every 97, so neighbouring stretches
    // differ.
    text[i] = static_cast<char>(' ' + (i * 31 + i / 97) % 95);
  }
  return text;
}

// The keys and values hold what careless quoting, text conversion or key comparison would damage:
// quotes, SQL fragments, line breaks, multi-byte UTF-8, an empty key, and names that differ just
// in case or a trailing space.
TEST_F(PreferenceStoreTest, RoundTripsTextExactly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quote'single", "it's 'quoted'"},
      {"quote\"double", "say \"hi\""},
      {"'; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --"},
      {"sep|a,b^c_d-e", "1|2,3^4_5-6"},
      {"line\nbreak", "one\ntwo\r\nthree\n"},
      {"tab\tkey", "\tindented\t"},
      {"ünïcødé 鍵 🎮", "värde 値 🎯"},
      {"empty.value", ""},
      {"", "under the empty key"},
      {"number.like", "42"},
      {"Volume", "upper"},
      {"volume", "lower"},
      {"volume ", "trailing space"},
      {"big", MegabyteOfText()},
  };
  PreferenceStore store(profile_);
  for (const auto& [key, value] : cases) {
    store.SetString(key, value);
  }
  // Read back only after every write, so keys that collide would show.
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetString(key, "<fallback>"), value) << key;
  }
}

TEST_F(PreferenceStoreTest, EmptyViewsWithoutStorageAreEmptyText) {
  PreferenceStore store(profile_);
  // A default string_view has a null data pointer and size 0. It must be stored as empty text
  // under the empty key, not as a missing value, or the read below would return the fallback.
  store.SetString(std::string_view{}, std::string_view{});
  EXPECT_TRUE(store.HasKey(""));
  EXPECT_EQ(store.GetString("", "<fallback>"), "");
}

TEST_F(PreferenceStoreTest, RoundTripsIntExtremes) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"minus.one", -1},
      {"zero", 0},
  };
  PreferenceStore store(profile_);
  for (const auto& [key, value] : cases) {
    store.SetInt(key, value);
  }
  for (const auto& [key, value] : cases) {
    // The fallback 12345 is not among the stored values, so a lost key cannot pass as a match.
    EXPECT_EQ(store.GetInt(key, 12345), value) << key;
  }
}

// Text "7" read as an int gives the fallback, not 7. Writing the other kind replaces the old entry
// instead of sitting beside it, which the failed reads of the former kind prove.
TEST_F(PreferenceStoreTest, KeyHoldsOneKindAndReadsDoNotConvert) {
  PreferenceStore store(profile_);
  store.SetString("setting", "7");
  EXPECT_EQ(store.GetInt("setting", -5), -5);

  store.SetInt("setting", 7);
  EXPECT_EQ(store.GetInt("setting", -5), 7);
  EXPECT_EQ(store.GetString("setting", "fallback"), "fallback");
  EXPECT_TRUE(store.HasKey("setting"));

  store.SetString("setting", "back to text");
  EXPECT_EQ(store.GetString("setting"), "back to text");
  EXPECT_EQ(store.GetInt("setting", -5), -5);
}

TEST_F(PreferenceStoreTest, MissingKeysGiveFallbacks) {
  PreferenceStore store(profile_);
  EXPECT_FALSE(store.HasKey("missing"));
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_EQ(store.GetString("missing", "default"), "default");
  EXPECT_EQ(store.GetInt("missing"), 0);
  EXPECT_EQ(store.GetInt("missing", 99), 99);
}

TEST_F(PreferenceStoreTest, DeleteKeyRemovesOnlyThatKey) {
  PreferenceStore store(profile_);
  store.SetString("a", "1");
  store.SetInt("b", 2);
  store.SetString("c", "3");

  store.DeleteKey("b");
  // Deleting a key that was never set must do nothing, and in particular not throw.
  store.DeleteKey("never.set");

  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_EQ(store.GetInt("b", -1), -1);
  EXPECT_EQ(store.GetString("a"), "1");
  EXPECT_EQ(store.GetString("c"), "3");
}

TEST_F(PreferenceStoreTest, DeleteAllEmptiesTheStoreDurably) {
  {
    PreferenceStore store(profile_);
    store.SetString("a", "1");
    store.SetInt("b", 2);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    store.SetString("after", "still writable");
  }
  // The first store has been destroyed by now, so these reads depend on what it left in the file.
  PreferenceStore reopened(profile_);
  EXPECT_FALSE(reopened.HasKey("a"));
  EXPECT_FALSE(reopened.HasKey("b"));
  EXPECT_EQ(reopened.GetString("after"), "still writable");
}

TEST_F(PreferenceStoreTest, NewStoreReadsWhatAnEarlierOneWrote) {
  const std::string big = MegabyteOfText();
  {
    PreferenceStore store(profile_);
    store.SetString("name", "first");
    store.SetString("name", "second");
    store.SetInt("fov", 90);
    store.SetString("save", big);
    store.SetString("gone", "x");
    store.DeleteKey("gone");
  }
  PreferenceStore store(profile_);
  EXPECT_EQ(store.GetString("name"), "second");
  EXPECT_EQ(store.GetInt("fov"), 90);
  EXPECT_EQ(store.GetString("save"), big);
  EXPECT_FALSE(store.HasKey("gone"));
}

// Both stores stay open throughout, so a value cached in one of them would show up here as a stale
// read.
TEST_F(PreferenceStoreTest, StoresOpenOnOneProfileSeeEachOthersWrites) {
  PreferenceStore first(profile_);
  PreferenceStore second(profile_);
  first.SetString("k", "from first");
  EXPECT_EQ(second.GetString("k"), "from first");
  second.SetInt("k", 3);
  EXPECT_EQ(first.GetInt("k"), 3);
  second.DeleteAll();
  EXPECT_FALSE(first.HasKey("k"));
}

TEST_F(PreferenceStoreTest, CreatesMissingDirectoriesAndReportsTheFile) {
  const fs::path nested = root_ / "a" / "b" / "profile";
  PreferenceStore store(nested);
  EXPECT_EQ(store.Path(), nested / "prefs.sqlite3");
  EXPECT_TRUE(fs::is_regular_file(store.Path()));
}

TEST_F(PreferenceStoreTest, OpenFailuresThrowNamingThePath) {
  const fs::path notADirectory = root_ / "plain-file";
  std::ofstream(notADirectory) << "x";
  const fs::path garbled = root_ / "garbled";
  fs::create_directories(garbled);
  std::ofstream(garbled / "prefs.sqlite3") << std::string(8192, 'z');

  // One path is a plain file where a directory is needed; the other is a directory whose database
  // file holds 8192 bytes of 'z'. Both must fail in the constructor, with a runtime_error whose
  // text contains the profile path.
  for (const fs::path& profile : {notADirectory, garbled}) {
    try {
      PreferenceStore store(profile);
      ADD_FAILURE() << "opened " << profile;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(profile.string()), std::string::npos) << error.what();
    }
  }
}

TEST_F(PreferenceStoreTest, ThreadsMayShareOneStore) {
  PreferenceStore store(profile_);
  constexpr int kThreads = 4;
  constexpr int kWritesPerThread = 40;
  std::vector<std::thread> threads;
  // One counter per thread, so the threads need no lock; they are read after the joins.
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads are still running.
    threads.emplace_back([&store, &mismatches, t] {
      const std::string key = "thread" + std::to_string(t);
      for (int i = 0; i < kWritesPerThread; ++i) {
        const std::string value = key + ":" + std::to_string(i);
        store.SetString(key, value);
        if (store.GetString(key) != value) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Each thread has its own key and writes in order, so the last value must remain: "thread0:39"
    // for thread 0.
    EXPECT_EQ(store.GetString("thread" + std::to_string(t)),
              "thread" + std::to_string(t) + ":" + std::to_string(kWritesPerThread - 1));
  }
}

// The environment belongs to the whole process, so the two variables are saved before each test
// and put back afterwards. An empty optional records a variable that was unset, which differs from
// one set to an empty string.
class PreferenceStoreDefaultDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      SetVariable(name.c_str(), value);
    }
  }

  static void SetVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PreferenceStoreDefaultDirectoryTest, FollowsXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> xdgDataHome;
    fs::path expected;
  };
  // An absolute XDG_DATA_HOME wins. Unset, empty and relative values all fall back to .local/share
  // under HOME.
  const std::vector<Case> cases = {
      {"/data/xdg", "/data/xdg/quellan/profile"},
      {std::nullopt, "/home/player/.local/share/quellan/profile"},
      {"", "/home/player/.local/share/quellan/profile"},
      {"relative/data", "/home/player/.local/share/quellan/profile"},
  };
  setenv("HOME", "/home/player", 1);
  for (const Case& c : cases) {
    SetVariable("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(PreferenceStore::DefaultProfileDirectory(), c.expected) << c.xdgDataHome.value_or("<unset>");
  }
}

TEST_F(PreferenceStoreDefaultDirectoryTest, WithoutHomeUsesTheAccountsHomeDirectory) {
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  // The account's real home is not known to the test, so just the shape of the result is checked:
  // absolute, with the usual ending.
  const fs::path directory = PreferenceStore::DefaultProfileDirectory();
  EXPECT_TRUE(directory.is_absolute()) << directory;
  EXPECT_TRUE(directory.string().ends_with("/.local/share/quellan/profile")) << directory;
}

// Child processes below only do their work and _exit with a code: no test machinery runs after fork().
constexpr int kChildOk = 0;
constexpr int kChildFailed = 1;
// The starting value of a child's exit code, so an exception that cuts the work short is reported
// as such and not as a failed check.
constexpr int kChildThrew = 2;

// Returns the exit code of a child that ran `work`, or -1 if it did not exit normally.
template <typename Work>
int RunInChild(Work work) {
  // Empties the stdio buffers first, so the child does not inherit a copy of output still waiting
  // to be written.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int code = kChildThrew;
    try {
      code = work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "child: %s\n", error.what());
    }
    // Ends the child here. Returning would let it run on into the rest of the test and its
    // TearDown, which deletes the directory the parent still uses.
    _exit(code);
  }
  int status = 0;
  // The pid < 0 test must come first: after a failed fork, waitpid(-1) would wait for any child at
  // all.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

TEST_F(PreferenceStoreProcessTest, FullDiskFailsTheWriteAndKeepsTheOldValue) {
  {
    PreferenceStore store(profile_);
    store.SetString("save", "old");
  }
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privilege. The earlier store is closed by then, as an SQLite
  // connection must not be carried across a fork.
  const int code = RunInChild([this] {
    PreferenceStore store(profile_);
    store.SetString("warm", "up");  // the log and its index exist before the limit
    signal(SIGXFSZ, SIG_IGN);       // so the write fails with EFBIG instead of killing the process
    // 256 KiB for both the soft and the hard limit, a quarter of the 1 MiB value written next.
    const rlimit limit{256 * 1024, 256 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return kChildFailed;
    }
    try {
      store.SetString("save", MegabyteOfText());
    } catch (const std::runtime_error& error) {
      return std::string(error.what()).empty() ? kChildFailed : kChildOk;
    }
    return kChildFailed;
  });
  ASSERT_EQ(code, kChildOk);

  PreferenceStore store(profile_);
  EXPECT_EQ(store.GetString("save"), "old");
  // The failed write must leave the file usable as well as readable.
  store.SetString("save", "new");
  EXPECT_EQ(store.GetString("save"), "new");
}

TEST_F(PreferenceStoreProcessTest, SeveralProcessesOpenAndWriteOneNewProfileAtOnce) {
  constexpr int kWriters = 4;
  constexpr int kWrites = 60;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A child has to drop its own copy of the write end, because read reports end of file only
      // once no process holds that end open.
      close(go[1]);
      char byte = 0;
      int code = kChildThrew;
      try {
        // Released together when the parent closes its end, so creating the database races as well.
        if (read(go[0], &byte, 1) == 0) {
          PreferenceStore store(profile_);
          for (int i = 0; i < kWrites; ++i) {
            store.SetInt("w" + std::to_string(w) + "." + std::to_string(i), i);
          }
          code = kChildOk;
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d: %s\n", w, error.what());
      }
      _exit(code);
    }
    // A failed fork is not asserted here, so the children already started are still released and
    // reaped; the size check after the waits catches it.
    if (pid > 0) {
      writers.push_back(pid);
    }
  }
  close(go[0]);
  close(go[1]);
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kChildOk) << "writer status " << status;
  }
  ASSERT_EQ(writers.size(), static_cast<size_t>(kWriters));

  PreferenceStore store(profile_);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      // The fallback -1 lies outside the written values 0 to 59, so a lost write cannot look like
      // a stored 0.
      EXPECT_EQ(store.GetInt("w" + std::to_string(w) + "." + std::to_string(i), -1), i);
    }
  }
}

// Kill test: a writer loops over iterations, each writing "k<i % kSlots>" = Pattern(i), then "n<i>" = i,
// then "next" = i + 1, resuming from "next" when restarted. After a SIGKILL at any moment the store must
// hold exactly the state of some prefix of those writes.
constexpr int kSlots = 50;

// "<i>" repeated to a length that depends on i: a torn, truncated or spliced value fails to parse back.
std::string Pattern(int iteration) {
  // For iteration 5 the length is 2048 + 1985 = 4033, which holds "<5>" 1344 times and then a lone
  // "<". Lengths run from 2048 to 6143.
  const std::string unit = "<" + std::to_string(iteration) + ">";
  const size_t length = 2048 + static_cast<size_t>(iteration) * 397 % 4096;
  std::string value;
  while (value.size() < length) {
    value += unit;
  }
  value.resize(length);
  return value;
}

// Takes the number at the front, rebuilds the whole text for it and compares, so damage anywhere
// in the value gives nullopt.
std::optional<int> ParsePattern(const std::string& value) {
  int iteration = -1;
  if (std::sscanf(value.c_str(), "<%d>", &iteration) != 1 || iteration < 0 || value != Pattern(iteration)) {
    return std::nullopt;
  }
  return iteration;
}

// Runs in the child: signals `ready` once `writesBeforeReady` writes have returned, then writes until killed.
[[noreturn]] void RunWriter(const fs::path& profile, int ready, int writesBeforeReady) {
  try {
    PreferenceStore store(profile);
    int writes = 0;
    const auto wrote = [&] {
      // The count equals the target just once, so a single byte is sent and the pipe is closed
      // once.
      if (++writes == writesBeforeReady) {
        if (write(ready, "r", 1) != 1) {
          _exit(kChildFailed);
        }
        close(ready);
      }
    };
    // An iteration cut off by a kill is run again from its first write, with the same keys and
    // values. "next" is written last, so a stored value of N means iterations 0 to N - 1 are
    // complete.
    for (int i = store.GetInt("next", 0);; ++i) {
      store.SetString("k" + std::to_string(i % kSlots), Pattern(i));
      wrote();
      store.SetInt("n" + std::to_string(i), i);
      wrote();
      store.SetInt("next", i + 1);
      wrote();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "writer: %s\n", error.what());
  }
  _exit(kChildThrew);
}

// Waits, bounded, for the writer's byte; false if it died or stalled first.
bool AwaitReady(int ready) {
  pollfd descriptor{ready, POLLIN, 0};
  char byte = 0;
  // poll also returns 1 when the writer dies and its end closes; read then returns 0 and the
  // result is false. This relies on the parent having closed its own copy of the write end.
  return poll(&descriptor, 1, 20000) == 1 && read(ready, &byte, 1) == 1;
}

TEST_F(PreferenceStoreProcessTest, KilledWriterNeverLeavesATornOrLostValue) {
  constexpr int kRounds = 30;
  int previousNext = 0;
  int previousCount = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // At least one whole iteration per round, and the kill lands at a different step of one each time.
    const int writesBeforeReady = 3 + (round * 7) % 20;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      RunWriter(profile_, ready[1], writesBeforeReady);
    }
    close(ready[1]);
    const bool wasReady = AwaitReady(ready[0]);
    close(ready[0]);
    // The kill would otherwise land at the start of the next write every time; spinning a varying while
    // first moves it across the steps of a write and its fsync.
    [[maybe_unused]] volatile int sink = 0;
    // Runs from 0 to 900000 turns depending on the round; the volatile store keeps the compiler
    // from removing the loop.
    for (int spin = 0; spin < (round % 10) * 100000; ++spin) {
      sink = spin;
    }
    // Sent even if the writer was not ready, so a stalled one is ended and reaped before an
    // assertion can leave the test.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(wasReady) << "writer made no progress, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "writer ended early, status " << status;

    // Opens what the killed writer left behind. It lives inside the loop body, so it is closed
    // again before the next fork.
    PreferenceStore store(profile_);
    const int next = store.GetInt("next", 0);
    ASSERT_GT(next, previousNext) << "committed iterations went backward or made no progress";
    int count = store.HasKey("next") ? 1 : 0;

    // Every finished iteration is there; the one in flight may have written its int already.
    for (int i = 0; i < next; ++i) {
      ASSERT_EQ(store.GetInt("n" + std::to_string(i), -1), i) << "iteration " << i;
    }
    count += next;
    if (store.HasKey("n" + std::to_string(next))) {
      EXPECT_EQ(store.GetInt("n" + std::to_string(next), -1), next);
      ++count;
    }
    // The in-flight iteration may have written its own "n" key, but the one after it starts only
    // once "next" has moved on.
    EXPECT_FALSE(store.HasKey("n" + std::to_string(next + 1)));

    // Each slot holds the last finished iteration's text, or the in-flight one's.
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::string key = "k" + std::to_string(slot);
      // Finds the largest finished iteration that maps to this slot. With next = 123, slot 10
      // gives 122 - 112 % 50 = 110; slot 23 gives 73, or 123 if the in-flight text was already
      // written. A slot not yet reached gives -1.
      const int lastFinished = next > slot ? next - 1 - (next - 1 - slot) % kSlots : -1;
      const int inFlight = next % kSlots == slot ? next : -1;
      if (!store.HasKey(key)) {
        // A missing slot is acceptable just when no finished iteration has written to it.
        EXPECT_EQ(lastFinished, -1) << key << " lost";
        continue;
      }
      ++count;
      const std::optional<int> iteration = ParsePattern(store.GetString(key));
      ASSERT_TRUE(iteration) << key << " holds a torn value";
      EXPECT_TRUE(*iteration == lastFinished || *iteration == inFlight)
          << key << " holds iteration " << *iteration << ", expected " << lastFinished << " or " << inFlight;
    }

    // The writer deletes nothing, so the number of keys found can stay level or grow from round to
    // round, but not shrink.
    EXPECT_GE(count, previousCount) << "key count went backward";
    previousNext = next;
    previousCount = count;
  }
}

}  // namespace
}  // namespace platform
