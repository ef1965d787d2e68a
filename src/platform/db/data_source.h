#pragma once
#include <functional>
#include <vector>

namespace trevo::db {

class Query;

// What a data source tells its listeners (grid models, report pipelines,
// detail queries).
enum class DataEvent { Opened, Closed, RowChanged, DataEdited, Destroyed };

class DataSource {
 public:
  explicit DataSource(Query* q = nullptr);
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  void setDataSet(Query* q);
  Query* dataSet() const { return q_; }

  int subscribe(std::function<void(DataEvent)> fn);
  void unsubscribe(int id);

  // Called by the query.
  void notify(DataEvent e);

 private:
  Query* q_ = nullptr;
  int nextId_ = 0;
  std::vector<std::pair<int, std::function<void(DataEvent)>>> listeners_;
};

}  // namespace trevo::db
