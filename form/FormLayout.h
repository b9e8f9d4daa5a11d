// The main window's layout in pixels at 96 pixels per inch, shared by every window so that they
// place their controls alike. Positions are relative to the control's parent: Panel_Right and
// StatusBar1 lie in the window's client area, every other control in Panel_Right.
#pragma once

namespace palvo::formlayout {

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int clientWidth = 605;
inline constexpr int clientHeight = 159;

inline constexpr Rect Panel_Right{0, 0, 605, 135};
inline constexpr Rect Image1{8, 8, 229, 80};
inline constexpr Rect Label1{8, 94, 229, 29};
inline constexpr Rect Label2{243, 12, 20, 13};
inline constexpr Rect Label3{243, 41, 14, 13};
inline constexpr Rect EditDBname{269, 12, 245, 21};
inline constexpr Rect Button_FindDB{520, 7, 75, 25};
inline constexpr Rect EditOutput{269, 41, 245, 21};
inline constexpr Rect Button_FindOutput{520, 38, 75, 25};
inline constexpr Rect Button_Export{520, 69, 75, 25};
inline constexpr Rect Button_Close{520, 100, 75, 25};
// Below the "Til:" row, level with Button_Export's middle, and two lines tall: its text is wider
// than the room left of the buttons, so a window breaks it into two lines or narrows its font.
inline constexpr Rect CheckBox_Archive{243, 68, 271, 28};
inline constexpr Rect StatusBar1{0, 135, 605, 24};

// Panels 0 to 2 are this wide; the last one reaches the bar's right end.
inline constexpr int fixedPanelWidth = 150;

// Tahoma for every control but Label1 (bold, larger) and the status bar (the system's font).
inline constexpr char fontFamily[] = "Tahoma";
inline constexpr int fontPixelHeight = 11;    // 8 pt
inline constexpr int headingPixelHeight = 16; // 12 pt

// Tab order inside Panel_Right: Button_Export, Button_Close, EditDBname, Button_FindDB,
// EditOutput, Button_FindOutput, CheckBox_Archive; a disabled control is skipped. No button is the
// default or the cancel button.

} // namespace palvo::formlayout
