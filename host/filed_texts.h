// What the tour's `filed` read-backs share: the words of a tour line, a field element's text
// and a decimal as compared, so that what a line says and what a record holds read alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct memory_module;

// The words of a line, split at blanks.
std::vector<std::string> filed_words(const std::string &s);

// A field element's text up to its end mark (0xFF or NUL); "" without a record.
std::string element_text(memory_module *r, int16_t field, int16_t element);

// A decimal text as compared: no blanks, thousands commas or dollar sign, no trailing zeros
// after the point, no point left bare ("1,142.50" -> "1142.5", "2.00" -> "2", ".00" -> "0").
std::string plain_number(std::string t);
