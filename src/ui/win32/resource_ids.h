// Ids of the installer's dialog templates, their controls and its icon, shared
// by installer.rc and the dialog code (plain macros, so windres can read them).
#pragma once

#define IDI_INSTALLER 128

#define IDD_MAIN 102
#define IDC_MAIN_TITLE 1006
#define IDC_MAIN_INFORMATION 1011
#define IDC_MAIN_NOTE 1014

#define IDD_PROGRESS 130
#define IDC_PROGRESS_TITLE 1006
#define IDC_PROGRESS_WAIT 1015
#define IDC_PROGRESS_FILE 1012
#define IDC_PROGRESS_BAR 1001
