#include "data_source.h"

#include <algorithm>

#include "query.h"

namespace trevo::db {

DataSource::DataSource(Query* q) { setDataSet(q); }

DataSource::~DataSource() {
  if (q_) q_->detachSource(this);
  // Listeners (detail queries, grids) must not keep a dangling master.
  auto ls = listeners_;
  for (auto& [id, fn] : ls) fn(DataEvent::Destroyed);
}

void DataSource::setDataSet(Query* q) {
  if (q_ == q) return;
  if (q_) q_->detachSource(this);
  q_ = q;
  if (q_) q_->attachSource(this);
  notify(q_ && q_->active() ? DataEvent::Opened : DataEvent::Closed);
}

int DataSource::subscribe(std::function<void(DataEvent)> fn) {
  listeners_.emplace_back(++nextId_, std::move(fn));
  return nextId_;
}

void DataSource::unsubscribe(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void DataSource::notify(DataEvent e) {
  // A listener may subscribe or unsubscribe while being called.
  auto ls = listeners_;
  for (auto& [id, fn] : ls) {
    bool still = std::any_of(listeners_.begin(), listeners_.end(), [id = id](auto& p) { return p.first == id; });
    if (still) fn(e);
  }
}

}  // namespace trevo::db
