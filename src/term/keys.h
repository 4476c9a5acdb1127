// Key codes as the program sees them. Printable characters are their code page 437 byte
// (32..255); the named keys below use the conventional xBase INKEY() values, which is why some
// of them share a code with a control character (PgDn is 3, like Ctrl-C). The terminal
// delivers Ctrl-C as CtrlC, never as PgDn; Ctrl-Z suspends the program and is no key at all.
// A paste is no key either: it comes as Paste, its text held by the console (term/console.h).
#pragma once

namespace term::key {

inline constexpr int Home = 1;
inline constexpr int CtrlRight = 2;
inline constexpr int PgDn = 3;
inline constexpr int Right = 4;
inline constexpr int Up = 5;
inline constexpr int End = 6;
inline constexpr int Del = 7;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int PgUp = 18;
inline constexpr int Left = 19;
inline constexpr int Ins = 22;
inline constexpr int Down = 24;
inline constexpr int CtrlLeft = 26;
inline constexpr int Esc = 27;
inline constexpr int F1 = 28;
inline constexpr int CtrlPgDn = 30;
inline constexpr int CtrlPgUp = 31;
inline constexpr int BackTab = 271;  // Shift-Tab
// Ctrl-C typed at the terminal. A key wait gives it the meaning of Esc where Esc is free to
// abandon the entry, else of the quit key (term/console.h).
inline constexpr int CtrlC = 272;
// Text pasted at the terminal, delivered whole (Console::pasted() holds it). Only the field
// being edited takes it; nowhere does it act as the keys its characters would be.
inline constexpr int Paste = 273;
// F2..F10 are -1..-9.
inline constexpr int F(int n) {
    return n == 1 ? F1 : 1 - n;
}

// True for a code that is a printable code page 437 character: 32..255 without 127, which
// is the control character DEL in the files other programs read.
inline constexpr bool printable(int k) {
    return k >= 32 && k <= 255 && k != 127;
}

}  // namespace term::key
