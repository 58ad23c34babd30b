/*
** calendar.h -- dates "MM/DD/YY" and times "HH:MM" as the system keeps
** them.  Two-digit years compare as 00-99; "00/00/00" means no date.
*/
#ifndef TARN_NODE_CALL_CALENDAR_H
#define TARN_NODE_CALL_CALENDAR_H

#include <string>

/* hours x 3600 + minutes x 60 of "HH:MM". */
int TimeToSeconds(const std::string &time);

/* YY x 10000 + MM x 100 + DD of "MM/DD/YY". */
int DateNumber(const std::string &date);

/* 0 when equal, 1 when b is later than a, -1 when b is earlier. */
int CompareDates(const std::string &a, const std::string &b);

/* The calendar day after "MM/DD/YY" (year 99 wraps to 00). */
std::string NextDay(const std::string &date);

/* Seconds since midnight of the current time, hours and minutes only. */
int SecondsOfDayNow();

/* 0 when the time of day lies within SysopStart-SysopEnd (both included),
** 1 otherwise (always 1 when the start is after the end). */
int WithinSysopHours();

#endif
