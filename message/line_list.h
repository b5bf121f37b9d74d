// LineList: an ordered, unsorted list of text lines, indexed from 0, in which equal lines may
// occur any number of times; the base of the header list. TQmStringList is the plain one (a
// message's body and newsgroup lines, the boundary stack's two lists).
//
// BeginUpdate/EndUpdate bracket a batch of changes (the copying operations hold it while they
// add many lines). Nothing in the system listens to changes, so the bracket only counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::message {

class LineList {
 public:
  virtual ~LineList() = default;

  virtual int Count() const = 0;
  virtual std::u16string Strings(int index) const = 0;
  virtual void Add(std::u16string_view line) = 0;
  virtual void Insert(int index, std::u16string_view line) = 0;
  virtual void Put(int index, std::u16string_view line) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // Appends every line of Strings.
  virtual void AddStrings(const LineList& Strings);
  // Makes Dest a copy of this list.
  virtual void AssignTo(LineList& Dest) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  int UpdateCount() const { return FUpdateCount; }

 protected:
  LineList() = default;
  LineList(const LineList&) = default;
  LineList& operator=(const LineList&) = default;

 private:
  int FUpdateCount = 0;
};

// Holds BeginUpdate until the end of the scope, also when the scope is left by an exception.
class UpdateBracket {
 public:
  explicit UpdateBracket(LineList& list) : FList(list) { FList.BeginUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;
  ~UpdateBracket() { FList.EndUpdate(); }

 private:
  LineList& FList;
};

class TQmStringList final : public LineList {
 public:
  TQmStringList() = default;
  TQmStringList(std::initializer_list<std::u16string_view> lines) {
    for (const auto line : lines) Add(line);
  }

  int Count() const override { return static_cast<int>(FLines.size()); }
  std::u16string Strings(int index) const override { return FLines.at(checked(index)); }
  void Add(std::u16string_view line) override { FLines.emplace_back(line); }
  void Insert(int index, std::u16string_view line) override;
  void Put(int index, std::u16string_view line) override { FLines.at(checked(index)) = line; }
  void Delete(int index) override;
  void Clear() override { FLines.clear(); }

  const std::vector<std::u16string>& Lines() const { return FLines; }

 private:
  static size_t checked(int index);
  std::vector<std::u16string> FLines;
};

}  // namespace quillmark::message
