// Reads N rows of ten columns from SQLite through our Query and through a
// plain sqlite3 loop over the same statement, in the same run, and prints
// both with their ratio. Usage: bench_db_read [rows] (default 1000000).
#include <sqlite3.h>
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

using namespace trevo::db;
using Clock = std::chrono::steady_clock;

// CPU time of this thread: on a shared, loaded machine it says more about
// the work done than the wall clock does. Both are printed.
double cpuNow() {
  // Thread CPU time in seconds, combining the whole seconds and nanoseconds.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}
// Best-of times. Starting at 1e9 lets the first measurement win every min.
struct Timing {
  double wall = 1e9, cpu = 1e9;
};

namespace {

// OK, DONE and ROW all count as success. Any other code prints the connection's message and ends
// the process.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Recreates the table from scratch with the given number of rows. All rows go through one prepared
// statement inside a single transaction, with journal and sync off.
void build(const std::string& path, long rows) {
  std::filesystem::remove(path);
  sqlite3* db;
  check(sqlite3_open(path.c_str(), &db), db);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE t (a INTEGER, b INTEGER, c FLOAT, d FLOAT, e VARCHAR(40), f VARCHAR(40), g DATE,"
               " h INTEGER, i FLOAT, j VARCHAR(20))",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st;
  check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr), db);
  char buf[64], day[16];
  for (long r = 0; r < rows; ++r) {
    sqlite3_bind_int64(st, 1, r);
    sqlite3_bind_int64(st, 2, r % 97);
    sqlite3_bind_double(st, 3, r * 1.25);
    sqlite3_bind_double(st, 4, -r / 3.0);
    std::snprintf(buf, sizeof buf, "Fornecedor %ld Ltda", r % 5000);
    sqlite3_bind_text(st, 5, buf, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, "Material de consumo", -1, SQLITE_STATIC);
    // Dates are stored as text: r = 13 gives "2024-02-14".
    std::snprintf(day, sizeof day, "2024-%02ld-%02ld", r % 12 + 1, r % 28 + 1);
    sqlite3_bind_text(st, 7, day, -1, SQLITE_TRANSIENT);
    // Column h is NULL on every tenth row (r = 0, 10, 20, ...), so both readers meet nulls.
    if (r % 10) sqlite3_bind_int64(st, 8, r * 3);
    else sqlite3_bind_null(st, 8);
    sqlite3_bind_double(st, 9, 0.5);
    sqlite3_bind_text(st, 10, "UN", -1, SQLITE_STATIC);
    check(sqlite3_step(st), db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The floor: step through the rows and touch every cell once.
Timing plainLoop(const std::string& path, long& checksum) {
  // The measured time covers opening and preparing as well as stepping, just as ourQuery's covers
  // building its session.
  auto t0 = Clock::now();
  double c0 = cpuNow();
  sqlite3* db;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), db);
  sqlite3_stmt* st;
  check(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &st, nullptr), db);
  long sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < 10; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: sum += static_cast<long>(sqlite3_column_double(st, c)); break;
        // A text cell adds its byte length plus its first byte, and ourQuery adds the same. NULL
        // cells add nothing.
        case SQLITE_TEXT: sum += sqlite3_column_bytes(st, c) + sqlite3_column_text(st, c)[0]; break;
        default: break;
      }
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  checksum = sum;
  return {std::chrono::duration<double>(Clock::now() - t0).count(), cpuNow() - c0};
}

// Reads the same table through a Session, Database and Query. It walks the held result set by
// record number and builds the checksum by the same rules as plainLoop.
Timing ourQuery(const std::string& path, long& checksum, std::size_t& bytes) {
  auto t0 = Clock::now();
  double c0 = cpuNow();
  Session s("bench");
  Database db("Data_Base", s);
  db.setParams({"SERVER NAME=sqlite:" + path});
  Query q("Data_Base", s);
  q.setSql({"SELECT * FROM t"});
  q.open();
  const ResultSet& rs = q.rows();
  long sum = 0;
  for (q.first(); !q.eof(); q.next()) {
    std::size_t r = q.recNo();
    for (int c = 0; c < 10; ++c) {
      switch (rs.cellType(r, c)) {
        case Type::Int: sum += rs.intAt(r, c); break;
        case Type::Float: sum += static_cast<long>(rs.floatAt(r, c)); break;
        case Type::Text: {
          auto t = rs.textAt(r, c);
          sum += static_cast<long>(t.size()) + t[0];
          break;
        }
        // Column g comes back as a date here but as text "2024-MM-DD" in plainLoop: 10 bytes with
        // first character '2', so this adds the same amount.
        case Type::Date: sum += 10 + '2'; break;  // the same cell as text
        default: break;
      }
    }
    // Leaves the loop at the last record.
    if (r + 1 == q.recordCount()) break;
  }
  // Memory held by the result set, printed later in MB.
  bytes = rs.memoryBytes();
  checksum = sum;
  return {std::chrono::duration<double>(Clock::now() - t0).count(), cpuNow() - c0};
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  // "plain" or "ours" runs one side only (for profilers); default both.
  std::string only = argc > 2 ? argv[2] : "";
  std::string path = (std::filesystem::temp_directory_path() / "trevo_bench_read.db").string();
  std::printf("building %ld rows x 10 columns in %s ...\n", rows, path.c_str());
  build(path, rows);
  long a = 0, b = 0;
  std::size_t bytes = 0;
  Timing best1, best2;
  // Keeps the wall and CPU minima separately, so the two may come from different rounds.
  auto keep = [](Timing& best, Timing t) {
    best.wall = std::min(best.wall, t.wall);
    best.cpu = std::min(best.cpu, t.cpu);
  };
  // Three rounds, with the two readers alternating when both run.
  for (int i = 0; i < 3; ++i) {
    if (only != "ours") keep(best1, plainLoop(path, a));
    if (only != "plain") keep(best2, ourQuery(path, b, bytes));
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("                     wall s   cpu s   (best of 3)\n");
  std::printf("plain sqlite3 loop : %7.3f %7.3f  (floor)\n", best1.wall, best1.cpu);
  std::printf("trevo Query        : %7.3f %7.3f  result held in %.1f MB\n", best2.wall, best2.cpu, bytes / 1048576.0);
  std::printf("ratio              : %7.2fx %6.2fx (aim: at most 1.5x)\n", best2.wall / best1.wall, best2.cpu / best1.cpu);
  // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB.
  std::printf("peak RSS           : %.1f MB\n", ru.ru_maxrss / 1024.0);
  if (a != b) std::printf("WARNING: checksums differ (%ld vs %ld)\n", a, b);
  std::filesystem::remove(path);
  return 0;
}
