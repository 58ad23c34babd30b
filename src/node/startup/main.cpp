/*
** main.cpp -- the node program tarn.
*/
#include "startup/startup.h"

int main(int argc, char **argv) { return TarnMain(argc, argv); }
