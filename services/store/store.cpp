/*
 * Wraps one SQLite connection per Store. The constructor may take an exclusive flock, opens the
 * file in WAL mode and, when exclusive, hands checkpointing to a Checkpointer with its own
 * connection and thread. prepare lends statements from a cache keyed by SQL text; a Statement's
 * destructor calls give_back, which resets the statement and returns it, and ~Store finalizes
 * whatever is idle. migrate, transaction, begin and commit all go through prepare or exec, and
 * SQLite failures surface as StoreError with SQLite's message.
 */
#include "store/store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/private_files.hpp"

namespace talvo {
namespace {

// [[noreturn]] lets callers such as Statement::step end without a return statement after calling
// it.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

std::string in_use(const std::filesystem::path& file) {
  return file.string() + " is in use by another process (is another talvo-services running on this data directory?)";
}

// flock on <file>.lock (0600), held until the descriptor closes, which the kernel also does for a
// killed process: a crash never leaves the data directory locked.
UniqueFd take_lock(const std::filesystem::path& file) {
  const std::filesystem::path path = file.string() + ".lock";
  (void)keep_file_private(path);
  // O_NOFOLLOW refuses a symlink at the lock path, and O_CREAT lets the first run create the file.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.ok()) throw StoreError("cannot open " + path.string() + ": " + std::strerror(errno));
  // LOCK_NB fails at once instead of waiting. EWOULDBLOCK means another open descriptor holds the
  // lock, which is reported with the in-use message.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw StoreError(in_use(file));
    throw StoreError("cannot lock " + path.string() + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace

// A connection of its own that runs a PASSIVE checkpoint every period: it copies what the WAL holds
// into the database file without waiting for, or blocking, the I/O connection's readers and writer.
// Commits stay in the WAL until then, which is as durable against a killed process as the file.
class Store::Checkpointer {
 public:
  static constexpr std::chrono::milliseconds kPeriod{200};

  explicit Checkpointer(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    // There is no SQLITE_OPEN_CREATE because the Store's own connection has already created the
    // file. NOMUTEX fits because only this thread uses the connection.
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) fail(raw, "cannot open " + file.string() + " for checkpoints");
    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The thread starts last, once db_ is open, so run never sees an unopened connection.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }

 private:
  void run(const std::stop_token& stop) {
    // The mutex and condition variable exist only for sleeping. The predicate is always false, so
    // wait_for returns after kPeriod, or as soon as a stop is requested through the stop_token.
    std::mutex mutex;
    std::condition_variable_any wake;
    bool reported = false;
    while (true) {
      {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, kPeriod, [] { return false; });
      }
      if (stop.stop_requested()) return;
      const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      // Busy only means another checkpoint holds the file for the moment; the next round catches up.
      if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && !reported) {
        std::cerr << "talvo-services: WAL checkpoint failed: " << sqlite3_errmsg(db_.get()) << '\n';
        reported = true;
      }
    }
  }

  std::unique_ptr<sqlite3, Closer> db_;
  std::jthread thread_;  // last: it stops (and joins) before the connection closes
};

void Store::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

Store::Store(const std::filesystem::path& file, Locking locking) {
  // The lock is taken before any file is opened, so a second server fails before it touches the
  // database.
  if (locking == Locking::Exclusive) lock_ = take_lock(file);
  // SQLite gives the WAL and shared-memory files the database file's mode; files left with a wider
  // one by an earlier version are narrowed.
  (void)keep_file_private(file);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path companion = file.string() + suffix;
    std::error_code ignored;
    if (std::filesystem::exists(companion, ignored)) (void)keep_file_private(companion);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) fail(raw, "cannot open " + file.string());
  // Extended codes are why the catch below, and any caller, masks with 0xff to get the primary
  // code.
  sqlite3_extended_result_codes(raw, 1);
  // A statement waits up to 5000 ms for another connection's lock before reporting busy.
  sqlite3_busy_timeout(raw, 5000);
  // WAL with synchronous=NORMAL: a committed transaction is in the WAL file before the answer
  // goes out, so it survives the process being killed (only an OS crash can lose the tail).
  try {
    exec("PRAGMA journal_mode=WAL");
  } catch (const StoreError&) {
    // Switching to WAL while another process holds the file reports busy, and that case gets the
    // in-use message. Any other error is rethrown unchanged.
    if ((sqlite3_errcode(raw) & 0xff) != SQLITE_BUSY) throw;
    throw StoreError(in_use(file));
  }
  exec("PRAGMA synchronous=NORMAL");
  // foreign_keys is a per-connection setting, so it is set on every open.
  exec("PRAGMA foreign_keys=ON");
  // Every module's migrate reads and writes this table, so it must exist before any migration
  // runs.
  exec("CREATE TABLE IF NOT EXISTS schema_versions (module TEXT PRIMARY KEY, version INTEGER NOT NULL)");
  if (locking == Locking::Exclusive) {
    // Turns off automatic checkpoints on this connection. The Checkpointer, created only after WAL
    // mode is set, takes them over.
    exec("PRAGMA wal_autocheckpoint=0");
    checkpointer_ = std::make_unique<Checkpointer>(file);
  }
}

