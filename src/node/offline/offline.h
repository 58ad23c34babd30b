/*
** offline.h -- the offline mail command QWK: a packet of the caller's new
** messages sent with his transfer protocol (QWK D), and his packet of
** replies received and entered (QWK U).
*/
#ifndef TARN_NODE_OFFLINE_OFFLINE_H
#define TARN_NODE_OFFLINE_OFFLINE_H

/* QWK D, QWK U, or QWK alone (asked).  Returns 1: the end-of-command
** pause follows. */
int CommandOfflineMail();

/* QWK D: build the packet, send it, and move the last-read pointers once
** the caller says it arrived. */
void DownloadQwkPacket();

/* QWK U: receive the REP packet, check it whole, enter its messages. */
void UploadRepPacket();

#endif
