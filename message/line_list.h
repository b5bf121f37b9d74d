// LineList: an ordered, unsorted list of text lines, indexed from 0, in which equal lines may
// occur any number of times; the base of the header list. TQmStringList is the plain one (a
// message's body and newsgroup lines, the boundary stack's two lists), its lines packed in one
// buffer so that a long list of short lines costs little more than its text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message/packed_lines.h"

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
  // Room for so many more lines of so many characters in all; only a hint.
  virtual void Reserve(size_t /*lines*/, size_t /*characters*/) {}

  // Appends every line of Strings.
  virtual void AddStrings(const LineList& Strings);
  // Makes Dest a copy of this list.
  virtual void AssignTo(LineList& Dest) const;

 protected:
  LineList() = default;
  LineList(const LineList&) = default;
  LineList& operator=(const LineList&) = default;
};

class TQmStringList final : public LineList {
 public:
  TQmStringList() = default;
  TQmStringList(std::initializer_list<std::u16string_view> lines) {
    for (const auto line : lines) Add(line);
  }

  int Count() const override { return static_cast<int>(FLines.Count()); }
  std::u16string Strings(int index) const override {
    return std::u16string(FLines.Text(checked(index, Count())));
  }
  void Add(std::u16string_view line) override { FLines.Add(line, {}); }
  void Insert(int index, std::u16string_view line) override {
    FLines.Insert(checked(index, Count() + 1), line, {});
  }
  void Put(int index, std::u16string_view line) override {
    FLines.Put(checked(index, Count()), line, {});
  }
  void Delete(int index) override { FLines.Delete(checked(index, Count())); }
  void Clear() override { FLines.Clear(); }
  void Reserve(size_t lines, size_t characters) override { FLines.Reserve(lines, characters); }

  // Every line, copied.
  std::vector<std::u16string> Lines() const;

 private:
  // The index as a position below end; throws std::out_of_range otherwise.
  static size_t checked(int index, int end);
  PackedLines<NoFacts> FLines;
};

}  // namespace quillmark::message
