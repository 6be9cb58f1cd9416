// Resource numbers of the file browser: dialog template 130, its controls and the
// three tree bitmaps.
#pragma once

constexpr unsigned IDD_FILE_BROWSER = 130;

constexpr unsigned IDB_FOLDER_OPEN = 132;
constexpr unsigned IDB_FOLDER_CLOSED = 133;
constexpr unsigned IDB_DOCUMENT = 134;

constexpr unsigned IDC_FB_TREE = 1000;      // tree view of the file system
constexpr unsigned IDC_FB_FILE_TYPE = 1001; // drop-down list of the filter's types
constexpr unsigned IDC_FB_FILE_NAME = 1002; // edit: the file name
constexpr unsigned IDC_FB_SORTER = 1003;    // hidden sorted list box: orders file names
constexpr unsigned IDC_FB_PATH = 1005;      // read-only edit: the directory path
