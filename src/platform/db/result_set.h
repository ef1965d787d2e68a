#pragma once
// Rows of an opened query, held column by column: one tag byte and one 8-byte
// slot per cell, texts and blobs in one arena. A million rows of ten columns
// cost about 90 MB plus their text, not one heap object per cell.
#include <bit>
#include <cstdint>
#include <memory>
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

  Type cellType(std::size_t r, int c) const { return static_cast<Type>(tagAt(r, c)); }
  bool isNull(std::size_t r, int c) const { return cellType(r, c) == Type::Null; }
  std::int64_t intAt(std::size_t r, int c) const;   // numbers and numeric text; null 0
  double floatAt(std::size_t r, int c) const;
  std::string_view textAt(std::size_t r, int c) const;  // raw text or blob bytes ("" otherwise)
  Value valueAt(std::size_t r, int c) const;

  // Builder used by the drivers: call beginRow(), then one put per column.
  void reserve(std::size_t rows);
  void beginRow();
  void putNull(int c);
  void putInt(int c, std::int64_t v);
  void putFloat(int c, double v);
  void putDate(int c, Date d);
  void putDateTime(int c, DateTime d);
  void putText(int c, std::string_view s);
  void putBlob(int c, std::string_view bytes);

  std::size_t memoryBytes() const;

 private:
  // Rows live in chunks that double in size (1024 rows, 2048, ...): growing
  // never copies what is held, a one-row lookup stays small, and the large
  // chunks of a big result come from huge pages, so a million rows cost a
  // few hundred page faults instead of tens of thousands.
  static constexpr unsigned kFirstShift = 10;
  class Region {
   public:
    Region() = default;
    explicit Region(std::size_t bytes);
    Region(Region&& o) noexcept : p_(o.p_), n_(o.n_), mapped_(o.mapped_) { o.p_ = nullptr; }
    Region& operator=(Region&& o) noexcept;
    Region(const Region& o);
    Region& operator=(const Region& o) { return *this = Region(o); }
    ~Region();
    char* data() const { return static_cast<char*>(p_); }
    std::size_t size() const { return n_; }

   private:
    void* p_ = nullptr;
    std::size_t n_ = 0;
    bool mapped_ = false;
  };
  struct Chunk {
    Region mem;
    std::size_t rows = 0;
    std::uint64_t* slot() const { return reinterpret_cast<std::uint64_t*>(mem.data()); }
    std::uint8_t* tag() const { return reinterpret_cast<std::uint8_t*>(mem.data() + rows * sizeof(std::uint64_t)); }
  };
  struct Column {
    std::vector<Chunk> chunks;
    // Report statements repeat captions and names on row after row: a text
    // equal to the column's previous one shares its bytes.
    std::uint64_t lastText = kNoText;
  };
  static constexpr std::uint64_t kNoText = ~std::uint64_t{0};
  std::string_view textAtSlot(std::uint64_t slot) const;
  static void locate(std::size_t r, std::size_t& k, std::size_t& off) {
    std::size_t x = r + (std::size_t{1} << kFirstShift);
    k = static_cast<std::size_t>(std::bit_width(x)) - 1 - kFirstShift;
    off = x - (std::size_t{1} << (k + kFirstShift));
  }
  void put(int c, Type t, std::uint64_t v) {
    const Chunk& ch = cols_[c].chunks[curChunk_];
    ch.tag()[curOff_] = static_cast<std::uint8_t>(t);
    ch.slot()[curOff_] = v;
  }
  std::uint64_t slotAt(std::size_t r, int c) const {
    std::size_t k, off;
    locate(r, k, off);
    return cols_[c].chunks[k].slot()[off];
  }
  std::uint8_t tagAt(std::size_t r, int c) const {
    std::size_t k, off;
    locate(r, k, off);
    return cols_[c].chunks[k].tag()[off];
  }

  std::vector<std::string> names_;
  std::vector<Type> declared_;
  std::vector<Column> cols_;
  // Texts and blobs as [u32 length][bytes] in blocks; a slot holds
  // (block << 32) | offset.
  std::vector<Region> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t rows_ = 0;
  std::size_t curChunk_ = 0, curOff_ = 0;  // where the row being built goes
};

}  // namespace trevo::db
