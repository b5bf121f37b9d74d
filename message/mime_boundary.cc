/*
 * Keeps the boundary stack in two parallel lists that are changed together at index 0, so a
 * boundary and its parent part share one index.
 */
#include "message/mime_boundary.h"

#include "common/text.h"
#include "common/text_convert.h"

namespace quillmark::message {

void TQmMIMEBoundary::Push(std::u16string_view ABoundary, int AParentPart) {
  FBoundaryList.Insert(0, ABoundary);
  FParentPartList.Insert(0, common::AsciiToText(std::to_string(AParentPart)));
}

void TQmMIMEBoundary::Pop() {
  if (Count() == 0) return;
  FBoundaryList.Delete(0);
  FParentPartList.Delete(0);
}

void TQmMIMEBoundary::Clear() {
  FBoundaryList.Clear();
  FParentPartList.Clear();
}

std::u16string TQmMIMEBoundary::Boundary() const {
  return Count() > 0 ? FBoundaryList.Strings(0) : std::u16string();
}

int TQmMIMEBoundary::ParentPart() const {
  // Text that is no number gives -1 too, like an empty stack.
  return Count() > 0 ? common::TrimmedTextToIntOr(FParentPartList.Strings(0), -1) : -1;
}

}  // namespace quillmark::message
