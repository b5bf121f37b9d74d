// The main window's design metrics, in pixels at 96 dots per inch: its client size, the heights
// of its two panels, the status panel's parts, and the fixed places of the instructions and the
// check box. Both views lay the window out from these (the Win32 view scales them to the
// window's dots per inch).
#pragma once

namespace quillmark::app::layout {

inline constexpr int kClientWidth = 368;
inline constexpr int kClientHeight = 186;
inline constexpr int kPanel1Height = 110;
inline constexpr int kPanelStatusHeight = 45;
inline constexpr int kStatusTextHeight = 17;
inline constexpr int kCancelWidth = 87;
inline constexpr int kCancelHeight = 28;
// The report area's height at the design size while the status panel is shown: one line
// between its scroll bars. The window is never made smaller than that leaves it.
inline constexpr int kMemoErrorsHeight = kClientHeight - kPanel1Height - kPanelStatusHeight;

struct Place {
  int Left, Top, Width, Height;
};
inline constexpr Place kStaticText1{8, 16, 229, 17};
inline constexpr Place kStaticText2{8, 39, 313, 17};
inline constexpr Place kStaticText3{8, 62, 338, 17};
inline constexpr Place kCheckBoxIgnoreError{8, 85, 321, 17};

}  // namespace quillmark::app::layout
