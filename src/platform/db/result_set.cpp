#include "result_set.h"

#include <cstring>

#include "ci_string.h"

namespace trevo::db {

void ResultSet::clear() {
  names_.clear();
  declared_.clear();
  cols_.clear();
  arena_.clear();
  arena_.shrink_to_fit();
  rows_ = 0;
}

void ResultSet::setColumns(std::vector<std::string> names, std::vector<Type> declared) {
  clear();
  names_ = std::move(names);
  declared_ = std::move(declared);
  declared_.resize(names_.size(), Type::Null);
  cols_.resize(names_.size());
}

int ResultSet::columnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (iequals(names_[i], name)) return static_cast<int>(i);
  return -1;
}

void ResultSet::reserve(std::size_t rows) {
  for (auto& c : cols_) {
    c.tag.reserve(rows);
    c.slot.reserve(rows);
  }
}

void ResultSet::putNull(int c) {
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::Null));
  cols_[c].slot.push_back(0);
}

void ResultSet::putInt(int c, std::int64_t v) {
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::Int));
  cols_[c].slot.push_back(static_cast<std::uint64_t>(v));
}

void ResultSet::putFloat(int c, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::Float));
  cols_[c].slot.push_back(bits);
}

void ResultSet::putDate(int c, Date d) {
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::Date));
  cols_[c].slot.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(d.days)));
}

void ResultSet::putDateTime(int c, DateTime d) {
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::DateTime));
  cols_[c].slot.push_back(static_cast<std::uint64_t>(d.msecs));
}

void ResultSet::putText(int c, std::string_view s) {
  std::uint32_t n = static_cast<std::uint32_t>(s.size());
  std::uint64_t off = arena_.size();
  arena_.append(reinterpret_cast<const char*>(&n), sizeof n);
  arena_.append(s.data(), s.size());
  cols_[c].tag.push_back(static_cast<std::uint8_t>(Type::Text));
  cols_[c].slot.push_back(off);
}

void ResultSet::putBlob(int c, std::string_view bytes) {
  putText(c, bytes);
  cols_[c].tag.back() = static_cast<std::uint8_t>(Type::Blob);
}

std::string_view ResultSet::textAt(std::size_t r, int c) const {
  Type t = cellType(r, c);
  if (t != Type::Text && t != Type::Blob) return {};
  std::uint64_t off = cols_[c].slot[r];
  std::uint32_t n;
  std::memcpy(&n, arena_.data() + off, sizeof n);
  return std::string_view(arena_.data() + off + sizeof n, n);
}

Value ResultSet::valueAt(std::size_t r, int c) const {
  std::uint64_t s = cols_[c].slot[r];
  switch (cellType(r, c)) {
    case Type::Null: return Value::null(declared_[c]);
    case Type::Int: return Value(static_cast<std::int64_t>(s));
    case Type::Float: {
      double d;
      std::memcpy(&d, &s, sizeof d);
      return Value(d);
    }
    case Type::Date: return Value(Date{static_cast<std::int32_t>(static_cast<std::int64_t>(s))});
    case Type::DateTime: return Value(DateTime{static_cast<std::int64_t>(s)});
    case Type::Text: return Value(std::string(textAt(r, c)));
    case Type::Blob: return Value(Blob{std::string(textAt(r, c))});
  }
  return {};
}

std::int64_t ResultSet::intAt(std::size_t r, int c) const {
  switch (cellType(r, c)) {
    case Type::Int: return static_cast<std::int64_t>(cols_[c].slot[r]);
    case Type::Null: return 0;
    default: return valueAt(r, c).toInt();
  }
}

double ResultSet::floatAt(std::size_t r, int c) const {
  switch (cellType(r, c)) {
    case Type::Float: {
      double d;
      std::memcpy(&d, &cols_[c].slot[r], sizeof d);
      return d;
    }
    case Type::Int: return static_cast<double>(static_cast<std::int64_t>(cols_[c].slot[r]));
    case Type::Null: return 0;
    default: return valueAt(r, c).toFloat();
  }
}

std::size_t ResultSet::memoryBytes() const {
  std::size_t n = arena_.capacity();
  for (auto& c : cols_) n += c.tag.capacity() + c.slot.capacity() * sizeof(std::uint64_t);
  return n;
}

}  // namespace trevo::db
