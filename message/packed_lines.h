// PackedLines: an ordered list of texts kept back to back in one buffer, with one record per
// text that says where it lies and carries what its owner works out about it (Facts). The store
// behind the header list, the plain line list and the address list: a list of many short texts
// costs its characters and a small record each, and is allocated per list, not per text.
//
// A text that is replaced or deleted leaves dead characters behind; once they outweigh the live
// ones the buffer is written anew, so the buffer never holds much more than twice the live text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::message {

struct NoFacts {};

template <class Facts>
class PackedLines {
 public:
  struct Record {
    uint32_t Start = 0;  // in the buffer
    uint32_t Length = 0;
    [[no_unique_address]] Facts Info{};
  };

  size_t Count() const { return FRecords.size(); }
  const Record& At(size_t index) const { return FRecords[index]; }
  Record& At(size_t index) { return FRecords[index]; }
  std::u16string_view Text(const Record& record) const {
    return std::u16string_view(FText).substr(record.Start, record.Length);
  }
  std::u16string_view Text(size_t index) const { return Text(FRecords[index]); }

  // Room for so many more texts of so many characters in all, without growing on the way.
  void Reserve(size_t texts, size_t characters) {
    FRecords.reserve(FRecords.size() + texts);
    FText.reserve(FText.size() + characters);
  }
  void Add(std::u16string_view text, const Facts& info) { FRecords.push_back(append(text, info)); }
  // Callers check the index: 0 to Count() for Insert, below Count() for Put and Delete.
  void Insert(size_t index, std::u16string_view text, const Facts& info) {
    const Record record = append(text, info);
    FRecords.insert(FRecords.begin() + static_cast<ptrdiff_t>(index), record);
  }
  void Put(size_t index, std::u16string_view text, const Facts& info) {
    const Record record = append(text, info);
    FLiveLength -= FRecords[index].Length;
    FRecords[index] = record;
    compactIfWasteful();
  }
  void Delete(size_t index) {
    FLiveLength -= FRecords[index].Length;
    FRecords.erase(FRecords.begin() + static_cast<ptrdiff_t>(index));
    compactIfWasteful();
  }
  void Clear() {
    FRecords.clear();
    FText.clear();
    FLiveLength = 0;
  }
  // Gives the memory back too (Clear keeps it for the next texts).
  void Release() {
    std::vector<Record>().swap(FRecords);
    std::u16string().swap(FText);
    FLiveLength = 0;
  }

 private:
  // Appends the text to the buffer (it may be a text of this list: the buffer may move while
  // growing) and gives its record.
  Record append(std::u16string_view text, const Facts& info) {
    if (text.size() > kMaxLength - FText.size()) throw std::length_error("text list too long");
    Record record{static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(text.size()), info};
    const char16_t* data = FText.data();
    if (text.data() >= data && text.data() < data + FText.size()) {
      const std::u16string copy(text);
      FText += copy;
    } else {
      FText += text;
    }
    FLiveLength += text.size();
    return record;
  }
  void compactIfWasteful() {
    if (FText.size() <= 2 * FLiveLength + 4096) return;
    std::u16string compact;
    compact.reserve(FLiveLength);
    for (Record& record : FRecords) {
      const size_t start = compact.size();
      compact += Text(record);
      record.Start = static_cast<uint32_t>(start);
    }
    FText.swap(compact);
  }

  static constexpr size_t kMaxLength = std::numeric_limits<uint32_t>::max();
  std::u16string FText;    // every text, back to back, and dead text left by changes
  size_t FLiveLength = 0;  // characters of FText that belong to texts
  std::vector<Record> FRecords;
};

}  // namespace quillmark::message
