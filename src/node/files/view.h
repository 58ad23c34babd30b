/*
** view.h -- viewing a file of the file area: an archive's contents or a
** text file's text (VI, the More prompt's (V)iew File).
*/
#ifndef TARN_NODE_FILES_VIEW_H
#define TARN_NODE_FILES_VIEW_H

#include <string>

/* View the listed file of that name (any case). */
void ViewNamedFile(const std::string &name);

/* Ask for a name and view it (the More prompt's option). */
void ViewFileDialogue();

#endif
