// Test support: PDF files read back as a person would: their text page by page (pdftotext),
// their page count (pdfinfo) and their pages as PNG pictures (pdftoppm).
#pragma once
#include <string>
#include <vector>

// The output of a program run with an argument vector (no shell); "" when it cannot run.
std::string run_program(const char *const argv[], int *exit_code = nullptr);
// Text of one page (1-based) of a PDF, laid out as on the page.
std::string pdf_page_text(const std::string &pdf, int page);
// Pages of a PDF; 0 when it is no PDF poppler reads.
int pdf_pages(const std::string &pdf);
// Writes the page as <prefix>.png at dpi -> the path, "" on failure.
std::string pdf_page_png(const std::string &pdf, int page, const std::string &prefix, int dpi);
// The words of one page with their boxes in points from the page's top left (pdftotext -bbox),
// in reading order; the texts are UTF-8 as poppler gives them.
struct pdf_word {
  std::string text;
  double x_min, y_min, x_max, y_max;
};
std::vector<pdf_word> pdf_page_words(const std::string &pdf, int page);
// The size of one page in points (pdfinfo); false when it cannot be read.
bool pdf_page_size(const std::string &pdf, int page, double *width, double *height);
