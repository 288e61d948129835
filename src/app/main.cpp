/*
 * Passes the command line to RunMain and returns its exit status.
 */
#include "app/run.h"

int main(int argc, char** argv) { return zorvat::app::RunMain(argc, argv); }
