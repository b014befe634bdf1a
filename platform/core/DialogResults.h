#pragma once
// The ids that modal dialogs and message boxes return: the button that closed them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
