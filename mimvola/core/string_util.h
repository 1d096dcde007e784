// String helpers over ANSI text: trimming, line ends, tokens at any of a set
// of delimiters, bounded copies, case-insensitive tests, name conversions
// between blanks, dots and underscores, and text building. "In place"
// routines change the caller's buffer.
//
// A delimiter set that holds a blank makes the token routines trim white
// space from the pieces, so that runs of blanks count as one separator.
#pragma once

#include <string>

#include "core_util.h"
#include "zvwin.h"

// StripLineEndInPlace, reporting whether anything went.
BOOL StripLineEnd(char *text);
BOOL StripLineEndString(std::string &text);
// TrimString, then TRUE when nothing is left.
BOOL TrimIsEmpty(std::string &text);
// Blanks (character 32) only; a null text is left alone.
void TrimBlanks(char *text);
void TrimLeadingBlanks(char *text);
void TrimTrailingBlanks(char *text);
// Strips the line end, cuts at the first of each character of the set, trims
// blanks; TRUE when the text is empty then (and for a null text).
BOOL CutAtAny(char *text, const char *set);
// Removes leading, then trailing, double and single quotes.
void StripQuotes(char *text);

int CountTokens(const char *text, const char *set);
// Takes the first token off rest; FALSE when rest held no delimiter and the
// token is empty.
BOOL TakeToken(std::string &rest, std::string &token, const char *set);
std::string NextToken(std::string &rest, const char *set);
// The n-th token (1 for the first), empty when there is none.
std::string GetToken(int n, const char *text, const char *set);
// Without trimming: the text before the first delimiter (rest keeps what
// follows it), or the whole rest (which is emptied).
std::string SplitOffToken(std::string &rest, const char *set);

// Copies up to the terminator, a line feed (not copied) or size characters
// (the last replaced by the terminator). CopyLineEnd returns the terminator's
// position.
char *CopyLine(char *destination, int size, const char *source);
char *CopyLineEnd(char *destination, int size, const char *source);
// At most n characters and a terminator at position n (n + 1 bytes).
char *CopyBounded(char *destination, const char *source, size_t n);
char *FillChars(char *buffer, char c, int count);
std::string RepeatChar(char c, int count);
std::string FormatString(const char *format, ...);
std::string IntegerText(LONG value);
// The escape character before every backslash, double and single quote.
std::string EscapeQuotes(const char *text, char escape);
// What lies between the first pair[0] and the next pair[1] after it.
std::string TextBetween(const char *text, const char *pair);
// Through the ANSI code page, into at most 1,023 bytes; empty when it does
// not fit.
std::string WideToAnsi(const WCHAR *text);

// Position of part in text, case ignored; null when missing.
const char *SearchNoCase(const char *text, const char *part);
BOOL StartsWithNoCase(const std::string &text, const char *other);
BOOL EndsWithNoCase(const std::string &text, const char *other);
// strtol in base 10 takes the whole text (leading white space and a sign).
BOOL IsIntegerText(const char *text);
BOOL IsNonEmpty(const char *text);
int IsBlankChar(int c);
// Lower-cases the text, then upper-cases the first letter of each word
// (words start after a blank).
std::string CapitalizeWords(const char *text, BOOL trim);
void CapitalizeWordsInPlace(char *text);

// "." becomes "_" and " " becomes "."; the decoder reverses it.
std::string EncodeNameDots(const char *text);
char *EncodeNameDotsInPlace(char *text);
std::string DecodeNameDots(const char *text);
char *DecodeNameDotsInPlace(char *text);
std::string BlanksToDots(const char *text);
char *BlanksToDotsInPlace(char *text);
