#pragma once
// Rows of an opened query, held column by column: one tag byte and one 8-byte
// slot per cell, texts and blobs in one arena. A million rows of ten columns
// cost about 90 MB plus their text, not one heap object per cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace trevo::db {

class ResultSet {
 public:
  void clear();
  void setColumns(std::vector<std::string> names, std::vector<Type> declared);

  int columnCount() const { return static_cast<int>(names_.size()); }
  std::size_t rowCount() const { return rows_; }
  const std::string& columnName(int c) const { return names_[c]; }
  const std::vector<std::string>& columnNames() const { return names_; }
  Type declaredType(int c) const { return declared_[c]; }
  int columnIndex(std::string_view name) const;  // case-insensitive, -1 if absent

  Type cellType(std::size_t r, int c) const { return static_cast<Type>(cols_[c].tag[r]); }
  bool isNull(std::size_t r, int c) const { return cellType(r, c) == Type::Null; }
  std::int64_t intAt(std::size_t r, int c) const;   // numbers and numeric text; null 0
  double floatAt(std::size_t r, int c) const;
  std::string_view textAt(std::size_t r, int c) const;  // raw text or blob bytes ("" otherwise)
  Value valueAt(std::size_t r, int c) const;

  // Builder used by the drivers: call beginRow(), then one put per column.
  void reserve(std::size_t rows);
  void beginRow() { ++rows_; }
  void putNull(int c);
  void putInt(int c, std::int64_t v);
  void putFloat(int c, double v);
  void putDate(int c, Date d);
  void putDateTime(int c, DateTime d);
  void putText(int c, std::string_view s);
  void putBlob(int c, std::string_view bytes);

  std::size_t memoryBytes() const;

 private:
  struct Column {
    std::vector<std::uint8_t> tag;
    std::vector<std::uint64_t> slot;
  };
  std::vector<std::string> names_;
  std::vector<Type> declared_;
  std::vector<Column> cols_;
  std::string arena_;  // [u32 length][bytes] per text or blob
  std::size_t rows_ = 0;
};

}  // namespace trevo::db
