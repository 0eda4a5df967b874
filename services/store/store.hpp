#pragma once
// SQLite store shared by every service module. One file in the data directory, WAL mode,
// each module owning its tables through numbered migration steps.
//
// Not thread-safe by design: the server runs every handler on its single I/O thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/unique_fd.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace talvo {

class Store;

// A prepared statement borrowed from the store's cache; it is reset and handed back when it
// goes out of scope, so hot queries are compiled once.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in SQL's ?1, ?2 ...
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind_blob(int index, std::string_view bytes);

  // Advances to the next row; false when there are no more.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  // Columns are numbered from 0.
  [[nodiscard]] bool is_null(int column) const;
  [[nodiscard]] std::string text(int column) const;
  [[nodiscard]] std::optional<std::string> optional_text(int column) const;
  [[nodiscard]] std::int64_t integer(int column) const;
  [[nodiscard]] double real(int column) const;
  [[nodiscard]] std::string blob(int column) const;

 private:
  friend class Store;
  Statement(Store& store, std::string sql, sqlite3_stmt* handle);

  Store* store_;
  std::string sql_;
  sqlite3_stmt* handle_;  // owned; returned to the store's cache on destruction
};

class Store {
 public:
  // Exclusive: this process owns the database for its lifetime. A lock file beside it (<file>.lock)
  // stops a second server from opening the same data directory, and a thread of the store's own
  // checkpoints the WAL every 200 ms, so that no handler on the I/O thread waits for the fsyncs
  // of a checkpoint. Shared: other processes may open the file too; checkpoints run as SQLite's
  // automatic ones, on the connection that commits.
  enum class Locking { Shared, Exclusive };

  // Opens (creating when needed) the database file, readable by this account only (0600).
  explicit Store(const std::filesystem::path& file, Locking locking = Locking::Shared);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  [[nodiscard]] Statement prepare(std::string_view sql);
  void exec(std::string_view sql);

  // Applies the steps of `module` that have not run yet, each in its own transaction.
  // Steps are only ever appended: a step's index is its schema version.
  void migrate(std::string_view module, const std::vector<std::string_view>& steps);

  // Runs `work` inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back and propagates.
  // Nested calls join the outer transaction.
  template <class Work>
  decltype(auto) transaction(Work&& work);

  [[nodiscard]] std::int64_t last_insert_rowid() const;
  [[nodiscard]] int changes() const;

 private:
  friend class Statement;
  void give_back(std::string sql, sqlite3_stmt* handle) noexcept;
  void begin();
  void commit();
  void rollback() noexcept;

  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };
  class Checkpointer;
  // In this order: the lock outlives the connections, and the checkpoint thread stops before the
  // I/O connection closes (the last connection to close folds the WAL into the file).
  UniqueFd lock_;
  std::unique_ptr<sqlite3, Closer> db_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
  int depth_ = 0;
};

template <class Work>
decltype(auto) Store::transaction(Work&& work) {
  if (depth_ > 0) return work();
  begin();
  ++depth_;
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      --depth_;
      commit();
    } else {
      decltype(auto) result = work();
      --depth_;
      commit();
      return result;
    }
  } catch (...) {
    if (depth_ > 0) --depth_;
    rollback();
    throw;
  }
}

// A failure of the database itself (not of the caller's input).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talvo