Store::~Store() {
  // Cached handles are finalized here, before the member destructors close db_.
  for (auto& [sql, handles] : idle_) {
    for (sqlite3_stmt* handle : handles) sqlite3_finalize(handle);
  }
}

Statement Store::prepare(std::string_view sql) {
  std::string key(sql);
  // Each cache entry is a stack of handles, so the same SQL can be borrowed twice at once. A
  // second borrower compiles a new handle, and both later return to the same stack.
  if (auto it = idle_.find(key); it != idle_.end() && !it->second.empty()) {
    sqlite3_stmt* handle = it->second.back();
    it->second.pop_back();
    return Statement(*this, std::move(key), handle);
  }
  sqlite3_stmt* handle = nullptr;
  // The persistent flag tells SQLite the statement will be kept and reused many times.
  if (sqlite3_prepare_v3(db_.get(), key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &handle,
                         nullptr) != SQLITE_OK) {
    fail(db_.get(), "prepare failed");
  }
  return Statement(*this, std::move(key), handle);
}

void Store::give_back(std::string sql, sqlite3_stmt* handle) noexcept {
  // Resetting and clearing bindings let the next borrower start from the first row with no
  // parameters left over.
  sqlite3_reset(handle);
  sqlite3_clear_bindings(handle);
  // give_back runs from a destructor and is noexcept. If storing the handle throws, the handle is
  // finalized instead.
  try {
    idle_[std::move(sql)].push_back(handle);
  } catch (...) {
    sqlite3_finalize(handle);
  }
}

void Store::exec(std::string_view sql) {
  // The copy supplies the terminating nul that sqlite3_exec needs.
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError("exec failed: " + what);
  }
}

void Store::migrate(std::string_view module, const std::vector<std::string_view>& steps) {
  std::int64_t version = 0;
  {
    // The read statement is scoped so it goes back to the cache, reset, before any step runs. If
    // no row exists, the version stays 0.
    Statement read = prepare("SELECT version FROM schema_versions WHERE module = ?1");
    read.bind(1, module);
    if (read.step()) version = read.integer(0);
  }
  // Migration starts at the stored version: with version 2 and four steps, steps[2] and steps[3]
  // run, storing 3 and then 4. A stored version beyond steps.size() runs nothing.
  for (auto index = static_cast<std::size_t>(version); index < steps.size(); ++index) {
    // Each step gets its own transaction, so a failing step rolls back only itself and its version
    // row, and earlier steps stay committed.
    transaction([&] {
      exec(steps[index]);
      Statement write = prepare(
          "INSERT INTO schema_versions (module, version) VALUES (?1, ?2) "
          "ON CONFLICT(module) DO UPDATE SET version = excluded.version");
      write.bind(1, module).bind(2, static_cast<std::int64_t>(index + 1)).run();
    });
  }
}

// Through the statement cache: every write request opens a transaction, so these are compiled once.
void Store::begin() { prepare("BEGIN IMMEDIATE").run(); }
void Store::commit() { prepare("COMMIT").run(); }
void Store::rollback() noexcept {
  // ROLLBACK runs only while a transaction is open, since SQLite may already have rolled back
  // after some errors. Its result is ignored to keep the method noexcept.
  if (!sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::int64_t Store::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
int Store::changes() const { return sqlite3_changes(db_.get()); }

Statement::Statement(Store& store, std::string sql, sqlite3_stmt* handle)
    : store_(&store), sql_(std::move(sql)), handle_(handle) {}

Statement::Statement(Statement&& other) noexcept
    : store_(other.store_), sql_(std::move(other.sql_)), handle_(other.handle_) {
  // Nulling the source's handle means only the moved-to object gives it back.
  other.handle_ = nullptr;
}

Statement::~Statement() {
  if (handle_) store_->give_back(std::move(sql_), handle_);
}

namespace {
void check_bind(sqlite3_stmt* handle, int rc) {
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(handle), "bind failed");
}
}  // namespace

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text need not outlive the call.
  check_bind(handle_, sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, std::int64_t value) {
  check_bind(handle_, sqlite3_bind_int64(handle_, index, value));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  check_bind(handle_, sqlite3_bind_double(handle_, index, value));
  return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
  check_bind(handle_, sqlite3_bind_null(handle_, index));
  return *this;
}
Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  // An empty optional binds SQL NULL, and an engaged one binds its text.
  return text ? bind(index, std::string_view(*text)) : bind(index, nullptr);
}
Statement& Statement::bind_blob(int index, std::string_view bytes) {
  check_bind(handle_, sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code, such as busy or a constraint violation, throws with SQLite's message.
  fail(sqlite3_db_handle(handle_), "step failed");
}

void Statement::run() {
  // Steps until SQLITE_DONE, discarding any rows.
  while (step()) {
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(handle_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  const auto* data = sqlite3_column_text(handle_, column);
  const int size = sqlite3_column_bytes(handle_, column);
  // A NULL column yields an empty string here. optional_text is the way to tell NULL apart from
  // empty text.
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(handle_, column); }
double Statement::real(int column) const { return sqlite3_column_double(handle_, column); }

std::string Statement::blob(int column) const {
  const void* data = sqlite3_column_blob(handle_, column);
  const int size = sqlite3_column_bytes(handle_, column);
  // A zero-length blob gives a null pointer, so it also comes back as an empty string.
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

}  // namespace talvo
