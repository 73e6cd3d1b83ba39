// Test support: PDF files read back as a person would: their text page by page (pdftotext),
// their page count (pdfinfo) and their pages as PNG pictures (pdftoppm).
#pragma once
#include <string>

// The output of a program run with an argument vector (no shell); "" when it cannot run.
std::string run_program(const char *const argv[], int *exit_code = nullptr);
// Text of one page (1-based) of a PDF, laid out as on the page.
std::string pdf_page_text(const std::string &pdf, int page);
// Pages of a PDF; 0 when it is no PDF poppler reads.
int pdf_pages(const std::string &pdf);
// Writes the page as <prefix>.png at dpi -> the path, "" on failure.
std::string pdf_page_png(const std::string &pdf, int page, const std::string &prefix, int dpi);
