#pragma once
// Integer ids of the wizard's resources: dialog templates, menu, pictures, icons
// and the look. The numbers are the ones the program's pages are written against.

// ---- dialog templates ----
constexpr unsigned IDD_PARLOWEN_DIALOG = 102;      // the first page
constexpr unsigned IDD_SAVE_FILES = 129;           // the save page
constexpr unsigned IDD_ADD_MULTIPLE_FILES = 130;   // the file-list page
constexpr unsigned IDD_FILE_PREVIEW = 131;         // the preview page
constexpr unsigned IDD_RECOVERY_MODE = 132;        // the recovery-mode page
constexpr unsigned IDD_ABOUTBOX = 134;             // the About box

// ---- menu ----
constexpr unsigned IDR_MENU_HELP = 173;
constexpr unsigned ID_MENU_HELP_HELP = 32771;
constexpr unsigned ID_MENU_HELP_ABOUT = 32773;

// ---- bitmaps ----
constexpr unsigned IDB_ABOUT_PICTURE = 135;  // 330 x 201
constexpr unsigned IDB_DOCUMENT_ICON = 156;  // 16 x 16, black as the mask colour
constexpr unsigned IDB_BANNER = 172;         // 780 x 80

// ---- icons ----
constexpr unsigned IDR_MAINFRAME = 128;        // the program's icon, 32 x 32
constexpr unsigned IDI_CAPTION_CLOSE = 145;    // 25 x 18
constexpr unsigned IDI_CAPTION_CLOSE_HOT = 146;
constexpr unsigned IDI_INFORMATION = 149;      // 16 x 16
constexpr unsigned IDI_MINIMIZE = 157;         // 25 x 18
constexpr unsigned IDI_MINIMIZE_HOT = 158;

// ---- button images (PNG, 24 x 24; OK 20 x 20) ----
constexpr unsigned IDP_ADD_FILES = 137, IDP_ADD_FILES_HOT = 138;
constexpr unsigned IDP_BACK = 140, IDP_BACK_HOT = 141;
constexpr unsigned IDP_CLOSE = 147, IDP_CLOSE_HOT = 148;
constexpr unsigned IDP_HELP = 150, IDP_HELP_HOT = 152;
constexpr unsigned IDP_HOME = 153, IDP_HOME_HOT = 154;
constexpr unsigned IDP_NEXT = 159, IDP_NEXT_HOT = 160;
constexpr unsigned IDP_OK = 161;
constexpr unsigned IDP_REMOVE_ALL = 162, IDP_REMOVE_ALL_HOT = 163;
constexpr unsigned IDP_REMOVE_FILES = 164, IDP_REMOVE_FILES_HOT = 165;
constexpr unsigned IDP_SAVE = 166, IDP_SAVE_HOT = 167;
constexpr unsigned IDP_SEARCH_FILES = 168, IDP_SEARCH_FILES_HOT = 169;
constexpr unsigned IDP_STOP = 170, IDP_STOP_HOT = 171;

// ---- the look: the style sheet of the black Office 2007 style (type "TEXT") ----
constexpr unsigned IDR_STYLE_OFFICE2007_BLACK = 500;
