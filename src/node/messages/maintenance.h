/*
** maintenance.h -- the sysop's message base maintenance from the command
** prompt (command 3): check a conference's base, or pack it (msgpack.h),
** renumbering only when the sysop asks.
*/
#ifndef TARN_NODE_MESSAGES_MAINTENANCE_H
#define TARN_NODE_MESSAGES_MAINTENANCE_H

/* 3: which conference, check or pack, and the result. */
void MessageBaseMaintenance();

#endif
