/*
** home.h -- the node's home: the directory it started in, to which the
** node goes back after a door or the sysop's shell ran elsewhere.
*/
#ifndef TARN_NODE_CALL_HOME_H
#define TARN_NODE_CALL_HOME_H

#include <string>

/* Set by start-up from the current directory. */
extern std::string HomeDirectory;

/* Change back to HomeDirectory. */
void ReturnHome();

#endif
