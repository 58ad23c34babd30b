/*
** logon.h -- logon: from the minimum-speed check to the first command
** prompt.
*/
#ifndef TARN_NODE_SESSION_LOGON_H
#define TARN_NODE_SESSION_LOGON_H

/* The logon of a connected (or local) caller; hands over to the command
** dispatcher and never returns. */
[[noreturn]] void Logon();

#endif
