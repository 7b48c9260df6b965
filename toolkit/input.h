// Polled keyboard and mouse input. Keys are Windows virtual-key codes.
// Every query first takes in the window system's pending events.
#pragma once

namespace toolkit {

// Virtual-key codes. Letters and digits are their upper-case ASCII codes
// ('A' = 65 .. 'Z' = 90, '0' = 48 .. '9' = 57).
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;  // both Enter keys
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;  // Alt
constexpr int VK_PAUSE = 19;
constexpr int VK_CAPITAL = 20;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;  // Page Up
constexpr int VK_NEXT = 34;   // Page Down
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_NUMPAD0 = 96;  // .. VK_NUMPAD0 + 9
constexpr int VK_MULTIPLY = 106;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_DECIMAL = 110;
constexpr int VK_DIVIDE = 111;
constexpr int VK_F1 = 112;  // .. VK_F1 + 11 = F12
constexpr int VK_NUMLOCK = 144;
constexpr int VK_SCROLL = 145;
constexpr int VK_OEM_1 = 186;       // ;
constexpr int VK_OEM_PLUS = 187;    // =
constexpr int VK_OEM_COMMA = 188;   // ,
constexpr int VK_OEM_MINUS = 189;   // -
constexpr int VK_OEM_PERIOD = 190;  // .
constexpr int VK_OEM_2 = 191;       // /
constexpr int VK_OEM_3 = 192;       // `
constexpr int VK_OEM_4 = 219;       // [
constexpr int VK_OEM_5 = 220;       // backslash
constexpr int VK_OEM_6 = 221;       // ]
constexpr int VK_OEM_7 = 222;       // '

// Mouse buttons.
constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_MIDDLE = 3;

// Starts recording the window system's keyboard and mouse events for the
// queries below (from every window the toolkit has opened or opens later).
void EnablePolledInput();

// Presses of the key since it was last asked (the count is then cleared).
int KeyHit(int key);
// 1 while the key is held, else 0. A window's close button counts as
// Escape held from then on.
int KeyDown(int key);

int MouseHit(int button);
int MouseDown(int button);
// The pointer's position in canvas pixels.
int MouseX();
int MouseY();
// Movement since the same function was last called; for z, wheel notches.
int MouseXSpeed();
int MouseYSpeed();
int MouseZSpeed();
// Puts the pointer at (x, y) of the current canvas.
void MoveMouse(int x, int y);

}  // namespace toolkit
