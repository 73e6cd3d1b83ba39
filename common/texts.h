// Bytes with a meaning inside the system's texts (Windows-1252): a multi-line value is elements
// separated by text_sep_element and ended by NUL; text_sep_line breaks lines inside a message
// and separates the entries inside one element of a list.
#pragma once

constexpr unsigned char text_sep_element = 0xFF;  // ends an element of a multi-line value
constexpr unsigned char text_sep_line = 0xFE;     // breaks a line inside an element or message
