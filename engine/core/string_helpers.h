// String helpers over byte strings (one character is one byte). Positions
// taken and answered count from 1, except the search start of Instr, which is
// a character index from 0. Trim, Replace and Split also change the string
// they are given.
#pragma once

#include <string>

// The first n characters; all of s when n >= its length; empty when n <= 0.
std::string Left(const std::string& s, int n);
// The last n characters; empty when n <= 0 or n > the length of s.
std::string Right(const std::string& s, int n);
// n characters from position pos (from 1). n = 0, negative or more than what
// is left means "to the end"; pos <= 0 takes the first n characters (all of s
// when n <= 0); a pos past the end gives the empty string.
std::string Mid(const std::string& s, int pos, int n);
// Position (from 1) of the first occurrence of find beginning at character
// index start (from 0) or later; 0 when there is none. An empty find is found
// at start itself.
int Instr(const std::string& s, const std::string& find, int start);
// Replaces the first occurrence of find, searching from the start each time,
// until none is left (text made by a replacement can match again). An empty
// find changes nothing; a repl that contains find is applied once to every
// occurrence, left to right. s holds the result too.
std::string Replace(std::string& s, const std::string& find, const std::string& repl);
// Drops spaces and tabs at both ends; s holds the result too.
std::string Trim(std::string& s);
// A one-character string of the low 8 bits of code.
std::string Chr(int code);
// The first character as a signed 8-bit value; 0 for an empty string.
int Asc(const std::string& s);
int Len(const std::string& s);
// Field n (from 1) of s split at delim; s is first wrapped in delim at the
// ends that lack it. Empty for n < 1, a missing field or an empty field.
std::string Split(std::string& s, const std::string& delim, int n);
