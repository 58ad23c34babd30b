/*
** dispatcher.h -- the main menu: the command prompt, the command table and
** its security checks.
**
** Invariants:
**   1. A command with a level runs only for callers whose SecurityLevel
**      reaches CommandLevel of its row; C, T and ? are open to all.
**   2. The first word is compared whole, in capitals, with the words of
**      the table in its order; a word that is none of them is tried as a
**      door name of the current conference.
**   3. After a command the end-of-command pause follows unless the caller
**      is an expert, the command says otherwise (the help prompt that
**      ended early, a door run by name, a refusal, a feature that is not
**      installed).
*/
#ifndef TARN_NODE_SESSION_DISPATCHER_H
#define TARN_NODE_SESSION_DISPATCHER_H

/* Serve commands until the call ends inside one.  Never returns. */
[[noreturn]] void CommandDispatcher();

/* One turn of the loop: read a command line at the prompt and carry it
** out, with its security check and its pause (tests run single turns). */
void DispatchOneCommand();

#endif
