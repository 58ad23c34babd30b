/*
** chatwindow.h -- the sysop chat window, opened by Alt-C: the sysop and
** the caller type to each other until the sysop presses ESC.
**
** An ANSI caller gets the split screen: the sysop's lines in the top
** half, the caller's in the bottom half, a divider line with both names
** between them, each half with its own colour, word wrap and scrolling.
** Other callers get the line form: both type on one screen, each in his
** colour.  The caller is told when the sysop breaks in and when chat
** ends; the split screen gives the caller's screen back as it was, and
** the question he was answering is asked again with what he had typed.
**
** Invariants:
**   1. SysopChatActive is set exactly while the window is open, and the
**      node's status shows 'n' (in chat with the sysop) meanwhile.
**   2. Neither half writes outside its rows, nor into the 80th column.
**   3. The idle time does not count in chat; the caller's time does.
*/
#ifndef TARN_NODE_SYSOP_CHATWINDOW_H
#define TARN_NODE_SYSOP_CHATWINDOW_H

/* Open the window and run it until the sysop's ESC or the call's end. */
void SysopChatWindow();

extern const char BROKEN_IN_TEXT[];
extern const char CHAT_ENDED_TEXT[];

#endif
