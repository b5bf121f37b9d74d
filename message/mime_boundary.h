// TQmMIMEBoundary: the stack of multipart boundaries of a message, held in two line lists (the
// boundaries and, as decimal text, the number of the part each belongs to). The top is index 0.
#pragma once

#include <string>
#include <string_view>

#include "message/line_list.h"

namespace quillmark::message {

class TQmMIMEBoundary {
 public:
  void Push(std::u16string_view ABoundary, int AParentPart);
  void Pop();
  void Clear();
  int Count() const { return FBoundaryList.Count(); }
  // The top boundary and its parent part; empty and -1 when the stack is empty.
  std::u16string Boundary() const;
  int ParentPart() const;

 private:
  TQmStringList FBoundaryList;
  TQmStringList FParentPartList;
};

}  // namespace quillmark::message
