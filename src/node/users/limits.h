/*
** limits.h -- the security limits file and the aliases file, both kept by
** the sysop outside the system.
**
** LookupLimits gives the caller's level its day: the allowance in
** AllowedSeconds and the SessionLimits (DownloadKRatio, DownloadFileRatio,
** LogonDoorNumber, DailyDownloadK in Caller).  IsAliasName tells
** whether a name is reserved (the sysop's names, handles, SYSOP).
**
** The aliases file is a text file, one name per line, CR LF or LF, a last
** line with or without a line end, a Ctrl-Z ending the text as DOS editors
** leave it.  Lines are compared without regard to case, with trailing
** blanks and tabs ignored, and with ';' read as a blank, as the name
** prompt reads it: a line JOHN;SMITH reserves JOHN SMITH.
*/
#ifndef TARN_NODE_USERS_LIMITS_H
#define TARN_NODE_USERS_LIMITS_H

#include <string>

#include "records/limits_record.h"

/* Set AllowedSeconds and the SessionLimits for the caller's SecurityLevel.
** Level 0 takes the defaults silently; a level the limits file does not
** hold (or a missing file) takes them with a red notice to the caller and
** the log line "Security Level %d not in Limits File!". */
void LookupLimits();

/* True when a line of the aliases file is the name.  A missing aliases
** file allows every name. */
bool IsAliasName(const std::string &name);

#endif
