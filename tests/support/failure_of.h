// The message of the failure of class E that an action ends with, for comparing failures as
// texts: "no failure" when the action ends normally, "wrong class: ..." for any other exception.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "common/text_convert.h"

namespace quillmark::testing {

template <class E>
std::u16string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return u"wrong class: " + common::TextFromUtf8(e.what());
  }
  return u"no failure";
}

}  // namespace quillmark::testing
