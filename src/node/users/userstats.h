/*
** userstats.h -- the caller's statistics screen: a two-column summary of
** his account and of the call, shown when the settings command starts.
**
** Each line is two items in a line of 79 columns, the left one at column
** 0 and the right one at column 40, each a 13-character label followed by
** its value; trailing blanks are removed.  Invariants:
**   1. An item never runs into the other column or past column 79: a value
**      too long for its column (a damaged record) is cut there.
**   2. The screen is shown as it is: a value taken from a record (a city, a
**      phone number) is never read as a macro or control code.
**   3. No line shows the caller's password.
*/
#ifndef TARN_NODE_USERS_USERSTATS_H
#define TARN_NODE_USERS_USERSTATS_H

#include <string>
#include <vector>

/* Width of a statistics line and the column of its right item. */
constexpr int STATS_LINE_WIDTH = 79;
constexpr int STATS_RIGHT_COLUMN = 40;

/* The lines of the screen for the caller and the call as they are now,
** in order: the event line only while a daily event is pending, the
** previous call's line only when there was a previous call. */
std::vector<std::string> UserStatisticsLines();

/* One line end, then the lines in green, one line end after each. */
void ShowUserStatistics();

#endif
