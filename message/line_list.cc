/*
 * Appends and copies lists line by line through the virtual interface, and range-checks positions
 * for the packed list.
 */
#include "message/line_list.h"

#include <stdexcept>

namespace quillmark::message {

void LineList::AddStrings(const LineList& Strings) {
  // Taken before the loop, so that adding a list to itself doubles it and ends.
  const int count = Strings.Count();
  for (int i = 0; i < count; ++i) Add(Strings.Strings(i));
}

void LineList::AssignTo(LineList& Dest) const {
  // Clearing Dest would empty the source.
  if (&Dest == this) return;
  Dest.Clear();
  Dest.AddStrings(*this);
}

size_t TQmStringList::checked(int index, int end) {
  if (index < 0 || index >= end) throw std::out_of_range("line index out of range");
  return static_cast<size_t>(index);
}

std::vector<std::u16string> TQmStringList::Lines() const {
  std::vector<std::u16string> lines;
  lines.reserve(FLines.Count());
  for (size_t i = 0; i < FLines.Count(); ++i) lines.emplace_back(FLines.Text(i));
  return lines;
}

}  // namespace quillmark::message
