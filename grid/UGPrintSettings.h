// CUGPrintSettings: printing parameters of a control. Nothing in the program
// prints; the record is plain data kept in step with the current sheet.
#pragma once

#include <vector>

#include <windows.h>

class CUGCtrl;
class CUGGridInfo;

class CUGPrintSettings {
public:
    CUGPrintSettings() {}
    ~CUGPrintSettings() {}

    struct Page {
        int startCol;
        int endCol;
        long startRow;
        long endRow;
    };
    std::vector<Page> m_pages;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_pageWidth = 0;  // read by the cell types' printer drawing
    int m_pageHeight = 0;
    int m_options = 7;
    int m_reserved = 0;
    int m_scale = 100;  // percent
    int m_leftMargin = 25;
    int m_topMargin = 25;
    int m_rightMargin = 25;
    int m_bottomMargin = 25;
    int m_flag = 1;
    int m_startCol = 0;
    long m_startRow = 0;
    int m_endCol = 0;
    long m_endRow = 0;
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    std::vector<RECT> m_rects;
};
