/*
** activeconference.h -- the record of the conference the caller is in, as
** the display code reads it: its name for "$CONFNAME$" and the command
** prompt, its menu files for the menus.
**
** Invariant: always a record; before any conference is joined it is a blank
** one (empty name, no menu files), which shows an empty name and no menu.
*/
#ifndef TARN_NODE_DISPLAY_ACTIVECONFERENCE_H
#define TARN_NODE_DISPLAY_ACTIVECONFERENCE_H

#include "records/conference_record.h"

const ConferenceRecord &ActiveConference();

#endif
