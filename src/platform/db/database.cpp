/*
 * Holds a named database's "NAME=value" parameter lines and its one session handle, which it
 * either opened itself or adopted. It also keeps the list of queries open on it. open() builds
 * connect options from the parameter lines and hands the new connection to the session. close()
 * first closes every tracked query, then closes the connection only if it was not adopted. The
 * adopted_ flag decides who may close the handle.
 */
#include "database.h"

#include <algorithm>

#include "ci_string.h"
#include "connection.h"
#include "error.h"
#include "query.h"

namespace trevo::db {

namespace {
// Returns the text before the first '=', or the whole line when there is none, so a bare
// "PASSWORD" line still names a parameter.
std::string_view nameOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}
}  // namespace

Database::Database(std::string alias, Session& session) : alias_(std::move(alias)), session_(session) {
  session_.attach(this);
}

Database::~Database() {
  // Errors from closing are swallowed because a destructor must not throw. The queries are then
  // unhooked so none keeps a pointer to this object.
  try {
    close();
  } catch (...) {
  }
  for (Query* q : queries_) q->openOn_ = nullptr;
  session_.detach(this);
}

void Database::setParams(std::vector<std::string> lines) {
  if (handle_) throw DbError("Cannot change the parameters of a connected database");
  params_ = std::move(lines);
}

std::string Database::param(std::string_view name) const {
  // When a name appears twice, the first line wins. A line without '=' gives an empty value, the
  // same as an absent name.
  for (const auto& l : params_)
    if (iequals(nameOf(l), name)) {
      auto eq = l.find('=');
      return eq == std::string::npos ? std::string() : l.substr(eq + 1);
    }
  return {};
}

bool Database::hasParam(std::string_view name) const {
  return std::any_of(params_.begin(), params_.end(), [&](auto& l) { return iequals(nameOf(l), name); });
}

void Database::open() {
  if (handle_) return;
  ConnectOptions o{param("SERVER NAME"), param("USER NAME"), param("PASSWORD")};
  if (o.url.empty()) throw DbError("Database " + alias_ + " has no SERVER NAME to log in to");
  // The session takes the new connection and returns its handle. Clearing adopted_ marks it as
  // this object's own, so close() and adopt() will close it.
  handle_ = session_.addConnection(connect(o));
  adopted_ = false;
  // A failing after-connect step leaves the connection open, as the caller
  // may still want to use or close it.
  if (afterConnect) afterConnect(*this);
}

void Database::closeDataSets() {
  // Iterates over a copy so the loop is unaffected if closing a query changes queries_.
  auto qs = queries_;
  for (Query* q : qs) q->close();
}

void Database::close() {
  closeDataSets();
  if (!handle_) return;
  // An adopted handle belongs to whoever opened it, so it is only forgotten here.
  if (!adopted_) session_.closeConnection(handle_);
  handle_ = nullptr;
  adopted_ = false;
}

void Database::adopt(DbHandle h) {
  if (!session_.owns(h)) throw DbError("Database handle owned by a different session");
  // An own connection is closed before it is replaced. A previously adopted handle is just
  // dropped.
  if (handle_ && !adopted_) session_.closeConnection(handle_);
  handle_ = h;
  adopted_ = true;
}

void Database::releaseHandle() {
  if (adopted_) {
    handle_ = nullptr;
    adopted_ = false;
  }
}

Connection& Database::connection() {
  // Logs in lazily. open() throws when there is no SERVER NAME.
  if (!handle_) open();
  return session_.connectionOf(handle_);
}

Dialect Database::dialect() { return connection().dialect(); }

void Database::attachQuery(Query* q) {
  if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}
void Database::detachQuery(Query* q) { std::erase(queries_, q); }

}  // namespace trevo::db
