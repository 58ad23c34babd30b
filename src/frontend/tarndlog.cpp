/*
** tarndlog.cpp -- the front end's log: one line per connect, refusal,
** node start and exit, in TARND.LOG of the system directory and on
** standard error (where systemd's journal or the sysop's terminal has it).
*/
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "frontend/tarnd.h"

static FILE *logFile = nullptr;

void OpenTarndLog(const std::string &systemDir) {
  if (logFile) fclose(logFile);
  logFile = fopen((systemDir + "/TARND.LOG").c_str(), "ae");
}

void TarndLog(const char *format, ...) {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (logFile) {
    fprintf(logFile, "%s %s\n", stamp, text);
    fflush(logFile);
  }
  fprintf(stderr, "tarnd: %s %s\n", stamp, text);
}
