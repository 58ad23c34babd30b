/*
** dispatcher.h -- the main menu: the command prompt, the command table and
** its security checks.
*/
#ifndef TARN_NODE_SESSION_DISPATCHER_H
#define TARN_NODE_SESSION_DISPATCHER_H

/* Serve commands until the call ends inside one.  Never returns. */
[[noreturn]] void CommandDispatcher();

#endif
