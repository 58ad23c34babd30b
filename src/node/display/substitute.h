/*
** substitute.h -- the two halves of Print's substitution pass over its
** work buffer: the macros (values of the session, the caller, the
** configuration and the clock) and the control codes that steer a
** display.
**
** Each operation replaces (or, for a control code, removes and acts on)
** only the first place where each of its codes occurs, and adds 1 to
** *replacements for each one it replaced; Print repeats the passes until a
** pass replaces nothing or more than ten replacements were made.
**
** A name that is in neither table stays in the text as it is.  Names are
** matched exactly, in capitals.
*/
#ifndef TARN_NODE_DISPLAY_SUBSTITUTE_H
#define TARN_NODE_DISPLAY_SUBSTITUTE_H

#include <string>

/* Every macro of the macro table, in the order of the table.  A value is
** never read as a code by a later replacement: its '$' characters are
** held as SUBSTITUTED_DOLLAR until RestoreSubstitutedDollars. */
void ExpandMacros(std::string *work, int *replacements);

constexpr char SUBSTITUTED_DOLLAR = '\0';

/* Give the held '$' characters back, after the last pass. */
void RestoreSubstitutedDollars(std::string *work);

/* "$CLS$", "$MORE$", "$MOREOFF$", "$MOREON$", "$BREAKOFF$", "$BREAKON$",
** "$ANYKEY$", in that order; each acts when it is found. */
void ApplyControlCodes(std::string *work, int *replacements);

/* "$CALLERNUM$", last in each pass.  The caller number file is read only
** when the text holds the macro. */
void ReplaceCallerNumber(std::string *work, int *replacements);

/* A value as the "whole" kind of macro shows it: rounded to the nearest
** whole number, digits only (no sign, point or padding); a value that is
** not a number at all shows "0". */
std::string WholeNumberText(double value);

/* The substitution passes of Print over a copy of a text, with the limit
** of ten replacements tested after each whole pass (Print runs them
** through CallWatch; tests see them work). */
void RunSubstitutionPasses(std::string *work);

/* Replacements made by the passes beyond which no further pass starts. */
constexpr int SUBSTITUTION_LIMIT = 10;

#endif
