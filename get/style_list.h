// The form-style list: the styles a form-style INI file defines under a list prefix, each a
// section "[PREFIX/Style name]" with its description, owner and the users who may or may not
// see it, as the text of a prompt's list of choices.
#pragma once
#include <string>

constexpr size_t get_style_entries_max = 200;  // styles held at most
constexpr size_t get_style_entry_max = 199;    // characters of one entry
constexpr size_t get_style_list_max = 3999;    // characters of the whole list
constexpr size_t get_style_header_max = 190;   // characters of a header line read
constexpr size_t get_style_prefix_max = 99;    // characters of the list prefix
constexpr char get_style_entry_sep = '\xFE';   // between the entries

// The list of the styles in ini (the file's text) under prefix that user (upper case) may see:
// entries in descending order, joined by get_style_entry_sep, "" when none. *cut (may be null)
// tells whether styles were left out because the list was full (the entry count or the text's
// length).
std::string get_style_list(const std::string &ini, const std::string &prefix,
                           const std::string &user, bool *cut);
