/*
 * Stores query rows column by column: each column holds chunks of 8-byte slots followed by one tag
 * byte per row, and all texts and blobs sit length-prefixed in shared arena blocks. Region owns
 * raw memory, from malloc for small sizes and from anonymous mmap with a huge-page hint for sizes
 * of 2 MiB and up. Drivers call setColumns, then beginRow and one put per column for each row;
 * readers decode a cell from its tag and slot.
 */
#include "result_set.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <cstring>

#include "ci_string.h"

namespace trevo::db {

namespace {
constexpr std::size_t kHuge = std::size_t{2} << 20;
}

ResultSet::Region::Region(std::size_t bytes) : n_(bytes) {
  if (bytes == 0) return;
  if (bytes >= kHuge) {
    // Rounds the mapping up to whole 2 MiB units: a 2.25 MiB request maps 4 MiB, and size()
    // reports the rounded figure.
    n_ = (bytes + kHuge - 1) / kHuge * kHuge;
    void* p = mmap(nullptr, n_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Only a hint; its result is ignored.
    madvise(p, n_, MADV_HUGEPAGE);
    p_ = p;
    mapped_ = true;
  } else {
    p_ = std::malloc(bytes);
    if (!p_) throw std::bad_alloc();
  }
}

// A mapped source already has a rounded size, so rounding again gives the same size.
ResultSet::Region::Region(const Region& o) : Region(o.n_) {
  if (o.p_) std::memcpy(p_, o.p_, o.n_);
}

ResultSet::Region& ResultSet::Region::operator=(Region&& o) noexcept {
  if (this != &o) {
    // Frees this region's own memory before taking over the other's; the source keeps no pointer,
    // so its destructor frees nothing.
    this->~Region();
    p_ = o.p_;
    n_ = o.n_;
    mapped_ = o.mapped_;
    o.p_ = nullptr;
  }
  return *this;
}

ResultSet::Region::~Region() {
  if (!p_) return;
  if (mapped_) munmap(p_, n_);
  else std::free(p_);
  p_ = nullptr;
}

void ResultSet::clear() {
  names_.clear();
  declared_.clear();
  cols_.clear();
  blocks_.clear();
  blockUsed_ = 0;
  rows_ = 0;
  // Clearing cols_ also drops each column's lastText, which must not outlive the blocks it points
  // into.
  curChunk_ = curOff_ = 0;
}

void ResultSet::setColumns(std::vector<std::string> names, std::vector<Type> declared) {
  clear();
  names_ = std::move(names);
  declared_ = std::move(declared);
  // Pads missing declared types with Null: 3 names and 1 type give two Null columns.
  declared_.resize(names_.size(), Type::Null);
  cols_.resize(names_.size());
}

int ResultSet::columnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (iequals(names_[i], name)) return static_cast<int>(i);
  return -1;
}

void ResultSet::reserve(std::size_t) {}

void ResultSet::beginRow() {
  // Offset 0 means the row opens a new chunk for every column. Row 0 gets 1024 rows, row 1024 gets
  // 2048, and row 3072 gets 4096. Chunk 8 has 262144 rows and 2,359,296 bytes, so it is the first
  // one mapped.
  locate(rows_, curChunk_, curOff_);
  if (curOff_ == 0) {
    std::size_t n = std::size_t{1} << (curChunk_ + kFirstShift);
    for (auto& c : cols_) {
      Chunk ch;
      ch.mem = Region(n * (sizeof(std::uint64_t) + 1));
      ch.rows = n;
      c.chunks.push_back(std::move(ch));
    }
  }
  // The put calls write at curChunk_/curOff_, so beginRow must come before a row's puts.
  ++rows_;
}

void ResultSet::putNull(int c) { put(c, Type::Null, 0); }
void ResultSet::putInt(int c, std::int64_t v) { put(c, Type::Int, static_cast<std::uint64_t>(v)); }

void ResultSet::putFloat(int c, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put(c, Type::Float, bits);
}

// Widened through int64 so negative day counts survive the round trip.
void ResultSet::putDate(int c, Date d) { put(c, Type::Date, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.days))); }
void ResultSet::putDateTime(int c, DateTime d) { put(c, Type::DateTime, static_cast<std::uint64_t>(d.msecs)); }

std::string_view ResultSet::textAtSlot(std::uint64_t slot) const {
  // High 32 bits pick the block and low 32 bits the offset: (1 << 32) | 16 is block 1, byte 16.
  const char* p = blocks_[slot >> 32].data() + (slot & 0xffffffffu);
  std::uint32_t n;
  std::memcpy(&n, p, sizeof n);
  return std::string_view(p + sizeof n, n);
}

void ResultSet::putText(int c, std::string_view s) {
  Column& col = cols_[c];
  // Only the column's immediately preceding text is compared: "A","A","B","A" stores three copies.
  if (col.lastText != kNoText && textAtSlot(col.lastText) == s) {
    put(c, Type::Text, col.lastText);
    return;
  }
  std::uint32_t n = static_cast<std::uint32_t>(s.size());
  std::size_t need = sizeof n + s.size();
  if (blocks_.empty() || blockUsed_ + need > blocks_.back().size()) {
    // Blocks double from 64 KB to 64 MB, like the row chunks.
    std::size_t size = std::min<std::size_t>(std::size_t{64} << (10 + std::min<std::size_t>(blocks_.size(), 10)), 64u << 20);
    // A text larger than the scheduled size gets a block of exactly its size; the old block's
    // unused tail stays empty.
    blocks_.emplace_back(std::max(size, need));
    blockUsed_ = 0;
  }
  char* p = blocks_.back().data() + blockUsed_;
  std::memcpy(p, &n, sizeof n);
  std::memcpy(p + sizeof n, s.data(), s.size());
  col.lastText = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | blockUsed_;
  put(c, Type::Text, col.lastText);
  blockUsed_ += need;
}

void ResultSet::putBlob(int c, std::string_view bytes) {
  putText(c, bytes);
  // Stored as text, then retagged, so it shares the text deduplication.
  cols_[c].chunks[curChunk_].tag()[curOff_] = static_cast<std::uint8_t>(Type::Blob);
}

std::string_view ResultSet::textAt(std::size_t r, int c) const {
  Type t = cellType(r, c);
  if (t != Type::Text && t != Type::Blob) return {};
  return textAtSlot(slotAt(r, c));
}

Value ResultSet::valueAt(std::size_t r, int c) const {
  std::uint64_t s = slotAt(r, c);
  switch (cellType(r, c)) {
    // A null keeps the column's declared type.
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
    case Type::Int: return static_cast<std::int64_t>(slotAt(r, c));
    case Type::Null: return 0;
    // Other types convert through Value.
    default: return valueAt(r, c).toInt();
  }
}

double ResultSet::floatAt(std::size_t r, int c) const {
  switch (cellType(r, c)) {
    case Type::Float: {
      double d;
      std::uint64_t bits = slotAt(r, c);
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case Type::Int: return static_cast<double>(static_cast<std::int64_t>(slotAt(r, c)));
    case Type::Null: return 0;
    default: return valueAt(r, c).toFloat();
  }
}

std::size_t ResultSet::memoryBytes() const {
  // Counts allocated capacity, including mmap rounding and unused block tails.
  std::size_t n = 0;
  for (auto& b : blocks_) n += b.size();
  for (auto& c : cols_)
    for (auto& ch : c.chunks) n += ch.mem.size();
  return n;
}

}  // namespace trevo::db
