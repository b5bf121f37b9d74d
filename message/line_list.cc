#include "message/line_list.h"

#include <stdexcept>

namespace quillmark::message {

void LineList::AddStrings(const LineList& Strings) {
  UpdateBracket bracket(*this);
  const int count = Strings.Count();
  for (int i = 0; i < count; ++i) Add(Strings.Strings(i));
}

void LineList::AssignTo(LineList& Dest) const {
  if (&Dest == this) return;
  UpdateBracket bracket(Dest);
  Dest.Clear();
  Dest.AddStrings(*this);
}

size_t TQmStringList::checked(int index) {
  if (index < 0) throw std::out_of_range("line index out of range");
  return static_cast<size_t>(index);
}

void TQmStringList::Insert(int index, std::u16string_view line) {
  if (index < 0 || index > Count()) throw std::out_of_range("line index out of range");
  FLines.emplace(FLines.begin() + index, line);
}

void TQmStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("line index out of range");
  FLines.erase(FLines.begin() + index);
}

}  // namespace quillmark::message
