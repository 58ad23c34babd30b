/*
** nodelist.h -- who is on line: the other nodes' records read for the
** who's-on-line list and for refusing a name that is already on line.
**
** Both read the other records into a record of their own, never into the
** node's record buffer, so the buffer keeps the node's own record
** (including changes not yet written) and a record the file does not hold
** is never mistaken for the one read before it.
**
** Layout of a list line (60 columns of blanks, fields laid over them):
**
**   COLUMN FIELD
**        0 node number in decimal, no padding
**        3 status text (at most 28 characters: "In %s Door" with a
**          door name of 20)
**       34 the caller's name, except for a node waiting for calls
**       60 how the call came (telnet, ssh, web; the WHO list only)
**
** The WHO list shows a caller at the sysop's level each caller's address
** too, on a line of its own below the node's ("   From: address"), so
** that the list keeps to 80 columns.
**
** Chat colours: node n has colour n mod 6 of Blue, Yellow, Green, Cyan,
** Magenta, Red; node chat shows node n's typing in it.
*/
#ifndef TARN_NODE_MULTINODE_NODELIST_H
#define TARN_NODE_MULTINODE_NODELIST_H

#include <string>

#include "multinode/noderecord.h"
#include "terminal/output.h"

/* Columns of a list line. */
constexpr size_t NODE_LINE_WIDTH = 60;
constexpr size_t NODE_LINE_STATUS_COLUMN = 3;
constexpr size_t NODE_LINE_USER_COLUMN = 34;
constexpr size_t NODE_LINE_VIA_COLUMN = 60;

/* True when a node other than this one (1 ... NodeCount) is running
** (Status not 0) with exactly this name (byte for byte). */
bool IsUserOnAnotherNode(const std::string &name);

/* Put name into the own record (written at once) unless another node
** shows it: the look and the write under the name claim lock, so that of
** two nodes claiming one name at the same moment exactly one gets it.
** True when claimed; false also when the lock cannot be had. */
bool ClaimUserNameOnNode(const std::string &name);

/* The who's-on-line list.  withColours adds the chat colour column (node
** chat's page command); the WHO command and the sysop's node commands
** show it without, and with how each call came instead (and for a caller
** at the sysop's level, from where). */
void ShowNodeList(bool withColours);

/* WH: the list without the colour column, between blank lines. */
void WhoIsOnLineCommand();

/* The status text of a record (NodeStatusText) comes with the record:
** records/node_record.h. */

/* The 60-column line of node n (blanks kept at the end). */
std::string NodeListLine(int n, const NodeRecord &r);

/* Node n's chat colour and its name. */
TextColor NodeChatColor(int n);
const char *NodeChatColorName(int n);

#endif
